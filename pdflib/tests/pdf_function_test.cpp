/*
 * Tests the PDF function objects that CreatePDFFunction builds from parsed dictionaries. It checks
 * which dictionaries the factory accepts, then evaluates exponential, sampled, stitching and
 * PostScript calculator functions, including damaged entries. Make parses a dictionary in a
 * TPDFStructure pool, adds stream data when given, and passes the result to the factory.
 * Calculator wraps a program in a type 4 dictionary with a −1000 to 1000 domain and range per
 * input and output. Eval runs Evaluate into a fresh array. The last test writes the calculator
 * programs to a PostScript file, runs ghostscript on it and compares its results with the
 * library's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdflib/color/PDFFunction.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// A function made from its dictionary text and, for stream functions, its data.
std::unique_ptr<TPDFFunction> Make(TPDFStructure& pool, const std::string& dict, const std::string* data = nullptr) {
  // The parsed objects live in the pool; the factory returns nullptr for a dictionary it rejects,
  // and Make passes that through.
  TPDFObject* object = pool.StrToObject(dict);
  if (data) object = pool.NewStreamFromDict(*data, PDFCast<TPDFDictionary>(object));
  return CreatePDFFunction(object);
}

std::unique_ptr<TPDFFunction> Calculator(TPDFStructure& pool, const std::string& program, int inputs, int outputs) {
  // For 2 inputs and 1 output this gives "<< /FunctionType 4 /Domain [ -1000 1000 -1000 1000]
  // /Range [ -1000 1000] >>".
  std::string dict = "<< /FunctionType 4 /Domain [";
  for (int i = 0; i < inputs; ++i) dict += " -1000 1000";
  dict += "] /Range [";
  for (int i = 0; i < outputs; ++i) dict += " -1000 1000";
  dict += "] >>";
  return Make(pool, dict, &program);
}

TPDFDoubleArray Eval(TPDFFunction& f, TPDFDoubleArray in) {
  TPDFDoubleArray out;
  f.Evaluate(in, out);
  return out;
}

}  // namespace

TEST(PdfFunction, FactoryChoosesByType) {
  TPDFStructure pool;
  const std::string data = "{ }";
  EXPECT_NE(Make(pool, "<< /FunctionType 2 /Domain [0 1] >>"), nullptr);
  EXPECT_NE(Make(pool, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", &data), nullptr);
  // Rejected are types 1 and 5, a name, a non-integer 2.5, a missing type, an array and a bare
  // number.
  for (const char* bad : {"<< /FunctionType 1 >>", "<< /FunctionType 5 >>", "<< /FunctionType /Two >>",
                          "<< /FunctionType 2.5 >>", "<< >>", "[ /FunctionType 2 ]", "12"})
    EXPECT_EQ(Make(pool, bad), nullptr) << bad;
}

TEST(PdfFunction, ExponentialInterpolatesUnclamped) {
  TPDFStructure pool;
  auto f = Make(pool, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>");
  // With N 1 each output is C0 + x·(C1 − C0), so x = 0.5 gives 0.5 in the last component only.
  EXPECT_EQ(Eval(*f, {0.5}), (TPDFDoubleArray{0, 0, 0, 0.5}));
  auto g = Make(pool, "<< /FunctionType 2 /Domain [0 1] /Range [0 1] /N 2 >>");  // default C0 [0], C1 [1]
  // With N 2 the input 3 gives 3² = 9, even though both the domain and the range end at 1.
  EXPECT_EQ(Eval(*g, {3}), (TPDFDoubleArray{9}));  // the input and the output are not clamped
}

TEST(PdfFunction, SampledInterpolatesBetweenSamples) {
  TPDFStructure pool;
  const std::string data("\x00\xff", 2);
  auto f = Make(pool, "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", &data);
  const struct {
    double in, out;
  } cases[] = {{0, 0}, {0.25, 0.25}, {0.49, 0.49}, {0.5, 0.5}, {0.9, 0.9}, {1, 1}, {-3, 0}, {7, 1}};
  for (const auto& c : cases) {
    const TPDFDoubleArray out = Eval(*f, {c.in});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], c.out, 1e-12) << c.in;
  }
  TPDFDoubleArray in{7};
  TPDFDoubleArray out;
  f->Evaluate(in, out);
  EXPECT_EQ(in[0], 1);  // the clamped input is written back
}

TEST(PdfFunction, SampledTwoInputsAndOddWidths) {
  TPDFStructure pool;
  // 2 x 2 samples of 12 bits, two outputs each: (0,4095) (4095,0) | (2048,0) (0,2048).
  const unsigned char bytes[] = {0x00, 0x0F, 0xFF, 0xFF, 0xF0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00};
  const std::string data(reinterpret_cast<const char*>(bytes), sizeof bytes);
  auto f = Make(pool,
                "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] /BitsPerSample 12 >>", &data);
  // 2048 out of a 12-bit maximum of 4095 decodes to about 0.5001.
  const double half = 2048.0 / 4095;
  const struct {
    double x, y, o0, o1;
  } cases[] = {{0, 0, 0, 1},
               {1, 0, 1, 0},
               {0, 1, half, 0},
               {1, 1, 0, half},
               {0.5, 0, 0.5, 0.5},  // between two samples of a row
               {0, 0.25, 0.25 * half, 0.75},  // between two rows
               {0.5, 0.5, (1 + half) / 4, (1 + half) / 4}};  // amid all four
  for (const auto& c : cases) {
    auto out = Eval(*f, {c.x, c.y});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], c.o0, 1e-12) << c.x << ' ' << c.y;
    EXPECT_NEAR(out[1], c.o1, 1e-12) << c.x << ' ' << c.y;
  }
}

TEST(PdfFunction, SampledDamagedEntries) {
  TPDFStructure pool;
  const std::string data("\xff", 1);
  // Samples beyond the data read as zero; a huge /Size does not overflow the offset.
  auto big = Make(pool, "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [99999999999999.0] /BitsPerSample 8 >>", &data);
  // Input 1 points at a sample far past the one byte, so it reads 0; input 0 reads 0xff, which
  // decodes to 1.
  EXPECT_EQ(Eval(*big, {1}), (TPDFDoubleArray{0}));
  EXPECT_EQ(Eval(*big, {0}), (TPDFDoubleArray{1}));
  // Nine inputs are too many to blend: the nearest sample is taken.
  const std::string two("\x00\xff", 2);
  auto nine = Make(pool, "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1]"
                         " /Size [2 1 1 1 1 1 1 1 1] /BitsPerSample 8 >>", &two);
  // 0.4 rounds to the first sample (0) and 0.6 to the second (255, decoding to 1).
  EXPECT_EQ(Eval(*nine, {0.4, 0, 0, 0, 0, 0, 0, 0, 0}), (TPDFDoubleArray{0}));
  EXPECT_EQ(Eval(*nine, {0.6, 0, 0, 0, 0, 0, 0, 0, 0}), (TPDFDoubleArray{1}));
  // Missing /Size: a single sample.
  auto noSize = Make(pool, "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 >>", &data);
  EXPECT_EQ(Eval(*noSize, {0.9}), (TPDFDoubleArray{1}));
  // A sample width outside 1, 2, 4, 8, 12, 16, 24, 32 and a zero-width domain raise.
  for (const char* dict : {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7 >>",
                           "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] >>",
                           "<< /FunctionType 0 /Domain [1 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>"}) {
    auto f = Make(pool, dict, &data);
    TPDFDoubleArray in{0.5}, out;
    EXPECT_THROW(f->Evaluate(in, out), EPDFArithmeticError) << dict;
  }
}

// Bounds [1] splits 0..2 into 0..1 and 1..2, and a value at the bound goes to the second function.
// 1 encodes to 0 there and gives 10, and 1.5 gives 15. 2 stays in the last subdomain and gives 20;
// 5 and -1 are clamped to 2 and 0.
TEST(PdfFunction, StitchingPicksSubdomainWithBothEndsOfTheLast) {
  TPDFStructure pool;
  auto f = Make(pool,
                "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 0 1] /Functions ["
                "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
                "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >> ] >>");
  const struct {
    double in, out;
  } cases[] = {{0, 0}, {0.5, 0.5}, {1, 10}, {1.5, 15}, {2, 20}, {5, 20}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Eval(*f, {c.in}), (TPDFDoubleArray{c.out})) << c.in;
}

TEST(PdfFunction, StitchingDamagedEntries) {
  TPDFStructure pool;
  // Bounds shorter than the functions: the last subdomain reaches the domain's end. No
  // /Encode pair for the second function: it gets 0..1.
  auto f = Make(pool,
                "<< /FunctionType 3 /Domain [0 2] /Functions ["
                "<< /FunctionType 2 /C0 [0] /C1 [1] >> << /FunctionType 2 /C0 [5] /C1 [6] >> ] >>");
  // With no /Bounds there is one subdomain, 0..2, whose default encoding sends 2 to 1, and the
  // first function gives 1.
  EXPECT_EQ(Eval(*f, {2}), (TPDFDoubleArray{1}));
  // A missing sub-function gives no outputs.
  auto g = Make(pool, "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Functions [ null null ] >>");
  EXPECT_TRUE(Eval(*g, {0.5}).empty());
  // Zero-width domain and bounds raise.
  for (const char* dict :
       {"<< /FunctionType 3 /Domain [1 1] /Functions [ << /FunctionType 2 >> ] >>",
        "<< /FunctionType 3 /Domain [0 2] /Bounds [2] /Functions [ << /FunctionType 2 >> << /FunctionType 2 >> ] >>"}) {
    auto h = Make(pool, dict);
    TPDFDoubleArray in{2}, out;
    EXPECT_THROW(h->Evaluate(in, out), EPDFArithmeticError) << dict;
  }
}

TEST(PdfFunction, StitchingThatRefersBackEnds) {
  TPDFStructure pool;
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< /FunctionType 3 /Domain [0 1] /Functions [ 7 0 R ] >>"));
  // Every reference resolves to the dictionary itself, so the stitching function contains itself;
  // creation still succeeds.
  pool.OnResolveRef = [dict](TPDFIndRef*, std::int32_t, std::int32_t, TPDFObject*& result) { result = dict; };
  auto f = CreatePDFFunction(dict);
  ASSERT_NE(f, nullptr);
  TPDFDoubleArray in{0.5}, out;
  f->Evaluate(in, out);  // ends at the depth bound with an empty entry
  EXPECT_TRUE(out.empty());
}

TEST(PdfFunction, CalculatorBehaviours) {
  TPDFStructure pool;
  const struct {
    const char* program;
    int inputs, outputs;
    TPDFDoubleArray in, out;
  } cases[] = {
      {"{ 0 exch 0 0 }", 1, 4, {0.3}, {0, 0.3, 0, 0}},
      {"{ dup 0.5 gt { pop 1 } if }", 1, 1, {0.7}, {1}},
      {"{ dup 0.5 gt { pop 1 } if }", 1, 1, {0.2}, {0.2}},
      {"{ 0 exch atan }", 1, 1, {-1}, {180}},
      {"{ exch pop -1 0 atan }", 2, 1, {0, 0}, {270}},
      {"{ 2 bitshift }", 1, 1, {1}, {4}},
      {"{ -2 bitshift }", 1, 1, {8}, {2}},
      {"{ true not }", 1, 1, {0}, {-2}},
      {"{ 2.5 round 3.5 round }", 1, 2, {0}, {2, 4}},  // halves to even
      {"{ 1 1000000000 roll }", 3, 3, {1, 2, 3}, {1, 2, 3}},  // 1e9 mod 1 is nothing to do
      {"{ 3 1000000000 roll }", 3, 3, {1, 2, 3}, {3, 1, 2}},
      {"{ 3 -1000000000 roll }", 3, 3, {1, 2, 3}, {2, 3, 1}},
      {"{ 3 -1 roll }", 3, 3, {1, 2, 3}, {2, 3, 1}},
      {"{ 1e300 1e300 mul 70 bitshift }", 1, 1, {0}, {0}},  // clamped, then shifted out
      {"{ 99 index 5 copy 100 copy }", 1, 2, {4}, {4, 0}},  // out-of-range counts do nothing
      {"{ pop pop pop add }", 1, 1, {1}, {0}},               // pops of an empty stack give 0
      {"{ 1 { 5 } { 6 } ifelse 0 { 7 } { 8 } ifelse }", 1, 2, {0}, {5, 8}},
      {"{ 1 { 1 { 3 } if } if }", 1, 1, {0}, {3}},
      {"{ 1 { 2 { 3 } if } if }", 1, 1, {0}, {0}},  // only 1 counts as true  // procedures inside procedures
      {"{ foo 2 mul }", 1, 1, {3}, {6}},            // unknown operators are skipped
  };
  for (const auto& c : cases) {
    auto f = Calculator(pool, c.program, c.inputs, c.outputs);
    ASSERT_NE(f, nullptr);
    auto out = Eval(*f, c.in);
    ASSERT_EQ(out.size(), c.out.size()) << c.program;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << c.program << " [" << i << "]";
  }
}

TEST(PdfFunction, CalculatorStackStartsEmptyEachTimeAndIsBounded) {
  TPDFStructure pool;
  auto leak = Calculator(pool, "{ 9 9 9 }", 1, 1);
  EXPECT_EQ(Eval(*leak, {1}), (TPDFDoubleArray{9}));
  EXPECT_EQ(Eval(*leak, {1}), (TPDFDoubleArray{9}));
  // Stack holds 3 entries, not 6, so it is cleared before each run rather than carried over.
  EXPECT_EQ(static_cast<TPDFType4Function&>(*leak).Stack.size(), 3u);  // the last run only
  std::string deep = "{";
  for (int i = 0; i < 1100; ++i) deep += " 1";
  deep += " }";
  auto f = Calculator(pool, deep, 1, 1);
  TPDFDoubleArray in{0}, out;
  EXPECT_THROW(f->Evaluate(in, out), EPDFArithmeticError);
  // Each copy doubles the stack, from 1 to 1024 entries, and that also passes the bound that 1100
  // pushes break.
  auto g = Calculator(pool, "{ 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy 128 copy 256 copy 512 copy }", 1, 1);
  EXPECT_THROW(g->Evaluate(in, out), EPDFArithmeticError);
}

TEST(PdfFunction, CalculatorDivisionByZeroRaises) {
  TPDFStructure pool;
  // A 0.4 divisor to mod raises just as 0 does.
  for (const char* program : {"{ 0 div }", "{ 0 idiv }", "{ 0 mod }", "{ 0.4 mod }"}) {
    auto f = Calculator(pool, program, 1, 1);
    TPDFDoubleArray in{1}, out;
    EXPECT_THROW(f->Evaluate(in, out), EPDFArithmeticError) << program;
  }
}

// Programs of stack, arithmetic, comparison and bit operators against a PostScript
// interpreter: ghostscript runs the same text on the same inputs.
TEST(PdfFunction, CalculatorMatchesGhostscript) {
  const struct {
    const char* body;
    TPDFDoubleArray in;
    int outputs;
  } cases[] = {
      {"2 copy add 3 1 roll sub mul", {3, 1.25}, 1},
      {"exch 2 index 3 1 roll dup mul", {0.5, 2, 7}, 3},
      {"3 2 roll 4 -1 roll exch pop", {1, 2, 3, 4}, 3},
      {"dup 0.3 lt { pop 0 } { 0.7 gt { 1 } { 0.5 } ifelse } ifelse", {0.8}, 1},
      {"dup 0.3 lt { pop 0 } { 0.7 gt { 1 } { 0.5 } ifelse } ifelse", {0.5}, 1},
      {"dup 0.3 lt { pop 0 } { 0.7 gt { 1 } { 0.5 } ifelse } ifelse", {0.1}, 1},
      {"sqrt exch 30 mul sin mul", {2, 9}, 1},
      {"60 cos exch ln add exch log add", {100, 2.718281828}, 1},
      {"exch 3 exp exch neg abs 1.5 exp sub", {1.7, 2.3}, 1},
      {"3.7 floor 3.2 ceiling -3.7 truncate 2.4 round 5 cvr", {0}, 5},
      {"17 5 idiv -17 5 mod 17 -5 mod -17 5 idiv", {0}, 4},
      {"2 copy eq 3 1 roll 2 copy ne 3 1 roll 2 copy gt 3 1 roll 2 copy ge 3 1 roll 2 copy lt 3 1 roll le",
       {2, 3}, 6},
      {"cvi exch cvi 2 copy and 3 1 roll 2 copy or 3 1 roll xor", {12, 10}, 3},
      {"cvi dup not exch 3 bitshift 40 -3 bitshift", {5}, 3},
      {"true false and true false or true true xor", {0}, 3},
      {"1 exch sub 0 exch 1 index 0.25 mul", {0.4}, 3},
      {"2 copy 2 copy mul 4 1 roll add 3 -2 roll div", {6, 3}, 3},
      {"0 exch atan exch 1 atan", {2, -3}, 2},
  };
  std::string ps;
  for (const auto& c : cases) {
    ps += "[ ";
    for (double v : c.in) ps += std::to_string(v) + " ";
    // Each case prints on its own line. Booleans become 1 or 0, and every value is scaled by a
    // million and rounded, so 0.5 prints as 500000.
    ps += std::string(c.body) +
          " ] { dup type /booleantype eq { { 1 } { 0 } ifelse } if 1000000 mul round cvi =only ( ) print } forall () = ";
  }
  // The process id in the name keeps concurrent runs from sharing one file.
  const std::string path = ::testing::TempDir() + "calculator_cases_" + std::to_string(getpid()) + ".ps";
  {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs((ps + "quit\n").c_str(), file);
    std::fclose(file);
  }
  // stderr is merged in, so a shell's "not found" message appears in the output; a failed exit
  // with that text skips the test instead of failing it.
  FILE* gs = popen(("gs -q -dNODISPLAY -dBATCH -dNOPAUSE " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(gs, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, gs)) output.append(buffer, n);
  if (pclose(gs) != 0 && output.find("not found") != std::string::npos) GTEST_SKIP() << "ghostscript is not installed";
  std::istringstream lines(output);
  TPDFStructure pool;
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << output;
    std::istringstream numbers(line);
    std::vector<double> stack;
    // Values are scaled back by 1e6. The last "outputs" numbers on a line are compared, since they
    // are the top of ghostscript's stack, printed bottom first.
    for (double v; numbers >> v;) stack.push_back(v / 1e6);
    ASSERT_GE(stack.size(), static_cast<std::size_t>(c.outputs)) << c.body << ": " << line;
    auto f = Calculator(pool, std::string("{ ") + c.body + " }", static_cast<int>(c.in.size()), c.outputs);
    const auto out = Eval(*f, c.in);
    for (int j = 0; j < c.outputs; ++j) {
      const double want = stack[stack.size() - c.outputs + j];
      // The tolerance of 1e-6 relative plus 1e-6 absolute covers ghostscript's rounding to
      // millionths.
      EXPECT_NEAR(out[j], want, 1e-6 * std::max(1.0, std::fabs(want)) + 1e-6) << c.body << " output " << j;
    }
  }
}
