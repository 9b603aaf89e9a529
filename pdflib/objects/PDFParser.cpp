// One-pass reader of PDF object text into the objects of a pool.
#include <array>
#include <cstdint>
#include <limits>

#include "pdflib/base/NumberText.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {
namespace {

// Bit flags, so one byte of kClass can hold several classes: digits carry both kDigit and
// kHexDigit, and IsDigit and IsHexDigit share one lookup.
enum CharClass : std::uint8_t { kOther = 0, kWhite = 1, kDelimiter = 2, kDigit = 4, kHexDigit = 8 };

// Built at compile time: NUL, tab, LF, FF, CR and space are white space, the ten PDF delimiters
// are delimiters, and every byte not listed stays kOther.
constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c : {0, 9, 10, 12, 13, 32}) t[static_cast<std::size_t>(c)] = kWhite;
  for (char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) t[static_cast<unsigned char>(c)] = kDelimiter;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = kDigit | kHexDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = kHexDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = kHexDigit;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

inline std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
inline bool IsWhite(char c) { return ClassOf(c) & kWhite; }
inline bool IsDigit(char c) { return ClassOf(c) & kDigit; }
inline bool IsHexDigit(char c) { return ClassOf(c) & kHexDigit; }
inline bool EndsToken(char c) { return ClassOf(c) & (kWhite | kDelimiter); }

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The negated comparisons also send NaN to the minimum. Example: 3e9 gives 2147483647,
// -2147483648.7 is still in range and truncates to -2147483648, and 5.9 gives 5.
inline std::int32_t SaturateToInt32(double value) {
  if (!(value > -2147483649.0)) return std::numeric_limits<std::int32_t>::min();
  if (!(value < 2147483648.0)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

// Decodes the escapes of a literal string body. The object parser also turns bare CR and
// CR LF into LF; the content-stream decoder leaves bare line ends alone.
std::string DecodeLiteralBody(std::string_view body, bool normalizeLineEnds) {
  std::string out;
  out.reserve(body.size());
  const std::size_t n = body.size();
  for (std::size_t i = 0; i < n;) {
    char c = body[i++];
    if (c == '\r' && normalizeLineEnds) {
      if (i < n && body[i] == '\n') ++i;
      out += '\n';
      continue;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= n) break;  // a backslash at the very end is dropped
    char e = body[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '(': case ')': case '\\': out += e; break;
      // A backslash before a line end continues the line, so neither character reaches the output;
      // after a CR, a following LF is consumed too.
      case '\n': break;
      case '\r':
        if (i < n && body[i] == '\n') ++i;
        break;
      default:
        // One to three octal digits give one byte, kept to its low eight bits: \101 gives 65, and
        // \777 gives 511, so 255.
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int k = 0; k < 2 && i < n && body[i] >= '0' && body[i] <= '7'; ++k) value = value * 8 + (body[i++] - '0');
          out += static_cast<char>(value & 0xFF);
        } else {
          out += e;  // the backslash is dropped, the character stays
        }
        break;
    }
  }
  return out;
}

// Reads from text_ by moving pos_ forward; each Read method starts on the first character of its
// token and leaves pos_ just past what it consumed. Objects are created in pool_ at once, so those
// read before a failure stay in the pool.
class ObjectParser {
 public:
  ObjectParser(TPDFStructure& pool, std::string_view text) : pool_(pool), text_(text) {}

  std::size_t Position() const { return pos_; }
  // Once set, tooDeep_ never goes back to false: every later ReadObject answers nullptr, so each
  // enclosing container stops and the whole parse is abandoned.
  bool TooDeep() const { return tooDeep_; }

