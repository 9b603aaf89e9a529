/*
 * Builds PDF function objects from a dictionary or stream and evaluates them on arrays of doubles.
 * CreatePDFFunction dispatches on an integral /FunctionType to the four classes. The base
 * constructor reads /Domain, /Range and any decoded stream data, and the subclasses add their own
 * keys. Stitching functions build their sub-functions recursively through CreateFunction, passing
 * a depth. Calculator functions compile their text once into per-procedure operation lists, which
 * Run interprets on each Evaluate. Evaluation faults surface as EPDFArithmeticError.
 */
#include "pdflib/color/PDFFunction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/base/NumberText.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

namespace {

// Stitching functions nested deeper than this are left out.
constexpr int kMaxStitchingDepth = 8;
// Sample bit widths a sampled function may use; others make the sample interval zero-wide.
constexpr std::int32_t kSampleWidths[] = {1, 2, 4, 8, 12, 16, 24, 32};
// Sampled functions of more inputs than this take the nearest sample rather than blending 2^M.
constexpr std::int32_t kMaxInterpolatedInputs = 8;

// x clamped to lo..hi; NaN gives lo.
double Clamp(double x, double lo, double hi) { return x > hi ? hi : (x >= lo ? x : lo); }

// Entry i of a, or def when the array from the file is too short to hold it.
double At(const TPDFDoubleArray& a, std::size_t i, double def) { return i < a.size() ? a[i] : def; }

// Declared ahead so the type 3 constructor can build its sub-functions before the factory is
// defined.
std::unique_ptr<TPDFFunction> CreateFunction(TPDFObject* object, int depth);

}  // namespace

// Maps x from a0..a1 onto b0..b1. For example, x = 0.5 over 0..1 onto 0..10 gives 10 + (0.5 -
// 1)(10 - 0)/1 = 5.
double InterpolateLinear(double x, double a0, double a1, double b0, double b1) {
  if (a1 == a0) throw EPDFArithmeticError("Interpolation over a zero-width interval");
  return b1 + (x - a1) * (b1 - b0) / (a1 - a0);
}

// Dictionary stays null when object is neither a stream nor a dictionary, and ReadArray then
// answers empty arrays.
TPDFFunction::TPDFFunction(TPDFObject* object) {
  if (auto* stream = PDFCast<TPDFStream>(object)) {
    Dictionary = stream->GetDictionary();
    Data = stream->Decode();
  } else {
    Dictionary = PDFCast<TPDFDictionary>(object);
  }
  Domain = ReadArray("Domain");
  Range = ReadArray("Range");
  // Odd lengths drop the last number, so a /Domain of three numbers gives M = 1.
  M = static_cast<std::int32_t>(Domain.size() / 2);
  N = static_cast<std::int32_t>(Range.size() / 2);
}

TPDFDoubleArray TPDFFunction::ReadArray(const char* key) const {
  TPDFDoubleArray out;
  if (!Dictionary) return out;
  auto* array = PDFCast<TPDFArray>(Dictionary->GetValue(key, true));
  if (!array) return out;
  out.resize(array->GetCount());
  for (int i = 0; i < array->GetCount(); ++i) {
    TPDFObject* item = array->GetItem(i);
    // Items that are references are resolved. Items that are not numbers keep the 0 that resize
    // gave them.
    if (auto* ref = PDFCast<TPDFIndRef>(item)) item = ref->Resolve();
    if (auto* number = PDFCast<TPDFNumeric>(item)) out[i] = number->Number;
  }
  return out;
}

double TPDFFunction::ReadNumber(const char* key, double def) const {
  if (!Dictionary) return def;
  auto* number = PDFCast<TPDFNumeric>(Dictionary->GetValue(key, true));
  return number ? number->Number : def;
}

// --- Type 0 ---------------------------------------------------------------------------------

TPDFType0Function::TPDFType0Function(TPDFObject* object) : TPDFFunction(object) {
  Size = ReadArray("Size");
  const double bits = ReadNumber("BitsPerSample", 0);
  // Widths outside the table become 0. maxSample is then 0 and decoding interpolates over a
  // zero-width interval, which throws.
  BitsPerSample = std::find(std::begin(kSampleWidths), std::end(kSampleWidths), bits) != std::end(kSampleWidths)
                      ? static_cast<std::int32_t>(bits)
                      : 0;
  // Clamped before the cast so that the conversion to int32 stays in range.
  Order = static_cast<std::int32_t>(Clamp(ReadNumber("Order", 1), -1e9, 1e9));
  Encode = ReadArray("Encode");
  Decode = ReadArray("Decode");
}

