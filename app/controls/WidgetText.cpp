/*
 * Converts code page 1252 text, message-table entries included, to a QString through UTF-16.
 */
#include "app/controls/WidgetText.h"

#include "common/Cp1252.h"
#include "common/MessageTable.h"

namespace orvane {

QString WidgetText(std::string_view cp1252) { return QString::fromStdU16String(Cp1252ToUtf16(cp1252)); }

QString WidgetMessage(int n) { return WidgetText(GetMessageText(n)); }

}  // namespace orvane
