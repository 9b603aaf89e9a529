/*
 * Encodes font programs byte by byte for the font tests. Charstring appends numbers and operators
 * in the Type 1 or Type 2 number encoding chosen by T1 or T2. BuildType1 wraps subroutine and
 * glyph charstrings into a clear-text part, an eexec-encrypted private part and a trailer of
 * zeros, and records the three lengths; ReadType1 hands those to the decoder and parses both
 * parts. BuildCFF lays out one compact font format file in a single pass: every offset in a DICT
 * is a five-byte integer, so DICT sizes are known before any offset is.
 */
#include "pdflib/tests/support/PostScriptFontBuilder.h"

#include <cmath>
#include <cstdio>

#include "pdflib/data/CFFStandardStrings.h"

namespace orvane::pdf::test {

Charstring T1() { return Charstring{}; }
// Type2 changes how N encodes fractions and integers outside ±1131; Op is the same for both kinds.
Charstring T2() {
  Charstring c;
  c.Type2 = true;
  return c;
}

// Picks the shortest form that holds the value, e.g. 0 gives one byte 139, 500 gives 248 136 ((500
// - 108) = 392 = 1 * 256 + 136), and -500 gives 252 136.
Charstring& Charstring::N(double v) {
  const long i = std::lround(v);
  // A Type 2 fraction becomes 255 and a 16.16 fixed value, e.g. 1.5 gives ff 00 01 80 00; in Type
  // 1 a fraction falls through and is rounded by lround.
  if (Type2 && static_cast<double>(i) != v) {
    const auto fixed = static_cast<std::int32_t>(std::lround(v * 65536));
    Bytes.push_back(static_cast<char>(255));
    for (int s = 24; s >= 0; s -= 8) Bytes.push_back(static_cast<char>((fixed >> s) & 0xff));
  } else if (i >= -107 && i <= 107) {
    Bytes.push_back(static_cast<char>(i + 139));
  } else if (i >= 108 && i <= 1131) {
    Bytes.push_back(static_cast<char>((i - 108) / 256 + 247));
    Bytes.push_back(static_cast<char>((i - 108) % 256));
  } else if (i <= -108 && i >= -1131) {
    Bytes.push_back(static_cast<char>((-i - 108) / 256 + 251));
    Bytes.push_back(static_cast<char>((-i - 108) % 256));
  } else if (Type2) {
    // Type 2 only: 28 and a 16-bit big-endian integer for values beyond ±1131.
    Bytes.push_back(28);
    Bytes.push_back(static_cast<char>((i >> 8) & 0xff));
    Bytes.push_back(static_cast<char>(i & 0xff));
  } else {
    // Type 1 only: 255 and a 32-bit big-endian integer.
    Bytes.push_back(static_cast<char>(255));
    for (int s = 24; s >= 0; s -= 8) Bytes.push_back(static_cast<char>((i >> s) & 0xff));
  }
  return *this;
}

// Escaped operators are passed as 1200 + second byte, e.g. 1207 becomes the two bytes 12 7.
Charstring& Charstring::Op(int op) {
  if (op >= 1200) {
    Bytes.push_back(12);
    Bytes.push_back(static_cast<char>(op - 1200));
  } else {
    Bytes.push_back(static_cast<char>(op));
  }
  return *this;
}

// The standard Type 1 encryption: each cipher byte is the plain byte XOR the high byte of r, and r
// then moves on from the cipher byte, so decryption needs the same key. The leading bytes are
// always 0x5a, which keeps the output identical from run to run.
std::string Type1Encrypt(const std::string& plain, std::uint16_t key, std::size_t randomBytes) {
  std::string cipher;
  std::uint16_t r = key;
  const std::string input = std::string(randomBytes, '\x5a') + plain;
  for (const char p : input) {
    const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(p) ^ (r >> 8));
    cipher.push_back(static_cast<char>(c));
    r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
  }
  return cipher;
}

