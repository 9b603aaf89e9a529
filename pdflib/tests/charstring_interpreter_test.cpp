// The Type 1 and Type 2 charstring interpreters and glyph drawing: side bearings, flex, hint
// replacement, seac accents, hint masks, subroutine bias, stack operators, the glyph cache,
// and hostile charstrings.
#include <gtest/gtest.h>

#include "pdflib/canvas/Matrix.h"
#include "pdflib/fonts/Type1Decoder.h"
#include "pdflib/tests/support/PostScriptFontBuilder.h"
#include "pdflib/tests/support/RecordingCanvas.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

TPDFType1Decoder Type1Font(const std::vector<std::string>& subrs,
                           const std::vector<std::pair<std::string, std::string>>& glyphs) {
  Type1Spec spec;
  spec.Subrs = subrs;
  spec.Glyphs = glyphs;
  return ReadType1(spec);
}

TPDFType1Decoder Type2Font(const std::vector<std::pair<std::string, std::string>>& glyphs,
                           const std::vector<std::string>& localSubrs = {}) {
  CFFSpec spec;
  spec.Glyphs = glyphs;
  spec.LocalSubrs = localSubrs;
  TPDFType1Decoder d;
  d.LoadCFF(BuildCFF(spec));
  return d;
}

std::string Drawn(TPDFType1Decoder& d, const std::string& glyph, double x = 0, bool* answer = nullptr) {
  RecordingCanvas canvas;
  const bool drawn = d.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, glyph, x, 0);
  if (answer) *answer = drawn;
  return canvas.Text();
}

const std::string kNotdef = T1().N(0).N(250).Op(13).Op(14).Bytes;

}  // namespace

TEST(Type1Charstrings, SideBearingFlexAndHintReplacement) {
  // Subroutines 0-3 as fonts carry them: 1 and 2 start and continue a flex, 0 ends it, 3 is
  // the hint replacement subroutine (here drawing a line, to show it ran).
  const std::vector<std::string> subrs = {
      T1().N(3).N(0).Op(1216).Op(1217).Op(1217).Op(1233).Op(11).Bytes,
      T1().N(0).N(1).Op(1216).Op(11).Bytes,
      T1().N(0).N(2).Op(1216).Op(11).Bytes,
      T1().N(7).N(0).Op(5).Op(11).Bytes,
  };
  Charstring flex = T1().N(50).N(500).Op(13).N(10).N(0).Op(21).N(1).Op(10);
  // The reference point, then the six points of the two curves.
  const int points[7][2] = {{20, 0}, {0, 10}, {10, 5}, {10, 0}, {10, 0}, {10, -5}, {0, -10}};
  for (const auto& p : points) flex.N(p[0]).N(p[1]).Op(21).N(2).Op(10);
  flex.N(50).N(100).N(0).N(0).Op(10).Op(9).Op(14);
  const std::string hintReplacement = T1().N(0).N(500).Op(13).N(3).N(1).N(3).Op(1216).Op(1217).Op(10).Op(14).Bytes;
  TPDFType1Decoder d = Type1Font(subrs, {{".notdef", kNotdef}, {"flex", flex.Bytes}, {"hints", hintReplacement}});

  // Side bearing 50 and rmoveto (10, 0) start at (60, 0); the curves end where
  // setcurrentpoint says, (100, 0).
  EXPECT_EQ(Drawn(d, "flex"), "M 60 0 C 80 10 90 15 100 15 C 110 15 120 10 120 0 Z");
  ASSERT_TRUE(d.ConvertGlyph("flex"));
  int flexCommands = 0;
  for (const auto& c : d.Commands) flexCommands += c.Op == TCharstringCommand::Flex;
  EXPECT_EQ(flexCommands, 1);
  EXPECT_EQ(Drawn(d, "hints"), "M 0 0 L 7 0 Z");
}

TEST(Type1Charstrings, SeacOffsetRunsFromTheBaseSideBearingPointToTheAccents) {
  // A (code 65) with side bearing 10; acute (code 194) with side bearing 30 drawn at offset
  // (100, 500): the accent's side bearing point is at (10 + 100, 500).
  const std::string a = T1().N(10).N(600).Op(13).N(0).N(0).Op(21).N(100).Op(6).Op(9).Op(14).Bytes;
  const std::string acute = T1().N(30).N(333).Op(13).N(0).N(0).Op(21).N(0).N(50).Op(5).Op(9).Op(14).Bytes;
  const std::string aacute = T1().N(10).N(600).Op(13).N(30).N(100).N(500).N(65).N(194).Op(1206).Bytes;
  TPDFType1Decoder d = Type1Font({}, {{".notdef", kNotdef}, {"A", a}, {"acute", acute}, {"Aacute", aacute}});
  bool complete = false;
  EXPECT_EQ(Drawn(d, "Aacute", 0, &complete), "M 10 0 L 110 0 Z M 110 500 L 110 550 Z");
  EXPECT_TRUE(complete);
}

