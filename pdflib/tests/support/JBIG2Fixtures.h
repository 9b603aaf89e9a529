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

// A page segment list: page information for a w x h page (page 1), then the given segments.
Segment PageSegment(std::uint32_t number, std::uint32_t w, std::uint32_t h, int defaultPixel = 0,
                    std::uint16_t striping = 0, std::uint32_t heightField = 0);

}  // namespace jbig2_test
