/*
 * Reads inline images from content-stream text and decodes them. ParseInlineImage splits the keys
 * between BI and ID into tokens with ReadInlineToken, expands abbreviated names and looks up a
 * resource colour space through FindInlineColorSpace. It then finds where the raw data end, trying
 * in turn the JPEG markers, the ASCII85 end marker, trial inflation, the byte count the image size
 * implies, and finally the first free-standing EI. TPDFImageDecoder::LoadInlineImage takes the
 * filled record, rebuilds colour-space and filter objects from their text, and hands them to the
 * decoder's Decode and EndLoad. ResolveInlineColorSpace gives callers a family name for the same
 * colour-space text.
 */
#include "pdflib/image/InlineImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "pdflib/base/NumberText.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

namespace {

// The six PDF white-space characters; they end tokens and, around ID and EI, mark where the data
// begin and end.
bool IsInlineWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Abbreviated names allowed in an inline-image dictionary, paired with their full names, slash
// kept; ExpandInlineAbbreviation matches tokens against the left column exactly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kAbbreviations = {{
    {"/G", "/DeviceGray"},
    {"/RGB", "/DeviceRGB"},
    {"/CMYK", "/DeviceCMYK"},
    {"/I", "/Indexed"},
    {"/AHx", "/ASCIIHexDecode"},
    {"/A85", "/ASCII85Decode"},
    {"/LZW", "/LZWDecode"},
    {"/Fl", "/FlateDecode"},
    {"/RL", "/RunLengthDecode"},
    {"/CCF", "/CCITTFaxDecode"},
    {"/DCT", "/DCTDecode"},
}};

// Names that need no resource lookup; Indexed counts as one, so FindInlineColorSpace gives nullptr
// for it and ResolveInlineColorSpace answers "Indexed".
bool IsDeviceName(std::string_view name) {
  return name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Indexed";
}

// A colour-space family that is no resource name.
bool IsFamilyName(std::string_view name) {
  // Compared without the leading slash: InlineComponents passes family.substr(1) and
  // LoadInlineImage passes ColorSpaceName, which has none.
  for (std::string_view family : {"CalGray", "CalRGB", "Lab", "ICCBased", "Indexed", "Pattern", "Separation",
                                  "DeviceN", "DeviceGray", "DeviceRGB", "DeviceCMYK"})
    if (name == family) return true;
  return false;
}

// A value after a key: one token, or "[ " and the tokens through "]" joined by blanks.
std::string ReadInlineValue(std::string_view text, std::size_t& position, bool expand) {
  // Example: "[/AHx /Fl]" with expand gives "[ /ASCIIHexDecode /FlateDecode ]", the exact text
  // ParseInlineImage compares its filter with. Arrays are not nested: the first "]" ends the
  // value, and so does the end of the text.
  std::string token = ReadInlineToken(text, position);
  if (expand) token = ExpandInlineAbbreviation(token);
  if (token != "[") return token;
  std::string value = "[ ";
  for (std::string next = ReadInlineToken(text, position); !next.empty(); next = ReadInlineToken(text, position)) {
    value += (expand ? ExpandInlineAbbreviation(next) : next) + " ";
    if (next == "]") break;
  }
  // Trimming removes the blank left after the last token.
  return ODRTrim(value);
}