void TPDFType0Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // Inputs are padded with zeros because the loop below reads inputs[i] for every i below M.
  if (inputs.size() < static_cast<std::size_t>(M)) inputs.resize(M, 0);
  // Sample positions are summed in long double: the sizes come from the file and their
  // product can exceed every integer type. A position past the data reads zero bits.
  // Each input lies between two neighbouring samples; the output blends the 2^M samples
  // around the point by their nearness (multilinear interpolation). Past
  // kMaxInterpolatedInputs inputs the nearest sample is taken instead, bounding the blend.
  const bool interpolated = M <= kMaxInterpolatedInputs;
  long double lowestIndex = 0, stride = 1;
  std::vector<long double> nextStep(M, 0);
  std::vector<double> share(M, 0);  // how far past its lower sample each input lies, 0..1
  for (std::int32_t i = 0; i < M; ++i) {
    // A missing /Size entry counts as 1. Each size is rounded and kept within 1..1e15.
    const double size = std::max(1.0, std::nearbyint(Clamp(At(Size, i, 1), 1, 1e15)));
    const double x = Clamp(inputs[i], Domain[2 * i], Domain[2 * i + 1]);
    inputs[i] = x;
    // The default /Encode pair maps the domain onto 0..size-1, the sample grid of this input.
    double e = InterpolateLinear(x, Domain[2 * i], Domain[2 * i + 1], At(Encode, 2 * i, 0),
                                 At(Encode, 2 * i + 1, size - 1));
    e = Clamp(e, 0, size - 1);
    // For e = 2.3, interpolation takes lower 2 with share 0.3. The nearest-sample path takes 2
    // with share 0.
    const double lower = interpolated ? std::floor(e) : std::nearbyint(e);
    share[i] = interpolated ? e - lower : 0;
    // A zero share gets no step, so e = size-1 never points one sample past the grid's edge.
    nextStep[i] = share[i] > 0 ? stride : 0;
    // Inputs are laid out with the first one varying fastest. For sizes {4, 3} and lowers {2, 1},
    // the index is 2 + 1*4 = 6.
    lowestIndex += lower * stride;
    stride *= size;
  }
  const int bits = BitsPerSample;
  // For 8 bits this is 255, the largest sample value.
  const double maxSample = bits > 0 ? std::ldexp(1.0, bits) - 1 : 0;
  const long double dataBits = static_cast<long double>(Data.size()) * 8;
  // Reads bits samples most significant bit first from bitOffset. Offsets past the data read 0.
  const auto sampleAt = [&](long double bitOffset) {
    std::uint64_t sample = 0;
    if (bitOffset >= dataBits) return 0.0;
    auto offset = static_cast<std::uint64_t>(bitOffset);
    for (int b = 0; b < bits; ++b, ++offset) {
      const unsigned bit =
          offset < Data.size() * 8 ? (static_cast<unsigned char>(Data[offset >> 3]) >> (7 - (offset & 7))) & 1 : 0;
      sample = sample << 1 | bit;
    }
    return static_cast<double>(sample);
  };
  std::vector<double> blended(N, 0);
  // Bit i of corner chooses the upper or lower neighbour of input i. Only one corner is visited
  // when interpolation is off, and at most 256 otherwise.
  for (std::uint32_t corner = 0; corner < (1u << (interpolated ? M : 0)); ++corner) {
    double weight = 1;
    long double index = lowestIndex;
    // Stops as soon as a factor zeroes the weight; such a corner adds nothing and is skipped.
    for (std::int32_t i = 0; i < M && weight > 0; ++i) {
      const bool upper = (corner >> i & 1) != 0;
      weight *= upper ? share[i] : 1 - share[i];
      if (upper) index += nextStep[i];
    }
    if (!(weight > 0)) continue;
    // Output j of grid point index starts at bit (index*N + j)*bits of the data.
    for (std::int32_t j = 0; j < N; ++j) blended[j] += weight * sampleAt((index * N + j) * bits);
  }
  outputs.assign(N, 0);
  for (std::int32_t j = 0; j < N; ++j) {
    // Maps 0..maxSample onto the /Decode pair of output j, falling back to its /Range pair.
    const double decoded = InterpolateLinear(blended[j], 0, maxSample, At(Decode, 2 * j, Range[2 * j]),
                                             At(Decode, 2 * j + 1, Range[2 * j + 1]));
    outputs[j] = Clamp(decoded, Range[2 * j], Range[2 * j + 1]);
  }
}

