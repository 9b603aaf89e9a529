#include "pdflib/encoding/UnicodeConversion.h"

#include <cstdint>

namespace orvane::pdf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMark = 0xFEFF;

char16_t Swap(char16_t u) { return static_cast<char16_t>((u >> 8) | (u << 8)); }
bool IsBigEndian(int format) { return format == kUtf16BE || format == kUcs2BE; }
bool IsUcs2(int format) { return format == kUcs2LE || format == kUcs2BE; }

bool IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Where decoded characters go: a wide string in one of the four formats (WideSink) or UTF-8
// bytes (Utf8Sink). Each has
//   bool Accepts(char32_t c) const   a scalar value the target can hold
//   void Put(char32_t c)             writes c even when it is no valid character
//   void PutAscii(const char16_t* units, std::size_t count)   writes units all below 0x80
//   void WriteMark(), void Truncate(std::size_t length), std::size_t Length() const
// and the converters are made for each, so that a page's text is not a call per character.
class WideSink {
 public:
  WideSink(WideString& out, int format, std::size_t estimate) : out_(out), format_(format) {
    out_.clear();
    out_.reserve(estimate);
  }
  bool Accepts(char32_t c) const {
    if (c > (IsUcs2(format_) ? 0xFFFFu : 0x10FFFFu)) return false;
    return !(c >= 0xD800 && c <= 0xDFFF) && !IsNoncharacter(c);
  }
  void Put(char32_t c) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      Unit(static_cast<char16_t>(0xD800 + (c >> 10)));
      Unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      Unit(static_cast<char16_t>(c));
    }
  }
  void PutAscii(const char16_t* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Unit(units[i]);
  }
  void WriteMark() { Unit(static_cast<char16_t>(kMark)); }
  void Truncate(std::size_t length) { out_.resize(length); }
  std::size_t Length() const { return out_.size(); }

 private:
  void Unit(char16_t u) { out_.push_back(IsBigEndian(format_) ? Swap(u) : u); }
  WideString& out_;
  int format_;
};

class Utf8Sink {
 public:
  Utf8Sink(std::string& out, std::size_t estimate) : out_(out) {
    out_.clear();
    out_.reserve(estimate);
  }
  bool Accepts(char32_t c) const {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && !IsNoncharacter(c);
  }
  void Put(char32_t c) {
    if (c < 0x80) {
      out_ += static_cast<char>(c);
    } else if (c < 0x800) {
      out_ += static_cast<char>(0xC0 | (c >> 6));
      out_ += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out_ += static_cast<char>(0xE0 | (c >> 12));
      out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out_ += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
      out_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  void PutAscii(const char16_t* units, std::size_t count) {
    const std::size_t at = out_.size();
    out_.resize(at + count);
    char* to = out_.data() + at;
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<char>(units[i]);
  }
  void WriteMark() { out_ += "\xEF\xBB\xBF"; }
  void Truncate(std::size_t length) { out_.resize(length); }
  std::size_t Length() const { return out_.size(); }

 private:
  std::string& out_;
};

// The state machine shared by every converter: the source yields (character, valid) pairs and
// the writer applies the mark and error modes.
template <class Sink>
class Writer {
 public:
  Writer(Sink& sink, int errorMode, int markMode) : sink_(sink), errorMode_(errorMode), markMode_(markMode) {
    if (markMode_ == kMarkWrite) sink_.WriteMark();
    markLength_ = sink_.Length();
  }

  // Characters below 0x80, which every target holds and none is the mark.
  void TakeAscii(const char16_t* units, std::size_t count) { sink_.PutAscii(units, count); }
  // Handles one decoded character; answers false when conversion has to stop.
  bool Take(char32_t c, bool valid) {
    if (valid && sink_.Accepts(c)) {
      if (c == kMark && markMode_ == kMarkDropFirst && sink_.Length() == markLength_) return true;
      sink_.Put(c);
      return true;
    }
    switch (errorMode_) {
      case kErrorStopEmpty:
        sink_.Truncate(markLength_);
        return false;
      case kErrorStopKeep:
        return false;
      case kErrorSkip:
        return true;
      case kErrorReplace:
        sink_.Put(kReplacement);
        return true;
      default:
        sink_.Put(c);
        return true;
    }
  }

 private:
  Sink& sink_;
  int errorMode_;
  int markMode_;
  std::size_t markLength_ = 0;
};

template <class Writer>
bool ConvertUtf8(std::string_view bytes, Writer& writer) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t lead = p[i];
    if (lead < 0x80) {
      if (!writer.Take(lead, true)) return false;
      ++i;
      continue;
    }
    int extra;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      if (!writer.Take(lead, false)) return false;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n) {
        // Cut short by the end: go on with the byte after the lead byte.
        ok = false;
        j = i + 1;
        break;
      }
      std::uint8_t b = p[j];
      std::uint8_t min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (b < min || b > max) {
        // A byte that does not fit is consumed with the error.
        ok = false;
        ++j;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!writer.Take(ok ? c : lead, ok)) return false;
    i = j;
  }
  return true;
}

