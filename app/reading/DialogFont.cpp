/*
 * Converts between a QFont and the font dialog's choice, carrying family, point size and four
 * style flags both ways, the family crossing between UTF-16 and code page 1252.
 */
#include "app/reading/DialogFont.h"

#include <algorithm>

#include "app/controls/WidgetText.h"
#include "platform/text/Cp1252.h"

namespace orvane {

platform::FontChoice FontChoiceOf(const QFont& font) {
  platform::FontChoice choice;
  choice.family = Utf16ToCp1252(font.family().toStdU16String());
  choice.pointSize = font.pointSize();
  choice.bold = font.bold();
  choice.italic = font.italic();
  choice.underline = font.underline();
  choice.strikeOut = font.strikeOut();
  return choice;
}

QFont FontOf(const platform::FontChoice& choice, int smallestPointSize) {
  QFont font(WidgetText(choice.family));
  // A size of 0 or below means no size was chosen, so the font keeps its default one.
  if (choice.pointSize > 0) font.setPointSize(std::max(smallestPointSize, choice.pointSize));
  font.setBold(choice.bold);
  font.setItalic(choice.italic);
  font.setUnderline(choice.underline);
  font.setStrikeOut(choice.strikeOut);
  return font;
}

}  // namespace orvane
