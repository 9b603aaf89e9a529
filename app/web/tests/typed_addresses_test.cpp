// The address box's list and the choice of where a typed address goes.
#include "app/web/TypedAddresses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

// The list holds two entries that differ only in letter case. The cases show that a typed address
// is replaced by the listed spelling only when an item is selected, that matching ignores case but
// not a trailing space, that the first of two equal entries wins, and that an empty address stays
// empty.
TEST(AddressToNavigate, ListedAddressIsTakenOnlyWithAnItemSelected) {
  const QStringList listed = {"http://uno.example/Pagina", "http://due.example/", "HTTP://DUE.EXAMPLE/"};
  struct Case {
    const char* typed;
    bool selected;
    const char* expected;
  };
  const Case cases[] = {
      {"HTTP://UNO.EXAMPLE/PAGINA", true, "http://uno.example/Pagina"},
      {"HTTP://UNO.EXAMPLE/PAGINA", false, "HTTP://UNO.EXAMPLE/PAGINA"},
      {"http://Due.Example/", true, "http://due.example/"},  // the first equal one
      {"http://tre.example/", true, "http://tre.example/"},
      {"http://uno.example/Pagina ", true, "http://uno.example/Pagina "},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(AddressToNavigate(listed, QString::fromUtf8(c.typed), c.selected), QString::fromUtf8(c.expected));
  }
}

TEST(ReadTypedAddresses, TextValuesInTheOrderOfTheirNames) {
  char pattern[] = "/tmp/orvane-typed-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then names a fresh, empty directory for the
  // store.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  {
    platform::RegistryStore store(pattern);
    // Before anything is written, the key is absent and the list is empty.
    EXPECT_TRUE(ReadTypedAddresses(store).isEmpty());
    const std::string key = "\\Software\\Microsoft\\Internet Explorer\\TypedURLs";
    store.WriteString(platform::Hive::CurrentUser, key, "url2", "http://due.example/");
    store.WriteString(platform::Hive::CurrentUser, key, "url1", "http://uno.example/caff\xE8");
    // A number value under the same key and a text value under another key must both be left out.
    store.WriteDword(platform::Hive::CurrentUser, key, "url3", 7);
    store.WriteString(platform::Hive::CurrentUser, "\\Software\\Altro", "url0", "http://altro.example/");
    // url1 comes first though written second, and its single byte 0xE8 comes back as the letter è
    // in UTF-8.
    EXPECT_EQ(ReadTypedAddresses(store),
              (QStringList{QString::fromUtf8("http://uno.example/caff\xC3\xA8"), "http://due.example/"}));
  }
  // Removed after the block, so the store is destroyed before its directory goes.
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace orvane