// --- Type 2 ---------------------------------------------------------------------------------

TPDFType2Function::TPDFType2Function(TPDFObject* object) : TPDFFunction(object) {
  C0 = ReadArray("C0");
  C1 = ReadArray("C1");
  // Missing C0 and C1 default to the one-output function 0..1.
  if (C0.empty()) C0 = {0};
  if (C1.empty()) C1 = {1};
  Exponent = ReadNumber("N", 1);
  // Without /Range, the output count comes from C0.
  if (Range.empty()) N = static_cast<std::int32_t>(C0.size());
}

void TPDFType2Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  const double x = inputs.empty() ? 0 : inputs[0];
  const double p = std::pow(x, Exponent);
  outputs.assign(N, 0);
  for (std::int32_t j = 0; j < N; ++j) {
    // Outputs past C0 or C1 use 0 and 1. For C0 = {1, 0}, C1 = {0, 1}, exponent 1 and x = 0.25,
    // the outputs are {0.75, 0.25}.
    const double c0 = At(C0, j, 0), c1 = At(C1, j, 1);
    outputs[j] = c0 + p * (c1 - c0);
  }
}

// --- Type 3 ---------------------------------------------------------------------------------

TPDFType3Function::TPDFType3Function(TPDFObject* object, int depth) : TPDFFunction(object) {
  Bounds = ReadArray("Bounds");
  // With the domain's upper end appended, sub-function i covers Bounds[i-1]..Bounds[i]. Bounds
  // {0.5} on 0..1 becomes {0.5, 1}.
  Bounds.push_back(At(Domain, 1, 0));
  Encode = ReadArray("Encode");
  if (Encode.empty()) Encode = {0, 1};
  auto* list = Dictionary ? PDFCast<TPDFArray>(Dictionary->GetValue("Functions", true)) : nullptr;
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    TPDFObject* item = list->GetItem(i);
    if (auto* ref = PDFCast<TPDFIndRef>(item)) item = ref->Resolve();
    // Past the depth bound a null is stored rather than nothing, so Functions stays index-aligned
    // with Bounds.
    Functions.push_back(depth < kMaxStitchingDepth ? CreateFunction(item, depth + 1) : nullptr);
  }
}

void TPDFType3Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // outputs stays empty when x lies in no subdomain or its sub-function is missing.
  outputs.clear();
  const double lo = At(Domain, 0, 0), hi = At(Domain, 1, 0);
  if (lo == hi) throw EPDFArithmeticError("Zero-width domain");
  const double x = Clamp(inputs.empty() ? 0 : inputs[0], lo, hi);
  const std::size_t count = Bounds.size();
  for (std::size_t i = 0; i < count; ++i) {
    const double lower = i == 0 ? lo : Bounds[i - 1];
    // Subdomains are half-open except the last, which also takes its upper end. With bounds {0.5,
    // 1}, x = 0.5 goes to the second function and x = 1 stays in the second.
    const bool inside = lower <= x && (x < Bounds[i] || (i + 1 == count && x == Bounds[i]));
    if (!inside) continue;
    if (i >= Functions.size() || !Functions[i]) return;
    // Sub-functions past the /Encode pairs map their subdomain onto 0..1.
    const double e0 = 2 * i + 1 < Encode.size() ? Encode[2 * i] : 0;
    const double e1 = 2 * i + 1 < Encode.size() ? Encode[2 * i + 1] : 1;
    // For x = 0.75 in 0.5..1 with encode 0..1, the sub-function gets 0.5. A zero-width subdomain
    // throws here.
    TPDFDoubleArray sub{InterpolateLinear(x, lower, Bounds[i], e0, e1)};
    Functions[i]->Evaluate(sub, outputs);
    return;
  }
}

// --- Type 4 ---------------------------------------------------------------------------------

