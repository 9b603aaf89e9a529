#pragma once
// The reading font as the font dialog speaks of it (family in code page 1252, point size,
// style) and back.
#include <QFont>

#include "platform/dialogs/Dialogs.h"

namespace orvane {

platform::FontChoice FontChoiceOf(const QFont& font);
// The font of a choice; a point size below smallestPointSize is raised to it, and a
// choice without a size keeps the default one.
QFont FontOf(const platform::FontChoice& choice, int smallestPointSize = 1);

}  // namespace orvane
