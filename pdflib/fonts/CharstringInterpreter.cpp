// The Type 1 and Type 2 charstring interpreters of TPDFType1Decoder and its glyph drawing.
// Both interpreters write the same command list; drawing replays it into a shape once per
// glyph.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pdflib/fonts/Type1Decoder.h"

namespace orvane::pdf {

namespace {

// Subroutine calls and accent glyphs nest at most this deep; a deeper call is ignored.
constexpr int kMaxNesting = 10;
// Operands a charstring may hold at once; further ones are dropped.
constexpr std::size_t kMaxOperands = 48;
// Type 1 glyphs never pass more values through the other-subroutine stack.
constexpr std::size_t kMaxOtherSubrValues = 48;
// Commands one glyph may produce: far beyond any real glyph, and bounds a glyph whose
// subroutines call each other many times at each level.
constexpr std::size_t kMaxCommands = 100000;
// Operators one glyph may run: subroutines that each call others many times would otherwise
// multiply their work at every nesting level.
constexpr std::size_t kMaxOperators = 1000000;

class OperandStack {
 public:
  void Push(double v) {
    if (size_ < kMaxOperands) values_[size_++] = v;
  }
  double Pop() { return size_ > 0 ? values_[--size_] : 0.0; }
  double operator[](std::size_t i) const { return i < size_ ? values_[i] : 0.0; }
  std::size_t Size() const { return size_; }
  void Clear() { size_ = 0; }
  // Drops the bottom n operands.
  void DropBottom(std::size_t n) {
    n = std::min(n, size_);
    std::copy(values_ + n, values_ + size_, values_);
    size_ -= n;
  }
  double* Data() { return values_; }

