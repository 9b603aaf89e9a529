#pragma once
// The small modal dialog that turns a finished recording into MP3. The recording's WAV
// data is in WaveFileName; the coder encodes it into FileName + "-tmp.mp3", which then
// takes the recording's name FileName, and the WAV file is deleted. A progress bar shows
// the work and the cancel button (after a question) aborts it, losing the recording.
//
// Tag: 0 while working, 1 done, 2 cancelled (no file is left), 3 failed: the encoder or
// the file system refused, the temporary output is gone and the recording is kept as
// WAV (KeptFileName), which the user has been told.
#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvane {

class TLameCoder;

// The MP3 dialog: a finished recording encoded to MP3, with a progress bar and cancel.
class TWaveToMp3Dlg : public QDialog {
  Q_OBJECT
 public:
  explicit TWaveToMp3Dlg(QWidget* parent = nullptr);
  ~TWaveToMp3Dlg() override;

  static constexpr int kWorking = 0;
  static constexpr int kDone = 1;
  static constexpr int kCancelled = 2;
  static constexpr int kFailed = 3;

  // Set by the caller before showing: the recording's MP3 name, and its WAV data.
  std::string FileName;
  std::string WaveFileName;
  TLameCoder* Coder = nullptr;
  // Formed when the export starts.
  std::string TempFileName;
  // After a failure: where the recording's WAV data is now; empty when nothing is left.
  std::string KeptFileName;
  int Tag = kWorking;

  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // cancel
  QTimer* Timer1 = nullptr;        // starts the export 400 ms after creation

  // Closes only once the export is over.
  void reject() override;
  void Timer1Timer();
  void BitBtn1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LameCoderProgress(int percent);
  void Fail(const std::string& error);
  void Finish(int tag);

  bool encoding_ = false;
};

}  // namespace orvane