// Components per pixel of the image's colour space, for the size its data inflate to.
std::uint64_t InlineComponents(const TPDFInlineImage& image, const TPDFResolveEvent& resolve) {
  // Starts from the written text; when the resources supplied an object, that object's family
  // replaces it.
  std::string family = image.ColorSpace;
  if (image.ColorSpaceObject) {
    TPDFObject* object = image.ColorSpaceObject;
    auto* array = PDFCast<TPDFArray>(object);
    // A resource array names its family in item 0, and a bare name is its own family; NameValue
    // lacks the slash, which is added for the comparisons below.
    auto* name = PDFCast<TPDFName>(array ? ResolveInlineObject(array->GetItem(0), resolve) : object);
    family = name ? "/" + name->NameValue : std::string();
    if (family == "/ICCBased" && array) {
      auto* profile = PDFCast<TPDFStream>(ResolveInlineObject(array->GetItem(1), resolve));
      // ICCBased takes its component count from the profile stream's N, 1 when absent, clamped to
      // 1..4; e.g. N = 3 gives 3.
      const std::int64_t n = profile ? profile->GetDictionary()->GetInteger("N", 1) : 1;
      return static_cast<std::uint64_t>(std::clamp<std::int64_t>(n, 1, 4));
    }
  }
  if (family == "/DeviceRGB" || family == "/RGB" || family == "/CalRGB" || family == "/Lab") return 3;
  if (family == "/DeviceCMYK" || family == "/CMYK") return 4;
  // A resource name that is not found is read as RGB.
  if (!image.ColorSpaceObject && family.size() > 1 && family[0] == '/' && !IsFamilyName(family.substr(1)) &&
      family != "/G" && family != "/I")
    return 3;
  // Gray, Indexed (one index per pixel), Separation, Pattern and array text such as "[ /I /RGB ...
  // ]", whose first character is not "/", all count one component.
  return 1;
}

bool TwoCharsAre(std::string_view text, std::size_t at, char a, char b) {
  // Checking at + 1 < size keeps both reads inside the text.
  return at + 1 < text.size() && text[at] == a && text[at + 1] == b;
}

// After the position p of the last data byte: "EI" followed by white space or the end.
bool EndsAt(std::string_view text, std::size_t p) {
  // p is the last data byte, so "EI" must sit at p+1 and p+2, and the byte at p+3 must be white
  // space unless the text ends there; "EIx" inside the data does not count.
  return TwoCharsAre(text, p + 1, 'E', 'I') && (p + 3 >= text.size() || IsInlineWhite(text[p + 3]));
}

// Reads tokens from position until "EI"; true when found (position then follows it).
bool TokensToEI(std::string_view text, std::size_t& position) {
  // EI must be a whole token: ReadInlineToken returns "EIx" as one token, which does not match.
  for (std::string token = ReadInlineToken(text, position); !token.empty(); token = ReadInlineToken(text, position))
    if (token == "EI") return true;
  return false;
}

// Walks the markers of JPEG data starting at the start-of-image marker at `at`; answers the
// position after the end-of-image marker, or npos when the markers do not lead there.
std::size_t EndOfJPEG(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // Skips the two start-of-image bytes (FF D8) that the caller checked.
  std::size_t p = at + 2;
  while (p + 1 < text.size()) {
    // Between segments only a marker may stand; anything else means the markers cannot be
    // followed.
    if (byte(p) != 0xFF) return std::string_view::npos;
    const std::uint8_t marker = byte(p + 1);
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    p += 2;
    // End of image: answer the position just past it.
    if (marker == 0xD9) return p;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (p + 1 >= text.size()) return std::string_view::npos;
    // The two-byte big-endian length counts itself but not the marker, so adding it at the length
    // field skips the segment; e.g. bytes 00 11 move p by 17.
    p += static_cast<std::size_t>(byte(p)) << 8 | byte(p + 1);
    // Only after a start-of-scan marker does compressed data without a length follow.
    if (marker != 0xDA) continue;
    // Entropy-coded data run to the next marker; stuffed zeros and restart markers belong to it.
    while (p + 1 < text.size() &&
           !(byte(p) == 0xFF && byte(p + 1) != 0x00 && !(byte(p + 1) >= 0xD0 && byte(p + 1) <= 0xD7)))
      ++p;
  }
  // The text ran out before the end-of-image marker.
  return std::string_view::npos;
}

}  // namespace

