/*
 * Checks SetCommandLine: ParamStr returns argv entries as given, quotes kept; ParamCount excludes
 * index 0, the program path; indexes out of range give an empty string; a zero count with null
 * clears it.
 */
#include "common/CommandLine.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CommandLine, ParametersCountFromOneAndOutOfRangeIsEmpty) {
  const char* argv[] = {"/opt/orvane/orvane", "\"a b.txt\"", "/CDL"};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), "/opt/orvane/orvane");
  EXPECT_EQ(ParamStr(1), "\"a b.txt\"");
  EXPECT_EQ(ParamStr(2), "/CDL");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  SetCommandLine(0, nullptr);
  EXPECT_EQ(ParamCount(), 0);
}

}  // namespace
}  // namespace orvane
