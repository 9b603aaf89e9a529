#pragma once
// Inline images of content streams: the short-key dictionary between BI and ID, and the end of
// the raw data after ID, which the content parser cannot know in advance. ParseInlineImage fills
// a TPDFInlineImage; TPDFImageDecoder::LoadInlineImage decodes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/color/ColorSpaces.h"

namespace orvane::pdf {

class TPDFObject;
class TPDFDictionary;

struct TPDFInlineImage {
  std::int32_t Width = 0;             // /W or /Width
  std::int32_t Height = 0;            // /H or /Height
  std::int32_t BitsPerComponent = 0;  // /BPC or /BitsPerComponent; 0 when missing
  // Colour space as written, names expanded ("/DeviceGray"), a resource name kept as it is
  // ("/CS0"), an array as "[ ... ]".
  std::string ColorSpace;
  // The resource's colour space when ColorSpace names one (see FindInlineColorSpace); not
  // owned. LoadInlineImage reads it instead of ColorSpace when set.
  TPDFObject* ColorSpaceObject = nullptr;
  std::string Filter;       // names expanded; an array as "[ ... ]"
  std::string DecodeParms;  // always in brackets
  std::string Decode;
  std::string Data;  // the image bytes
  // Byte offsets (from 0) in the content text: the first data byte, and one past the last.
  std::size_t DataStart = 0;
  std::size_t DataEnd = 0;
  bool ImageMask = false;
};

// The device colour spaces an inline image may name without resources.
inline constexpr std::string_view InlineAbbreviatedColorSpaces = "/DeviceGray/DeviceRGB/DeviceCMYK/Indexed";

// The next token of text at position, which moves past it; empty at the end. Literal strings,
// hexadecimal strings and "<< ... >>" are one token each; a name keeps its "/".
std::string ReadInlineToken(std::string_view text, std::size_t& position);
// The full name of an abbreviated name token ("/G" gives "/DeviceGray", "/Fl" "/FlateDecode");
// any other token as it is.
std::string ExpandInlineAbbreviation(std::string_view token);
// object, or the object it refers to (through resolve when set).
TPDFObject* ResolveInlineObject(TPDFObject* object, const TPDFResolveEvent& resolve);
// The colour space a name such as "/CS0" stands for in resources' /ColorSpace, resolved;
// nullptr for the device names, for a missing entry and without resources. The interpreter and
// the image tools look inline colour spaces up through this one function.
TPDFObject* FindInlineColorSpace(std::string_view colorSpace, TPDFDictionary* resources,
                                 const TPDFResolveEvent& resolve);
// The family of a colour-space name: the name without "/" for the device names and Indexed,
// else the first name of the resource's array or the resource's name ("DeviceRGB" for CalRGB),
// "DeviceRGB" when the resource is missing, and empty without resources.
std::string ResolveInlineColorSpace(std::string_view colorSpace, TPDFDictionary* resources,
                                    const TPDFResolveEvent& resolve);

// Reads an inline image from text at position, which stands just after BI. Answers true when
// ID and, after the data, EI were found; position then stands just after EI. On false the
// record holds the keys read so far. resolve and resources may be empty; with resources the
// record's ColorSpaceObject is filled.
bool ParseInlineImage(std::string_view text, std::size_t& position, TPDFInlineImage& image,
                      const TPDFResolveEvent& resolve, TPDFDictionary* resources);

}  // namespace orvane::pdf
