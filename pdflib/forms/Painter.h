#pragma once
// The page tree's writer of page content: content operators collected in memory, with the
// current font and the operator texts of the default graphics state.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::pdf {

class TPDFFont;
class TPDFPageTree;

class TPDFPainter {
 public:
  // Groups of the graphics state whose operators must be written again before the next
  // drawing, one for each default operator text.
  enum StateGroup : std::size_t {
    kFillColour,
    kBackground,
    kStrokeColour,
    kLineWidth,
    kDash,
    kHorizontalScaling,
    kTextRise,
    kSpacing,
    kGreyFill,
    kSecondStrokeColour,
    kStateGroupCount
  };

  // The page tree is not owned. The painter starts reset, without calling OnChange.
  explicit TPDFPainter(TPDFPageTree* pageTree);

  // Default operator texts, no font, size 0, no content, every state group dirty; then
  // OnChange unless UpdateCount is above 0.
  void Reset();
  // Writes text and, unless endCharacter is 0, that character.
  void Append(std::string_view text, char endCharacter);
  // Replaces the content by text, with a blank added when it does not end with one.
  void SetContent(std::string_view text);
  // As SetContent with the text load gives, called only once the content is first used:
  // selecting a page that is never drawn on does not decode its content.
  void SetContentSource(std::function<std::string()> load);
  // The content, ending with a line feed (one is added when missing).
  std::string GetContent() const;
  // The content as written, without the line feed GetContent adds.
  const std::string& Text() const;
  // x with at most Decimals decimals, then a blank.
  std::string FormatNumber(double x) const;
  // Makes font (not owned) the current font at size (1 when size is 0 or less), builds its Tf
  // operator and marks the text-state groups dirty.
  void SetFont(TPDFFont* font, double size);

  TPDFPageTree* PageTree;
  std::function<void()> OnChange;
  std::int32_t UpdateCount = 0;  // while above 0, Reset does not call OnChange
  std::int32_t Decimals = 4;     // the page pool's NumberDecimals
  TPDFFont* Font = nullptr;
  double FontSize = 0;
  std::string FontOperator;  // "/name size Tf", empty without a font
  double HorizontalScaling = 100;
  std::array<std::string, kStateGroupCount> DefaultTexts;
  std::array<bool, kStateGroupCount> Dirty{};

 private:
  // Runs a pending content source.
  void LoadContent() const;

  mutable std::string content_;
  mutable std::function<std::string()> source_;
};

}  // namespace orvane::pdf
