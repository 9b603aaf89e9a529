#pragma once
// The free-text window: an MDI child whose memo the user types or loads text into and has
// read aloud, paragraph (line) by paragraph, with the word being spoken selected. Reading
// follows the reader protocol (app/ReaderProtocol.h); the window adds its buttons, its
// memo and its closing.
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/reading/ReaderButtonStrip.h"

class QPlainTextEdit;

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

  bool Saved = true;     // the text has no unsaved changes
  std::string FileName;  // UTF-8; empty: the text has no file yet

  // Asked when the window is about to close, before a reading is stopped; false keeps it
  // open (the user cancelled the question about unsaved text). Empty: always closes.
  std::function<bool()> canClose;

  void TalButton1Click();
  void TalButton2Click();
  void TalButton3Click();
  void TalButton4Click();
  void TalButton5Click();
  void UpdateButtons();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void Localize();

  std::unique_ptr<ReaderButtonStrip> strip_;
  std::unique_ptr<MemoReaderText> text_;
  std::unique_ptr<ReaderProtocol> reader_;
  bool fontTaken_ = false;
};

}  // namespace orvane