Type1Program BuildType1(const Type1Spec& spec) {
  // The clear part ends with the newline after "currentfile eexec", and Lengths[0] counts up to
  // and including that newline.
  const std::string clear = "%!PS-AdobeFont-1.0: Test 001.000\n12 dict begin\n/FontName /Test def\n/FontMatrix " +
                            spec.FontMatrix + " readonly def\n/Encoding " + spec.EncodingText +
                            " def\ncurrentdict end\ncurrentfile eexec\n";
  // LenIV < 0 leaves charstrings as plain bytes; otherwise they are encrypted with the charstring
  // key 4330 and LenIV leading bytes.
  auto charstring = [&spec](const std::string& plain) {
    return spec.LenIV < 0 ? plain : Type1Encrypt(plain, 4330, static_cast<std::size_t>(spec.LenIV));
  };
  // RD, ND and NP are defined under the spec's names, and every entry below uses those same names,
  // so a test can rename them.
  std::string priv = "dup /Private 8 dict dup begin\n/" + spec.RD +
                     " {string currentfile exch readstring pop} executeonly def\n/" + spec.ND +
                     " {noaccess def} executeonly def\n/" + spec.NP + " {noaccess put} executeonly def\n";
  // lenIV is written only when it differs from the default of 4.
  if (spec.LenIV != 4) priv += "/lenIV " + std::to_string(spec.LenIV) + " def\n";
  priv += "/BlueValues [-15 0 700 715] def\n/Subrs " + std::to_string(spec.Subrs.size()) + " array\n";
  for (std::size_t i = 0; i < spec.Subrs.size(); ++i) {
    const std::string bytes = charstring(spec.Subrs[i]);
    // The count before RD is the length of the encrypted bytes, which the reader takes as binary
    // data after the single space.
    priv += "dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " " + spec.RD + " " + bytes + " " +
            spec.NP + "\n";
  }
  priv += spec.ND + "\n2 index /CharStrings " + std::to_string(spec.Glyphs.size()) + " dict dup begin\n";
  for (const auto& [name, plain] : spec.Glyphs) {
    const std::string bytes = charstring(plain);
    priv += "/" + name + " " + std::to_string(bytes.size()) + " " + spec.RD + " " + bytes + " " + spec.ND + "\n";
  }
  priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  // The whole private part is encrypted with the eexec key 55665 and four leading bytes.
  std::string encrypted = Type1Encrypt(priv, 55665, 4);
  // Hex form writes two lowercase digits per byte and a newline after every 32 bytes; Lengths[1]
  // then counts the hex text with its newlines.
  if (spec.HexEexec) {
    std::string hex;
    char digits[3];
    for (std::size_t i = 0; i < encrypted.size(); ++i) {
      std::snprintf(digits, sizeof digits, "%02x", static_cast<std::uint8_t>(encrypted[i]));
      hex += digits;
      if (i % 32 == 31) hex += '\n';
    }
    encrypted = hex;
  }
  std::string trailer;
  // Eight lines of 64 zeros, then "cleartomark": Lengths[2] is 8 * 65 + 12 = 532.
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\n";
  trailer += "cleartomark\n";
  Type1Program p;
  p.Data = clear + encrypted + trailer;
  p.Lengths[0] = static_cast<std::int64_t>(clear.size());
  p.Lengths[1] = static_cast<std::int64_t>(encrypted.size());
  p.Lengths[2] = static_cast<std::int64_t>(trailer.size());
  return p;
}

// Calls LoadType1 with the three lengths, then ParseClearText and ParseEncryptedPart, in that
// order.
TPDFType1Decoder ReadType1(const Type1Spec& spec) {
  const Type1Program program = BuildType1(spec);
  TPDFType1Decoder d;
  d.LoadType1(program.Data, program.Lengths[0], program.Lengths[1], program.Lengths[2]);
  d.ParseClearText();
  d.ParseEncryptedPart();
  return d;
}

