#pragma once
// The free-text window: an MDI child whose memo the user types or loads text into and has
// read aloud, paragraph (line) by paragraph, with the word being spoken selected. Reading
// follows the reader protocol (app/ReaderProtocol.h); the window adds its buttons, its
// memo and its closing. It is also a small plain-text editor: text files (code page 1252,
// CR LF), printing, search, the clipboard, undo and the reading font.
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/reading/ReaderButtonStrip.h"
#include "platform/dialogs/Dialogs.h"

class QPlainTextEdit;
class QPrinter;
class QToolButton;

namespace orvane {

class MemoReaderText;
class ReaderProtocol;
class TAntiPan;

// The free-text window: a memo the user types or loads text into, read aloud.
class TTestoLibero : public QMdiSubWindow, public ReaderButtons {
  Q_OBJECT
 public:
  explicit TTestoLibero(QWidget* parent = nullptr);
  ~TTestoLibero() override;

  QPlainTextEdit* Memo() const { return txt; }
  // The reading state of this window: its fields, button states and timers.
  ReaderProtocol& Reader() { return *reader_; }
  MemoReaderText& ReaderTextOf() { return *text_; }

  QPlainTextEdit* txt = nullptr;
  // TalButton1 .. TalButton5 (ReaderButtons) lead the strip.
  TAntiPan* AntiPan2 = nullptr;       // the editing tools, usable while this window does not read

  // The editing buttons on AntiPan2.
  QToolButton* SpeedButton1 = nullptr;   // open
  QToolButton* SpeedButton2 = nullptr;   // save
  QToolButton* SpeedButton3 = nullptr;   // print
  QToolButton* SpeedButton4 = nullptr;   // search
  QToolButton* SpeedButton9 = nullptr;   // select all
  QToolButton* SpeedButton5 = nullptr;   // cut
  QToolButton* SpeedButton6 = nullptr;   // copy
  QToolButton* SpeedButton7 = nullptr;   // paste
  QToolButton* SpeedButton8 = nullptr;   // undo
  QToolButton* SpeedButton10 = nullptr;  // font

  bool Saved = true;     // the text has no unsaved changes
  std::string FileName;  // UTF-8; empty: the text has no file yet

  // Asked when the window is about to close, before a reading is stopped; false keeps it
  // open. Set by the window to the unsaved-text question (AskToSaveText).
  std::function<bool()> canClose;

  // The button handlers; each does nothing while its button is disabled.
  void SpeedButton1Click();   // open a text file, after the unsaved-text question
  void SpeedButton2Click();   // save the text to a file
  void SpeedButton3Click();   // print the text, after the printer set-up
  void SpeedButton4Click();   // show the find dialog SearchFind1
  void SpeedButton5Click();   // cut
  void SpeedButton6Click();   // copy
  void SpeedButton7Click();   // paste
  void SpeedButton8Click();   // undo
  void SpeedButton9Click();   // select all
  void SpeedButton10Click();  // choose the reading font
  // One "Find next" of SearchFind1.
  void SearchFind1FindDialogFind(const platform::FindRequest& request);
  // The window's keys, seen before its controls; true when key was one of them.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // The printer the text is printed on, shared by every free-text window (as its set-up
  // is): made on first use.
  static QPrinter& Printer();

  void TalButton1Click();
  void TalButton2Click();
  void TalButton3Click();
  void TalButton4Click();
  void TalButton5Click();
  void UpdateButtons();
  // Every change of the memo's text.
  void txtChange();
  // The unsaved-text question, asked while the text is not saved: true when the text may
  // be dropped (saved, or the user said No), false when the user cancelled.
  bool AskToSaveText();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void Localize();
  // Shows a file's name in the caption after it was opened or saved.
  void TakeFileName(const std::string& fileName);
  // Enables the editing buttons as the memo and the clipboard allow.
  void UpdateEditingButtons();
  // The shared reading font: the main window's, or the memo's outside one.
  QFont ReadingFont() const;

  std::unique_ptr<ReaderButtonStrip> strip_;
  std::unique_ptr<ReaderButtonStrip> editStrip_;
  std::unique_ptr<MemoReaderText> text_;
  std::unique_ptr<ReaderProtocol> reader_;
  std::shared_ptr<platform::FindSession> SearchFind1;
  platform::FindRequest lastSearch_;  // the direction starts "down"
  bool fontTaken_ = false;
};

}  // namespace orvane
