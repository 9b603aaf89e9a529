#pragma once
// The recorder panel of the main window (`RegSuoPan`): it shows the recorder behind it
// (Recorder.h), which captures what the sound card plays into a PCM WAV file in the
// recording folder and, when the recording format is MP3, encodes it to MP3 as soon as
// the recording stops. The panel's buttons drive the recorder; its labels and buttons
// follow the recorder's state; the MP3 export runs in its dialog.
//
// Reader windows drive the recorder only by pressing its buttons, and each only while
// that button is enabled, so that every way of recording goes through the buttons' own
// handlers. The panel is inert (its buttons disabled and unconnected) until the main
// window attaches the recorder to it at start-up; a panel made alone in a test of the
// reader windows therefore records nothing. Main thread only.
#include <QPoint>
#include <cstdint>
#include <span>
#include <utility>
#include <string>

#include "app/controls/TAntiPan.h"
#include "app/recorder/Recorder.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace orvane {

struct LifetimeServices;

// A recording file is open (set once its header is written, cleared when the recording
// stops). Read by the reader windows and the main window.
extern bool RecordingActive;
// Buffers are dropped instead of written.
extern bool RecordingPaused;

// The recorder panel on the main window's tool bar: record, pause, stop, play, settings.
class RecorderPanel : public TAntiPan, private RecorderListener {
  Q_OBJECT
  // First, so that the references to its parts below are bound to a made recorder.
  Recorder recorder_;

 public:
  explicit RecorderPanel(QWidget* parent = nullptr);
  ~RecorderPanel() override;

  QPushButton* BitBtn11 = nullptr;  // start or resume
  QPushButton* BitBtn16 = nullptr;  // pause
  QPushButton* BitBtn13 = nullptr;  // stop
  QPushButton* BitBtn14 = nullptr;  // play the recording
  QPushButton* BitBtn15 = nullptr;  // recorder settings
  QLabel* Label7 = nullptr;         // title strip
  QLabel* Label8 = nullptr;         // elapsed time
  QLabel* Label9 = nullptr;         // the recording's name; click to choose another
  QLabel* Label10 = nullptr;        // file size
  QToolButton* Image1 = nullptr;    // help

  Recorder& TheRecorder() { return recorder_; }
  // The recorder's capture device, the MP3 coder the export uses, and the open recording.
  TAudioIn& AudioIn1 = recorder_.Device();
  TLameCoder& LameCoder1 = recorder_.Coder();
  WaveRecordingFile& RecordingFile = recorder_.File();

  // Clicks button when it exists and is enabled; answers whether it was clicked.
  static bool PressIfEnabled(QAbstractButton* button);

  // The recorder panel of the main window that shows widget, or nullptr when widget is
  // not (yet) inside one.
  static RecorderPanel* Of(const QWidget* widget);

  // Connects the buttons, labels and device to the recorder and enables the start and
  // settings buttons. Done once, by the main window's start-up.
  void AttachRecorder();
  bool RecorderAttached() const { return attached_; }
  // The panel the recorder is attached to, or nullptr.
  static RecorderPanel* Main();

  void UpdateRecorderPanel();
  // Picks the recording source on the sound card's mixer (at start-up).
  void ChooseRecordingSource();
  // Sets the device and the coder for the recording format (before each start). MP3 is
  // refused while the encoder is not loaded: the format becomes WAV with a new name.
  void ApplyRecordingFormat();

  void BitBtn11Click();
  void BitBtn16Click();
  void BitBtn13Click();
  void BitBtn14Click();
  // Runs the recorder settings dialog; on its second page unless fromButton.
  void BitBtn15Click(bool fromButton = true);
  void Label9Click();
  void Label9MouseEnter();
  void Label9MouseLeave();
  void Image1Click();
  // The main window's menu command for the recorder settings.
  void Impostazionidiregisrazione1Click();

  // Dragging: a press of any button on the panel, its labels or icon remembers the
  // point (global coordinates); moving with the left button held moves the panel.
  void RegSuoPanMouseDown(const QPoint& global);
  void RegSuoPanMouseMove(Qt::MouseButtons buttons, const QPoint& global);

  // The save dialog of the next recording's name, asked again until the answer is
  // usable. needsEncoderMessage is the question shown for an MP3 name while the encoder
  // is not loaded: Yes answers OpenEncoderSettings, No asks for the name again.
  struct WaveSaveAnswer {
    enum Kind { Cancelled, Chosen, OpenEncoderSettings } kind = Cancelled;
    std::string fileName;   // UTF-8, with the extension the filter adds
    std::string extension;  // lower-cased: "wav" or "mp3"
  };
  static WaveSaveAnswer AskRecordingName(QWidget* owner, int needsEncoderMessage);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // Enables the buttons for the recorder's state.
  void ShowRecorderState();
  // The buttons in the panel's order, each with whether it is to be on, before those to be
  // off are turned off: moves the keyboard off a button that goes off.
  void KeepKeyboardInPanel(std::span<const std::pair<QPushButton*, bool>> buttons);
  // What the recorder tells the panel.
  void RecorderChanged(Recorder& recorder) override;
  void RecorderProgress(std::int64_t fileSize, std::int64_t seconds) override;
  void RecorderFinished(std::int64_t fileSize) override;
  // Shown once control is back in the event loop, so that the recorder's device
  // events never wait on a message box.
  void RecorderFailed(const std::string& text) override;
  // Runs the export dialog; a cancelled export leaves neither file.
  std::string RecorderEncode(Recorder& recorder, const std::string& wave, const std::string& path) override;
  // The recording settings as they are now.
  static RecordingSetup CurrentSetup();

  bool attached_ = false;
  QPoint dragFrom_;
};

// Fills the recorder's start-up and closing hooks that the caller left empty: the LAME
// library's load and release, the panel's refresh and source choice, and the stop of a
// running recording when the main window closes.
void AddRecorderServices(LifetimeServices& services);

// How the panel names the recording: its folder (folder ends with '/' or is empty) and
// name, the home folder written as "~/".
std::string ShownRecordingName(const std::string& folder, const std::string& name, std::string home);

}  // namespace orvane
