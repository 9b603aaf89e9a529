// The button strips of the two reader windows, offscreen: every control under its name,
// in its place along the row, with its tool tip and its caption or icon.
#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QStyle>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/controls/TAntiPan.h"
#include "app/reading/TestoLibero.h"
#include "app/reading/TxtReader.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/MessageTable.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane {
namespace {

// A marker outside the icons the entries name: an entry whose icon is still kCaption is checked by
// its caption and text-only style, any other by its picture.
constexpr QStyle::StandardPixmap kCaption = QStyle::SP_CustomBase;

// One control of a strip: a tool button shows its tool tip hint and either caption or icon;
// another control (hint 0) only its name.
struct StripControl {
  const char* name;
  // Zero marks a control that is not a tool button; ExpectStrip then checks only its object name
  // and skips the cast and the tool tip.
  int hint = 0;
  // Message number of the caption, read only while icon is kCaption; the icon entries leave it 0.
  int caption = 0;
  QStyle::StandardPixmap icon = kCaption;
};

// Message-table texts are CP1252 bytes, so they are turned into UTF-16 before being compared with
// the QStrings the buttons hold.
QString Message(int n) { return QString::fromStdU16String(Cp1252ToUtf16(GetMessageText(n))); }

// Two icons are compared by their 16 by 16 renderings, so a button's icon matches the style's
// standard icon when they draw the same pixels.
QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

void ExpectStrip(QLayout* row, const std::vector<StripControl>& expected) {
  ASSERT_NE(row, nullptr);
  // Checking the count first keeps expected[i] in range in the loop; a control missing from or
  // added to the row fails here, before any name is compared.
  ASSERT_EQ(row->count(), static_cast<int>(expected.size()));
  for (int i = 0; i < row->count(); ++i) {
    const StripControl& e = expected[i];
    SCOPED_TRACE(e.name);
    // A spacer or nested layout in the row has no widget, so the ASSERT below stops the test at
    // such an item instead of dereferencing null.
    QWidget* widget = row->itemAt(i)->widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->objectName().toStdString(), e.name);
    if (e.hint == 0) continue;
    auto* button = qobject_cast<QToolButton*>(widget);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), Message(e.hint));
    if (e.icon == kCaption) {
      EXPECT_EQ(button->text(), Message(e.caption));
      EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
    } else {
      ASSERT_FALSE(button->icon().isNull());
      EXPECT_EQ(Picture(button->icon()), Picture(button->style()->standardIcon(e.icon)));
    }
  }
}

class ReaderButtonStripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::orvane::platform::testing::EnsureApplication(); }
  void SetUp() override { SetCommandLine(std::vector<std::string>{"orvane", "x"}); }
};

TEST_F(ReaderButtonStripTest, TheFreeTextWindowShowsItsFiveReadingButtonsThenItsEditingTools) {
  TTestoLibero window;
  // The row is whatever layout holds TalButton1; the five reading buttons come before AntiPan2 in
  // that order.
  ExpectStrip(window.TalButton1->parentWidget()->layout(), {{"TalButton1", 15, 16},
                                                            {"TalButton2", 17, 18},
                                                            {"TalButton3", 19, 20},
                                                            {"TalButton4", 40, 41},
                                                            {"TalButton5", 38, 39},
                                                            {"AntiPan2"}});
}

TEST_F(ReaderButtonStripTest, TheDocumentReaderShowsItsButtonsThenThePageBar) {
  TTxtReader window;
  // The order along the row is not the numbering: TalButton3 comes after the arrow buttons 6 and
  // 7, and the track bar and label close the row.
  ExpectStrip(window.AntiPan1->layout(), {{"TalButton1", 15, 16},
                                          {"TalButton2", 17, 18},
                                          {"TalButton4", 40, 41},
                                          {"TalButton5", 38, 39},
                                          {"TalButton6", 48, 0, QStyle::SP_ArrowUp},
                                          {"TalButton7", 49, 0, QStyle::SP_ArrowDown},
                                          {"TalButton3", 19, 20},
                                          {"BitBtn2", 212, 0, QStyle::SP_FileDialogListView},
                                          {"BitBtn1", 24, 0, QStyle::SP_FileDialogContentsView},
                                          {"BitBtn3", 30, 0, QStyle::SP_FileDialogDetailedView},
                                          {"TrackBar1"},
                                          {"Label5"}});
}

}  // namespace
}  // namespace orvane
