#pragma once
// The recorder panel of the main window (`RegSuoPan`) and the recorder behind it: what
// the sound card plays is captured into a PCM WAV file in the recording folder and, when
// the recording format is MP3, encoded to MP3 as soon as the recording stops.
//
// Reader windows drive the recorder only by pressing its buttons, and each only while
// that button is enabled, so that every way of recording goes through the buttons' own
// handlers. The panel is inert (its buttons disabled and unconnected) until the main
// window attaches the recorder to it at start-up; a panel made alone in a test of the
// reader windows therefore records nothing. Main thread only.
#include <QPoint>
#include <cstdint>
#include <string>

#include "app/recorder/WaveRecording.h"
#include "app/controls/TAntiPan.h"
#include "app/recorder/AudioIO.h"
#include "app/recorder/LameCoder.h"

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
// The MP3 encoder library is loaded, so MP3 recording is possible.
extern bool LameLoaded;

// The recorder panel on the main window's tool bar: record, pause, stop, play, settings.
class RecorderPanel : public TAntiPan {
  Q_OBJECT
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

  // Capture device (buffers of 22048 bytes, 44100 Hz stereo until a format is applied)
  // and the MP3 coder the export uses.
  TAudioIn AudioIn1;
  TLameCoder LameCoder1;
  // The open recording.
  WaveRecordingFile RecordingFile;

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

  void AudioIn1Start();
  bool AudioIn1BufferFilled(unsigned char* buffer, int& size);
  void AudioIn1Stop();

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
  // Shows a file error once control is back in the event loop, so that the recorder's
  // device callbacks never wait on a message box.
  void ReportLater(const std::string& text);

  bool attached_ = false;
  QPoint dragFrom_;
  // What the recording in progress was started with: its file and format.
  std::string recordingPath_;
  std::string recordingFormat_;
  // The size limit or a failed write stopped the recording: later buffers are dropped.
  bool stopping_ = false;
};

// Fills the recorder's start-up and closing hooks that the caller left empty: the LAME
// library's load and release, the panel's refresh and source choice, and the stop of a
// running recording when the main window closes.
void AddRecorderServices(LifetimeServices& services);

}  // namespace orvane
