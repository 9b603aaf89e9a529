// The library shows the program exactly one entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(Orvane1Exports, OnlyF0IsDefined) {
  // nm lists the dynamic symbols the library defines, one per line as address, type and name.
  const std::string command = std::string("nm -D --defined-only '") + ORVANE1_LIBRARY_PATH + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // A nonzero status means nm itself failed, so the symbol list would mean nothing.
  ASSERT_EQ(pclose(pipe), 0) << output;

  std::set<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // Lines without a third field give no name and are skipped.
    if (!name.empty()) names.insert(name);
  }
  EXPECT_EQ(names, std::set<std::string>{"f0"}) << output;
}

}  // namespace
