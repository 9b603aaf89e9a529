// Every fixture of the test writer decodes to the page it stands for, and the reference
// decoder (jbig2dec, when installed) agrees, so the writer and the decoder cannot share a
// misreading of the format unnoticed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdflib/codecs/jbig2/JBIG2Limits.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "support/JBIG2Fixtures.h"

using namespace orvane::pdf;
using jbig2_test::AllFixtures;
using jbig2_test::Bits;
using jbig2_test::Fixture;
using jbig2_test::RunProgram;

namespace {

// Copies the decoder's Rows, indexed [y][x], into a Bits of Width by Height.
Bits PageOf(const TODRJBIG2Decoder& d) {
  Bits b(d.Width, d.Height);
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) b.set(x, y, d.Rows[y][x]);
  return b;
}

// Reports a size mismatch first. Otherwise it counts the differing pixels and turns the first flat
// index into (x, y) by dividing by the width, which max(1, w) keeps nonzero; with width 10, index
// 23 gives (3, 2).
std::string Describe(const Bits& a, const Bits& b) {
  if (a.w != b.w || a.h != b.h)
    return "size " + std::to_string(a.w) + "x" + std::to_string(a.h) + " vs " + std::to_string(b.w) + "x" + std::to_string(b.h);
  int diff = 0, first = -1;
  for (std::size_t i = 0; i < a.px.size(); ++i)
    if (a.px[i] != b.px[i]) {
      if (first < 0) first = static_cast<int>(i);
      ++diff;
    }
  return std::to_string(diff) + " pixels differ, first at (" + std::to_string(first % std::max(1, a.w)) + ", " +
         std::to_string(first / std::max(1, a.w)) + ")";
}

// Parameterised by an index into AllFixtures().
class FixtureTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FixtureTest, DecodesToItsPage) {
  const Fixture& f = AllFixtures()[GetParam()];
  TODRJBIG2Decoder d;
  bool ok = false;
  // A thrown EJBIG2Error becomes a failure carrying its message, and a false return fails the
  // assertion below.
  try {
    ok = d.Decode(f.data, f.globals);
  } catch (const EJBIG2Error& e) {
    FAIL() << f.name << ": " << e.what();
  }
  ASSERT_TRUE(ok) << f.name;
  const Bits page = PageOf(d);
  EXPECT_TRUE(page == f.page) << f.name << ": " << Describe(page, f.page);
}

// ---- the reference decoder ----

bool ReadPbm(const std::string& path, Bits& out) {
  // Reads a binary P4 PBM: the magic, width and height, then one separator byte consumed by get(),
  // then rows packed most significant bit first and padded to whole bytes. A width of 10 gives 2
  // bytes per row.
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> w >> h;
  in.get();
  if (magic != "P4" || !in) return false;
  out = Bits(w, h);
  const int rowBytes = (w + 7) / 8;
  std::string row(static_cast<std::size_t>(rowBytes), '\0');
  for (int y = 0; y < h; ++y) {
    in.read(row.data(), rowBytes);
    // Pixel x sits in byte x / 8 at bit 7 - x % 8.
    for (int x = 0; x < w; ++x) out.set(x, y, (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1);
  }
  // A short read leaves the stream failed, so a truncated file returns false.
  return static_cast<bool>(in);
}

// jbig2dec counts as present when running it with --version succeeds.
bool HaveReferenceDecoder() { return RunProgram({"jbig2dec", "--version"}); }

TEST_P(FixtureTest, ReferenceDecoderAgrees) {
  if (!HaveReferenceDecoder()) GTEST_SKIP() << "jbig2dec is not installed";
  const Fixture& f = AllFixtures()[GetParam()];
  if (!f.referenceGap.empty()) GTEST_SKIP() << f.referenceGap;
  // The process id in the directory name keeps test processes running at the same time from
  // sharing files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("jbig2-oracle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string out = (dir / (f.name + ".pbm")).string();
  std::vector<std::string> args{"jbig2dec", "-q", "-t", "pbm", "-o", out};
  // Fixtures not marked as files get -e, jbig2dec's option for embedded streams. The globals file
  // is passed before the data file.
  if (!f.file) args.push_back("-e");
  if (!f.globals.empty()) args.push_back(write(f.name + ".globals", f.globals));
  args.push_back(write(f.name + ".jb2", f.data));
  ASSERT_TRUE(RunProgram(args)) << f.name;
  Bits page;
  ASSERT_TRUE(ReadPbm(out, page)) << f.name;
  EXPECT_TRUE(page == f.page) << f.name << ": " << Describe(page, f.page);
  std::filesystem::remove_all(dir);
}

// Creates one test instance per fixture. Its name is the fixture name with every non-alphanumeric
// character replaced by '_', because gtest names allow only letters, digits and underscores. The
// cast to unsigned char keeps isalnum defined for negative char values.
INSTANTIATE_TEST_SUITE_P(All, FixtureTest, ::testing::Range<std::size_t>(0, AllFixtures().size()),
                         [](const auto& info) {
                           std::string n = AllFixtures()[info.param].name;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
