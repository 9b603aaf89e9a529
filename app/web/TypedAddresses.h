#pragma once
// The address box's list: what the user typed into the system's browser, and which of
// the listed addresses a typed text stands for.
#include <QString>
#include <QStringList>

namespace orvane {

namespace platform {
class RegistryStore;
}

// The current user's "\Software\Microsoft\Internet Explorer\TypedURLs" values, in the
// order of their names; values that are not text, and every failure, are left out.
QStringList ReadTypedAddresses(platform::RegistryStore& store);

// Where Enter or a choice in the address box goes: with an item selected in the box, the
// first listed address equal to text without regard to case; otherwise, or when none is
// equal, text itself.
QString AddressToNavigate(const QStringList& listed, const QString& text, bool itemSelected);

}  // namespace orvane
