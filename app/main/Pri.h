#pragma once
// The main window: an MDI frame holding the reader windows, with the tool bar on top.
// It runs the start-up work once, 250 ms after it is first activated, and on closing
// stops the recording, closes its children and shuts the speech and PDF engines down.
#include <QFont>
#include <QMainWindow>

#include "app/main/LifetimeServices.h"

class QComboBox;
class QGroupBox;
class QMdiArea;
class QSlider;
class QTimer;
class QToolBar;

namespace orvane {

class RecorderPanel;
// The MP3 encoder library is loaded (the recorder's state, RecorderPanel.h).
extern bool LameLoaded;

// The main window: the MDI frame of the reader windows, with the tool bar and the recorder on top.
class TPri : public QMainWindow {
  Q_OBJECT
 public:
  // Runs FormCreate. services must outlive the window.
  explicit TPri(const LifetimeServices& services, QWidget* parent = nullptr);
  ~TPri() override;

  QMdiArea* MdiArea() const { return mdiArea_; }
  // The outer size the window has, or will have once shown maximised.
  QSize FormSize() const;

  // Tool bar along the top; reader windows are placed below it.
  QToolBar* Miopan1 = nullptr;
  // The recorder panel, on the tool bar; the reader windows press its buttons.
  RecorderPanel* RegSuoPan = nullptr;
  // One-shot start-up work, armed by the first activation.
  QTimer* CheckVoices = nullptr;
  // Button-state refresh, running from the end of the start-up work.
  QTimer* ControllaPulsantiTimer = nullptr;
  // The shared reading font of every reader window (what the font dialog shows).
  QFont ReadingFont;

  bool ItalianVoiceFound = false;
  int ItalianVoiceIndex = -1;  // 0-based item of the last Italian voice in voce_cbx

  // Voice and speed (VoiceList.cpp).
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* voce_cbx = nullptr;  // one item per voice of the speech bridge
  QSlider* tb_vel = nullptr;      // the selected voice's speed, 0..20
  int tb_velTag = 0;              // not 0: moving tb_vel sets and stores nothing
  // Loads the speech bridge, lists its voices and selects the saved or the engine's one.
  void FillVoiceList();
  // Selects the chosen item's voice in the engine and moves tb_vel to its stored speed.
  void voce_cbxSelect();
  void tb_velChange();

  bool& LameLoaded = orvane::LameLoaded;
  bool PdfEngineLoaded = false;

  // How long closing waits for the recorder to report its file closed.
  static constexpr int kRecordingCloseWaitMs = 5000;

  void FormCreate();
  void FormActivate();
  void CheckVoicesTimer();
  // Opens a document the user picks (OpenDocument); reading waits for the user.
  void Apridocumento1Click();
  // Opens file, from the open command and from the start-up work alike: converted into a
  // new temporary text, reflowed when FormattazioneAutomatica is on, then shown in a text
  // reader window (external: a plug-in handed it over). The window, or nullptr when the
  // conversion failed or was cancelled or no window opened (ApriFile.cpp).
  QWidget* OpenDocument(const std::string& file, bool external);
  // The closing work; false when a child window refused to close (the main window
  // then stays open).
  bool FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OpenStartupDocument();
  void CreateVoiceControls();  // VoiceList.cpp

  const LifetimeServices& services_;
  QMdiArea* mdiArea_ = nullptr;
  int tag_ = 0;  // 1 after the first activation
  bool shown_ = false;
};

}  // namespace orvane
