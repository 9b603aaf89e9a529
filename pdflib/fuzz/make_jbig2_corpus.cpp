// Writes the seed corpus of fuzz_jbig2 from the JBIG2 test fixtures: each file is the
// two-byte globals length, the globals and the page stream.
//   make_jbig2_corpus <folder>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/JBIG2Fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_jbig2_corpus <folder>\n";
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (const jbig2_test::Fixture& f : jbig2_test::AllFixtures()) {
    std::ofstream out(std::filesystem::path(argv[1]) / (f.name + ".bin"), std::ios::binary);
    out << static_cast<char>(f.globals.size() >> 8) << static_cast<char>(f.globals.size() & 0xFF) << f.globals << f.data;
  }
  return 0;
}
