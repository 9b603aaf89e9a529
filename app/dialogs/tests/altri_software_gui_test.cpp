// The other-products dialog: its shape, and every part of an entry opening that entry's page.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <set>

#include "app/dialogs/AltriSoftware.h"
#include "app/dialogs/tests/support/DialogTestRoom.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

using platform::ShellCallKind;

// The room's shell_ and dialogs_ record the shell calls and the messages the dialog makes. shell_
// can also be told what exit codes to give.
class AltriSoftwareTest : public testing::DialogTestRoom {};

// The press and the release are sent straight to the widget at its centre, so the click needs no
// real pointer or visible window position.
void Click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

TEST_F(AltriSoftwareTest, ElevenEntriesInTwoColumns) {
  TAltriSoftware dialog;
  ASSERT_EQ(dialog.Entries.size(), 11u);
  int left = 0, right = 0;
  for (std::size_t i = 0; i < dialog.Entries.size(); ++i) {
    const QRect g = dialog.Entries[i].frame->geometry();
    SCOPED_TRACE(i);
    EXPECT_EQ(g.size(), QSize(323, 57));
    // Entries 0 to 5 fill the left column and 6 to 10 the right, where the row starts again at 0.
    // For example, entry 7 is row 1 at (344, 8 + 72) = (344, 80).
    const int row = i < 6 ? static_cast<int>(i) : static_cast<int>(i) - 6;
    EXPECT_EQ(g.topLeft(), QPoint(i < 6 ? 8 : 344, 8 + 72 * row));
    (g.x() == 8 ? left : right)++;
    EXPECT_FALSE(dialog.Entries[i].caption->text().isEmpty());
    EXPECT_FALSE(dialog.Entries[i].logo->pixmap().isNull());
  }
  // Eleven entries split six on the left and five on the right.
  EXPECT_EQ(left, 6);
  EXPECT_EQ(right, 5);
  EXPECT_TRUE(dialog.OK->isDefault());
}

// Frame, logo and caption alike open the entry's own page; the pages are the product's
// and its maker's, one per entry.
TEST_F(AltriSoftwareTest, EveryPartOfAnEntryOpensItsPage) {
  TAltriSoftware dialog;
  dialog.show();
  std::set<std::string> pages;
  for (std::size_t i = 0; i < dialog.Entries.size(); ++i) {
    const auto& e = dialog.Entries[i];
    for (QLabel* part : {e.frame, e.logo, e.caption}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(part->cursor().shape(), Qt::PointingHandCursor);
      EXPECT_EQ(part->toolTip(), QStringLiteral("Fai clic per collegarti al sito e scaricare il software"));
      // Counting the calls before and after checks that each click makes exactly one shell call.
      const std::size_t before = shell_.Calls().size();
      Click(part);
      ASSERT_EQ(shell_.Calls().size(), before + 1);
      EXPECT_EQ(shell_.Calls().back().kind, ShellCallKind::OpenDocument);
      EXPECT_EQ(shell_.Calls().back().target, OtherProducts()[i].address);
    }
    const std::string& page = OtherProducts()[i].address;
    // Each address either begins with message 42 or is message 43 itself.
    EXPECT_TRUE(page.rfind(GetMessageText(42), 0) == 0 || page == GetMessageText(43)) << page;
    pages.insert(page);
  }
  // Eleven distinct pages means no two entries share an address.
  EXPECT_EQ(pages.size(), 11u);
  EXPECT_TRUE(dialog.isVisible());
}

// Tab goes from entry to entry in the order they are listed, then to OK and round again;
// Space and Enter on an entry open its page, and a page that no program can open is told
// of, naming it, with the dialog still open.
TEST_F(AltriSoftwareTest, TabReachesEveryEntryAndTheKeysOpenIt) {
  // Making xdg-open exit with 3 makes every opening fail, so the dialog must report each one.
  shell_.exitCodes["xdg-open"] = 3;
  TAltriSoftware dialog;
  dialog.show();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  ASSERT_EQ(dialog.focusWidget(), dialog.OK) << "the dialog opens with the keyboard on OK";
  const auto press = [&](int key) {
    // Space carries the text " ", while the other keys carry none.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(dialog.focusWidget(), &event);
  };
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    for (std::size_t i = 0; i < dialog.Entries.size(); ++i) {
      SCOPED_TRACE(i);
      press(Qt::Key_Tab);
      ASSERT_EQ(dialog.focusWidget(), dialog.Entries[i].frame);
      // Clearing the messages ties the single message counted below to this key press.
      dialogs_.ClearCalls();
      const std::size_t before = shell_.Calls().size();
      press(key);
      ASSERT_EQ(shell_.Calls().size(), before + 1);
      EXPECT_EQ(shell_.Calls().back().kind, ShellCallKind::OpenDocument);
      EXPECT_EQ(shell_.Calls().back().target, OtherProducts()[i].address);
      const std::string said = FormatMessage(GetMessageText(271), {OtherProducts()[i].address});
      QElapsedTimer waited;
      waited.start();
      while (dialogs_.MessagesContaining(said) == 0 && waited.elapsed() < 20000) QApplication::processEvents();
      EXPECT_EQ(dialogs_.MessagesContaining(said), 1);
      EXPECT_TRUE(dialog.isVisible());
    }
    // After the last entry Tab goes back to OK, so the next key's round starts again at entry 0.
    press(Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), dialog.OK);
  }
}

TEST_F(AltriSoftwareTest, EnterAndEscClose) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    // Each key gets a new dialog, since the last one was closed.
    TAltriSoftware dialog;
    dialog.show();
    // A letter is sent first, to show that other keys leave the dialog open.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&dialog, &other);
    EXPECT_TRUE(dialog.isVisible());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_FALSE(dialog.isVisible()) << key;
  }
}

}  // namespace
}  // namespace orvane