  void SkipWhiteSpaceAndComments() {
    const std::size_t n = text_.size();
    while (pos_ < n) {
      char c = text_[pos_];
      if (IsWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Reads one object at the position; nullptr (position unchanged) when none can be read.
  TPDFObject* ReadObject(int depth) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return nullptr;
    const char c = text_[pos_];
    const std::size_t left = n - pos_;
    if (tooDeep_) return nullptr;
    // A dictionary needs at least four characters left, room for <<>>, and an array two; a '<'
    // with less room falls through to the hexadecimal string reader.
    const bool container = (c == '<' && left >= 4 && text_[pos_ + 1] == '<') || (c == '[' && left >= 2);
    if (container && depth >= TPDFStructure::kMaxNesting) {
      // Nesting this deep is no PDF: give up on the whole object rather than read the rest of
      // it in some other, shallower place.
      tooDeep_ = true;
      return nullptr;
    }
    if (c == '<' && left >= 4 && text_[pos_ + 1] == '<') return ReadDictionary(depth);
    if (c == '[' && left >= 2) return ReadArray(depth);
    // A keyword must be followed by a token end or the end of text, so truex reads as no object.
    if (c == 't') return ReadKeyword("true") ? pool_.NewBoolean(true) : nullptr;
    if (c == 'f') return ReadKeyword("false") ? pool_.NewBoolean(false) : nullptr;
    if (c == 'n') return ReadKeyword("null") ? pool_.NewNull() : nullptr;
    if (c == '-' || c == '.' || IsDigit(c)) return ReadNumberOrReference();
    if (c == '(') return ReadLiteralString();
    if (c == '<') return ReadHexString();
    if (c == '/') return ReadName();
    // Anything else, such as ']', '>>' or a stray 'R', is no object; containers rely on this
    // nullptr, with pos_ unchanged, to find their end.
    return nullptr;
  }

 private:
  bool ReadKeyword(std::string_view word) {
    if (text_.compare(pos_, word.size(), word) != 0) return false;
    std::size_t end = pos_ + word.size();
    if (end < text_.size() && !EndsToken(text_[end])) return false;
    pos_ = end;
    return true;
  }

  // Reads pairs until the value is missing or the key is no name, then consumes >> if present.
  // Example: <</A 1 /B>> puts A with 1, then reads /B, finds no value at >>, and stops; /B stays
  // in the pool unused.
  TPDFDictionary* ReadDictionary(int depth) {
    TPDFDictionary* dict = pool_.NewDictionary();
    pos_ += 2;
    while (true) {
      SkipWhiteSpaceAndComments();
      TPDFObject* key = ReadObject(depth + 1);
      SkipWhiteSpaceAndComments();
      TPDFObject* value = ReadObject(depth + 1);
      auto* name = PDFCast<TPDFName>(key);
      if (!name || !value) break;
      dict->PutPair(name, value);
    }
    if (text_.compare(pos_, 2, ">>") == 0) pos_ += 2;
    return dict;
  }

  // Elements are read until ReadObject answers nullptr, at ']' or at anything unreadable; a
  // missing ']' is tolerated.
  TPDFArray* ReadArray(int depth) {
    TPDFArray* array = pool_.NewArray();
    ++pos_;
    while (true) {
      SkipWhiteSpaceAndComments();
      const std::size_t elementStart = pos_;
      TPDFObject* element = ReadObject(depth + 1);
      if (!element) break;
      array->Add(element);
      // Done once, after a first element that is a reference with more text before ']'. Counts the
      // 'R' characters up to the first ']' as an estimate: [3 0 R 4 0 R 5 0 R] reserves 3.
      if (array->GetCount() == 1 && element->KindChar == TPDFObject::kIndRef && pos_ < text_.size() &&
          text_[pos_] != ']') {
        // Long /Kids and /Annots arrays: make room for every reference at once.
        std::size_t end = text_.find(']', elementStart);
        if (end == std::string_view::npos) end = text_.size();
        std::int32_t count = 0;
        for (std::size_t i = elementStart; i < end; ++i)
          if (text_[i] == 'R' && count < std::numeric_limits<std::int32_t>::max()) ++count;
        array->Reserve(count);
      }
    }
    if (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    return array;
  }

  // Scans one number token from the position: a first character, then digits and at most
  // one '.'. Answers the token; sets hasDot.
  std::string_view ScanNumber(bool& hasDot) {
    // The first character is taken as it is, since ReadObject has checked it; a second '.' ends
    // the token, so -12.5.3 scans as -12.5.
    const std::size_t start = pos_;
    hasDot = text_[pos_] == '.';
    ++pos_;
    const std::size_t n = text_.size();
    while (pos_ < n) {
      char c = text_[pos_];
      if (IsDigit(c)) {
        ++pos_;
      } else if (c == '.' && !hasDot) {
        hasDot = true;
        ++pos_;
      } else {
        break;
      }
    }
    return text_.substr(start, pos_ - start);
  }

  static double NumberValue(std::string_view token, bool hasDot) {
    // The largest eight-character integer, 99999999, is below 2147483647, so the direct sum cannot
    // overflow; a lone - gives 0.
    if (!hasDot && token.size() <= 8) {
      // Short integers are the common case: at most eight characters always fit 32 bits.
      bool negative = token[0] == '-';
      std::int32_t value = 0;
      for (std::size_t i = negative ? 1 : 0; i < token.size(); ++i) value = value * 10 + (token[i] - '0');
      return negative ? -value : value;
    }
    if (!hasDot) return PDFStrToFloat(token);
    // A leading or trailing dot gets a 0 beside it: .5 becomes 0.5, and 3. becomes 3.0.
    std::string padded;
    if (token.front() == '.') padded += '0';
    padded += token;
    if (token.back() == '.') padded += '0';
    return PDFStrToFloat(padded);
  }

  TPDFObject* ReadNumberOrReference() {
    bool hasDot;
    std::string_view first = ScanNumber(hasDot);
    const double value = NumberValue(first, hasDot);
    // Only an integer may start a reference; white space and comments may come between its parts.
    // Example: 12 0 R gives object 12, generation 0.
    if (!hasDot) {
      const std::size_t afterFirst = pos_;
      SkipWhiteSpaceAndComments();
      if (pos_ < text_.size() && IsDigit(text_[pos_])) {
        bool secondDot;
        std::string_view second = ScanNumber(secondDot);
        const double generation = NumberValue(second, secondDot);
        SkipWhiteSpaceAndComments();
        if (pos_ < text_.size() && text_[pos_] == 'R') {
          ++pos_;
          return pool_.NewIndRef(SaturateToInt32(value), SaturateToInt32(generation));
        }
      }
      // No 'R', so the position goes back to just after the first number: in 12 0 obj, only 12 is
      // read and the 0 is left for the next call.
      pos_ = afterFirst;
    }
    return pool_.NewNumeric(value);
  }

  // Finds the matching ')' by counting nesting; an escaped parenthesis or backslash is stepped
  // over. Example: (a(b)c) goes through levels 1, 2, 1, 0 to the body a(b)c. An unbalanced string
  // answers nullptr with pos_ unchanged.
  TPDFObject* ReadLiteralString() {
    const std::size_t n = text_.size();
    int level = 1;
    std::size_t i = pos_ + 1;
    for (; i < n; ++i) {
      char c = text_[i];
      if (c == '\\') {
        if (i + 1 < n && (text_[i + 1] == '(' || text_[i + 1] == ')' || text_[i + 1] == '\\')) ++i;
      } else if (c == '(') {
        ++level;
      } else if (c == ')') {
        if (--level == 0) break;
      }
    }
    if (level != 0) return nullptr;
    std::string bytes = DecodeLiteralBody(text_.substr(pos_ + 1, i - pos_ - 1), true);
    pos_ = i + 1;
    return pool_.NewString(std::move(bytes), TPDFString::kLiteral);
  }

  // Reads up to the first '>' or the end of text, skipping non-hexadecimal characters. A lone last
  // digit is padded with 0: <ABC> gives 0xAB, 0xC0.
  TPDFObject* ReadHexString() {
    std::size_t end = text_.find('>', pos_ + 1);
    if (end == std::string_view::npos) end = text_.size();
    std::string bytes;
    bytes.reserve((end - pos_) / 2);
    int high = -1;
    for (std::size_t i = pos_ + 1; i < end; ++i) {
      int v = HexValue(text_[i]);
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        bytes += static_cast<char>(high << 4 | v);
        high = -1;
      }
    }
    if (high >= 0) bytes += static_cast<char>(high << 4);
    pos_ = end < text_.size() ? end + 1 : end;
    return pool_.NewString(std::move(bytes), TPDFString::kHex);
  }

  // A name runs to the next white space or delimiter; /A#20B gives A, space, B.
  TPDFObject* ReadName() {
    const std::size_t n = text_.size();
    std::size_t end = pos_ + 1;
    while (end < n && !EndsToken(text_[end])) ++end;
    std::string_view raw = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end;
    return pool_.NewName(DecodeNameText(raw));
  }

  TPDFStructure& pool_;
  std::string_view text_;
  std::size_t pos_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

// Objects made before a failure or exception stay in the pool. used stays 0 unless an object
// within the nesting limit was read, or nothing was read and only leading white space was skipped.
TPDFObject* TPDFStructure::ParseObject(std::string_view text, std::size_t& used) {
  used = 0;
  try {
    ObjectParser parser(*this, text);
    parser.SkipWhiteSpaceAndComments();
    TPDFObject* object = parser.ReadObject(0);
    if (parser.TooDeep()) return NewNull();
    used = parser.Position();
    return object ? object : NewNull();
  } catch (...) {
    used = 0;
    return NewNull();
  }
}

TPDFObject* TPDFStructure::StrToObject(std::string_view text) {
  std::size_t used;
  return ParseObject(text, used);
}

std::string TPDFStructure::DecodeLiteralString(std::string_view token) {
  if (token.size() < 2) return {};
  return DecodeLiteralBody(token.substr(1, token.size() - 2), false);
}

std::string TPDFStructure::DecodeHexString(std::string_view token) { return HexStringToBytes(token); }

// A '#' followed by two hexadecimal digits becomes one byte, so A#42 gives AB; in #4G the '#'
// stays as written.
std::string DecodeNameText(std::string_view raw) {
  std::string name;
  name.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size() && IsHexDigit(raw[i + 1]) && IsHexDigit(raw[i + 2])) {
      name += static_cast<char>(HexValue(raw[i + 1]) << 4 | HexValue(raw[i + 2]));
      i += 2;
    } else {
      name += raw[i];
    }
  }
  return name;
}

// Lower-case letters are upper-cased, and white space and other non-alphanumerics are dropped.
// Example: <abc> gives ABC0, then 0xAB, 0xC0; <1G> gives the byte 0.
std::string HexStringToBytes(std::string_view token) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return {};
  std::string digits;
  digits.reserve(token.size());
  for (char c : token.substr(1, token.size() - 2)) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) digits += c;
    else if (c >= 'a' && c <= 'z') digits += static_cast<char>(c - 'a' + 'A');
  }
  if (digits.size() % 2) digits += '0';
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int high = HexValue(digits[i]), low = HexValue(digits[i + 1]);
    bytes += static_cast<char>(high < 0 || low < 0 ? 0 : (high << 4 | low));
  }
  return bytes;
}

}  // namespace orvane::pdf