namespace {

// A CFF INDEX whose offset size is always 4. Offsets start at 1 and there is one more offset than
// items, e.g. {"ab", "c"} gives 00 02 04, then offsets 1, 3, 4, then "abc". An empty list is just
// the two count bytes.
std::string Index(const std::vector<std::string>& items) {
  std::string out;
  out.push_back(static_cast<char>(items.size() >> 8));
  out.push_back(static_cast<char>(items.size() & 0xff));
  if (items.empty()) return out;
  out.push_back(4);
  std::uint32_t offset = 1;
  auto put = [&out](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
  };
  put(offset);
  for (const auto& item : items) put(offset += static_cast<std::uint32_t>(item.size()));
  for (const auto& item : items) out += item;
  return out;
}

// A DICT integer in its five-byte form, so that offsets do not change a DICT's size.
std::string Int5(std::int64_t v) {
  // Operand byte 29, then the value as a 32-bit big-endian integer.
  std::string out(1, 29);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
  return out;
}

// A DICT real from the %g text, one nibble per character: '.' is 10, '-' is 14, "e-" is 12, "e" is
// 11, and a '+' is dropped. The end nibble 15 closes it, with one more 15 if the count is odd. For
// example, 0.001 gives 0 a 0 0 1 f, that is 30 0a 00 1f.
std::string Real(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  std::string nibbles;
  for (const char* c = text; *c; ++c) {
    if (*c >= '0' && *c <= '9') nibbles.push_back(static_cast<char>(*c - '0'));
    else if (*c == '.') nibbles.push_back(10);
    else if (*c == '-') nibbles.push_back(14);
    else if (*c == 'e' && c[1] == '-') nibbles.push_back(12), ++c;
    else if (*c == 'e') nibbles.push_back(11);
  }
  nibbles.push_back(15);
  if (nibbles.size() % 2) nibbles.push_back(15);
  std::string out(1, 30);
  for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<char>(nibbles[i] << 4 | nibbles[i + 1]));
  return out;
}

// A DICT operator: 1200 + n becomes the escape 12 and then n.
std::string Op(int op) { return op >= 1200 ? std::string{12, static_cast<char>(op - 1200)} : std::string(1, static_cast<char>(op)); }

}  // namespace