std::string ReadInlineToken(std::string_view text, std::size_t& position) {
  std::size_t p = position;
  while (p < text.size() && IsInlineWhite(text[p])) ++p;
  // Only white space is left: position moves to the end, and the empty token tells callers to
  // stop.
  if (p >= text.size()) {
    position = p;
    return {};
  }
  const std::size_t start = p;
  // A hexadecimal string reads through the first '>' and then any further '>', so an un-nested "<<
  // /K -1 >>" is one token; '[', ']' and a quote are one-byte tokens.
  const char c = text[p];
  if (c == '(') {
    // Parentheses nest, and the string ends at the ')' that brings depth back to 0; a backslash
    // skips the next byte, so "(a\)b)" is one token.
    int depth = 0;
    while (p < text.size()) {
      const char ch = text[p++];
      if (ch == '\\') {
        if (p < text.size()) ++p;
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')' && --depth == 0) {
        break;
      }
    }
  } else if (c == '<') {
    while (p < text.size() && text[p] != '>') ++p;
    while (p < text.size() && text[p] == '>') ++p;
  } else if (c == '\'' || c == '[' || c == ']') {
    ++p;
  } else {
    // Names, numbers and keywords run up to white space or one of "(/<[]", so "10/H" gives "10"
    // and then "/H"; ')' and '>' do not end a token.
    ++p;
    while (p < text.size() && !IsInlineWhite(text[p]) && std::string_view("(/<[]").find(text[p]) == std::string_view::npos)
      ++p;
  }
  position = p;
  return std::string(text.substr(start, p - start));
}

std::string ExpandInlineAbbreviation(std::string_view token) {
  for (const auto& [abbreviation, full] : kAbbreviations)
    if (token == abbreviation) return std::string(full);
  return std::string(token);
}

TPDFObject* ResolveInlineObject(TPDFObject* object, const TPDFResolveEvent& resolve) {
  // An indirect reference goes through the caller's resolve when one is set, and otherwise
  // resolves itself; any other object comes back unchanged.
  if (auto* reference = PDFCast<TPDFIndRef>(object)) return resolve ? resolve(object) : reference->Resolve();
  return object;
}

TPDFObject* FindInlineColorSpace(std::string_view colorSpace, TPDFDictionary* resources, const TPDFResolveEvent& resolve) {
  // Array text such as "[ /Indexed ... ]", names shorter than "/x" and the device names have no
  // resource entry.
  if (!resources || colorSpace.size() < 2 || colorSpace[0] != '/' || IsDeviceName(colorSpace)) return nullptr;
  // Both the /ColorSpace dictionary and its entry may be indirect, so each is resolved; the
  // entry's key is the name without its slash.
  auto* spaces = PDFCast<TPDFDictionary>(ResolveInlineObject(resources->GetValue("ColorSpace", false), resolve));
  if (!spaces) return nullptr;
  return ResolveInlineObject(spaces->GetValue(colorSpace.substr(1), false), resolve);
}

std::string ResolveInlineColorSpace(std::string_view colorSpace, TPDFDictionary* resources,
                                    const TPDFResolveEvent& resolve) {
  if (IsDeviceName(colorSpace)) return std::string(colorSpace.substr(1));
  if (!resources) return {};
  TPDFObject* space = FindInlineColorSpace(colorSpace, resources, resolve);
  auto* array = PDFCast<TPDFArray>(space);
  auto* name = PDFCast<TPDFName>(array ? ResolveInlineObject(array->GetItem(0), resolve) : space);
  // A missing resource, or an array of fewer than two items whose family is not DeviceRGB, reads
  // as DeviceRGB; e.g. "[ /ICCBased ]" alone gives "DeviceRGB".
  if (!name || (array && array->GetCount() < 2 && name->NameValue != "DeviceRGB")) return "DeviceRGB";
  return name->NameValue == "CalRGB" ? "DeviceRGB" : name->NameValue;
}

