// The JBIG2 fixtures the tests decode: each a stream made by the test writer (the embedded
// form with its globals, or a complete file) and the page it stands for.
#pragma once

#include <string>
#include <vector>

#include "JBIG2TestWriter.h"

namespace jbig2_test {

struct Fixture {
  std::string name;
  std::string globals;  // embedded form only; may be empty
  std::string data;
  Bits page;
  bool file = false;  // data is a complete file
  // Why jbig2dec cannot serve as the reference for this fixture; empty when it can.
  std::string referenceGap;
};

const std::vector<Fixture>& AllFixtures();

// A 90 x 60 page (embedded form, no globals) with a one-symbol dictionary and a text region
// placing the symbol the given number of times in a row: a few hundred bytes for any count,
// hostile when the count is in the millions. page, when given, gets the page it stands for.
std::string RepeatedSymbolPage(std::uint32_t instances, Bits* page = nullptr);

// A page segment list: page information for a w x h page (page 1), then the given segments.
Segment PageSegment(std::uint32_t number, std::uint32_t w, std::uint32_t h, int defaultPixel = 0,
                    std::uint16_t striping = 0, std::uint32_t heightField = 0);

}  // namespace jbig2_test
