// Writes the JBIG2 test fixtures that jbig2dec decodes as reference into a folder, for the
// image extractor's end-to-end test to wrap into PDF files:
//   write_jbig2_fixtures <folder>
// Each fixture gives <name>.jb2 (a complete file or the embedded form) and, when it has
// globals, <name>.globals; list.txt names one fixture a line as "<name> file|embedded".
// For tools/make_hostile_pdfs.py it also writes one hostile stream, in the embedded form:
//   write_jbig2_fixtures --repeated-symbol <instances> <file>
// and one large page of noise, one arithmetic-coded generic region, slow to decode:
//   write_jbig2_fixtures --noise <width> <height> <file>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/JBIG2Fixtures.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--repeated-symbol") {
    std::ofstream out(argv[3], std::ios::binary);
    out << jbig2_test::RepeatedSymbolPage(static_cast<std::uint32_t>(std::stoul(argv[2])));
    return out.flush() ? 0 : 1;
  }
  if (argc == 5 && std::string(argv[1]) == "--noise") {
    const int w = std::stoi(argv[2]), h = std::stoi(argv[3]);
    const jbig2_test::Bits noise = jbig2_test::RandomBits(w, h, 1);
    std::ofstream out(argv[4], std::ios::binary);
    out << jbig2_test::Embedded({jbig2_test::PageSegment(1, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)),
                                 jbig2_test::MakeSegment(2, 38, jbig2_test::GenericRegionData(noise, 0, 0, 0, {}))});
    return out.flush() ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << "usage: write_jbig2_fixtures <folder>\n";
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  std::ofstream list(folder / "list.txt");
  for (const jbig2_test::Fixture& f : jbig2_test::AllFixtures()) {
    if (!f.referenceGap.empty()) continue;
    std::ofstream(folder / (f.name + ".jb2"), std::ios::binary) << f.data;
    if (!f.globals.empty()) std::ofstream(folder / (f.name + ".globals"), std::ios::binary) << f.globals;
    list << f.name << (f.file ? " file\n" : " embedded\n");
  }
  return list.flush() ? 0 : 1;
}