TEST(Type2Charstrings, HintMasksBiasFlexAndTheStack) {
  // Stems declared in the glyph, hintmask inside a subroutine: 10 stems need two mask bytes.
  Charstring stems = T2();
  for (int i = 0; i < 10; ++i) stems.N(10 * i).N(5);
  stems.Op(1);
  std::string maskSubr = T2().Op(19).Bytes + std::string("\xff\xc0", 2) + T2().Op(11).Bytes;
  // 1,300 local subroutines: the bias is 1,131.
  std::vector<std::string> locals(1300, T2().Op(11).Bytes);
  locals[0] = maskSubr;
  locals[1200] = T2().N(0).N(30).Op(5).Op(11).Bytes;
  const std::string masked =
      stems.N(0).N(0).Op(21).N(-1131).Op(10).N(20).N(0).Op(5).N(1200 - 1131).Op(10).Op(14).Bytes;
  // hflex from (0, 0): its x displacements add up to 60, and it ends at y 0.
  const std::string hflex = T2().N(0).N(0).Op(21).N(10).N(10).N(20).N(10).N(10).N(10).N(10).Op(1234).Op(14).Bytes;
  // Stack: 1 2 3, roll the top three by one: 3 1 2; index 0 copies the top (2).
  const std::string stack = T2().N(1).N(2).N(3).N(3).N(1).Op(1230).N(0).Op(1229).Op(5).Op(14).Bytes;
  // An advance width before rmoveto (three operands), endchar closes the subpath.
  const std::string width = T2().N(500).N(5).N(6).Op(21).N(10).N(0).Op(5).Op(14).Bytes;
  TPDFType1Decoder d = Type2Font({{".notdef", T2().Op(14).Bytes}, {"A", masked}, {"B", hflex}, {"C", stack},
                                  {"D", width}},
                                 locals);
  EXPECT_EQ(Drawn(d, "A"), "M 0 0 L 20 0 L 20 30 Z");
  const std::string drawnFlex = Drawn(d, "B");
  EXPECT_EQ(drawnFlex.substr(drawnFlex.size() - 7), " 60 0 Z");
  EXPECT_EQ(Drawn(d, "C"), "M 0 0 L 3 1 L 5 3 Z");
  EXPECT_EQ(Drawn(d, "D"), "M 5 6 L 15 6 Z");
}

TEST(Type2Charstrings, ArithmeticOperators) {
  struct Case {
    Charstring program;
    double expected;
  } cases[] = {
      {T2().N(7).N(3).Op(1211), 4},           {T2().N(6).N(4).Op(1224), 24},
      {T2().N(7).N(2).Op(1212), 3.5},         {T2().N(7).N(0).Op(1212), 0},
      {T2().N(-9).Op(1226), 0},               {T2().N(9).Op(1226), 3},
      {T2().N(1).N(2).N(5).N(4).Op(1222), 2}, {T2().N(1).N(2).N(4).N(5).Op(1222), 1},
      {T2().N(3).N(3).Op(1215), 1},           {T2().N(0).Op(1205), 1},
      {T2().N(42).N(32).Op(1220).N(32).Op(1221), 42},
      {T2().N(42).N(33).Op(1220).N(33).Op(1221), 0},
      {T2().N(5).N(-1).Op(1229), 5},          {T2().N(-4).Op(1209).N(1).Op(1210), 5},
  };
  for (Case& c : cases) {
    // The result is the x of a line.
    const std::string glyph = c.program.N(0).Op(5).Op(14).Bytes;
    TPDFType1Decoder d = Type2Font({{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).Bytes + glyph}});
    ASSERT_TRUE(d.ConvertGlyph("A"));
    ASSERT_GE(d.Commands.size(), 2u);
    EXPECT_DOUBLE_EQ(d.Commands[1].Args[0], c.expected) << testing::PrintToString(c.program.Bytes);
  }
}

TEST(Type2Charstrings, EndcharSeacUsesBothGlyphs) {
  const std::string a = T2().N(0).N(0).Op(21).N(100).N(0).Op(5).Op(14).Bytes;
  const std::string acute = T2().N(0).N(0).Op(21).N(0).N(50).Op(5).Op(14).Bytes;
  const std::string aacute = T2().N(600).N(120).N(500).N(65).N(194).Op(14).Bytes;  // width first
  TPDFType1Decoder d = Type2Font({{".notdef", T2().Op(14).Bytes}, {"A", a}, {"acute", acute}, {"Aacute", aacute}});
  bool complete = false;
  EXPECT_EQ(Drawn(d, "Aacute", 0, &complete), "M 0 0 L 100 0 Z M 120 500 L 120 550 Z");
  EXPECT_TRUE(complete);
}

