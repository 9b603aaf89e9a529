/*
 * Collects a page's content operators in one string, which may come from a source function run on
 * first read or append. Loaded or set content is given a trailing blank so appended operators stay
 * apart, and GetContent adds a line feed for output.
 */
#include "pdflib/forms/Painter.h"

#include "pdflib/base/NumberText.h"
#include "pdflib/fonts/StandardFonts.h"

namespace orvane::pdf {

TPDFPainter::TPDFPainter(TPDFPageTree* pageTree) : PageTree(pageTree) { Reset(); }

void TPDFPainter::Reset() {
  DefaultTexts = {"0 0 0 rg", "1 1 1 rg", "0 0 0 RG", "1 w", "[] 0 d", "100 Tz", "0 Ts", "0 Tw 0 Tc",
                  "0.5 0.5 0.5 rg", "0 0 0 RG"};
  Font = nullptr;
  FontSize = 0;
  FontOperator.clear();
  content_.clear();
  source_ = nullptr;
  Dirty.fill(true);
  if (UpdateCount <= 0 && OnChange) OnChange();
}

void TPDFPainter::LoadContent() const {
  if (!source_) return;
  // The source is taken out before it runs, so it runs once. Loaded "q" becomes "q ", and a later
  // Append("Q", 0) then gives "q Q".
  const auto load = std::move(source_);
  source_ = nullptr;
  content_ = load();
  if (content_.empty() || content_.back() != ' ') content_ += ' ';
}

void TPDFPainter::Append(std::string_view text, char endCharacter) {
  LoadContent();
  content_ += text;
  if (endCharacter != 0) content_ += endCharacter;
}

void TPDFPainter::SetContentSource(std::function<std::string()> load) {
  content_.clear();
  source_ = std::move(load);
}

const std::string& TPDFPainter::Text() const {
  LoadContent();
  return content_;
}

void TPDFPainter::SetContent(std::string_view text) {
  source_ = nullptr;
  content_.assign(text);
  if (content_.empty() || content_.back() != ' ') content_ += ' ';
}

std::string TPDFPainter::GetContent() const {
  std::string content = Text();
  if (content.empty() || content.back() != '\n') content += '\n';
  return content;
}

std::string TPDFPainter::FormatNumber(double x) const { return PDFFloatToStr(Decimals, x) + " "; }

void TPDFPainter::SetFont(TPDFFont* font, double size) {
  // The negated test also turns NaN into 1.
  if (!(size > 0)) size = 1;
  Font = font;
  FontSize = size;
  // With ResourceName F1 this is "/F1 ", then the formatted size with its blank, then "Tf".
  FontOperator = font ? "/" + font->ResourceName + " " + FormatNumber(size) + "Tf" : std::string();
  Dirty[kHorizontalScaling] = Dirty[kTextRise] = Dirty[kSpacing] = true;
}

}  // namespace orvane::pdf
