#pragma once
// The program's own text (code page 1252 in std::string) as the QString a widget shows.
// Text becomes a QString only here, at the widget's edge.
#include <QString>
#include <string_view>

namespace orvane {

// A code page 1252 text as a QString.
QString WidgetText(std::string_view cp1252);
// Message n of the message table as a QString.
QString WidgetMessage(int n);

}  // namespace orvane