TEST(GlyphDrawing, CachedGlyphIsInterpretedOnceAndMissingGlyphsDrawNothing) {
  TPDFType1Decoder d = Type2Font({{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).N(10).N(0).Op(5).Op(14).Bytes}});
  EXPECT_EQ(Drawn(d, "A"), "M 0 0 L 10 0 Z");
  d.Commands.clear();
  // Drawn again elsewhere from the cached shape, without running the interpreter.
  EXPECT_EQ(Drawn(d, "A", 100), "M 100 0 L 110 0 Z");
  EXPECT_TRUE(d.Commands.empty());
  bool answer = true;
  EXPECT_EQ(Drawn(d, "Zcaron", 0, &answer), "");
  EXPECT_FALSE(answer);
}

TEST(GlyphDrawing, KeptOutlinesReplayExactlyWhatAFreshConversionDraws) {
  // Lines, curves, a flex and two subpaths, drawn through matrices and offsets that leave no
  // coordinate whole: the canvas gets the glyph's points through the matrix, and every later
  // draw of the kept outline the very numbers that a decoder which never drew the glyph gives,
  // so a page draws the same pixels either way.
  const std::string glyph = T2()
                                .N(7).N(3).Op(21).N(100).N(0).N(0).N(50).Op(5)
                                .N(10).N(20).N(30).N(40).N(-50).N(-60).Op(8)
                                .N(200).N(0).Op(21)
                                .N(10).N(10).N(20).N(10).N(10).N(10).N(10).Op(1234)
                                .N(-5).N(-80).Op(5).Op(14)
                                .Bytes;
  auto font = [&glyph] { return Type2Font({{".notdef", T2().Op(14).Bytes}, {"g", glyph}}); };
  // The outline in glyph units: the hflex is two curves back to the height it started at.
  const std::vector<CanvasCommand> outline = {
      {'M', {7, 3}},        {'L', {107, 3}},     {'L', {107, 53}},
      {'C', {117, 73, 147, 113, 97, 53}},         {'Z', {}},
      {'M', {297, 53}},     {'C', {307, 53, 317, 73, 327, 73}},
      {'C', {337, 73, 347, 53, 357, 53}},         {'L', {352, -27}}, {'Z', {}}};
  const struct {
    TPDFMatrix matrix;
    double x, y;
  } draws[] = {{{0.0123, 0.0031, -0.0027, -0.0119, 5.37, 700.29}, 123.7, 0},
               {{0.0097, 0, 0, -0.0097, 411.13, 93.61}, 0.3, -2.9},
               {{-0.011, 0.0041, 0.0043, 0.013, 0.5, 0.25}, 1000.1, 37.3}};
  TPDFType1Decoder kept = font();
  for (const auto& d : draws) {
    RecordingCanvas fresh, replayed;
    TPDFType1Decoder once = font();
    once.DrawGlyph(fresh, d.matrix, "g", d.x, d.y);
    kept.DrawGlyph(replayed, d.matrix, "g", d.x, d.y);
    ASSERT_EQ(fresh.Commands.size(), outline.size());
    ASSERT_EQ(replayed.Commands.size(), outline.size());
    TPDFMatrix placed;
    MultiplyMatrix(placed, {1, 0, 0, 1, d.x, d.y}, d.matrix);
    for (std::size_t i = 0; i < outline.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fresh.Commands[i].Kind, outline[i].Kind);
      ASSERT_EQ(fresh.Commands[i].Args.size(), outline[i].Args.size());
      for (std::size_t k = 0; k + 1 < outline[i].Args.size(); k += 2) {
        double x, y;
        TransformPoint(placed, outline[i].Args[k], outline[i].Args[k + 1], x, y);
        EXPECT_NEAR(fresh.Commands[i].Args[k], x, 1e-9);
        EXPECT_NEAR(fresh.Commands[i].Args[k + 1], y, 1e-9);
      }
      EXPECT_EQ(replayed.Commands[i].Kind, fresh.Commands[i].Kind);
      EXPECT_EQ(replayed.Commands[i].Args, fresh.Commands[i].Args);
    }
  }
}

