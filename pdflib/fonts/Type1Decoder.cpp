/*
 * Reads Type 1 and CFF font programs into one decoder that charstring interpreters query.
 * SplitType1File cuts a Type 1 file into clear text, eexec-encrypted part and trailer, and
 * LoadType1 stores them. ParseClearText then reads the font matrix and encoding, and
 * ParseEncryptedPart decrypts the private part to collect lenIV, subroutines and charstrings.
 * LoadCFF fills the same members from a bare CFF or an "OTTO" OpenType wrapper and marks FontType
 * 2. Both paths end in IndexGlyphNames; after that, GetCharString maps a glyph name to its program
 * and selects the font DICT that GetLocalSubr then uses.
 */
#include "pdflib/fonts/Type1Decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "pdflib/data/CFFStandardStrings.h"
#include "pdflib/fonts/TrueTypeParser.h"

namespace orvane::pdf {

namespace {
bool IsWhiteByte(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
}  // namespace

// Applies the Type 1 cipher: each plain byte is the cipher byte XOR the high byte of r, and r
// advances from the cipher byte, so the data decrypts in one pass. The first skip plain bytes, the
// lead-in, are dropped. Callers pass key 55665 for eexec sections and 4330 for charstrings.
std::string Type1Decrypt(std::string_view cipher, std::uint16_t key, std::size_t skip) {
  std::string plain;
  plain.reserve(cipher.size() > skip ? cipher.size() - skip : 0);
  std::uint16_t r = key;
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(cipher[i]);
    if (i >= skip) plain.push_back(static_cast<char>(b ^ (r >> 8)));
    r = static_cast<std::uint16_t>((b + r) * 52845u + 22719u);
  }
  return plain;
}

// Splits a PFB or PFA file into data plus the three lengths (clear text, encrypted part, trailer)
// that LoadType1 takes.
bool SplitType1File(std::string_view file, std::string& data, std::int64_t lengths[3]) {
  data.clear();
  lengths[0] = lengths[1] = lengths[2] = 0;
  if (file.size() >= 6 && static_cast<std::uint8_t>(file[0]) == 0x80) {
    // PFB: segments of type 1 (text) or 2 (binary), each with a little-endian length.
    int part = 0;
    std::size_t pos = 0;
    while (file.size() - pos >= 2 && static_cast<std::uint8_t>(file[pos]) == 0x80) {
      const int type = static_cast<std::uint8_t>(file[pos + 1]);
      // Segment type 3 marks the end of the file, and a segment header shorter than 6 bytes stops
      // reading.
      if (type == 3 || file.size() - pos < 6) break;
      std::uint32_t length = 0;
      // Bytes 2 to 5 hold the length, least significant first; reading them from the last byte
      // down builds the value, so 10 00 00 00 gives 16.
      for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<std::uint8_t>(file[pos + 2 + static_cast<std::size_t>(i)]);
      pos += 6;
      // A length that runs past the end of the file is cut to what remains.
      length = static_cast<std::uint32_t>(std::min<std::size_t>(length, file.size() - pos));
      // part moves from 0 to 1 at the first binary segment and from 1 to 2 at the first text
      // segment after that, and never moves back. Several segments of one kind therefore add up
      // into the same length.
      if (type == 2 && part == 0) part = 1;
      if (type == 1 && part == 1) part = 2;
      data.append(file.substr(pos, length));
      lengths[part] += length;
      pos += length;
    }
    // The result is true only when both the clear text and the encrypted part are present.
    return lengths[0] > 0 && lengths[1] > 0;
  }
  // A PFA file must start with "%!". Its clear text runs through "eexec" and the white space that
  // follows.
  if (file.substr(0, 2) != "%!") return false;
  std::size_t eexec = file.find("eexec");
  if (eexec == std::string_view::npos) return false;
  eexec += 5;
  while (eexec < file.size() && IsWhiteByte(file[eexec])) ++eexec;
  // The trailer: the zeros before cleartomark, and what follows.
  std::size_t trailer = file.rfind("cleartomark");
  // Without a cleartomark after eexec, the trailer starts at the end of the file. Zeros and white
  // space just before it are then moved into the trailer.
  if (trailer == std::string_view::npos || trailer < eexec) trailer = file.size();
  while (trailer > eexec && (file[trailer - 1] == '0' || IsWhiteByte(file[trailer - 1]))) --trailer;
  // Unlike the PFB path, data is the whole file unchanged, and the three lengths partition it:
  // their sum equals the file's size.
  data.assign(file);
  lengths[0] = static_cast<std::int64_t>(eexec);
  lengths[1] = static_cast<std::int64_t>(trailer - eexec);
  lengths[2] = static_cast<std::int64_t>(file.size() - trailer);
  return lengths[1] > 0;
}

// Starts with the standard encoding, so a font without an /Encoding entry still maps its codes.
TPDFType1Decoder::TPDFType1Decoder() { StandardEncodingNames(kStandardEncoding, Encoding); }

void TPDFType1Decoder::LoadType1(std::string_view data, std::int64_t length1, std::int64_t length2,
                                 std::int64_t length3) {
  // Without clear text or an encrypted part nothing is changed, and earlier contents stay.
  if (length1 <= 0 || length2 <= 0) return;
  // Takes the next length bytes from the front of data, clamped to what remains, so the three
  // parts are consecutive. A buffer that is too short gives a shorter last part, and a negative
  // length takes nothing.
  auto cut = [&data](std::int64_t length) {
    const std::size_t n = std::min<std::size_t>(data.size(), static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0)));
    std::string part(data.substr(0, n));
    data.remove_prefix(n);
    return part;
  };
  ClearText = cut(length1);
  EncryptedPart = cut(length2);
  Trailer = cut(length3);
}

