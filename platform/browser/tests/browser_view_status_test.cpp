// What the visible view puts on its window's status line for the link under the mouse.
#include <gtest/gtest.h>

#include <QUrl>

#include "platform/browser/WebEngineBrowserView.h"

namespace orvane::platform {
namespace {

TEST(LinkStatusText, NamesAddressesButNotTheEnginesOwnPages) {
  const struct {
    const char *link, *shown;
  } cases[] = {
      {"https://www.example.org/a?b=1", "https://www.example.org/a?b=1"},
      {"file:///tmp/pagina.html", "file:///tmp/pagina.html"},
      {"mailto:anna@example.org", "mailto:anna@example.org"},
      {"chrome-error://chromewebdata/#buttons", ""},  // a link of the engine's error page
      {"CHROME-ERROR://chromewebdata/", ""},
      {"chrome://gpu/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkStatusText(QUrl(QString::fromUtf8(c.link))), c.shown) << c.link;
}

}  // namespace
}  // namespace orvane::platform
