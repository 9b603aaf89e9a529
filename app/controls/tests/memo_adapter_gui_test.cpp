/*
 * Widget tests for MemoAdapter, which presents a QPlainTextEdit as a memo whose text uses CR LF
 * line ends and code page 1252 characters. The fixture makes a fresh editor and adapter for each
 * test. Tests set text or selections through the adapter, then check both the adapter's answers
 * and the editor's own cursor, which marks line ends with the paragraph separator. Positions count
 * CR LF as two, so a selection edge between CR and LF reads back moved to the CR. Other tests
 * cover edits made directly in the editor, a swapped document, read-only mode, scrolling and a
 * destroyed editor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScrollBar>
#include <QTextCursor>
#include <memory>

#include "app/controls/MemoAdapter.h"
#include "app/controls/tests/support/ControlsTestApp.h"

namespace orvane {
namespace {

class MemoAdapterTest : public ::testing::Test {
 protected:
  // The application must exist before any widget is created; the fixed size gives the editor a
  // viewport for the layout and scrolling checks.
  void SetUp() override {
    testing::EnsureControlsApplication();
    memo = std::make_unique<QPlainTextEdit>();
    memo->resize(300, 120);
    // Declared after memo, so the adapter is destroyed first, while the editor still exists,
    // because members are destroyed in reverse order.
    adapter = std::make_unique<MemoAdapter>(memo.get());
  }

  // The editor's selection as the program's text: line ends read as CR LF.
  std::string EditorSelection() const {
    QString selected = memo->textCursor().selectedText();
    // selectedText marks each line end with U+2029, which the memo counts as CR LF, so replacing
    // it makes the result comparable with the memo's text.
    selected.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    return selected.toStdString();
  }

  void Press(int key, const QString& text = {}) {
    // The event is delivered straight to the editor as a typed key would be, so read-only mode and
    // keyboard handling apply to it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(memo.get(), &press);
  }

  std::unique_ptr<QPlainTextEdit> memo;
  std::unique_ptr<MemoAdapter> adapter;
};

struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};

class MemoTextTable : public MemoAdapterTest, public ::testing::WithParamInterface<TextCase> {};

// TextLength and IsEmpty must agree with the normalised text; for example, "uno\ndue" reads back
// as "uno\r\ndue", which is 8 characters.
TEST_P(MemoTextTable, TextReadsBackWithCrLf) {
  const TextCase& c = GetParam();
  adapter->SetText(c.in);
  EXPECT_EQ(adapter->Text(), c.out);
  EXPECT_EQ(adapter->TextLength(), static_cast<int>(c.out.size()));
  EXPECT_EQ(adapter->IsEmpty(), c.out.empty());
}

// In mixed, "a\n\rb\r\r\nc" holds LF, CR, CR and CR LF, which are four line ends, so it reads back
// with four CR LF pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoTextTable,
    ::testing::Values(TextCase{"crLf", "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
                      // The memo holds no lone CR or LF: each becomes a line end.
                      TextCase{"loneLf", "uno\ndue", "uno\r\ndue"}, TextCase{"loneCr", "uno\rdue", "uno\r\ndue"},
                      TextCase{"mixed", "a\n\rb\r\r\nc", "a\r\n\r\nb\r\n\r\nc"},
                      // Code page 1252 survives, the no-break space included.
                      TextCase{"codePage", "perch\xE9 \x80 5\xA0%\x85", "perch\xE9 \x80 5\xA0%\x85"},
                      TextCase{"tabs", "a\tb", "a\tb"}, TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Memo "ab\r\ncd\r\n\r\nef": a0 b1 CR2 LF3 c4 d5 CR6 LF7 CR8 LF9 e10 f11.
struct SelectCase {
  const char* name;
  // start and length are what the test passes in and may be negative or past the end; the two
  // fields below them are the clamped results.
  int start;
  int length;
  int selStart;   // as read back
  int selLength;  // as read back
  std::string selected;
};

class MemoSelectTable : public MemoAdapterTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(MemoSelectTable, SelectsAndReadsBack) {
  const SelectCase& c = GetParam();
  adapter->SetText("ab\r\ncd\r\n\r\nef");
  // The length is applied after the start and is measured from the start as adjusted.
  adapter->SetSelStart(c.start);
  adapter->SetSelLength(c.length);
  EXPECT_EQ(adapter->SelStart(), c.selStart);
  EXPECT_EQ(adapter->SelLength(), c.selLength);
  EXPECT_EQ(EditorSelection(), c.selected);
}

// In startInsideLineEnd, start 3 lies between CR2 and LF3 and moves to 2, so the length 2 covers
// the CR LF. In endInsideLineEnd, the end 3 moves back to 2, which leaves "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoSelectTable,
    ::testing::Values(SelectCase{"word", 4, 2, 4, 2, "cd"}, SelectCase{"acrossLines", 1, 5, 1, 5, "b\r\ncd"},
                      SelectCase{"lastWord", 10, 2, 10, 2, "ef"}, SelectCase{"caretOnly", 5, 0, 5, 0, ""},
                      SelectCase{"overBlankLine", 5, 6, 5, 6, "d\r\n\r\ne"},
                      // Past the end: clamped to the text.
                      SelectCase{"lengthPastEnd", 10, 100, 10, 2, "ef"}, SelectCase{"startPastEnd", 50, 3, 12, 0, ""},
                      SelectCase{"negativeStart", -7, 2, 0, 2, "ab"}, SelectCase{"negativeLength", 4, -3, 4, 0, ""},
                      SelectCase{"hugeLength", 1, 0x7FFFFFFF, 1, 11, "b\r\ncd\r\n\r\nef"},
                      // Between CR and LF counts as the start of the line end.
                      SelectCase{"startInsideLineEnd", 3, 2, 2, 2, "\r\n"},
                      SelectCase{"endInsideLineEnd", 0, 3, 0, 2, "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every selection that starts and ends outside a CR LF reads back exactly and selects
// exactly the program's characters start .. start + length.
TEST_F(MemoAdapterTest, EverySelectionMatchesTheProgramsText) {
  // The text mixes a blank line, leading blanks and a code page character, so that selections
  // cross line ends and single-byte characters alike.
  const std::string text = "Uno due\r\n\r\n  tre\r\nquattro \xE8\r\nx";
  adapter->SetText(text);
  ASSERT_EQ(adapter->Text(), text);
  const int n = static_cast<int>(text.size());
  // Positions right after a CR lie between it and its LF and read back moved to the CR, so
  // selections that start or end there are skipped.
  auto insideBreak = [&](int p) { return p > 0 && p < n && text[p - 1] == '\r'; };
  for (int start = 0; start <= n; ++start) {
    for (int length = 0; start + length <= n; ++length) {
      if (insideBreak(start) || insideBreak(start + length)) continue;
      adapter->Select(start, length);
      ASSERT_EQ(adapter->SelStart(), start) << start << "+" << length;
      ASSERT_EQ(adapter->SelLength(), length) << start << "+" << length;
      const QString selected = memo->textCursor().selectedText();
      // For the bytes in this text, Latin-1 gives the same characters as code page 1252; CR LF is
      // then turned into the editor's separator.
      QString expected = QString::fromLatin1(text.substr(start, length).c_str());
      expected.replace(QStringLiteral("\r\n"), QString(QChar(QChar::ParagraphSeparator)));
      ASSERT_EQ(selected, expected) << start << "+" << length;
    }
  }
}

TEST_F(MemoAdapterTest, CaretLineAndColumn) {
  // With no wrapping each memo line is one screen line, so the expected line numbers simply count
  // CR LF pairs.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  adapter->SetText("ab\r\ncd\r\n\r\nef");
  const std::vector<std::pair<int, MemoAdapter::CaretPos>> cases{
      {0, {0, 0}}, {2, {0, 2}}, {4, {1, 0}}, {5, {1, 1}}, {8, {2, 0}}, {11, {3, 1}}, {12, {3, 2}}, {40, {3, 2}}};
  for (const auto& [position, caret] : cases) {
    adapter->SetSelStart(position);
    EXPECT_EQ(adapter->Caret(), caret) << position;
  }
  // With a selection the caret is at its end.
  adapter->Select(1, 4);
  EXPECT_EQ(adapter->Caret(), (MemoAdapter::CaretPos{1, 1}));
}

TEST_F(MemoAdapterTest, CaretCountsWrappedPieces) {
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Showing the widget and processing events lets the long line be laid out and wrapped before the
  // caret is asked for.
  memo->show();
  std::string longLine;
  for (int i = 0; i < 40; ++i) longLine += "parola ";
  adapter->SetText(longLine + "\r\nfine");
  QApplication::processEvents();
  // TextLength() - 1 is just before the e of "fine", so the column is 3, while the line counts
  // screen lines, not memo lines.
  adapter->SetSelStart(adapter->TextLength() - 1);
  const MemoAdapter::CaretPos caret = adapter->Caret();
  EXPECT_GT(caret.line, 1);  // the long line took several lines on screen
  EXPECT_EQ(caret.column, 3);
}

// Characters the code page lacks (typed or pasted) are one position each and read as '?'.
TEST_F(MemoAdapterTest, CharactersOutsideTheCodePage) {
  adapter->SetText("ab");
  memo->moveCursor(QTextCursor::End);
  // The emoji is a surrogate pair: two editor units but one memo position, so Select(2, 1) spans
  // editor positions 2 to 4. U+0142 is not in the code page, so it reads as '?'.
  memo->insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80\xC5\x82z"));  // U+1F600, U+0142, z
  EXPECT_EQ(adapter->Text(), "ab??z");
  EXPECT_EQ(adapter->TextLength(), 5);
  adapter->Select(2, 1);
  EXPECT_EQ(memo->textCursor().selectionStart(), 2);
  EXPECT_EQ(memo->textCursor().selectionEnd(), 4);
  // Select(3, 2) covers U+0142 and z, which sit at editor positions 4 and 5.
  adapter->Select(3, 2);
  EXPECT_EQ(EditorSelection(), "\xC5\x82z");
}

TEST_F(MemoAdapterTest, FollowsEditsMadeInTheEditor) {
  adapter->SetText("uno");
  EXPECT_EQ(adapter->TextLength(), 3);
  memo->moveCursor(QTextCursor::End);
  // Return carries "\r" as its text, as a typed key would. The new paragraph reads back as CR LF,
  // which makes "uno\r\ndue" 8 characters long.
  Press(Qt::Key_Return, QStringLiteral("\r"));
  memo->insertPlainText(QStringLiteral("due"));
  EXPECT_EQ(adapter->Text(), "uno\r\ndue");
  EXPECT_EQ(adapter->TextLength(), 8);
  adapter->Select(5, 3);
  EXPECT_EQ(EditorSelection(), "due");
  // Text replaced directly in the editor is still followed by the adapter's length.
  memo->setPlainText(QStringLiteral("x"));
  EXPECT_EQ(adapter->TextLength(), 1);
}

TEST_F(MemoAdapterTest, FollowsAReplacedDocument) {
  adapter->SetText("uno\r\ndue");
  auto* other = new QTextDocument(memo.get());
  other->setPlainText(QStringLiteral("a\nb\nc"));
  // QPlainTextEdit accepts only documents with a QPlainTextDocumentLayout. "a\nb\nc" then counts 1
  // + 2 + 1 + 2 + 1 = 7 memo positions, with c at 6.
  auto* layout = new QPlainTextDocumentLayout(other);
  other->setDocumentLayout(layout);
  memo->setDocument(other);
  EXPECT_EQ(adapter->TextLength(), 7);
  adapter->Select(6, 1);
  EXPECT_EQ(EditorSelection(), "c");
}

TEST_F(MemoAdapterTest, ReadOnlyRefusesTypingButMovesTheCaret) {
  adapter->SetText("abc");
  adapter->SetReadOnly(true);
  EXPECT_TRUE(adapter->ReadOnly());
  adapter->SetSelStart(1);
  // Typing is refused, but the Right key below still moves the caret from 1 to 2.
  Press(Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(adapter->Text(), "abc");
  Press(Qt::Key_Right);
  EXPECT_EQ(adapter->SelStart(), 2);
  // Selecting from code still works while read-only.
  adapter->Select(0, 2);
  EXPECT_EQ(EditorSelection(), "ab");

  adapter->SetReadOnly(false);
  EXPECT_FALSE(adapter->ReadOnly());
  adapter->SetSelStart(3);
  Press(Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(adapter->Text(), "abcx");
}

TEST_F(MemoAdapterTest, ScrollsTheSelectionIntoView) {
  memo->show();
  std::string text;
  for (int i = 0; i < 400; ++i) text += "riga " + std::to_string(i) + "\r\n";
  adapter->SetText(text);
  QApplication::processEvents();
  // The test starts scrolled to the top, so any later scroll value comes from the adapter.
  memo->verticalScrollBar()->setValue(0);

  // "riga 300" lies far below the 120 pixel high view; QPlainTextEdit scrolls by lines, so
  // reaching it needs a scroll value above 200.
  const int target = static_cast<int>(text.find("riga 300"));
  adapter->Select(target, 8);
  adapter->ScrollSelectionIntoView();
  QApplication::processEvents();
  EXPECT_GT(memo->verticalScrollBar()->value(), 200);
  EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect())) << "caret not on screen";

  // Selecting near the start must scroll back to the top.
  adapter->Select(2, 3);
  adapter->ScrollSelectionIntoView();
  QApplication::processEvents();
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
}

TEST_F(MemoAdapterTest, EditorGoneAnswersAsEmpty) {
  adapter->SetText("abc");
  EXPECT_EQ(adapter->TextLength(), 3);
  // Once the editor is destroyed, every query answers as for an empty, writable memo, and
  // Select(1, 1) leaves SelStart at 0.
  memo.reset();
  EXPECT_EQ(adapter->Text(), "");
  EXPECT_EQ(adapter->TextLength(), 0);
  EXPECT_TRUE(adapter->IsEmpty());
  adapter->Select(1, 1);
  EXPECT_EQ(adapter->SelStart(), 0);
  EXPECT_FALSE(adapter->ReadOnly());
}

}  // namespace
}  // namespace orvane