 private:
  double values_[kMaxOperands] = {};
  std::size_t size_ = 0;
};

void Emit(std::vector<TCharstringCommand>& out, TCharstringCommand::Kind op, std::initializer_list<double> args) {
  if (out.size() >= kMaxCommands) return;
  TCharstringCommand c;
  c.Op = op;
  std::size_t i = 0;
  for (const double a : args) c.Args[i++] = a;
  out.push_back(c);
}

// Reads a charstring number at pos (the byte b0 already taken); false when it runs past the end.
bool ReadNumber(std::string_view s, std::size_t& pos, int b0, bool type2, double& value) {
  auto byte = [&s](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  if (b0 >= 32 && b0 <= 246) {
    value = b0 - 139;
  } else if (b0 >= 247 && b0 <= 254) {
    if (pos >= s.size()) return false;
    const int b1 = byte(pos++);
    value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
  } else if (b0 == 255) {
    if (s.size() - pos < 4) return false;
    const std::uint32_t v = (std::uint32_t{byte(pos)} << 24) | (std::uint32_t{byte(pos + 1)} << 16) |
                            (std::uint32_t{byte(pos + 2)} << 8) | byte(pos + 3);
    pos += 4;
    value = type2 ? static_cast<std::int32_t>(v) / 65536.0 : static_cast<std::int32_t>(v);
  } else {  // 28, Type 2 only
    if (s.size() - pos < 2) return false;
    value = static_cast<std::int16_t>((byte(pos) << 8) | byte(pos + 1));
    pos += 2;
  }
  return true;
}

// Pushes the numbers before the next operator and answers it (escaped ones as 1200 + their
// second byte); false at the end of the charstring or at a number cut short.
bool NextOperator(std::string_view s, std::size_t& pos, bool type2, OperandStack& stack, int& op) {
  while (pos < s.size()) {
    const int b0 = static_cast<std::uint8_t>(s[pos++]);
    if (b0 >= 32 || (type2 && b0 == 28)) {
      double v = 0;
      if (!ReadNumber(s, pos, b0, type2, v)) return false;
      stack.Push(v);
      continue;
    }
    op = b0;
    if (b0 == 12) {
      if (pos >= s.size()) return false;
      op = 1200 + static_cast<std::uint8_t>(s[pos++]);
    }
    return true;
  }
  return false;
}

// The glyph of a StandardEncoding code, when the font has it.
bool StandardGlyph(const TPDFType1Decoder& font, double code, std::string& name) {
  static const TPDFCharsetNames standard = [] {
    TPDFCharsetNames names;
    StandardEncodingNames(kStandardEncoding, names);
    return names;
  }();
  if (!(code >= 0 && code < 256)) return false;
  name = standard[static_cast<std::size_t>(code)];
  return !name.empty() && std::find(font.GlyphNames.begin(), font.GlyphNames.end(), name) != font.GlyphNames.end();
}

// ---------------------------------------------------------------------------------------------
// Type 1

struct Type1State {
  TPDFType1Decoder& Font;
  std::vector<TCharstringCommand>& Out;
  OperandStack Stack;
  std::vector<double> OtherSubrValues;
  bool InFlex = false;
  int FlexPoints = 0;
  double Flex[14] = {};
  bool Ended = false;
  std::size_t Operators = 0;
};

void RunType1(std::string_view s, int depth, Type1State& st) {
  if (depth > kMaxNesting) return;
  OperandStack& stack = st.Stack;
  std::size_t pos = 0;
  int op = 0;
  while (!st.Ended && NextOperator(s, pos, false, stack, op)) {
    if (++st.Operators > kMaxOperators) {
      st.Ended = true;
      return;
    }
    const double* a = stack.Data();
    const std::size_t n = stack.Size();
    auto need = [n](std::size_t k) { return n >= k; };
    switch (op) {
      case 13:  // hsbw
        if (need(2)) Emit(st.Out, TCharstringCommand::Hsbw, {a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      case 1207:  // sbw
        if (need(4)) Emit(st.Out, TCharstringCommand::Sbw, {a[n - 4], a[n - 3], a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      case 21:  // rmoveto
      case 22:  // hmoveto
      case 4: {  // vmoveto
        double dx = 0, dy = 0;
        if (op == 21 && need(2)) dx = a[n - 2], dy = a[n - 1];
        if (op == 22 && need(1)) dx = a[n - 1];
        if (op == 4 && need(1)) dy = a[n - 1];
        if (st.InFlex) {
          if (st.FlexPoints < 7) {
            st.Flex[st.FlexPoints * 2] = dx;
            st.Flex[st.FlexPoints * 2 + 1] = dy;
          }
        } else {
          Emit(st.Out, TCharstringCommand::RMoveTo, {dx, dy});
        }
        stack.Clear();
        break;
      }
      case 5:
        if (need(2)) Emit(st.Out, TCharstringCommand::RLineTo, {a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      case 6:
        if (need(1)) Emit(st.Out, TCharstringCommand::RLineTo, {a[n - 1], 0});
        stack.Clear();
        break;
      case 7:
        if (need(1)) Emit(st.Out, TCharstringCommand::RLineTo, {0, a[n - 1]});
        stack.Clear();
        break;
      case 8:
        if (need(6))
          Emit(st.Out, TCharstringCommand::RRCurveTo, {a[n - 6], a[n - 5], a[n - 4], a[n - 3], a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      case 30:  // vhcurveto
        if (need(4)) Emit(st.Out, TCharstringCommand::RRCurveTo, {0, a[n - 4], a[n - 3], a[n - 2], a[n - 1], 0});
        stack.Clear();
        break;
      case 31:  // hvcurveto
        if (need(4)) Emit(st.Out, TCharstringCommand::RRCurveTo, {a[n - 4], 0, a[n - 3], a[n - 2], 0, a[n - 1]});
        stack.Clear();
        break;
      case 9:
        Emit(st.Out, TCharstringCommand::ClosePath, {});
        stack.Clear();
        break;
      case 14:
        Emit(st.Out, TCharstringCommand::EndChar, {});
        st.Ended = true;
        return;
      case 10: {  // callsubr
        const double number = stack.Pop();
        if (number >= 0 && number < 2147483647.0) RunType1(st.Font.GetSubr(static_cast<int>(number)), depth + 1, st);
        break;
      }
      case 11:  // return
        return;
      case 1212: {  // div
        const double den = stack.Pop(), num = stack.Pop();
        stack.Push(den != 0 ? num / den : 0);
        break;
      }
      case 1233:  // setcurrentpoint
        if (need(2)) Emit(st.Out, TCharstringCommand::SetCurrentPoint, {a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      case 1216: {  // callothersubr
        const double number = stack.Pop();
        double count = stack.Pop();
        count = std::clamp(count, 0.0, static_cast<double>(stack.Size()));
        std::vector<double> args(static_cast<std::size_t>(count));
        for (std::size_t i = args.size(); i-- > 0;) args[i] = stack.Pop();
        if (number == 1) {
          st.InFlex = true;
          st.FlexPoints = 0;
        } else if (number == 2) {
          if (st.InFlex) ++st.FlexPoints;
        } else if (number == 0) {
          // Ends a flex: flex height, end x, end y. The two curves go out when all seven
          // points came.
          if (st.InFlex && st.FlexPoints >= 7) {
            TCharstringCommand c;
            c.Op = TCharstringCommand::Flex;
            std::copy(st.Flex, st.Flex + 14, c.Args);
            if (st.Out.size() < kMaxCommands) st.Out.push_back(c);
          }
          st.InFlex = false;
          st.OtherSubrValues.clear();
          if (args.size() >= 3) {
            st.OtherSubrValues.push_back(args[2]);
            st.OtherSubrValues.push_back(args[1]);
          }
        } else if (number == 3) {
          // Hint replacement: the charstring calls subroutine 3, which changes nothing.
          st.OtherSubrValues.clear();
          st.OtherSubrValues.push_back(3);
        } else {
          // Unknown other subroutines hand their arguments back unchanged.
          st.OtherSubrValues.clear();
          for (std::size_t i = args.size(); i-- > 0 && st.OtherSubrValues.size() < kMaxOtherSubrValues;)
            st.OtherSubrValues.push_back(args[i]);
        }
        break;
      }
      case 1217:  // pop
        if (st.OtherSubrValues.empty()) {
          stack.Push(0);
        } else {
          stack.Push(st.OtherSubrValues.back());
          st.OtherSubrValues.pop_back();
        }
        break;
      case 1206: {  // seac
        if (need(5)) {
          const double asb = a[n - 5], adx = a[n - 4], ady = a[n - 3];
          std::string base, accent;
          if (depth < kMaxNesting && StandardGlyph(st.Font, a[n - 2], base) && StandardGlyph(st.Font, a[n - 1], accent)) {
            stack.Clear();
            const std::string baseProgram = st.Font.GetCharString(base);
            const std::string accentProgram = st.Font.GetCharString(accent);
            st.Ended = false;
            RunType1(baseProgram, depth + 1, st);
            Emit(st.Out, TCharstringCommand::Seac, {asb, adx, ady});
            st.Ended = false;
            st.Stack.Clear();
            RunType1(accentProgram, depth + 1, st);
          }
        }
        stack.Clear();
        st.Ended = true;
        return;
      }
      case 1:     // hstem
      case 3:     // vstem
      case 1200:  // dotsection
      case 1201:  // vstem3
      case 1202:  // hstem3
      default:
        // Hints draw nothing.
        stack.Clear();
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Type 2

struct Type2State {
  TPDFType1Decoder& Font;
  std::vector<TCharstringCommand>& Out;
  OperandStack Stack;
  int Stems = 0;
  bool WidthPending = true;
  double Storage[33] = {};
  std::uint32_t Random = 0x2545F491u;
  bool Ended = false;
  std::size_t Operators = 0;
};

int SubrBias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

void RunType2(std::string_view s, int depth, Type2State& st);

// The glyph's first stem, mask or move operator drops the advance width when the operand
// count says one is there.
void TakeWidth(Type2State& st, bool oddMeansWidth) {
  if (!st.WidthPending) return;
  st.WidthPending = false;
  if ((st.Stack.Size() % 2 == 1) == oddMeansWidth && st.Stack.Size() > 0) st.Stack.DropBottom(1);
}

void RunType2(std::string_view s, int depth, Type2State& st) {
  if (depth > kMaxNesting) return;
  OperandStack& stack = st.Stack;
  std::vector<TCharstringCommand>& out = st.Out;
  std::size_t pos = 0;
  int op = 0;
  while (!st.Ended && NextOperator(s, pos, true, stack, op)) {
    if (++st.Operators > kMaxOperators) {
      st.Ended = true;
      return;
    }
    double* a = stack.Data();
    switch (op) {
      case 1:
      case 18:
      case 3:
      case 23: {  // hstem, hstemhm, vstem, vstemhm
        TakeWidth(st, true);
        st.Stems += static_cast<int>(stack.Size() / 2);
        stack.Clear();
        break;
      }
      case 19:
      case 20: {  // hintmask, cntrmask: operands left here are vstemhm pairs
        TakeWidth(st, true);
        st.Stems += static_cast<int>(stack.Size() / 2);
        stack.Clear();
        const std::size_t bytes = static_cast<std::size_t>(std::max(1, (st.Stems + 7) / 8));
        pos = bytes > s.size() - pos ? s.size() : pos + bytes;
        break;
      }
      case 21: {  // rmoveto
        TakeWidth(st, true);
        const std::size_t n = stack.Size();
        if (n >= 2) Emit(out, TCharstringCommand::RMoveTo, {a[n - 2], a[n - 1]});
        stack.Clear();
        break;
      }
      case 22:
      case 4: {  // hmoveto, vmoveto
        TakeWidth(st, false);
        const std::size_t n = stack.Size();
        if (n >= 1) Emit(out, TCharstringCommand::RMoveTo, {op == 22 ? a[n - 1] : 0, op == 4 ? a[n - 1] : 0});
        stack.Clear();
        break;
      }
      case 5:  // rlineto
        for (std::size_t i = 0; i + 1 < stack.Size(); i += 2) Emit(out, TCharstringCommand::RLineTo, {a[i], a[i + 1]});
        stack.Clear();
        break;
      case 6:
      case 7: {  // hlineto, vlineto: alternating
        bool horizontal = op == 6;
        for (std::size_t i = 0; i < stack.Size(); ++i, horizontal = !horizontal)
          Emit(out, TCharstringCommand::RLineTo, {horizontal ? a[i] : 0, horizontal ? 0 : a[i]});
        stack.Clear();
        break;
      }
      case 8:
      case 24: {  // rrcurveto, rcurveline
        const std::size_t n = stack.Size();
        std::size_t i = 0;
        const std::size_t curveEnd = op == 24 ? (n >= 2 ? n - 2 : 0) : n;
        for (; i + 6 <= curveEnd; i += 6)
          Emit(out, TCharstringCommand::RRCurveTo, {a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]});
        if (op == 24 && i + 2 <= n) Emit(out, TCharstringCommand::RLineTo, {a[i], a[i + 1]});
        stack.Clear();
        break;
      }
      case 25: {  // rlinecurve
        const std::size_t n = stack.Size();
        std::size_t i = 0;
        for (; n >= 6 && i + 2 <= n - 6; i += 2) Emit(out, TCharstringCommand::RLineTo, {a[i], a[i + 1]});
        if (i + 6 <= n) Emit(out, TCharstringCommand::RRCurveTo, {a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]});
        stack.Clear();
        break;
      }
      case 26:
      case 27: {  // vvcurveto, hhcurveto: an odd count starts with the other coordinate
        const std::size_t n = stack.Size();
        std::size_t i = 0;
        double first = 0;
        if (n % 4 == 1) first = a[i++];
        for (; i + 4 <= n; i += 4, first = 0) {
          if (op == 27) Emit(out, TCharstringCommand::RRCurveTo, {a[i], first, a[i + 1], a[i + 2], a[i + 3], 0});
          else Emit(out, TCharstringCommand::RRCurveTo, {first, a[i], a[i + 1], a[i + 2], 0, a[i + 3]});
        }
        stack.Clear();
        break;
      }
      case 30:
      case 31: {  // vhcurveto, hvcurveto: alternating start tangents, optional last operand
        const std::size_t n = stack.Size();
        bool horizontal = op == 31;
        for (std::size_t i = 0; i + 4 <= n; i += 4, horizontal = !horizontal) {
          const double last = i + 5 == n ? a[i + 4] : 0;
          if (horizontal) Emit(out, TCharstringCommand::RRCurveTo, {a[i], 0, a[i + 1], a[i + 2], last, a[i + 3]});
          else Emit(out, TCharstringCommand::RRCurveTo, {0, a[i], a[i + 1], a[i + 2], a[i + 3], last});
        }
        stack.Clear();
        break;
      }
      case 1235:  // flex
        if (stack.Size() >= 13) {
          TCharstringCommand c;
          c.Op = TCharstringCommand::T2Flex;
          std::copy(a, a + 13, c.Args);
          if (out.size() < kMaxCommands) out.push_back(c);
        }
        stack.Clear();
        break;
      case 1234:  // hflex
        if (stack.Size() >= 7)
          Emit(out, TCharstringCommand::T2Flex,
               {a[0], 0, a[1], a[2], a[3], 0, a[4], 0, a[5], -a[2], a[6], 0, 50});
        stack.Clear();
        break;
      case 1236:  // hflex1
        if (stack.Size() >= 9)
          Emit(out, TCharstringCommand::T2Flex,
               {a[0], a[1], a[2], a[3], a[4], 0, a[5], 0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]), 50});
        stack.Clear();
        break;
      case 1237:  // flex1
        if (stack.Size() >= 11) {
          double dx = 0, dy = 0;
          for (int i = 0; i < 10; i += 2) dx += a[i], dy += a[i + 1];
          const bool horizontal = std::fabs(dx) > std::fabs(dy);
          Emit(out, TCharstringCommand::T2Flex,
               {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], horizontal ? a[10] : -dx,
                horizontal ? -dy : a[10], 50});
        }
        stack.Clear();
        break;
      case 10:
      case 29: {  // callsubr, callgsubr
        const double number = stack.Pop();
        std::string_view program;
        if (std::fabs(number) < 1e9) {
          const std::size_t count = op == 10 ? (st.Font.CurrentFD >= 0 && static_cast<std::size_t>(st.Font.CurrentFD) < st.Font.FDSubrs.size()
                                                    ? st.Font.FDSubrs[static_cast<std::size_t>(st.Font.CurrentFD)].size()
                                                    : st.Font.Subrs.size())
                                              : st.Font.GlobalSubrs.size();
          const int index = static_cast<int>(number) + SubrBias(count);
          program = op == 10 ? st.Font.GetLocalSubr(index) : st.Font.GetGlobalSubr(index);
        }
        RunType2(program, depth + 1, st);
        break;
      }
      case 11:  // return
        return;
      case 14: {  // endchar, an accented glyph with four operands
        if (st.WidthPending && (stack.Size() == 1 || stack.Size() == 5)) stack.DropBottom(1);
        st.WidthPending = false;
        const std::size_t n = stack.Size();
        std::string base, accent;
        if (n >= 4 && depth < kMaxNesting && StandardGlyph(st.Font, a[n - 2], base) &&
            StandardGlyph(st.Font, a[n - 1], accent)) {
          const double adx = a[n - 4], ady = a[n - 3];
          const std::int32_t fd = st.Font.CurrentFD;
          const std::string baseProgram = st.Font.GetCharString(base);
          const std::int32_t baseFD = st.Font.CurrentFD;
          const std::string accentProgram = st.Font.GetCharString(accent);
          const std::int32_t accentFD = st.Font.CurrentFD;
          // Each part is a glyph of its own: its own width, stems and subroutines.
          for (int part = 0; part < 2; ++part) {
            if (part == 1) Emit(out, TCharstringCommand::Seac, {0, adx, ady});
            st.Font.CurrentFD = part == 0 ? baseFD : accentFD;
            st.Stack.Clear();
            st.Stems = 0;
            st.WidthPending = true;
            st.Ended = false;
            RunType2(part == 0 ? baseProgram : accentProgram, depth + 1, st);
          }
          st.Font.CurrentFD = fd;
          // The accent's own endchar was the glyph's.
          st.Ended = true;
          return;
        }
        Emit(out, TCharstringCommand::EndChar, {});
        st.Ended = true;
        return;
      }
      case 1203:  // and
      case 1204: {  // or
        const double b = stack.Pop(), c = stack.Pop();
        stack.Push(op == 1203 ? (b != 0 && c != 0) : (b != 0 || c != 0));
        break;
      }
      case 1205:
        stack.Push(stack.Pop() == 0 ? 1 : 0);
        break;
      case 1215: {
        const double b = stack.Pop(), c = stack.Pop();
        stack.Push(b == c ? 1 : 0);
        break;
      }
      case 1209:
        stack.Push(std::fabs(stack.Pop()));
        break;
      case 1210:
      case 1211:
      case 1212:
      case 1224: {  // add, sub, div, mul
        const double b = stack.Pop(), c = stack.Pop();
        stack.Push(op == 1210 ? c + b : op == 1211 ? c - b : op == 1224 ? c * b : b != 0 ? c / b : 0);
        break;
      }
      case 1214:
        stack.Push(-stack.Pop());
        break;
      case 1226: {
        const double v = stack.Pop();
        stack.Push(v >= 0 ? std::sqrt(v) : 0);
        break;
      }
      case 1223:  // random, in (0, 1]
        st.Random ^= st.Random << 13;
        st.Random ^= st.Random >> 17;
        st.Random ^= st.Random << 5;
        stack.Push((static_cast<double>(st.Random % 65535) + 1) / 65535.0);
        break;
      case 1218:
        stack.Pop();
        break;
      case 1227: {
        const double v = stack.Pop();
        stack.Push(v);
        stack.Push(v);
        break;
      }
      case 1228: {
        const double b = stack.Pop(), c = stack.Pop();
        stack.Push(b);
        stack.Push(c);
        break;
      }
      case 1229: {  // index: i places below the top, a negative i the top
        const double i = stack.Pop();
        const std::size_t n = stack.Size();
        if (n == 0) break;
        const std::size_t k = i < 0 ? 0 : static_cast<std::size_t>(std::min(i, static_cast<double>(n - 1)));
        stack.Push(a[n - 1 - k]);
        break;
      }
      case 1230: {  // roll: the top count elements move shift places towards the top
        const double shiftValue = stack.Pop(), countValue = stack.Pop();
        const std::size_t n = stack.Size();
        // A count under one (0.5 truncates to 0) rolls nothing.
        if (!(countValue >= 1) || countValue > static_cast<double>(n) || std::fabs(shiftValue) > 1e9) break;
        const auto count = static_cast<std::ptrdiff_t>(countValue);
        std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(shiftValue) % count;
        if (shift < 0) shift += count;
        std::rotate(a + n - static_cast<std::size_t>(count), a + n - static_cast<std::size_t>(shift), a + n);
        break;
      }
      case 1222: {  // ifelse
        const double x2 = stack.Pop(), x1 = stack.Pop(), s2 = stack.Pop(), s1 = stack.Pop();
        stack.Push(x1 > x2 ? s2 : s1);
        break;
      }
      case 1220: {  // put
        const double i = stack.Pop(), v = stack.Pop();
        if (i >= 0 && i < 33) st.Storage[static_cast<int>(i)] = v;
        break;
      }
      case 1221: {  // get
        const double i = stack.Pop();
        stack.Push(i >= 0 && i < 33 ? st.Storage[static_cast<int>(i)] : 0);
        break;
      }
      default:
        // Reserved operators draw nothing; a one-byte one clears its operands.
        if (op < 32) stack.Clear();
        break;
    }
  }
}

}  // namespace

bool TPDFType1Decoder::ConvertGlyph(std::string_view name) {
  Commands.clear();
  const std::string program = GetCharString(name);
  const bool found = nameIndex_.count(std::string(name)) > 0 ||
                     (name.substr(0, 4) == "GID:" && nameIndex_.count("CID:" + std::string(name.substr(4))) > 0);
  if (FontType == 1) {
    Type1State state{*this, Commands, {}, {}, false, 0, {}, false};
    RunType1(program, 0, state);
  } else {
    Type2State state{*this, Commands, {}, 0, true, {}, 0x2545F491u, false};
    RunType2(program, 0, state);
  }
  return found;
}

namespace {

// Points a glyph outline command carries: moves and lines one, curves three (quadratic ones
// two), a close none.
int PointsOf(std::uint8_t kind) { return kind == 1 || kind == 2 ? 1 : kind == 3 ? 3 : kind == 4 ? 2 : 0; }

}  // namespace

bool TPDFType1Decoder::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                                 double y) {
  auto [found, added] = shapeCache_.try_emplace(std::string(glyph));
  CachedGlyph& cached = found->second;
  bool answer = true;
  if (added) {
    ConvertGlyph(glyph);
    TPDFGenericShape& shape = outline_;
    shape.Commands.clear();
    double cx = 0, cy = 0;
    // open: the subpath has segments to close; started: it has its first point.
    bool accent = false, open = false, started = false;
    double baseSideBearing = 0, accentX = 0, accentY = 0;
    auto closeOpen = [&] {
      if (open) shape.ClosePath();
      open = started = false;
    };
    auto start = [&] {
      if (!started) shape.MoveTo(cx, cy);
      started = true;
    };
    for (const TCharstringCommand& c : Commands) {
      const double* v = c.Args;
      switch (c.Op) {
        case TCharstringCommand::Hsbw:
        case TCharstringCommand::Sbw: {
          const double sbx = v[0], sby = c.Op == TCharstringCommand::Sbw ? v[1] : 0;
          // The accent's own side bearing counts from the accent's origin.
          cx = (accent ? accentX : 0) + sbx;
          cy = (accent ? accentY : 0) + sby;
          if (!accent) baseSideBearing = sbx;
          break;
        }
        case TCharstringCommand::RMoveTo:
          closeOpen();
          cx += v[0];
          cy += v[1];
          shape.MoveTo(cx, cy);
          started = true;
          break;
        case TCharstringCommand::RLineTo:
          start();
          cx += v[0];
          cy += v[1];
          shape.LineTo(cx, cy);
          open = true;
          break;
        case TCharstringCommand::RRCurveTo: {
          start();
          const double x1 = cx + v[0], y1 = cy + v[1], x2 = x1 + v[2], y2 = y1 + v[3];
          cx = x2 + v[4];
          cy = y2 + v[5];
          shape.CurveTo(x1, y1, x2, y2, cx, cy);
          open = true;
          break;
        }
        case TCharstringCommand::Flex:
        case TCharstringCommand::T2Flex: {
          start();
          // Type 1 points follow a reference point; Type 2 ones start at the current point.
          const double* d = c.Op == TCharstringCommand::Flex ? v + 2 : v;
          double px = cx + (c.Op == TCharstringCommand::Flex ? v[0] : 0);
          double py = cy + (c.Op == TCharstringCommand::Flex ? v[1] : 0);
          double p[12];
          for (int i = 0; i < 6; ++i) {
            px += d[2 * i];
            py += d[2 * i + 1];
            p[2 * i] = px;
            p[2 * i + 1] = py;
          }
          shape.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
          shape.CurveTo(p[6], p[7], p[8], p[9], p[10], p[11]);
          cx = px;
          cy = py;
          open = true;
          break;
        }
        case TCharstringCommand::SetCurrentPoint:
          cx = v[0];
          cy = v[1];
          break;
        case TCharstringCommand::ClosePath:
          closeOpen();
          break;
        case TCharstringCommand::EndChar:
          cached.Complete = true;
          break;
        case TCharstringCommand::Seac:
          // The offset runs from the base's side bearing point to the accent's, whose side
          // bearing is asb: the accent's origin is at base sbx + adx - asb.
          closeOpen();
          accent = true;
          accentX = baseSideBearing + v[1] - v[0];
          accentY = v[2];
          cx = accentX + v[0];
          cy = accentY;
          break;
      }
    }
    // Filling closes the last subpath, which Type 2 glyphs leave open.
    closeOpen();
    answer = cached.Complete;
    std::size_t points = 0;
    for (const TPDFShapeCommand& c : shape.Commands) points += PointsOf(c.Kind);
    cached.Kinds.reserve(shape.Commands.size());
    cached.Points.reserve(2 * points);
    for (const TPDFShapeCommand& c : shape.Commands) {
      cached.Kinds.push_back(c.Kind);
      cached.Points.insert(cached.Points.end(), c.Args, c.Args + 2 * PointsOf(c.Kind));
    }
  }
  // The outline goes through the whole font matrix; the offsets, in glyph units along the
  // text's own axes, only through the scale, so that a slanted face is not shifted by its rise.
  TPDFMatrix placed;
  MultiplyMatrix(placed, {1, 0, 0, 1, x * Scale, y * Scale}, matrix);
  MultiplyMatrix(placed, OutlineMatrix, placed);
  const double* point = cached.Points.data();
  double p[6];
  for (const std::uint8_t kind : cached.Kinds) {
    const int points = PointsOf(kind);
    for (int i = 0; i < points; ++i, point += 2) TransformPoint(placed, point[0], point[1], p[2 * i], p[2 * i + 1]);
    switch (kind) {
      case 1: canvas.MoveTo(p[0], p[1]); break;
      case 2: canvas.LineTo(p[0], p[1]); break;
      case 3: canvas.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case 4: canvas.QuadCurveTo(p[0], p[1], p[2], p[3]); break;
      case 5: canvas.ClosePath(); break;
      default: break;
    }
  }
  return answer;
}

}  // namespace orvane::pdf