namespace {

// kPush carries a number and kProc refers to a nested procedure; every other code is one operator
// of the table.
enum Code : std::uint8_t {
  kPush, kProc, kAdd, kSub, kMul, kDiv, kIdiv, kMod, kNeg, kAbs, kCeiling, kFloor, kRound, kCvi, kTruncate,
  kCvr, kSqrt, kSin, kCos, kAtan, kExp, kLn, kLog, kEq, kNe, kGt, kGe, kLt, kLe, kAnd, kOr, kXor, kNot,
  kBitshift, kTrue, kFalse, kIf, kIfelse, kPop, kExch, kDup, kCopy, kIndex, kRoll,
};

// Built once on first use and shared by every compile.
const std::unordered_map<std::string_view, Code>& OperatorTable() {
  static const std::unordered_map<std::string_view, Code> table = {
      {"add", kAdd}, {"sub", kSub}, {"mul", kMul}, {"div", kDiv}, {"idiv", kIdiv}, {"mod", kMod},
      {"neg", kNeg}, {"abs", kAbs}, {"ceiling", kCeiling}, {"floor", kFloor}, {"round", kRound},
      {"cvi", kCvi}, {"truncate", kTruncate}, {"cvr", kCvr}, {"sqrt", kSqrt}, {"sin", kSin},
      {"cos", kCos}, {"atan", kAtan}, {"exp", kExp}, {"ln", kLn}, {"log", kLog}, {"eq", kEq},
      {"ne", kNe}, {"gt", kGt}, {"ge", kGe}, {"lt", kLt}, {"le", kLe}, {"and", kAnd}, {"or", kOr},
      {"xor", kXor}, {"not", kNot}, {"bitshift", kBitshift}, {"true", kTrue}, {"false", kFalse},
      {"if", kIf}, {"ifelse", kIfelse}, {"pop", kPop}, {"exch", kExch}, {"dup", kDup}, {"copy", kCopy},
      {"index", kIndex}, {"roll", kRoll},
  };
  return table;
}

// NUL, tab, line feed, form feed, carriage return and space.
bool IsSeparator(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Integers of the bit operators are held within ±2^53, where every double is exact and no
// 64-bit operation overflows.
constexpr double kIntegerBound = 9007199254740992.0;

// NaN gives 0, and the clamp keeps the cast from overflowing.
std::int64_t ToInteger(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::nearbyint(Clamp(v, -kIntegerBound, kIntegerBound)));
}

}  // namespace

TPDFType4Function::TPDFType4Function(TPDFObject* object) : TPDFFunction(object) {
  // Leading separators and an opening brace are skipped, and the body ends at the last '}'.
  std::string text = Data;
  std::size_t start = 0;
  while (start < text.size() && IsSeparator(text[start])) ++start;
  if (start < text.size() && text[start] == '{') ++start;
  const std::size_t close = text.rfind('}');
  std::size_t end = close != std::string::npos ? close : (text.empty() ? 0 : text.size() - 1);
  // Keeps the substring length from going negative when the last '}' comes before start.
  if (end < start) end = start;
  Compile(text.substr(start, end - start));
}

// For the body "dup 0.5 gt { pop 1 } if", procedures_[0] gets dup, push 0.5, gt, proc 1 and if,
// while procedures_[1] gets pop and push 1.
void TPDFType4Function::Compile(const std::string& text) {
  const auto& table = OperatorTable();
  procedures_.assign(1, {});
  // Procedures being read, innermost last; their operations go to their own list.
  std::vector<std::uint32_t> open{0};
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSeparator(c)) {
      ++i;
      continue;
    }
    if (c == '{') {
      // The id is taken before the new list is appended, so it indexes that list.
      const auto id = static_cast<std::uint32_t>(procedures_.size());
      procedures_[open.back()].push_back({kProc, 0, id});
      procedures_.emplace_back();
      open.push_back(id);
      ++i;
      continue;
    }
    if (c == '}') {
      // A closing brace with no procedure open does nothing.
      if (open.size() > 1) open.pop_back();
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !IsSeparator(text[j]) && text[j] != '{' && text[j] != '}') ++j;
    const std::string_view token(text.data() + i, j - i);
    i = j;
    // A token is never empty here, since separators and braces were handled above. Tokens not
    // starting with a lowercase letter are read as numbers, and lowercase names missing from the
    // table are dropped.
    if (!(token[0] >= 'a' && token[0] <= 'z')) {
      procedures_[open.back()].push_back({kPush, PDFStrToFloat(token), 0});
    } else if (auto found = table.find(token); found != table.end()) {
      procedures_[open.back()].push_back({found->second, 0, 0});
    }
  }
}

