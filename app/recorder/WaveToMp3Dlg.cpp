/*
 * Runs the export of a finished recording to MP3 inside a modal dialog. The constructor's timer
 * fires once and starts the export from the event loop, so the dialog is on screen first, and the
 * coder's progress callback moves the bar. The cancel button, Escape and a failure all end through
 * Finish, which stores the outcome in Tag and hands it back as the dialog's result. Closing and
 * reject are refused while Tag is still kWorking.
 */
#include "app/recorder/WaveToMp3Dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/controls/WidgetText.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/Mp3Export.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {

TWaveToMp3Dlg::TWaveToMp3Dlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WaveToMp3Dlg"));
  setWindowTitle(WidgetMessage(209));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(WidgetMessage(210), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(Label1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  BitBtn1 = new QPushButton(WidgetMessage(35), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setAutoDefault(false);
  row->addWidget(BitBtn1);
  layout->addLayout(row);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(400);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The first timeout stops the timer, so the export starts only once, shortly after the dialog
  // appears.
  Timer1->start();
}

TWaveToMp3Dlg::~TWaveToMp3Dlg() {
  if (Coder && encoding_) {
    // Gone while the coder still runs (its loop is further up the stack): it must not
    // call back into this dialog.
    Coder->Abort();
    Coder->OnProgress = nullptr;
  }
}

void TWaveToMp3Dlg::Timer1Timer() {
  Timer1->stop();
  if (Tag != kWorking) return;
  if (!Coder) {
    Fail("Errore fatale: libreria lame_enc non caricata");
    return;
  }
  // The dialog can be deleted while the export runs (see the destructor); self shows afterwards
  // whether this still exists before any member is touched.
  QPointer<TWaveToMp3Dlg> self(this);
  Coder->OnProgress = [this](TLameCoder&, std::int16_t percent) { LameCoderProgress(percent); };
  TempFileName = Mp3ExportTempName(FileName);
  std::string error;
  encoding_ = true;
  const Mp3ExportResult result = ExportRecordingToMp3(*Coder, WaveFileName, FileName, error);
  if (!self) return;
  encoding_ = false;
  Coder->OnProgress = nullptr;
  // An abort is the cancel button's, which clears up itself.
  if (Tag != kWorking || result == Mp3ExportResult::Aborted) return;
  if (result == Mp3ExportResult::Failed)
    Fail(error);
  else
    Finish(kDone);
}

void TWaveToMp3Dlg::LameCoderProgress(int percent) { ProgressBar1->setValue(percent); }

void TWaveToMp3Dlg::Fail(const std::string& error) {
  const std::string text = AbandonMp3Export(WaveFileName, FileName, error, KeptFileName);
  // Tag leaves kWorking before the message box opens, so from here on closing the dialog is no
  // longer refused.
  Tag = kFailed;
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Error, text, GetMessageText(13),
                                         platform::MessageButtons::Ok);
  Finish(kFailed);
}

void TWaveToMp3Dlg::BitBtn1Click() {
  if (Tag != kWorking) {
    Finish(Tag);
    return;
  }
  QPointer<TWaveToMp3Dlg> self(this);
  const platform::DialogAnswer answer = platform::CurrentDialogs().ShowMessage(
      this, platform::MessageKind::Question, GetMessageText(211), GetMessageText(13), platform::MessageButtons::YesNo);
  // The question is modal, and the dialog may be gone by the time it returns.
  if (!self) return;
  // The export may have ended while the question was open: a finished MP3 is kept.
  if (Tag != kWorking) {
    Finish(Tag);
    return;
  }
  if (answer != platform::DialogAnswer::Yes) return;
  // Stopping the timer keeps an export that has not begun from starting at all; TempFileName then
  // stays empty, so only the WAV file is deleted below.
  Timer1->stop();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  platform::Pump();
  if (Coder) Coder->Abort();
  // Up to 48 event passes let the aborted export unwind; the loop ends early if the dialog is
  // deleted meanwhile.
  for (int i = 0; i < 48 && self; ++i) platform::Pump();
  QGuiApplication::restoreOverrideCursor();
  if (!self) return;
  platform::DeleteFile(WaveFileName);
  if (!TempFileName.empty()) platform::DeleteFile(TempFileName);
  Finish(kCancelled);
}

void TWaveToMp3Dlg::Finish(int tag) {
  Tag = tag;
  // The result of done is the tag, so the code that runs the dialog reads the outcome from it.
  QDialog::done(tag);
}

void TWaveToMp3Dlg::closeEvent(QCloseEvent* event) {
  // The window's close button does nothing until the export is over.
  if (Tag == kWorking) {
    event->ignore();
    return;
  }
  event->accept();
  QDialog::done(Tag);
}

void TWaveToMp3Dlg::keyPressEvent(QKeyEvent* event) {
  // Escape goes through the cancel button's question instead of rejecting the dialog directly.
  if (event->key() == Qt::Key_Escape) {
    BitBtn1Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TWaveToMp3Dlg::reject() {
  if (Tag == kWorking) return;
  QDialog::done(Tag);
}

}  // namespace orvane