template <class Writer>
bool ConvertUtf16(std::u16string_view wide, int sourceFormat, Writer& writer) {
  const bool swap = IsBigEndian(sourceFormat);
  const bool ucs2 = IsUcs2(sourceFormat);
  const std::size_t n = wide.size();
  for (std::size_t i = 0; i < n;) {
    if (!swap && wide[i] < 0x80) {
      // Page text is mostly ASCII: its runs are written whole.
      std::size_t end = i + 1;
      while (end < n && wide[end] < 0x80) ++end;
      writer.TakeAscii(wide.data() + i, end - i);
      i = end;
      continue;
    }
    char16_t u = swap ? Swap(wide[i]) : wide[i];
    ++i;
    if (u < 0xD800 || u > 0xDFFF) {
      if (!writer.Take(u, true)) return false;
      continue;
    }
    if (ucs2 || u >= 0xDC00 || i >= n) {
      if (!writer.Take(u, false)) return false;
      continue;
    }
    char16_t next = swap ? Swap(wide[i]) : wide[i];
    ++i;  // the following unit belongs to this character, paired or not
    if (next >= 0xDC00 && next <= 0xDFFF) {
      if (!writer.Take(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00), true)) return false;
    } else if (!writer.Take(u, false)) {
      return false;
    }
  }
  return true;
}

bool ValidFormat(int format) { return format >= kUtf16LE && format <= kUcs2BE; }

}  // namespace

bool Utf8ToUtf16(std::string_view bytes, WideString& out, int errorMode, int markMode, int targetFormat) {
  out.clear();
  if (!ValidFormat(targetFormat)) return false;
  WideSink sink(out, targetFormat, bytes.size() + 2);
  Writer writer(sink, errorMode, markMode);
  return ConvertUtf8(bytes, writer);
}

bool Utf16ToUtf16(std::u16string_view wide, WideString& out, int sourceFormat, int errorMode, int markMode,
                  int targetFormat) {
  out.clear();
  if (!ValidFormat(targetFormat) || !ValidFormat(sourceFormat)) return false;
  WideSink sink(out, targetFormat, wide.size() + 2);
  Writer writer(sink, errorMode, markMode);
  return ConvertUtf16(wide, sourceFormat, writer);
}

bool Utf16ToUtf8(std::u16string_view wide, std::string& out, int sourceFormat, int errorMode, int markMode) {
  out.clear();
  if (!ValidFormat(sourceFormat)) return false;
  Utf8Sink sink(out, wide.size() + wide.size() / 2 + 4);
  Writer writer(sink, errorMode, markMode);
  return ConvertUtf16(wide, sourceFormat, writer);
}

WideString DecodeUtf8(std::string_view bytes) {
  WideString out;
  Utf8ToUtf16(bytes, out, kErrorReplace, kMarkDropFirst, kUtf16LE);
  return out;
}

WideString DecodeUtf8OrUtf16BE(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    WideString units((bytes.size() + 1) / 2, u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto b = static_cast<unsigned char>(bytes[i]);
      // Memory order of a big-endian unit on this machine: the first byte is the low byte.
      units[i / 2] = static_cast<char16_t>(units[i / 2] | (i % 2 == 0 ? b : b << 8));
    }
    WideString out;
    Utf16ToUtf16(units, out, kUtf16BE, kErrorReplace, kMarkDropFirst, kUtf16LE);
    return out;
  }
  return DecodeUtf8(bytes);
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  Utf16ToUtf8(UnwrapWideString(wide), out, kUtf16LE, kErrorReplace, kMarkDropFirst);
  return out;
}

}  // namespace orvane::pdf