void TPDFType4Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  // Each evaluation starts from an empty stack: what a damaged program leaves behind must not
  // pile up from one colour to the next.
  Stack.clear();
  for (double v : inputs) {
    if (Stack.size() >= kMaxStack) throw EPDFArithmeticError("Calculator stack overflow");
    Stack.push_back(v);
  }
  Run();
  outputs.assign(N, 0);
  // The top of the stack becomes the last output. Outputs the stack cannot supply stay 0.
  for (std::int32_t j = N - 1; j >= 0; --j) {
    if (Stack.empty()) break;
    outputs[j] = Stack.back();
    Stack.pop_back();
  }
}

void TPDFType4Function::Run() {
  auto& s = Stack;
  const auto pop = [&s]() {
    if (s.empty()) return 0.0;
    const double v = s.back();
    s.pop_back();
    return v;
  };
  const auto push = [&s](double v) {
    if (s.size() >= kMaxStack) throw EPDFArithmeticError("Calculator stack overflow");
    s.push_back(v);
  };
  constexpr double kDegrees = 180 / std::numbers::pi;
  // Running a procedure continues with its operations before the rest of the program, as if
  // its text stood at that place; frames hold the positions to return to. Each procedure runs
  // at most once per run of the text around it, so a program runs in time linear in its size.
  struct Frame {
    std::uint32_t procedure;
    std::size_t position;
  };
  // Runs with the top-level program as its only frame. pending gathers the procedures met since
  // the last if or ifelse.
  std::vector<Frame> frames{{0, 0}};
  std::vector<std::uint32_t> pending;
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const std::vector<Op>& ops = procedures_[frame.procedure];
    if (frame.position >= ops.size()) {
      frames.pop_back();
      continue;
    }
    // The position moves on before the operation runs, so a frame pushed by if resumes after it.
    const Op& op = ops[frame.position++];
    switch (op.code) {
      case kPush: push(op.value); break;
      // A procedure is not run where it stands; it waits for the if or ifelse that follows it.
      case kProc: pending.push_back(op.procedure); break;
      // a is the top operand and b the one below it, so "5 2 sub" pushes 3.
      case kAdd: { const double a = pop(), b = pop(); push(b + a); break; }
      case kSub: { const double a = pop(), b = pop(); push(b - a); break; }
      case kMul: { const double a = pop(), b = pop(); push(b * a); break; }
      case kDiv: {
        const double a = pop(), b = pop();
        if (a == 0) throw EPDFArithmeticError("Division by zero");
        push(b / a);
        break;
      }
      case kIdiv:
      case kMod: {
        // C++ integer division truncates toward zero: -7 2 idiv gives -3 and -7 2 mod gives -1.
        const std::int64_t a = ToInteger(pop()), b = ToInteger(pop());
        if (a == 0) throw EPDFArithmeticError("Division by zero");
        push(static_cast<double>(op.code == kIdiv ? b / a : b % a));
        break;
      }
      case kNeg: push(-pop()); break;
      case kAbs: push(std::fabs(pop())); break;
      case kCeiling: push(std::ceil(pop())); break;
      case kFloor: push(std::floor(pop())); break;
      case kRound:
      // round and cvi both round with nearbyint.
      case kCvi: push(std::nearbyint(pop())); break;
      case kTruncate: push(std::trunc(pop())); break;
      case kCvr: push(pop()); break;
      case kSqrt: push(std::sqrt(pop())); break;
      // Operands are in degrees and converted to radians.
      case kSin: push(std::sin(pop() / kDegrees)); break;
      case kCos: push(std::cos(pop() / kDegrees)); break;
      case kAtan: {
        const double a = pop(), b = pop();
        // b is the numerator and a the denominator, and the result is brought into 0..360. For
        // example, 1 0 atan gives 90 and -1 0 atan gives 270.
        double angle = std::atan2(b, a) * kDegrees;
        if (angle < 0) angle += 360;
        if (angle >= 360) angle -= 360;
        push(angle);
        break;
      }
      case kExp: { const double a = pop(), b = pop(); push(std::pow(b, a)); break; }
      case kLn: push(std::log(pop())); break;
      case kLog: push(std::log10(pop())); break;
      // Comparisons push 1 for true and 0 for false.
      case kEq: { const double a = pop(), b = pop(); push(b == a); break; }
      case kNe: { const double a = pop(), b = pop(); push(b != a); break; }
      case kGt: { const double a = pop(), b = pop(); push(b > a); break; }
      case kGe: { const double a = pop(), b = pop(); push(b >= a); break; }
      case kLt: { const double a = pop(), b = pop(); push(b < a); break; }
      case kLe: { const double a = pop(), b = pop(); push(b <= a); break; }
      case kAnd: { const auto a = ToInteger(pop()), b = ToInteger(pop()); push(static_cast<double>(b & a)); break; }
      case kOr: { const auto a = ToInteger(pop()), b = ToInteger(pop()); push(static_cast<double>(b | a)); break; }
      case kXor: { const auto a = ToInteger(pop()), b = ToInteger(pop()); push(static_cast<double>(b ^ a)); break; }
      case kNot: push(static_cast<double>(~ToInteger(pop()))); break;
      case kBitshift: {
        const std::int64_t a = ToInteger(pop());
        const auto b = static_cast<std::uint64_t>(ToInteger(pop()));
        std::uint64_t r = b;
        // Shifts of 64 places or more give 0. For example, 1 3 bitshift gives 8, and a right shift
        // fills with zeros.
        if (a > 0) r = a >= 64 ? 0 : b << a;
        if (a < 0) r = a <= -64 ? 0 : b >> -a;
        push(static_cast<double>(static_cast<std::int64_t>(r)));
        break;
      }
      case kTrue: push(1); break;
      case kFalse: push(0); break;
      case kIf: {
        const double v = pop();
        std::uint32_t chosen = 0;
        // Procedure id 0 is the program itself, so 0 means none chosen. The procedure runs only
        // when the condition rounds to 1, and pending is emptied either way.
        if (ToInteger(v) == 1 && !pending.empty()) chosen = pending.front();
        pending.clear();
        if (chosen) frames.push_back({chosen, 0});
        break;
      }
      case kIfelse: {
        const double v = pop();
        std::uint32_t chosen = 0;
        // The first pending procedure is the true branch and the second the false one.
        if (pending.size() >= 2) chosen = ToInteger(v) == 1 ? pending[0] : pending[1];
        pending.clear();
        if (chosen) frames.push_back({chosen, 0});
        break;
      }
      case kPop: pop(); break;
      case kExch: {
        const double a = pop(), b = pop();
        push(a);
        push(b);
        break;
      }
      case kDup: {
        const double a = pop();
        push(a);
        push(a);
        break;
      }
      case kCopy: {
        const std::int64_t k = ToInteger(pop());
        // A count that is not positive or exceeds the stack does nothing.
        if (k <= 0 || static_cast<std::size_t>(k) > s.size()) break;
        if (s.size() + k > kMaxStack) throw EPDFArithmeticError("Calculator stack overflow");
        s.insert(s.end(), s.end() - k, s.end());
        break;
      }
      case kIndex: {
        const std::int64_t k = ToInteger(pop());
        // 0 index copies the top. An index out of range pushes 0.
        push(k >= 0 && static_cast<std::size_t>(k) < s.size() ? s[s.size() - 1 - k] : 0.0);
        break;
      }
      case kRoll: {
        const std::int64_t j = ToInteger(pop());
        const std::int64_t k = ToInteger(pop());
        if (k <= 0 || static_cast<std::size_t>(k) > s.size()) break;
        // Moving the top to the bottom j times is a rotation by j mod k.
        const std::int64_t shift = ((j % k) + k) % k;
        std::rotate(s.end() - k, s.end() - shift, s.end());
        break;
      }
      default: break;
    }
  }
}

// --- Factory --------------------------------------------------------------------------------

namespace {

// The function dictionary is the object itself or its stream's dictionary. /FunctionType must be a
// whole number.
std::unique_ptr<TPDFFunction> CreateFunction(TPDFObject* object, int depth) {
  TPDFDictionary* dict = PDFCast<TPDFDictionary>(object);
  if (auto* stream = PDFCast<TPDFStream>(object)) dict = stream->GetDictionary();
  if (!dict) return nullptr;
  auto* type = PDFCast<TPDFNumeric>(dict->GetValue("FunctionType", true));
  if (!type || type->Number != std::nearbyint(type->Number)) return nullptr;
  switch (type->GetIntValue()) {
    case 0: return std::make_unique<TPDFType0Function>(object);
    case 2: return std::make_unique<TPDFType2Function>(object);
    case 3: return std::make_unique<TPDFType3Function>(object, depth);
    case 4: return std::make_unique<TPDFType4Function>(object);
    default: return nullptr;
  }
}

}  // namespace

// The outermost function starts at depth 0.
std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object) { return CreateFunction(object, 0); }

}  // namespace orvane::pdf
