/*
 * Runs a modal dialog that reflows a converted text file into a temporary file and, on success,
 * renames that file over the original. The constructor builds the label, the progress bar and the
 * cancel button, then arms a single-shot timer. Timer1Timer does all the work inside that timer's
 * callback, pumping events from the per-line callback so that the cancel button and a window close
 * still reach it. tag_ is 2 while working, then 1 on success or 0 otherwise, and it decides
 * whether the dialog is accepted or rejected.
 */
#include "app/documents/FormattaTxt.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cstdio>

#include "app/documents/TextReflow.h"
#include "app/documents/converters/Converters.h"
#include "app/controls/WidgetText.h"
#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

constexpr int kFormatStartDelayMs = 400;

}  // namespace

TFormattaTxt::TFormattaTxt(std::string sourceFileName, std::string textFileName, QWidget* parent)
    : BusyDialog(parent), SourceFileName(std::move(sourceFileName)), TextFileName(std::move(textFileName)) {
  // ReplaceText is a public std::function, so it can be swapped before the timer fires; the
  // default reports success only when rename returns 0.
  ReplaceText = [](const std::string& newText, const std::string& oldText) {
    return std::rename(newText.c_str(), oldText.c_str()) == 0;
  };
  setObjectName(QStringLiteral("FormattaTxt"));
  setWindowTitle(WidgetMessage(213));
  setModal(true);

  Label1 = new QLabel(WidgetMessage(214), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMinimumWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ProgressBar1);
  BitBtn1 = AddCancelButton(layout);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(kFormatStartDelayMs);
  connect(Timer1, &QTimer::timeout, this, &TFormattaTxt::Timer1Timer);
  // The work begins only once an event loop runs, such as the one in exec(), 400 ms after
  // construction.
  Timer1->start();
}

TFormattaTxt::~TFormattaTxt() = default;

void TFormattaTxt::BitBtn1Click() { cancelPressed_ = true; }

bool TFormattaTxt::AskToStop() {
  // The flag is cleared first, so a "No" lets formatting go on and a later press asks again.
  cancelPressed_ = false;
  return platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Question, GetMessageText(215),
                                                GetMessageText(13), platform::MessageButtons::YesNo) ==
         platform::DialogAnswer::Yes;
}

void TFormattaTxt::ShowProgress(std::int64_t bytesRead) {
  // The value is clamped to size_ and shifted like the range, so it never passes the bar's maximum
  // or the int range.
  ProgressBar1->setValue(static_cast<int>(std::min(bytesRead, size_) >> scaleShift_));
}

void TFormattaTxt::Timer1Timer() {
  using platform::MessageButtons;
  using platform::MessageKind;
  tag_ = 2;
  const std::string newText = NewTempTextFileName();
  size_ = std::max<std::int64_t>(0, GetFileSize64(TextFileName));
  scaleShift_ = 0;
  while ((size_ >> scaleShift_) > INT_MAX) ++scaleShift_;
  ProgressBar1->setRange(0, static_cast<int>(size_ >> scaleShift_));
  ProgressBar1->setValue(0);

  ReflowOptions options;
  // A second command-line argument equal to "/da" turns on the e-mail rules.
  options.emailRules = ParamStr(2) == "/da";
  options.atText = GetMessageText(232);
  options.dotText = GetMessageText(233);

  // Handling events after every one of millions of short lines would cost more than the
  // formatting; a few dozen times a second keeps the dialog just as lively.
  std::int64_t lastPump = platform::ClockMs() - kPumpIntervalMs;
  const auto afterLine = [&](std::int64_t bytesRead) {
    const std::int64_t now = platform::ClockMs();
    if (now - lastPump >= kPumpIntervalMs) {
      lastPump = now;
      ShowProgress(bytesRead);
      platform::Pump();
    }
    // A close of the window is the user's answer already.
    return !(cancelPressed_ && (CloseAsked() || AskToStop()));
  };
  // During ReflowFile's measuring pass afterLine gets 0, so the bar stays empty until the lines
  // are written.
  const ReflowOutcome outcome = ReflowFile(TextFileName, newText, options, afterLine);

  std::string failure;  // the text to show when the old file stays
  if (outcome == ReflowOutcome::Done) {
    ShowProgress(size_);
    // One rename replaces the old text with the new: there is no moment without either.
    if (!ReplaceText(newText, TextFileName)) failure = GetMessageText(132);
  } else if (outcome == ReflowOutcome::ReadFailed) {
    failure = GetMessageText(7);
  } else if (outcome == ReflowOutcome::WriteFailed) {
    // Told before the partial text is deleted: that would make room again.
    failure = UnexplainedWriteFailureText(newText, size_);
  }
  // The temporary file is removed on every path except a successful replacement, including cancel.
  if (outcome != ReflowOutcome::Done || !failure.empty()) platform::DeleteFile(newText);
  tag_ = (outcome == ReflowOutcome::Done && failure.empty()) ? 1 : 0;
  if (!failure.empty())
    platform::CurrentDialogs().ShowMessage(this, MessageKind::Error, failure, GetMessageText(133),
                                           MessageButtons::Ok);
  // exec() in FormatDocument returns Accepted only when tag_ is 1.
  done(tag_ == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void TFormattaTxt::Finish() { Timer1->stop(); }

void FormatDocument(QWidget* owner, const std::string& sourceFileName, const std::string& textFile) {
  TFormattaTxt dialog(sourceFileName, textFile, owner);
  dialog.exec();
}

}  // namespace orvane
