#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pdflib/codecs/ccitt/CCITTDecoder.h"
#include "pdflib/tests/support/CodecTools.h"

using namespace orvane::pdf;
namespace t = orvane::pdf::codec_test;

namespace {

struct Picture {
  const char* name;
  int width;
  int height;
  std::string rows;  // 1-bit rows, 1 black
};

std::size_t RowBytes(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

void SetBlack(Picture& p, int x, int y) {
  p.rows[RowBytes(p.width) * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
      static_cast<char>(0x80 >> (x % 8));
}

// Pictures that reach the coder's corners: runs of every length, single-pixel changes from
// column 0 on (as many changes as pixels), and runs longer than the largest make-up code.
std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  {
    Picture p{"runs", 203, 37, {}};
    p.rows.assign(RowBytes(p.width) * p.height, '\0');
    std::mt19937 rng(7);
    for (int y = 0; y < p.height; ++y) {
      int x = static_cast<int>(rng() % 5);
      bool black = (y % 3) == 0;
      while (x < p.width) {
        const int run = 1 + static_cast<int>(rng() % (rng() % 2 ? 6 : 90));
        for (int i = x; i < std::min(x + run, p.width) && black; ++i) SetBlack(p, i, y);
        x += run;
        black = !black;
      }
    }
    pictures.push_back(p);
  }
  {
    Picture p{"noise", 37, 23, {}};
    p.rows.assign(RowBytes(p.width) * p.height, '\0');
    std::mt19937 rng(11);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (y < 4 ? (x + y) % 2 == 0 : rng() % 2) SetBlack(p, x, y);
    pictures.push_back(p);
  }
  {
    Picture p{"wide", 6001, 6, {}};
    p.rows.assign(RowBytes(p.width) * p.height, '\0');
    for (int x = 3; x < 5900; ++x) SetBlack(p, x, 1);
    for (int x = 0; x < 6001; ++x) SetBlack(p, x, 3);
    for (int x = 2700; x < 2705; ++x) SetBlack(p, x, 4);
    pictures.push_back(p);
  }
  return pictures;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Codes a picture with the netpbm and libtiff tools. kind: "g3-1d", "g3-2d", "g3-2d-fill" (end-of-line
// codes padded to end on a byte boundary), "g4", and "g4-lsb"
// (Group 4 with the bits of each byte reversed).
std::string Encode(const Picture& p, const std::string& kind) {
  t::ScratchFolder folder;
  const std::string pbm = folder.Write("in.pbm", t::RawPbm(p.width, p.height, p.rows));
  const std::string out = folder.Path("out").string();
  int status = 0;
  if (kind == "g3-1d") {
    t::RunCommand("pbmtog3 -nofixedwidth " + pbm + " > " + out + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    return folder.Read("out");
  }
  const std::string options = kind == "g3-2d" ? "-g3 -2d" : kind == "g3-2d-fill" ? "-g3 -2d -fill" : "-g4";
  t::RunCommand("pamtotiff " + options + " -rowsperstrip 100000 " + pbm + " > " + out + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  std::string data = t::TiffStripData(folder.Read("out"));
  if (kind == "g4-lsb")  // the same code words, least significant bit first
    for (char& c : data) {
      unsigned char r = 0;
      for (int b = 0; b < 8; ++b)
        if (static_cast<unsigned char>(c) & (1 << b)) r = static_cast<unsigned char>(r | (0x80 >> b));
      c = static_cast<char>(r);
    }
  return data;
}

// "" when the pictures agree, else the first row where they differ.
std::string FirstDifference(const std::string& decoded, const std::string& expected, int width) {
  if (decoded == expected) return "";
  const std::size_t rowBytes = RowBytes(width);
  for (std::size_t at = 0; at < std::min(decoded.size(), expected.size()); ++at)
    if (decoded[at] != expected[at]) return "row " + std::to_string(at / rowBytes) + " differs";
  return "sizes differ";
}

// Decodes into a whole buffer, and checks that decoding row by row hands the same rows.
std::string Decode(const std::string& kind, int width, int height, const std::string& data, int bitOrder = 1) {
  bitOrder = kind == "g4-lsb" ? 2 : bitOrder;
  TODRCCITTDecoder decoder(width, false, false, bitOrder, height);
  std::vector<std::uint8_t> output(RowBytes(width) * static_cast<std::size_t>(height), 0);
  if (kind == "g3-1d") decoder.DecodeG31D(output, Bytes(data));
  else if (kind.starts_with("g3-2d")) decoder.DecodeG32D(output, Bytes(data));
  else decoder.DecodeG4(output, Bytes(data));
  const std::string whole(output.begin(), output.end());

  TODRCCITTDecoder rowDecoder(width, false, false, bitOrder, height);
  const TCCITTMode mode = kind == "g3-1d" ? TCCITTMode::Group31D : kind.starts_with("g3-2d") ? TCCITTMode::Group32D : TCCITTMode::Group4;
  std::string rows;
  const bool valid = rowDecoder.DecodeRows(mode, Bytes(data), [&](const std::uint8_t* row) {
    rows.append(reinterpret_cast<const char*>(row), RowBytes(width));
  });
  if (!valid) rows.assign(whole.size(), '\0');  // the picture was voided: all white
  EXPECT_EQ(FirstDifference(rows, whole, width), "") << kind << " row by row";
  return whole;
}

// A bit string ("0101...") packed most significant bit first, padded with zeros.
std::string Bits(const std::string& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

}  // namespace

TEST(CCITTDecoder, DecodesWhatTheReferenceCodersWrote) {
  for (const char* kind : {"g3-1d", "g3-2d", "g3-2d-fill", "g4", "g4-lsb"})
    for (const Picture& p : Pictures()) {
      const std::string data = Encode(p, kind);
      ASSERT_FALSE(data.empty()) << kind << " " << p.name;
      EXPECT_EQ(FirstDifference(Decode(kind, p.width, p.height, data), p.rows, p.width), "") << kind << " " << p.name;
    }
}

TEST(CCITTDecoder, RowsBeyondTheCodedOnesStayWhiteAndDecodingEnds) {
  const Picture p = Pictures()[0];
  for (const char* kind : {"g3-1d", "g3-2d", "g3-2d-fill", "g4"}) {
    const std::string data = Encode(p, kind);
    const int rows = p.height + 100000;
    const std::string decoded = Decode(kind, p.width, rows, data);
    EXPECT_EQ(FirstDifference(decoded.substr(0, p.rows.size()), p.rows, p.width), "") << kind;
    EXPECT_EQ(decoded.find_first_not_of('\0', p.rows.size()), std::string::npos) << kind;
  }
}

TEST(CCITTDecoder, GroupThreeOneDimensionalKeepsTheRowsBeforeDamage) {
  const Picture p = Pictures()[0];
  const std::string data = Encode(p, "g3-1d");
  // Cut inside the third row and end in a code that is no code.
  std::size_t cut = 0;
  {
    // The third row starts after the third end-of-line code.
    int found = 0;
    for (std::size_t bit = 11; bit < data.size() * 8 && found < 3; ++bit) {
      bool eol = (static_cast<unsigned char>(data[bit / 8]) >> (7 - bit % 8)) & 1;
      for (std::size_t k = 1; k <= 11 && eol; ++k) {
        const std::size_t b = bit - k;
        eol = !((static_cast<unsigned char>(data[b / 8]) >> (7 - b % 8)) & 1);
      }
      if (eol && ++found == 3) cut = bit / 8 + 3;
    }
  }
  ASSERT_GT(cut, 0u);
  const std::string decoded = Decode("g3-1d", p.width, p.height, data.substr(0, cut) + std::string(4, '\0'));
  const std::size_t two = 2 * RowBytes(p.width);
  EXPECT_EQ(FirstDifference(decoded.substr(0, two), p.rows.substr(0, two), p.width), "");
  EXPECT_EQ(decoded.find_first_not_of('\0', 3 * RowBytes(p.width)), std::string::npos);
}

TEST(CCITTDecoder, GroupFourCodesFromTheStandard) {
  struct Case { const char* name; int width; int height; std::string bits; std::string expected; };
  const Case cases[] = {
      // Two all-white rows, each one vertical-0 code.
      {"white rows", 16, 2, "11", std::string(4, '\0')},
      // Horizontal: white 3 (1000), black 5 (0011).
      {"horizontal", 8, 1, "001" "1000" "0011", "\x1F"},
      // A black run of 12 on an 8-pixel row is clipped at the width.
      {"clipped", 8, 2, "001" "1000" "0000111" "11", std::string("\x1F\x1F", 2)},
      // Row 1 black in 2..6; row 2 passes over that run and ends white.
      {"pass", 8, 2, "001" "0111" "0011" "1" "0001" "1", std::string("\x3E\x00", 2)},
      // Uncompressed mode: 01, 1, 001 give W B B W W B; exit with tag 1 goes on black; V0.
      {"uncompressed", 8, 1, "0000001" "111" "01" "1" "001" "00000011" "1", "\x67"},
      // Uncompressed 000001 (five white), 1, 01; the exit's tag 0 goes on white at the width.
      {"uncompressed five white", 8, 1, "0000001" "111" "000001" "1" "01" "00000010", "\x05"},
      // Thousands of 2560 make-up codes: the run stops at the width.
      {"make-up overflow", 8, 1, "001" + [] { std::string s; for (int i = 0; i < 4000; ++i) s += "000000011111"; return s; }() + "00110101" "10", std::string(1, '\0')},
      // V-left 3 at the row start puts a1 left of a0: damaged, all white.
      {"a1 left of a0", 8, 2, "11" "0000010", std::string(2, '\0')},
      // An end-of-line code in a black run: damaged, all white.
      {"eol in run", 8, 2, "001" "1000" "000000000001" "1", std::string(2, '\0')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode("g4", c.width, c.height, Bits(c.bits)), c.expected) << c.name;
}

TEST(CCITTDecoder, GroupThreeTwoDimensionalRaisesItsMessages) {
  struct Case { const char* name; std::string bits; int bitOrder; const char* message; };
  const Case cases[] = {
      {"first row 2-D", "000000000001" "0" "1", 1, "First scanline must be 1D encoded."},
      {"no end of line", "1111111111111111", 1, "EOL not found"},
      {"no code at row start", "0111" "000000000001" "1", 1, "Scanline must begin with EOL code word."},
      {"bad mode", "000000000001" "1" "10011" "000000000001" "0" "0000001111", 1,
       "Invalid code encountered while decoding 2D group 3 compressed data."},
      {"bit order", "000000000001" "1", 3, "tag must be either 1 or 2."},
  };
  for (const Case& c : cases) {
    TODRCCITTDecoder decoder(8, false, false, c.bitOrder, 2);
    std::vector<std::uint8_t> output(2, 0);
    try {
      decoder.DecodeG32D(output, Bytes(Bits(c.bits)));
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const ECCITTError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(CCITTDecoder, ByteAlignedRowsAndSizesOutsideTheLimit) {
  // Two rows, each W3 B5 horizontal, each starting on a byte boundary.
  const std::string aligned = Bits("001" "1000" "0011" "00000") + Bits("001" "1000" "0011");
  TODRCCITTDecoder decoder(8, false, true, 1, 2);
  std::vector<std::uint8_t> output;
  decoder.DecodeG4(output, Bytes(aligned));
  EXPECT_EQ(output, (std::vector<std::uint8_t>{0x1F, 0x1F}));

  for (auto [width, height] : {std::pair{0, 5}, {5, -1}, {1 << 20, 1 << 20}}) {
    TODRCCITTDecoder huge(width, false, false, 1, height);
    std::vector<std::uint8_t> untouched;
    huge.DecodeG4(untouched, Bytes(aligned));
    huge.DecodeG31D(untouched, Bytes(aligned));
    huge.DecodeG32D(untouched, Bytes(aligned));
    EXPECT_TRUE(untouched.empty());
  }
}
