#pragma once
// The 14 standard fonts by number (1 Courier .. 14 ZapfDingbats): the names under which each is
// recognised, the installed-font name it takes, its bounding box and metrics, and TPDFFont, the
// standard font resource a document being written carries.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf {

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;

constexpr int kStandardFontCount = 14;
constexpr int kSymbolFont = 13;
constexpr int kZapfDingbatsFont = 14;

// Index n - 1 of each table belongs to standard font n.
extern const char* const StandardFontNames[kStandardFontCount];
// The names of each font, each followed by "*".
extern const char* const StandardFontAliases[kStandardFontCount];
// The name each font takes, in the form installed-font matching understands ("Arial,Bold").
extern const char* const StandardFontSubstitutes[kStandardFontCount];
// The installed family made to stand in for each font under its standard name (URW's faces,
// as fontconfig maps them); the Windows names among the aliases keep their substitutes.
extern const char* const StandardFontFamilies[kStandardFontCount];

// Thousandths of the text size.
struct TStandardFontMetrics {
  std::int32_t Left, Bottom, Right, Top, Ascent, Descent;
};
extern const TStandardFontMetrics StandardFontMetrics[kStandardFontCount];

// The standard font whose alias list holds name followed by "*" (a substring test; the highest
// number wins); 0 when none does and for the empty name.
int StandardFontNumber(std::string_view name);

// A standard Type 1 font added to a document being written.
class TPDFFont {
 public:
  // Neither is owned; the font has no dictionary until SetStandardFont.
  TPDFFont(TPDFStructure* structure, std::string resourceName);

  // Makes this standard font number n (1..14, called with that font's name): the font
  // dictionary in the structure's pool, widths and metrics, and the reference under which the
  // structure's OnAddIndirect registered the dictionary (0 0 R when the event is not set).
  void SetStandardFont(const std::string& name, int n);

  TPDFStructure* Structure;
  std::string ResourceName;
  std::string FontName;
  TPDFIndRef* Reference = nullptr;  // owned by the pool
  bool HasDictionary = false;
  std::vector<std::int32_t> Widths;  // codes FirstChar..LastChar
  std::int32_t FirstChar = 0, LastChar = 0;
  std::int32_t Ascent = 0, Descent = 0;
  std::int32_t BBoxLeft = 0, BBoxTop = 0, BBoxRight = 0, BBoxBottom = 0;
  TPDFDictionary* Dictionary = nullptr;  // owned by the pool
};

}  // namespace orvane::pdf
