#pragma once
// The formatting dialog: reflows a converted text file into paragraphs in place
// (TextReflow), with a progress bar and a cancel button. Its tag tells the outcome: 2
// while formatting (the dialog refuses to close), 1 done, 0 cancelled or failed. The
// file is replaced only by a complete new text, renamed over it in one step; when that
// cannot be done the old text stays and the user is told.
#include <cstdint>
#include <functional>
#include <string>

#include "app/documents/BusyDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvane {

// The formatting dialog: a converted text reflowed into paragraphs, with a progress bar.
class TFormattaTxt : public BusyDialog {
  Q_OBJECT
 public:
  // The work starts 400 ms after creation; show the dialog modally.
  TFormattaTxt(std::string sourceFileName, std::string textFileName, QWidget* parent = nullptr);
  ~TFormattaTxt() override;

  std::string SourceFileName;  // the document's name (UTF-8)
  std::string TextFileName;    // the converted file, reflowed in place (UTF-8)

  int Tag() const { return tag_; }

  // Puts the finished new text in place of the old one; false when it could not. A rename
  // by default, so that there is never a moment without either text.
  std::function<bool(const std::string& newText, const std::string& oldText)> ReplaceText;

  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // cancel
  QTimer* Timer1 = nullptr;

  void Timer1Timer();
  void BitBtn1Click();

  // Events are handled at most this often while formatting (and the progress bar moved).
  static constexpr std::int64_t kPumpIntervalMs = 20;

 protected:
  bool Busy() const override { return tag_ == 2; }
  void CancelPressed() override { BitBtn1Click(); }
  void Finish() override;

 private:
  bool AskToStop();
  void ShowProgress(std::int64_t bytesRead);

  int tag_ = 0;
  bool cancelPressed_ = false;
  std::int64_t size_ = 0;
  int scaleShift_ = 0;  // the progress bar counts size_ >> scaleShift_ steps
};

// Runs the formatting dialog on textFile (owned by owner).
void FormatDocument(QWidget* owner, const std::string& sourceFileName, const std::string& textFile);

}  // namespace orvane
