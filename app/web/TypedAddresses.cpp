/*
 * Reads the string values under the current user's TypedURLs key into a list, and picks the
 * address to open from a box's text. Any exception while reading drops everything read so far.
 * When an item was chosen, the listed spelling of a case-insensitive match wins over the typed
 * text.
 */
#include "app/web/TypedAddresses.h"

#include "app/controls/WidgetText.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

constexpr const char* kTypedUrlsKey = "\\Software\\Microsoft\\Internet Explorer\\TypedURLs";

}  // namespace

QStringList ReadTypedAddresses(platform::RegistryStore& store) {
  QStringList addresses;
  try {
    for (const std::string& name : store.ValueNames(platform::Hive::CurrentUser, kTypedUrlsKey)) {
      const auto value = store.ReadValue(platform::Hive::CurrentUser, kTypedUrlsKey, name);
      if (value && value->type == platform::ValueType::String) addresses.push_back(WidgetText(value->text));
    }
  } catch (...) {
    // The list is a convenience: without it the box simply starts empty.
    addresses.clear();
  }
  return addresses;
}

QString AddressToNavigate(const QStringList& listed, const QString& text, bool itemSelected) {
  if (itemSelected) {
    for (const QString& address : listed) {
      if (address.compare(text, Qt::CaseInsensitive) == 0) return address;
    }
  }
  return text;
}

}  // namespace orvane