namespace {

bool IsWhite(char c) { return IsWhiteByte(c); }
// strchr also matches the string's terminating zero, which is why c != 0 is tested as well.
bool IsDelimiter(char c) { return std::strchr("%()/<>[]{}", c) != nullptr && c != 0; }

// A PostScript token reader over clear or decrypted program text. Tokens: the delimiters
// "[", "]", "{", "}", names with their "/", strings with their parentheses, hexadecimal
// strings without their brackets, and words (numbers and executable names) as they stand.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}
  bool Next(std::string_view& token) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (IsWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      ++pos_;
    } else if (c == '(') {
      // Nested parentheses are counted and a backslash skips the next byte, so "(a(b)\))" is a
      // single token.
      int depth = 0;
      while (pos_ < text_.size()) {
        const char d = text_[pos_++];
        if (d == '\\') ++pos_;
        else if (d == '(') ++depth;
        else if (d == ')' && --depth == 0) break;
      }
    } else if (c == '<') {
      // When no '>' follows, the rest of the text becomes the string.
      const std::size_t close = text_.find('>', pos_);
      pos_ = close == std::string_view::npos ? text_.size() : close + 1;
      token = text_.substr(start + 1, pos_ - start - 1 - (close == std::string_view::npos ? 0 : 1));
      return true;
    } else {
      // The first byte is always taken. This keeps a name's leading '/' and turns a stray ')' or
      // '>' into a one-byte word instead of stalling.
      ++pos_;
      while (pos_ < text_.size() && !IsWhite(text_[pos_]) && !IsDelimiter(text_[pos_])) ++pos_;
    }
    // A backslash as the last byte moves pos_ one past the end; the clamp keeps the substr in
    // range.
    pos_ = std::min(pos_, text_.size());
    token = text_.substr(start, pos_ - start);
    return true;
  }
  // Position and SetPosition let ParseEncryptedPart read binary strings around the tokenizer and
  // then resume after them.
  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t p) { pos_ = std::min(p, text_.size()); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Only a whole token converts: "12abc" fails, and so does a radix number such as "8#17".
bool ToInt(std::string_view token, std::int64_t& value) {
  const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
  return r.ec == std::errc() && r.ptr == token.data() + token.size();
}

// Like ToInt, the whole token must convert; from_chars also rejects a leading '+'.
bool ToDouble(std::string_view token, double& value) {
  const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
  return r.ec == std::errc() && r.ptr == token.data() + token.size();
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// An eexec section written as hexadecimal digits (its first four bytes are digits) as binary.
std::string EexecBytes(std::string_view section) {
  // White space between digits is skipped, the first other byte ends the data, and an unpaired
  // last digit is dropped. For example, "D9 3A" gives the bytes 0xD9 and 0x3A.
  if (section.size() < 4 || !std::all_of(section.begin(), section.begin() + 4, IsHexDigit)) return std::string(section);
  std::string bytes;
  int high = -1;
  for (const char c : section) {
    if (IsWhite(c)) continue;
    if (!IsHexDigit(c)) break;
    // (c | 0x20) turns 'A' to 'F' into 'a' to 'f', so both cases give 10 to 15.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace

// Scale is 1000 times the first entry: [0.001 0 0 0.001 0 0] gives 1, and a zero or non-finite
// entry also gives 1. An empty matrix changes nothing.
void TPDFType1Decoder::SetFontMatrix(const double* m, std::size_t count) {
  if (count == 0) return;
  // The em's share of a glyph unit along x sets the advance units.
  Scale = m[0] * 1000 != 0 && std::isfinite(m[0] * 1000) ? m[0] * 1000 : 1.0;
  OutlineMatrix = {Scale, 0, 0, Scale, 0, 0};
  if (count < 6) return;
  TPDFMatrix full;
  // With all six entries, the whole matrix times 1000 replaces the diagonal one and keeps skew and
  // offset. For example, [0.001 0 0.0002 0.001 0 0] becomes [1 0 0.2 1 0 0].
  for (std::size_t i = 0; i < 6; ++i) full[i] = m[i] * 1000;
  const double det = full[0] * full[3] - full[1] * full[2];
  bool finite = std::isfinite(det);
  for (double v : full) finite = finite && std::isfinite(v);
  // A flat or broken matrix would draw nothing or garbage; the scale alone stays then.
  if (finite && std::fabs(det) > 1e-12) OutlineMatrix = full;
}

// Resets the encoding to the standard one, then scans the clear text for /FontMatrix and /Encoding
// and passes over every other token.
void TPDFType1Decoder::ParseClearText() {
  StandardEncodingNames(kStandardEncoding, Encoding);
  Tokenizer tokens(ClearText);
  std::string_view t;
  while (tokens.Next(t)) {
    if (t == "/FontMatrix") {
      // "[a b c d e f]" or "{...}".
      double m[6];
      std::size_t count = 0;
      // Numbers are read until the first token that is not one, so a short array yields fewer than
      // six values, and SetFontMatrix then keeps only the scale.
      if (tokens.Next(t) && (t == "[" || t == "{"))
        while (count < 6 && tokens.Next(t) && ToDouble(t, m[count])) ++count;
      SetFontMatrix(m, count);
    } else if (t == "/Encoding") {
      if (!tokens.Next(t)) break;
      // Any token other than StandardEncoding starts an array encoding.
      if (t == "StandardEncoding") continue;
      // An array encoding: codes it does not put stay undefined.
      Encoding = TPDFCharsetNames();
      // The last three tokens are kept, so each put sees its dup, code and name: "dup 65 /A put"
      // sets code 65 to "A".
      std::string_view prev[3];
      // The array ends at def or readonly. A code outside 0 to 255, or one that is not an integer,
      // is skipped.
      while (tokens.Next(t) && t != "def" && t != "readonly") {
        // dup code /name put
        if (t == "put" && prev[0] == "dup" && prev[2].size() > 1 && prev[2][0] == '/') {
          std::int64_t code = -1;
          if (ToInt(prev[1], code) && code >= 0 && code < 256) Encoding[static_cast<std::size_t>(code)] = prev[2].substr(1);
        }
        prev[0] = prev[1];
        prev[1] = prev[2];
        prev[2] = t;
      }
    }
  }
}

// Decrypts the eexec section and gathers the private procedure names, lenIV, subroutines and
// charstrings, after resetting the earlier results.
void TPDFType1Decoder::ParseEncryptedPart() {
  std::string_view section = EncryptedPart;
  const std::size_t eexec = section.find("eexec");
  if (eexec != std::string_view::npos) {
    section.remove_prefix(eexec + 5);
    // Hexadecimal sections may follow after any white space; binary ones after one byte.
    std::size_t skip = 0;
    while (skip < section.size() && IsWhite(section[skip])) ++skip;
    std::string_view rest = section.substr(skip);
    // For example, "eexec\r\nD9A3..." drops both line-end bytes before hexadecimal data, while
    // binary data loses only the single byte after eexec.
    section.remove_prefix(rest.size() >= 4 && std::all_of(rest.begin(), rest.begin() + 4, IsHexDigit) ? skip
                                                                                                   : std::min<std::size_t>(1, section.size()));
  }
  // 55665 is the eexec key, and the first 4 decrypted bytes are the lead-in.
  const std::string plain = Type1Decrypt(EexecBytes(section), 55665, 4);
  // lenIV stays 4 unless the private dictionary sets it.
  LenIV = 4;
  Subrs.clear();
  GlyphNames.clear();
  CharStrings.clear();
  FontType = 1;
  Tokenizer tokens(plain);
  // RD is recognized by its usual names, its "-|" form, or the name learned from the private
  // procedures below. ND likewise, where "def" also ends a definition.
  auto isRD = [this](std::string_view t) {
    return t == "-|" || t == "RD" || t == RDName;
  };
  auto isND = [this](std::string_view t) { return t == "|-" || t == "ND" || t == NDName || t == "def"; };
  // Reads the binary string after a byte count and an RD token; false when it runs past the end.
  auto readBinary = [&](std::int64_t count, std::string& out) {
    // The binary string starts one byte after the RD token, past the separating space. The
    // tokenizer is then moved past the string so that it is never read as text.
    const std::size_t start = tokens.Position() + 1;
    // A count that runs past the end of plain rejects the read. The remaining length is compared
    // instead of the sum, so the check cannot overflow.
    if (count < 0 || start > plain.size() || static_cast<std::uint64_t>(count) > plain.size() - start) return false;
    out.assign(plain, start, static_cast<std::size_t>(count));
    tokens.SetPosition(start + static_cast<std::size_t>(count));
    return true;
  };
  std::string_view t;
  bool inPrivate = false;
  while (tokens.Next(t)) {
    if (t == "/Private") inPrivate = true;
    // Any other name in the private part may define a procedure. A name that is not followed by
    // "{" is rewound, so the token after it is read normally.
    if (inPrivate && t.size() > 1 && t[0] == '/' && t != "/Subrs" && t != "/CharStrings") {
      // "/name {... readstring ...}" defines the procedure that reads binary strings; put ends
      // an array entry, def a definition.
      const std::size_t after = tokens.Position();
      std::string_view u;
      if (tokens.Next(u) && u == "{") {
        bool readstring = false, put = false, def = false;
        int depth = 1;
        while (depth > 0 && tokens.Next(u)) {
          if (u == "{") ++depth;
          else if (u == "}") --depth;
          else if (u == "readstring") readstring = true;
          else if (u == "put") put = true;
          else if (u == "def") def = true;
        }
        const std::string name(t.substr(1));
        // A procedure that uses readstring names RD, one that uses put names NP, and one that uses
        // def names ND, checked in that order. For example, "/-| {string currentfile exch
        // readstring pop} executeonly def" sets RDName to "-|".
        if (readstring) RDName = name;
        else if (put) NPName = name;
        else if (def) NDName = name;
        continue;
      }
      tokens.SetPosition(after);
    }
    if (t == "/lenIV") {
      std::int64_t v = 0;
      // A lenIV of -1 means the charstrings are not encrypted, and GetCharString and GetSubr then
      // return them as stored.
      if (tokens.Next(t) && ToInt(t, v) && v >= -1 && v < 65536) LenIV = static_cast<std::int32_t>(v);
      continue;
    }
    if (t == "/Subrs") {
      // dup index count RD <bytes> NP ..., up to the ND that ends the array.
      std::string_view index, count;
      // The loop also stops at /CharStrings, which the test below then reads in the same pass.
      while (tokens.Next(t) && !isND(t) && t != "/CharStrings") {
        if (isRD(t)) {
          std::int64_t n = 0, bytes = 0;
          std::string program;
          // A malformed entry ends the array, and the subroutines already read are kept.
          if (!ToInt(index, n) || !ToInt(count, bytes) || !readBinary(bytes, program)) break;
          if (n >= 0 && n <= 0x7fffffff) Subrs[static_cast<int>(n)] = std::move(program);
        }
        index = count;
        count = t;
      }
    }
    if (t == "/CharStrings") {
      // /name count RD <bytes> ND ..., up to end.
      std::string_view name, count;
      while (tokens.Next(t) && t != "end") {
        if (isRD(t)) {
          std::int64_t n = 0;
          std::string program;
          // For example, "/A 45 RD <45 bytes> ND" stores the name "A" and its 45-byte program.
          // GlyphNames and CharStrings stay parallel by index.
          if (!ToInt(count, n) || !readBinary(n, program)) break;
          // An entry whose name token lacks a '/' is read past but not stored.
          if (name.size() > 1 && name[0] == '/') {
            GlyphNames.emplace_back(name.substr(1));
            CharStrings.push_back(std::move(program));
          }
        }
        name = count;
        count = t;
      }
      // Nothing after the charstrings is read.
      break;
    }
  }
  IndexGlyphNames();
}

// Maps each glyph name to its position; emplace keeps the first of two equal names. Cached shapes
// belong to the previous glyph set and are cleared.
void TPDFType1Decoder::IndexGlyphNames() {
  nameIndex_.clear();
  shapeCache_.clear();
  for (std::size_t i = 0; i < GlyphNames.size(); ++i) nameIndex_.emplace(GlyphNames[i], static_cast<int>(i));
}

// CurrentFD is reset on every call and set from FDSelect only for a found glyph, so GetLocalSubr
// follows the glyph asked for last.
std::string TPDFType1Decoder::GetCharString(std::string_view name) {
  CurrentFD = -1;
  auto found = nameIndex_.find(std::string(name));
  // A CID-keyed CFF names its glyphs "CID:n", so "GID:n" is retried as "CID:n".
  if (found == nameIndex_.end() && name.substr(0, 4) == "GID:")
    found = nameIndex_.find("CID:" + std::string(name.substr(4)));
  if (found == nameIndex_.end()) return std::string();
  const auto index = static_cast<std::size_t>(found->second);
  if (index < FDSelect.size()) CurrentFD = FDSelect[index];
  if (index >= CharStrings.size()) return std::string();
  // CFF charstrings are stored in plain form. Type 1 ones are decrypted with key 4330, and their
  // lenIV lead-in bytes are dropped.
  if (FontType != 1) return CharStrings[index];
  return LenIV < 0 ? CharStrings[index] : Type1Decrypt(CharStrings[index], 4330, static_cast<std::size_t>(LenIV));
}

// Decrypts like GetCharString, and an unknown number gives an empty string.
std::string TPDFType1Decoder::GetSubr(int n) const {
  const auto found = Subrs.find(n);
  if (found == Subrs.end()) return std::string();
  return LenIV < 0 ? found->second : Type1Decrypt(found->second, 4330, static_cast<std::size_t>(LenIV));
}

// With a font DICT selected, only that DICT's subroutines count, and an FD index past FDSubrs
// gives none. Otherwise Subrs is used.
std::string_view TPDFType1Decoder::GetLocalSubr(int n) const {
  if (CurrentFD >= 0) {
    if (static_cast<std::size_t>(CurrentFD) >= FDSubrs.size()) return {};
    const auto& list = FDSubrs[static_cast<std::size_t>(CurrentFD)];
    return n >= 0 && static_cast<std::size_t>(n) < list.size() ? std::string_view(list[static_cast<std::size_t>(n)])
                                                                : std::string_view();
  }
  const auto found = Subrs.find(n);
  return found == Subrs.end() ? std::string_view() : std::string_view(found->second);
}

// A number out of range gives an empty view.
std::string_view TPDFType1Decoder::GetGlobalSubr(int n) const {
  return n >= 0 && static_cast<std::size_t>(n) < GlobalSubrs.size() ? std::string_view(GlobalSubrs[static_cast<std::size_t>(n)])
                                                                     : std::string_view();
}

// ---------------------------------------------------------------------------------------------
// Compact font format

namespace {

// A bounded view of the program: every read checks the data's end.
struct CFFData {
  std::string_view Bytes;
  // Written as n <= size - pos so that a huge n cannot make pos + n overflow.
  bool Has(std::size_t pos, std::size_t n) const { return pos <= Bytes.size() && n <= Bytes.size() - pos; }
  // Reads a big-endian unsigned value of size bytes; callers check Has first.
  std::uint32_t Card(std::size_t pos, int size) const {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<std::uint8_t>(Bytes[pos + static_cast<std::size_t>(i)]);
    return v;
  }
};

// The objects of an INDEX at pos; end is set past it. False (no objects) when the INDEX does
// not fit the data.
bool ReadIndex(const CFFData& d, std::size_t pos, std::vector<std::string_view>& items, std::size_t& end) {
  items.clear();
  end = pos;
  if (!d.Has(pos, 2)) return false;
  const std::uint32_t count = d.Card(pos, 2);
  // An empty INDEX consists only of its two-byte count.
  if (count == 0) {
    end = pos + 2;
    return true;
  }
  if (!d.Has(pos, 3)) return false;
  const int offSize = static_cast<int>(d.Card(pos + 2, 1));
  if (offSize < 1 || offSize > 4) return false;
  const std::size_t offsets = pos + 3;
  // There are count + 1 offsets, the last one marking the end of the final object. With count 2,
  // offSize 1 and offsets 1 4 6, the objects have 3 and 2 bytes, and end lands just past them.
  const std::size_t offsetBytes = (static_cast<std::size_t>(count) + 1) * static_cast<std::size_t>(offSize);
  if (!d.Has(offsets, offsetBytes)) return false;
  const std::size_t base = offsets + offsetBytes - 1;  // offsets count from 1
  std::uint32_t previous = d.Card(offsets, offSize);
  // The first offset must be 1, or the INDEX is rejected.
  if (previous != 1) return false;
  std::vector<std::string_view> found;
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t next = d.Card(offsets + i * static_cast<std::size_t>(offSize), offSize);
    // Offsets must not decrease, and each object must lie inside the data; one bad offset rejects
    // the whole INDEX.
    if (next < previous || !d.Has(base + previous, next - previous)) return false;
    found.push_back(d.Bytes.substr(base + previous, next - previous));
    previous = next;
  }
  // items is set only on success.
  items = std::move(found);
  end = base + previous;
  return true;
}

// A DICT's operators (two-byte ones as 1200 + second byte) with their operands.
using CFFDict = std::map<int, std::vector<double>>;

// Operands build up until an operator byte (0 to 21) takes them all. When an operator repeats, its
// last operands are kept.
CFFDict ReadDict(std::string_view data) {
  CFFDict dict;
  std::vector<double> operands;
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(data[k]); };
  while (i < data.size()) {
    const int b0 = byte(i);
    if (b0 <= 21) {
      int op = b0;
      ++i;
      // With escape byte 12, the pair 12 7 becomes op 1207 (FontMatrix) and 12 30 becomes op 1230.
      if (b0 == 12) {
        if (i >= data.size()) break;
        op = 1200 + byte(i++);
      }
      dict[op] = operands;
      operands.clear();
    } else if (b0 == 28 || b0 == 29) {
      const std::size_t n = b0 == 28 ? 2 : 4;
      // data.size() - i - 1 counts the bytes after b0. A truncated number ends the DICT.
      if (data.size() - i - 1 < n) break;
      std::uint32_t v = 0;
      for (std::size_t k = 1; k <= n; ++k) v = (v << 8) | byte(i + k);
      // Byte 28 starts a signed 16-bit integer and byte 29 a signed 32-bit one; 28 0xFF 0xFE gives
      // -2.
      operands.push_back(b0 == 28 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v));
      i += n + 1;
    } else if (b0 == 30) {
      std::string text;
      ++i;
      bool done = false;
      while (i < data.size() && !done) {
        const int b = byte(i++);
        for (const int nibble : {b >> 4, b & 15}) {
          if (nibble <= 9) text.push_back(static_cast<char>('0' + nibble));
          else if (nibble == 10) text.push_back('.');
          else if (nibble == 11) text.push_back('E');
          else if (nibble == 12) text += "E-";
          else if (nibble == 14) text.push_back('-');
          else if (nibble == 15) {
            done = true;
            break;
          }
        }
      }
      double v = 0;
      std::from_chars(text.data(), text.data() + text.size(), v);
      operands.push_back(v);
    } else if (b0 >= 32 && b0 <= 246) {
      // A single byte from 32 to 246 stands for b0 - 139, that is -107 to 107.
      operands.push_back(b0 - 139);
      ++i;
    } else if (b0 >= 247 && b0 <= 254) {
      if (i + 1 >= data.size()) break;
      const int b1 = byte(i + 1);
      // Bytes 247 to 250 give 108 to 1131, and 251 to 254 give -108 to -1131; for example, 247 0
      // gives 108.
      operands.push_back(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
      i += 2;
    } else {
      ++i;  // reserved
    }
    // A DICT never needs more operands than a charstring may hold.
    if (operands.size() > 48) operands.erase(operands.begin());
  }
  return dict;
}

// The non-negative integer operand of a DICT entry, or -1.
std::int64_t DictInt(const CFFDict& dict, int op, std::size_t index = 0) {
  const auto found = dict.find(op);
  if (found == dict.end() || found->second.size() <= index) return -1;
  const double v = found->second[index];
  // Fractions are truncated, and negative or huge values count as absent.
  return v >= 0 && v < 2147483647.0 ? static_cast<std::int64_t>(v) : -1;
}

// The local subroutines of a Private DICT given by a (size, offset) entry.
std::vector<std::string> PrivateSubrs(const CFFData& d, std::size_t p, const CFFDict& dict) {
  // Private entry 18 holds the size and then the offset, measured from the CFF start p. The Subrs
  // entry 19 inside it is measured from the Private DICT itself.
  const std::int64_t size = DictInt(dict, 18, 0), offset = DictInt(dict, 18, 1);
  std::vector<std::string> subrs;
  if (size < 0 || offset < 0 || !d.Has(p + static_cast<std::size_t>(offset), static_cast<std::size_t>(size))) return subrs;
  const std::size_t privateStart = p + static_cast<std::size_t>(offset);
  const CFFDict priv = ReadDict(d.Bytes.substr(privateStart, static_cast<std::size_t>(size)));
  const std::int64_t subrsOffset = DictInt(priv, 19);
  // A missing Subrs entry, or an offset of 0, gives no subroutines.
  if (subrsOffset <= 0) return subrs;
  std::vector<std::string_view> items;
  std::size_t end = 0;
  // An INDEX that does not fit leaves items empty.
  ReadIndex(d, privateStart + static_cast<std::size_t>(subrsOffset), items, end);
  subrs.assign(items.begin(), items.end());
  return subrs;
}

}  // namespace

// position is where the CFF, or its OpenType wrapper, starts within data; all CFF offsets count
// from p.
bool TPDFType1Decoder::LoadCFF(std::string_view data, std::size_t position) {
  if (position > data.size()) return false;
  std::size_t p = position;
  // An "OTTO" file is opened with the TrueType parser only to find its CFF table, whose offset
  // must fall inside the rest of the data.
  if (data.substr(p, 4) == "OTTO") {
    TPDFTrueTypeParser parser;
    parser.LoadFromString(data.substr(p));
    const std::int64_t offset = parser.CFFOffset();
    if (offset <= 0 || static_cast<std::uint64_t>(offset) >= data.size() - p) return false;
    p += static_cast<std::size_t>(offset);
  }
  const CFFData d{data};
  if (!d.Has(p, 4)) return false;
  // Header byte 2 gives the header's size, and the Name INDEX follows the header. A size below 4
  // is rejected.
  const std::size_t headerSize = d.Card(p + 2, 1);
  if (headerSize < 4) return false;
  std::vector<std::string_view> names, topDicts, strings, globals;
  std::size_t next = 0;
  // The Name, Top DICT and String INDEXes are required in that order, while the Global Subr INDEX
  // after them may be missing.
  if (!ReadIndex(d, p + headerSize, names, next) || !ReadIndex(d, next, topDicts, next) ||
      !ReadIndex(d, next, strings, next))
    return false;
  ReadIndex(d, next, globals, next);
  // FontType 2 makes GetCharString return programs without decrypting them.
  FontType = 2;
  GlobalSubrs.assign(globals.begin(), globals.end());
  // SIDs below the standard count name standard strings, and higher ones index the String INDEX,
  // so the standard count + 2 is its third entry. Any other SID gives an empty name.
  auto stringOf = [&strings](std::int64_t sid) -> std::string {
    if (sid >= 0 && sid < kCFFStandardStringCount) return CFFStandardStrings[sid];
    if (sid >= kCFFStandardStringCount && static_cast<std::uint64_t>(sid - kCFFStandardStringCount) < strings.size())
      return std::string(strings[static_cast<std::size_t>(sid - kCFFStandardStringCount)]);
    return std::string();
  };
  // A file with several fonts is read as its first.
  if (topDicts.empty()) return true;
  const CFFDict top = ReadDict(topDicts[0]);
  // Op 1230 marks a CID-keyed font, whose glyphs are then named "CID:n".
  IsCIDKeyed = top.count(1230) > 0;
  if (const auto matrix = top.find(1207); matrix != top.end() && !matrix->second.empty())
    SetFontMatrix(matrix->second.data(), matrix->second.size());

  std::vector<std::string_view> charStrings;
  // The CharStrings offset (op 17) counts from p; without it, no glyphs are loaded.
  const std::int64_t charStringsOffset = DictInt(top, 17);
  if (charStringsOffset > 0) ReadIndex(d, p + static_cast<std::size_t>(charStringsOffset), charStrings, next);
  CharStrings.assign(charStrings.begin(), charStrings.end());
  const std::size_t glyphs = CharStrings.size();

  // Charset: the name (or CID) of each glyph after glyph 0.
  GlyphNames.assign(glyphs, std::string());
  // Glyph 0 is never listed in the charset, so it is named ".notdef" or "CID:0" here.
  if (glyphs > 0) GlyphNames[0] = IsCIDKeyed ? "CID:0" : ".notdef";
  auto nameGlyph = [&](std::size_t gid, std::int64_t sid) {
    if (gid < glyphs) GlyphNames[gid] = IsCIDKeyed ? "CID:" + std::to_string(sid) : stringOf(sid);
  };
  // Charset 0 gives glyph g the SID g, up to the ISOAdobe count. Charsets 1 and 2, or a value that
  // is not usable, leave the names empty.
  const std::int64_t charset = top.count(15) ? DictInt(top, 15) : 0;
  if (charset == 0) {
    for (std::size_t g = 1; g < glyphs && g < static_cast<std::size_t>(kCFFISOAdobeStringCount); ++g)
      nameGlyph(g, static_cast<std::int64_t>(g));
  } else if (charset > 2 && d.Has(p + static_cast<std::size_t>(charset), 1)) {
    std::size_t at = p + static_cast<std::size_t>(charset);
    const int format = static_cast<int>(d.Card(at++, 1));
    std::size_t gid = 1;
    if (format == 0) {
      // Format 0 lists one two-byte SID for each glyph.
      for (; gid < glyphs && d.Has(at, 2); ++gid, at += 2) nameGlyph(gid, d.Card(at, 2));
    } else if (format == 1 || format == 2) {
      // Formats 1 and 2 list ranges: a first SID, then a count of the SIDs that follow it, one
      // byte long in format 1 and two in format 2. First 34 with left 2 names three glyphs, with
      // SIDs 34, 35 and 36.
      const int leftSize = format == 1 ? 1 : 2;
      while (gid < glyphs && d.Has(at, 2 + static_cast<std::size_t>(leftSize))) {
        const std::uint32_t first = d.Card(at, 2);
        const std::uint32_t left = d.Card(at + 2, leftSize);
        at += 2 + static_cast<std::size_t>(leftSize);
        for (std::uint32_t k = 0; k <= left && gid < glyphs; ++k) nameGlyph(gid++, first + k);
      }
    }
  }

  // Encoding: the CFF Standard Encoding names the same glyphs as the PostScript one.
  StandardEncodingNames(kStandardEncoding, Encoding);
  // Encoding 0 keeps the standard one and 1 leaves every code undefined. A higher value is an
  // offset from p, read only for fonts that are not CID-keyed.
  const std::int64_t encoding = top.count(16) ? DictInt(top, 16) : 0;
  if (encoding == 1) {
    Encoding = TPDFCharsetNames();
  } else if (encoding > 1 && d.Has(p + static_cast<std::size_t>(encoding), 2) && !IsCIDKeyed) {
    Encoding = TPDFCharsetNames();
    std::size_t at = p + static_cast<std::size_t>(encoding);
    const int format = static_cast<int>(d.Card(at++, 1));
    auto setCode = [&](std::uint32_t code, std::size_t gid) {
      if (code < 256 && gid < glyphs) Encoding[code] = GlyphNames[gid];
    };
    // The format's high bit flags supplements, so only the low seven bits choose the layout.
    if ((format & 0x7f) == 0) {
      const std::uint32_t count = d.Card(at++, 1);
      // In format 0, the k-th code listed maps to glyph k + 1; codes 65 and 66 take the names of
      // glyphs 1 and 2.
      for (std::uint32_t k = 0; k < count && d.Has(at, 1); ++k) setCode(d.Card(at++, 1), k + 1);
    } else if ((format & 0x7f) == 1) {
      const std::uint32_t ranges = d.Card(at++, 1);
      std::size_t gid = 1;
      for (std::uint32_t r = 0; r < ranges && d.Has(at, 2); ++r, at += 2) {
        const std::uint32_t first = d.Card(at, 1), left = d.Card(at + 1, 1);
        // In format 1, ranges of consecutive codes cover consecutive glyphs starting at glyph 1,
        // and codes past 255 are dropped.
        for (std::uint32_t k = 0; k <= left; ++k) setCode(first + k, gid++);
      }
    }
    if ((format & 0x80) != 0 && d.Has(at, 1)) {
      const std::uint32_t supplements = d.Card(at++, 1);
      // Each supplement names a code directly by SID: a one-byte code, then a two-byte SID.
      for (std::uint32_t k = 0; k < supplements && d.Has(at, 3); ++k, at += 3)
        Encoding[d.Card(at, 1)] = stringOf(d.Card(at + 1, 2));
    }
  }

  // Local subroutines from the top-level Private DICT, numbered from 0.
  Subrs.clear();
  const std::vector<std::string> local = PrivateSubrs(d, p, top);
  for (std::size_t i = 0; i < local.size(); ++i) Subrs[static_cast<int>(i)] = local[i];

  FDSubrs.clear();
  FDSelect.clear();
  // In a CID-keyed font, each FDArray entry's Private DICT supplies its own subroutine list, and
  // FDSelect maps each glyph to a font DICT.
  if (IsCIDKeyed) {
    std::vector<std::string_view> fontDicts;
    const std::int64_t fdArray = DictInt(top, 1236);
    if (fdArray > 0) ReadIndex(d, p + static_cast<std::size_t>(fdArray), fontDicts, next);
    for (const std::string_view fd : fontDicts) FDSubrs.push_back(PrivateSubrs(d, p, ReadDict(fd)));
    const std::int64_t fdSelect = DictInt(top, 1237);
    if (fdSelect > 0 && d.Has(p + static_cast<std::size_t>(fdSelect), 1)) {
      std::size_t at = p + static_cast<std::size_t>(fdSelect);
      const int format = static_cast<int>(d.Card(at++, 1));
      // Format 0 gives one byte per glyph, and the bytes for all glyphs must be present.
      if (format == 0 && d.Has(at, glyphs)) {
        for (std::size_t g = 0; g < glyphs; ++g) FDSelect.push_back(static_cast<std::int32_t>(d.Card(at + g, 1)));
      } else if (format == 3 && d.Has(at, 2)) {
        const std::uint32_t ranges = d.Card(at, 2);
        at += 2;
        // Format 3 lists ranges of a two-byte first glyph and a one-byte fd, closed by a sentinel
        // glyph; each range runs to the next range's first glyph. Ranges (0,0) and (10,1) with
        // sentinel 20 give glyphs 0 to 9 fd 0 and glyphs 10 to 19 fd 1.
        if (d.Has(at, static_cast<std::size_t>(ranges) * 3 + 2)) {
          FDSelect.assign(glyphs, 0);
          for (std::uint32_t r = 0; r < ranges; ++r, at += 3) {
            const std::uint32_t first = d.Card(at, 2), fd = d.Card(at + 2, 1), end = d.Card(at + 3, 2);
            for (std::uint32_t g = first; g < end && g < glyphs; ++g) FDSelect[g] = static_cast<std::int32_t>(fd);
          }
        }
      }
    }
  }
  // Builds the name index for the new glyphs and clears the cached shapes.
  IndexGlyphNames();
  return true;
}

}  // namespace orvane::pdf