TEST(GlyphDrawing, TheWholeFontMatrixShapesTheOutlineAndOnlyItsScaleTheOffsets) {
  // A square 100 units wide drawn at offset (10, 50) glyph units: a slant leans the outline
  // but leaves the offsets (advance and rise) on the text's axes; a narrowed face keeps its
  // height; a matrix without area falls back to its scale.
  struct Case {
    const char* name;
    std::vector<double> matrix;
    const char* drawn;
  } cases[] = {
      {"upright", {0.001, 0, 0, 0.001, 0, 0}, "M 10 50 L 110 50 L 110 150 L 10 150 Z"},
      {"slanted", {0.001, 0, 0.0002, 0.001, 0, 0}, "M 10 50 L 110 50 L 130 150 L 30 150 Z"},
      {"narrowed", {0.0005, 0, 0, 0.001, 0, 0}, "M 5 25 L 55 25 L 55 125 L 5 125 Z"},
      {"flat", {0.0005, 0, 0, 0, 0, 0}, "M 5 25 L 55 25 L 55 75 L 5 75 Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "[";
    for (double v : c.matrix) text += " " + std::to_string(v);
    Type1Spec spec;
    spec.FontMatrix = text + " ]";
    spec.Glyphs = {{".notdef", kNotdef},
                   {"A", T1().N(0).N(600).Op(13).N(100).Op(6).N(100).Op(7).N(-100).Op(6).Op(9).Op(14).Bytes}};
    TPDFType1Decoder type1 = ReadType1(spec);
    RecordingCanvas canvas;
    type1.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, "A", 10, 50);
    EXPECT_EQ(canvas.Text(), c.drawn);

    CFFSpec cff;
    cff.FontMatrix = c.matrix;
    cff.Glyphs = {{".notdef", T2().Op(14).Bytes},
                  {"A", T2().N(0).N(0).Op(21).N(100).Op(6).N(100).Op(7).N(-100).Op(6).Op(14).Bytes}};
    TPDFType1Decoder type2;
    ASSERT_TRUE(type2.LoadCFF(BuildCFF(cff)));
    RecordingCanvas canvas2;
    type2.DrawGlyph(canvas2, {1, 0, 0, 1, 0, 0}, "A", 10, 50);
    EXPECT_EQ(canvas2.Text(), c.drawn);
  }
}

TEST(HostileCharstrings, NestingAndOperandsAreBounded) {
  // Type 1: a subroutine calling itself; a seac whose accent is the glyph itself (A is code 65).
  const std::string selfCall = T1().N(0).Op(10).Op(11).Bytes;
  const std::string loop = T1().N(0).N(500).Op(13).N(0).N(0).Op(21).N(0).Op(10).N(5).N(0).Op(5).Op(14).Bytes;
  const std::string seacLoop = T1().N(0).N(500).Op(13).N(0).N(0).N(0).N(65).N(65).Op(1206).Bytes;
  Charstring many = T1().N(0).N(500).Op(13);
  for (int i = 0; i < 10000; ++i) many.N(i % 200);
  many.Op(5).Op(1217).Op(1217).N(99).N(99).Op(1216).Op(14);
  TPDFType1Decoder t1 = Type1Font({selfCall}, {{".notdef", kNotdef}, {"loop", loop}, {"A", seacLoop}, {"many", many.Bytes}});
  EXPECT_EQ(Drawn(t1, "loop"), "M 0 0 L 5 0 Z");
  Drawn(t1, "A");
  Drawn(t1, "many");

  // Type 2: local and global subroutines calling themselves, an endchar seac loop, 10,000
  // operands and index/roll/put/get reaching outside the stack.
  Charstring operands = T2().N(0).N(0).Op(21);
  for (int i = 0; i < 10000; ++i) operands.N(i % 100);
  operands.N(1000).Op(1229).N(1000).N(-5000).Op(1230).N(-3).Op(1221).N(1).N(99).Op(1220).Op(5).Op(14);
  TPDFType1Decoder t2 = Type2Font({{".notdef", T2().Op(14).Bytes},
                                   {"loop", T2().N(0).N(0).Op(21).N(-107).Op(10).N(5).N(0).Op(5).Op(14).Bytes},
                                   {"A", T2().N(0).N(0).N(65).N(65).Op(14).Bytes},
                                   {"many", operands.Bytes}},
                                  {T2().N(-107).Op(10).Op(11).Bytes});
  EXPECT_EQ(Drawn(t2, "loop"), "M 0 0 L 5 0 Z");
  // Subroutines that each call the next many times: ten levels of 200 calls would run 200^10
  // operators; the glyph stops instead.
  Charstring fanOut = T2();
  for (int i = 0; i < 200; ++i) fanOut.N(-107).Op(10);
  TPDFType1Decoder wide = Type2Font({{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).N(-107).Op(10).Op(14).Bytes}},
                                    {fanOut.Op(11).Bytes});
  Drawn(wide, "A");
  Drawn(t2, "A");
  ASSERT_TRUE(t2.ConvertGlyph("many"));
  EXPECT_LE(t2.Commands.size(), 30u);
}
