// The library exports the fifteen entry points and nothing else, so that nothing of the
// synthesiser or the sound server leaks into the program that loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(BridgeExportsTest, ExportsExactlyTheFifteenEntryPoints) {
  const std::string command = std::string("nm -D --defined-only '") + ORVANE2_LIBRARY_PATH + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[512] = {};
    if (std::sscanf(line, "%*s %c %511s", &type, name) == 2 && type != 'A') exported.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0) << "nm failed on " << ORVANE2_LIBRARY_PATH;
  const std::set<std::string> expected = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
                                          "f8", "f9", "fa", "fb", "fc", "fd", "fe"};
  EXPECT_EQ(exported, expected);
}

}  // namespace