bool ParseInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                      const TPDFResolveEvent& resolve, TPDFDictionary* resources) {
  // Resets the record, so on false it holds only the keys read in this call.
  image = TPDFInlineImage{};
  std::string token = ReadInlineToken(text, position);
  // Keys match in their short and long forms; any other token is read and passed over.
  for (; !token.empty() && token != "ID"; token = ReadInlineToken(text, position)) {
    if (token == "/W" || token == "/Width") {
      image.Width = ODRStrToIntDef(ReadInlineToken(text, position), 0);
    } else if (token == "/H" || token == "/Height") {
      image.Height = ODRStrToIntDef(ReadInlineToken(text, position), 0);
    } else if (token == "/BPC" || token == "/BitsPerComponent") {
      image.BitsPerComponent = ODRStrToIntDef(ReadInlineToken(text, position), 0);
    } else if (token == "/IM" || token == "/ImageMask") {
      // Only the keyword true sets the mask; the gray space it implies is overwritten by a later
      // /CS.
      image.ImageMask = ReadInlineToken(text, position) == "true";
      if (image.ImageMask) image.ColorSpace = "/DeviceGray";
    } else if (token == "/CS" || token == "/ColorSpace") {
      // A resource name stays as written: the resources are looked up by it.
      image.ColorSpace = ReadInlineValue(text, position, true);
      image.ColorSpaceObject = FindInlineColorSpace(image.ColorSpace, resources, resolve);
    } else if (token == "/D" || token == "/Decode") {
      image.Decode = ReadInlineValue(text, position, false);
    } else if (token == "/F" || token == "/Filter") {
      image.Filter = ReadInlineValue(text, position, true);
    } else if (token == "/DP" || token == "/DecodeParms") {
      const std::string value = ReadInlineValue(text, position, false);
      // Parameters are kept in brackets, so a single filter and a filter array look alike; e.g.
      // "<</K -1>>" becomes "[ <</K -1>> ]".
      image.DecodeParms = value.starts_with("[") ? value : "[ " + ODRTrim(value) + " ]";
    }
  }
  // The text ran out before ID.
  if (token != "ID") return false;

  // One white-space byte separates ID from the data.
  const std::size_t s = position;
  const std::size_t n = text.size();
  // Bytes the unfiltered image should take: rows of Width*BPC bits rounded up to bytes, times
  // Height, times components. For example, 10x4 RGB at 8 bits gives 4*((80+7)/8)*3 = 120; negative
  // sizes count as 0.
  const std::uint64_t expected = static_cast<std::uint64_t>(std::max(image.Height, 0)) *
                                 ((static_cast<std::uint64_t>(std::max(image.Width, 0)) *
                                       static_cast<std::uint64_t>(std::max(image.BitsPerComponent, 0)) + 7) / 8) *
                                 InlineComponents(image, resolve);
  // Sets the data span and the position after EI; the data start one byte after ID's separator,
  // both ends are clamped to the text, and the end never comes before the start.
  const auto finish = [&](std::size_t dataEnd, std::size_t after) {
    image.DataStart = std::min(s + 1, n);
    image.DataEnd = std::max(std::min(dataEnd, n), image.DataStart);
    image.Data = std::string(text.substr(image.DataStart, image.DataEnd - image.DataStart));
    position = after;
    return true;
  };

  // DCT data that start with start-of-image end at the end-of-image marker, and the next
  // whole-token EI then ends the image; if either step fails, the plain EI scan below decides.
  if (image.Filter == "/DCTDecode" && TwoCharsAre(text, s + 1, '\xFF', '\xD8')) {
    const std::size_t end = EndOfJPEG(text, s + 1);
    std::size_t after = end;
    if (end != std::string_view::npos && TokensToEI(text, after)) return finish(end, after);
  } else if (image.Filter == "[ /ASCII85Decode /FlateDecode ]") {
    // ASCII85 data end at "~>", which cannot occur inside them, so the first one after ID ends the
    // data.
    const std::size_t marker = text.find("~>", s);
    std::size_t after = marker + 2;
    if (marker != std::string_view::npos && TokensToEI(text, after)) return finish(marker + 2, after);
  } else if (image.Filter == "/FlateDecode") {
    // An "EI" inside compressed data is told from the real one by inflating up to it: the data
    // must then give (nearly) the whole image.
    for (std::size_t p = s; p < n; ++p) {
      // Trials happen only where "EI" and white space follow p, or in the last three bytes, so
      // data that run to the end of the text are still tried.
      if (!EndsAt(text, p) && p + 3 < n) continue;
      // Inflates the candidate data, bytes s+1 through p.
      const std::uint64_t got = InflateString(text.substr(s + 1, p + 1 > s + 1 ? p - s : 0)).size();
      // Accepts once the inflated size comes within 3 bytes of expected: with 120 expected, a
      // candidate inflating to 60 is passed over and one giving 118 is taken. An end-of-text trial
      // that is large enough but has no EI leaves the loop for the plain scan.
      if (expected < got + 4) {
        if (EndsAt(text, p)) return finish(p + 1, p + 3);
        break;
      }
    }
  } else if (image.Filter.empty() && expected < n) {
    // Unfiltered data take exactly expected bytes after the separator at s, so the search starts
    // at the last data byte, s+expected; here EI need not be followed by white space.
    for (std::size_t p = s + static_cast<std::size_t>(expected); p < n; ++p)
      if (TwoCharsAre(text, p + 1, 'E', 'I')) return finish(p + 1, p + 3);
  }
  // Reached when no rule above returned: the first EI after ID that is followed by white space or
  // the end of the text.
  for (std::size_t p = s; p + 2 < n; ++p)
    if (EndsAt(text, p)) return finish(p + 1, p + 3);
  // No EI found: position moves to the end of the text.
  position = n;
  return false;
}

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* pool) {
  // Exceptions from parsing or decoding are caught below, so EndLoad still runs after a damaged
  // image.
  try {
    // Copies the record into the decoder's fields, which Decode reads later.
    owner_ = pool;
    Width = image.Width;
    Height = image.Height;
    BitsPerComponent = image.BitsPerComponent;
    SampleData = image.Data;
    DecodeParmsText = image.DecodeParms;
    DecodeText = image.Decode;
    if (image.ImageMask) {
      MaskKind = kStencil;
      if (BitsPerComponent == 0) BitsPerComponent = 1;  // a stencil's one bit may go unsaid
    }

    // Abbreviations are expanded on names only: a literal palette may hold "/G" as data.
    TPDFStructure parsed;
    // Objects parsed from the record's text resolve references the same way as the pool's objects.
    if (pool) parsed.OnResolveRef = pool->OnResolveRef;
    // Expands a name, or each item of an array one level deep; other objects are left alone.
    const auto expandNames = [](TPDFObject* object) {
      const auto expand = [](TPDFObject* item) {
        if (auto* name = PDFCast<TPDFName>(item))
          name->SetValue(ExpandInlineAbbreviation("/" + name->NameValue).substr(1));
      };
      if (auto* array = PDFCast<TPDFArray>(object))
        for (int i = 0; i < array->GetCount(); ++i) expand(array->GetItem(i));
      else
        expand(object);
    };
    TPDFObject* space = image.ColorSpaceObject;
    if (!space && !image.ColorSpace.empty()) {
      // Without a resource object, the colour space is rebuilt from its text; an array's items are
      // expanded, and item 1, the Indexed base, gets the same treatment when it is itself an
      // array.
      space = parsed.StrToObject(image.ColorSpace);
      expandNames(space);
      if (auto* array = PDFCast<TPDFArray>(space)) expandNames(array->GetItem(1));  // an Indexed base
    }
    ColorSpaceName = ParseColorSpace(space);
    // A family that needs its parameters (ICCBased, Separation) cannot be decoded from its name
    // alone; a resource name the resources lack is read as RGB.
    if (!image.ImageMask && !image.ColorSpaceObject && PDFCast<TPDFName>(space) &&
        !IsDeviceName("/" + ColorSpaceName)) {
      // Such a family is left undecoded: the function returns here, before Decode.
      if (IsFamilyName(ColorSpaceName)) return;
      ColorSpaceName = "DeviceRGB";
    }

    // The filter text goes through the object parser and back to text, so abbreviations in it are
    // expanded where they are names and nowhere else.
    TPDFObject* filter = image.Filter.empty() ? nullptr : parsed.StrToObject(image.Filter);
    expandNames(filter);
    FilterText = filter ? filter->SaveToString() : std::string();
    Decode();
  } catch (...) {
    // Damaged inline images end undecoded.
  }
  EndLoad();
}

}  // namespace orvane::pdf
