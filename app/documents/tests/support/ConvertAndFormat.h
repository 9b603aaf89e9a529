#pragma once
// A document converted and then reflowed as the formatting dialog does, for the tests that
// check how converted documents are read.
#include <string>

#include "app/documents/TextReflow.h"
#include "app/documents/converters/Converters.h"
#include "platform/office/tests/support/OfficeTestKit.h"

namespace orvane::testing {

// A converter as the dispatcher calls it.
using Converter = void (*)(const std::string& source, const std::string& destination, std::string& error);

// A web page through the tag stripper, with the title line, as the dispatcher converts it
// when the browser is not used.
inline void HtmlByTags(const std::string& source, const std::string& destination, std::string& error) {
  HtmlToText(source, destination, false, error, true);
}

struct ConversionCase {
  const char* name;
  std::string source;
  Converter convert;
  std::string expected;  // the text after the formatting
};

// The converted text of source after the formatting, or the converter's error.
inline std::string ConvertAndFormat(const office_testing::TestFolder& dir, const std::string& source,
                                    Converter convert) {
  const std::string converted = dir.File("1.vtm"), formatted = dir.File("2.vtm");
  std::string error;
  convert(source, converted, error);
  if (!error.empty()) return "error: " + error;
  if (ReflowFile(converted, formatted, ReflowOptions{}, nullptr) != ReflowOutcome::Done) return "not formatted";
  return office_testing::ReadWholeFile(formatted);
}

}  // namespace orvane::testing