std::string BuildCFF(const CFFSpec& spec) {
  std::vector<std::string> strings;
  // The SID of a name: its index in the standard strings if it is one, or else the standard count
  // plus its place in strings. A new name is appended on first use, so repeated names share one
  // SID.
  auto sid = [&strings](const std::string& name) -> int {
    for (int i = 0; i < kCFFStandardStringCount; ++i)
      if (name == CFFStandardStrings[i]) return i;
    for (std::size_t i = 0; i < strings.size(); ++i)
      if (strings[i] == name) return kCFFStandardStringCount + static_cast<int>(i);
    strings.push_back(name);
    return kCFFStandardStringCount + static_cast<int>(strings.size() - 1);
  };
  std::string charset;
  // Format 2 is one range from FirstSID, whose nLeft of glyph count - 2 covers glyphs 1 to the
  // last glyph.
  if (spec.CharsetFormat == 2) {
    charset = {2, static_cast<char>(spec.FirstSID >> 8), static_cast<char>(spec.FirstSID & 0xff),
               static_cast<char>((spec.Glyphs.size() - 2) >> 8), static_cast<char>((spec.Glyphs.size() - 2) & 0xff)};
  } else {
    // Format 0 leaves out glyph 0 and gives each later glyph two bytes: its SID, or in a CID-keyed
    // font its name read as a number.
    charset.push_back(0);
    for (std::size_t g = 1; g < spec.Glyphs.size(); ++g) {
      const int id = spec.CIDKeyed ? std::stoi(spec.Glyphs[g].first) : sid(spec.Glyphs[g].first);
      charset.push_back(static_cast<char>(id >> 8));
      charset.push_back(static_cast<char>(id & 0xff));
    }
  }
  std::vector<std::string> charStrings;
  for (const auto& glyph : spec.Glyphs) charStrings.push_back(glyph.second);
  // The ROS strings go through sid here, before the String INDEX is built, so any name that is not
  // standard gets a place in it.
  const int registry = spec.CIDKeyed ? sid("Adobe") : 0, ordering = spec.CIDKeyed ? sid("Identity") : 0;

  std::string fdSelect;
  if (spec.CIDKeyed) {
    // FDSelect format 3: the range count, then each range's first glyph and font DICT index, then
    // the glyph count as the sentinel.
    fdSelect = {3, static_cast<char>(spec.FDRanges.size() >> 8), static_cast<char>(spec.FDRanges.size() & 0xff)};
    for (const auto& [first, fd] : spec.FDRanges) {
      fdSelect += {static_cast<char>(first >> 8), static_cast<char>(first & 0xff), static_cast<char>(fd)};
    }
    fdSelect += {static_cast<char>(spec.Glyphs.size() >> 8), static_cast<char>(spec.Glyphs.size() & 0xff)};
  }
  // A Private DICT (its Subrs right after it) at a given offset.
  auto privateBlock = [](const std::vector<std::string>& subrs) {
    // The only entry is Subrs, whose offset counts from the start of the Private DICT; 6 is the
    // DICT's own length (five bytes and one operator byte), so the Subrs INDEX follows at once. No
    // subroutines give an empty DICT.
    std::string dict = subrs.empty() ? std::string() : Int5(6) + Op(19);
    return dict + (subrs.empty() ? std::string() : Index(subrs));
  };
  // Must stay equal to the DICT length made by privateBlock.
  auto privateSize = [](const std::vector<std::string>& subrs) { return subrs.empty() ? 0 : 6; };

  // Offsets are written with Int5 and the FontMatrix depends only on spec, so this DICT has the
  // same size for any arguments; the placeholder call used for topSize relies on that.
  auto topDict = [&](std::int64_t charsetAt, std::int64_t charStringsAt, std::int64_t privateAt, std::int64_t fdArrayAt,
                     std::int64_t fdSelectAt) {
    std::string d;
    if (spec.CIDKeyed) d += Int5(registry) + Int5(ordering) + Int5(0) + Op(1230);
    if (!spec.FontMatrix.empty()) {
      for (double v : spec.FontMatrix) d += Real(v);
      d += Op(1207);
    }
    d += Int5(charsetAt) + Op(15) + Int5(charStringsAt) + Op(17);
    if (spec.CIDKeyed) d += Int5(fdArrayAt) + Op(1236) + Int5(fdSelectAt) + Op(1237);
    else d += Int5(privateSize(spec.LocalSubrs)) + Int5(privateAt) + Op(18);
    return d;
  };
  // Header: version 1.0, header size 4, offset size 4.
  const std::string header{1, 0, 4, 4};
  const std::string names = Index({"Test"});
  // String identifiers are all known once the charset is built; the Top DICT size is fixed.
  const std::size_t topSize = Index({topDict(0, 0, 0, 0, 0)}).size();
  // Built only after every sid call, from the charset and the ROS, so no SID points past its end.
  const std::string stringIndex = Index(strings);
  const std::string globals = Index(spec.GlobalSubrs);
  // Offsets count from the start of the file and follow the order of the final join.
  std::size_t at = header.size() + names.size() + topSize + stringIndex.size() + globals.size();
  const std::size_t charsetAt = at;
  at += charset.size();
  const std::size_t fdSelectAt = at;
  at += fdSelect.size();
  const std::string charStringIndex = Index(charStrings);
  const std::size_t charStringsAt = at;
  at += charStringIndex.size();
  std::string tail;
  std::size_t privateAt = 0, fdArrayAt = 0;
  if (spec.CIDKeyed) {
    // Font DICTs point at Private DICTs after the FDArray INDEX, whose size is fixed.
    std::vector<std::string> fontDicts(spec.FDLocalSubrs.size(), Int5(0) + Int5(0) + Op(18));
    fdArrayAt = at;
    // Each font DICT has three fixed-size entries, so the FDArray INDEX length, and with it where
    // the Private DICTs begin, is known before their offsets are filled in.
    std::size_t privates = at + Index(fontDicts).size();
    std::string blocks;
    for (std::size_t i = 0; i < fontDicts.size(); ++i) {
      // The Private offset here is absolute in the file, e.g. the second DICT points just past the
      // first DICT's block.
      fontDicts[i] = Int5(privateSize(spec.FDLocalSubrs[i])) + Int5(static_cast<std::int64_t>(privates)) + Op(18);
      const std::string block = privateBlock(spec.FDLocalSubrs[i]);
      blocks += block;
      privates += block.size();
    }
    tail = Index(fontDicts) + blocks;
  } else {
    // The Private DICT comes right after CharStrings; with no local subroutines its size is 0.
    privateAt = at;
    tail = privateBlock(spec.LocalSubrs);
  }
  // Rebuilt with the real offsets; its size equals topSize because every offset takes five bytes.
  const std::string top = Index({topDict(static_cast<std::int64_t>(charsetAt), static_cast<std::int64_t>(charStringsAt),
                                         static_cast<std::int64_t>(privateAt), static_cast<std::int64_t>(fdArrayAt),
                                         static_cast<std::int64_t>(fdSelectAt))});
  // The join order must match the order in which the offsets above were added up.
  return header + names + top + stringIndex + globals + charset + fdSelect + charStringIndex + tail;
}

}  // namespace orvane::pdf::test
