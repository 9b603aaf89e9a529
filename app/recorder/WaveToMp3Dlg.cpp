#include "app/recorder/WaveToMp3Dlg.h"

#include <fcntl.h>
#include <stdio.h>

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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/recorder/LameCoder.h"
#include "app/controls/WidgetText.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {


// Told after a failed export, before the kept file's name.
constexpr const char* kKeptAsWave = "La registrazione \xE8 stata conservata in formato Wave nel file:";
constexpr const char* kRecordingLost = "Non \xE8 stato possibile conservare la registrazione.";

// Renames from to to unless to exists; false (errno set) otherwise.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: look first.
  if (platform::PathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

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

  FileName.clear();
  Timer1 = new QTimer(this);
  Timer1->setInterval(400);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

TWaveToMp3Dlg::~TWaveToMp3Dlg() {
  if (Coder && encoding_) {
    // Gone while the coder still runs (its loop is further up the stack): it must not
    // call back into this dialog.
    Coder->Abort();
    Coder->OnProgress = nullptr;
    Coder->OnEndProcess = nullptr;
  }
}

void TWaveToMp3Dlg::Timer1Timer() {
  Timer1->stop();
  if (Tag != kWorking) return;
  if (!Coder) {
    Fail("Errore fatale: libreria lame_enc non caricata");
    return;
  }
  QPointer<TWaveToMp3Dlg> self(this);
  Coder->OnEndProcess = [this](TLameCoder&) { LameCoderEndProcess(); };
  Coder->OnProgress = [this](TLameCoder&, std::int16_t percent) { LameCoderProgress(percent); };
  TempFileName = FileName + "-tmp.mp3";
  if (platform::PathExists(TempFileName)) platform::DeleteFile(TempFileName);
  Coder->SetInputFiles({FileName});
  Coder->SetOutputFiles({TempFileName});
  std::string error;
  encoding_ = true;
  try {
    Coder->Encode();
  } catch (const std::exception& e) {
    error = e.what();
    if (error.empty()) error = "Errore fatale";
  }
  if (!self) return;
  encoding_ = false;
  Coder->OnEndProcess = nullptr;
  Coder->OnProgress = nullptr;
  if (!error.empty() && Tag == kWorking) Fail(error);
}

void TWaveToMp3Dlg::LameCoderProgress(int percent) { ProgressBar1->setValue(percent); }

void TWaveToMp3Dlg::LameCoderEndProcess() {
  if (Tag != kWorking) return;
  // One rename replaces the recording with the MP3; if it fails the recording is
  // still whole under its name.
  if (std::rename(TempFileName.c_str(), FileName.c_str()) != 0) {
    Fail("Cannot rename file \"" + TempFileName + "\" to \"" + FileName + "\". " + std::strerror(errno));
    return;
  }
  Finish(kDone);
}

std::string TWaveToMp3Dlg::KeepAsWave(const std::string& recording) {
  if (!platform::FileExists(recording)) return {};
  if (LowerCase(ExtensionOf(recording)) == "wav") return recording;
  const std::string wave = FolderOf(recording) + FileTitleOf(recording) + ".wav";
  if (RenameNoReplace(recording, wave)) return wave;
  return recording;
}

void TWaveToMp3Dlg::Fail(const std::string& error) {
  if (!TempFileName.empty()) platform::DeleteFile(TempFileName);
  KeptFileName = KeepAsWave(FileName);
  std::string text = error;
  if (!text.empty()) text += "\r";
  text += KeptFileName.empty() ? std::string(kRecordingLost) : std::string(kKeptAsWave) + "\r" + Utf8ToCp1252(KeptFileName);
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
  if (!self) return;
  // The export may have ended while the question was open: a finished MP3 is kept.
  if (Tag != kWorking) {
    Finish(Tag);
    return;
  }
  if (answer != platform::DialogAnswer::Yes) return;
  Timer1->stop();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  platform::Pump();
  if (Coder) Coder->Abort();
  for (int i = 0; i < 48 && self; ++i) platform::Pump();
  QGuiApplication::restoreOverrideCursor();
  if (!self) return;
  platform::DeleteFile(FileName);
  if (!TempFileName.empty()) platform::DeleteFile(TempFileName);
  Finish(kCancelled);
}

void TWaveToMp3Dlg::Finish(int tag) {
  Tag = tag;
  QDialog::done(tag);
}

void TWaveToMp3Dlg::closeEvent(QCloseEvent* event) {
  if (Tag == kWorking) {
    event->ignore();
    return;
  }
  event->accept();
  QDialog::done(Tag);
}

void TWaveToMp3Dlg::keyPressEvent(QKeyEvent* event) {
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
