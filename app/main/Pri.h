#pragma once
// The main window: an MDI frame holding the reader windows, with the tool bar on top.
// It runs the start-up work once, 250 ms after it is first activated, and on closing
// stops the recording, closes its children and shuts the speech and PDF engines down.
#include <QPointer>

#include "app/services/LifetimeServices.h"
#include "app/services/MainFrame.h"

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMdiSubWindow;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;
class QToolButton;
class QPushButton;

namespace orvane {

// The main window's caption: the program's name, and the caption of the child the user is
// in (active, or the last active while another program is in front) in brackets while that
// child is shown maximised.
QString MainWindowTitle(const QString& program, const QMdiSubWindow* active);

class TAntiPan;
class TTestoLibero;
// The MP3 encoder library is loaded (the recorder's state, RecorderPanel.h).
extern bool LameLoaded;

// The main window: the MDI frame of the reader windows, with the tool bar and the recorder on top.
class TPri : public MainFrame {
  Q_OBJECT
 public:
  // Runs FormCreate. services must outlive the window.
  explicit TPri(const LifetimeServices& services, QWidget* parent = nullptr);
  ~TPri() override;

  QMdiArea* MdiArea() const override { return mdiArea_; }
  QSize FormSize() const override;

  // One-shot start-up work, armed by the first activation.
  QTimer* CheckVoices = nullptr;
  // Button-state refresh, running from the end of the start-up work.
  QTimer* ControllaPulsantiTimer = nullptr;
  // One-shot silent update check (200 ms), started when the voice web browser opens
  // while no check has begun in this process.
  QTimer* VersionCheckerTimer = nullptr;
  bool VersionCheckDone = false;  // a check has begun; never false again

  bool ItalianVoiceFound = false;
  int ItalianVoiceIndex = -1;  // 0-based item of the last Italian voice in voce_cbx

  // Tool buttons on Miopan1, each running a menu command (MainMenus.cpp).
  QToolButton* BitBtn17 = nullptr;  // open PDF document
  QToolButton* BitBtn18 = nullptr;  // open text document
  QToolButton* BitBtn9 = nullptr;   // open other documents
  QToolButton* BitBtn2 = nullptr;   // new text document
  QToolButton* BitBtn10 = nullptr;  // voice web browser
  QToolButton* BitBtn12 = nullptr;  // settings
  QToolButton* BitBtn4 = nullptr;   // the volume panel
  // The logo, kept centred in the client area (FormResize).
  QLabel* Image2 = nullptr;

  // Menus (MainMenus.cpp). An item whose window is built by a part that is not in the
  // program (its hook is empty) is shown disabled.
  QMenu* File1 = nullptr;
  QAction* ApridocumentoPDF1 = nullptr;
  QAction* Apridocumentoditesto1 = nullptr;
  QAction* Apridocumento1 = nullptr;
  QAction* estolibero1 = nullptr;
  QAction* EseguiilBrowserVocale1 = nullptr;
  QAction* Altrisoftware1 = nullptr;
  QAction* Esci1 = nullptr;
  QMenu* Impostazioni2 = nullptr;
  QAction* Impostazioni1 = nullptr;
  QAction* Impostazionidiregisrazione1 = nullptr;
  QAction* Reinstallalevociinitaliano1 = nullptr;
  QAction* Scaricanuovevoci1 = nullptr;
  QAction* Verificasedisponibileunanuovaversione1 = nullptr;
  QMenu* N3 = nullptr;
  QAction* Guidainlinea1 = nullptr;
  QAction* OrvaneHomepage1 = nullptr;
  QAction* OrvaneEMail1 = nullptr;
  QAction* BrenwickHomepage1 = nullptr;

  // Captions, hints and menu captions from the message table.
  void Localize();
  // The PDF document the user picks, in a PDF reader window.
  void ApridocumentoPDF1Click();
  // A free-text window whose open dialog is shown at once; maximised either way.
  void Apridocumentoditesto1Click();
  // An empty free-text window.
  TTestoLibero* estolibero1Click();
  // The empty free-text window of a start without a document, placed below the tool bar.
  TTestoLibero* CreateStartFreeText();
  void EseguiilBrowserVocale1Click();
  void Altrisoftware1Click();
  void Esci1Click();
  void Impostazioni1Click();
  void Impostazionidiregisrazione1Click();
  void Reinstallalevociinitaliano1Click();
  // Asks whether to open the page with new voices; Yes opens it.
  void Scaricanuovevoci1Click();
  void BitBtn8Click() override;
  void Verificasedisponibileunanuovaversione1Click();
  // Stops the timer and runs the silent check, whose answer is dropped.
  void VersionCheckerTimerTimer();
  void Guidainlinea1Click();
  void OrvaneHomepage1Click();
  void OrvaneEMail1Click();
  void BrenwickHomepage1Click();
  // Centres Image2 in the client area.
  void FormResize();

  // Voice and speed (VoiceList.cpp).
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* voce_cbx = nullptr;   // one item per voice of the speech bridge
  QToolButton* BitBtn3 = nullptr;  // shows or hides the voice panel
  QSlider* tb_vel = nullptr;       // the selected voice's speed, 0..20
  int tb_velTag = 0;               // not 0: moving tb_vel sets and stores nothing
  void FillVoiceList() override;
  void SelectItalianVoice() override;
  // Selects the chosen item's voice in the engine and moves tb_vel to its stored speed.
  void voce_cbxSelect();
  // The voice list is about to drop down: both panels go.
  void voce_cbxDropDown();
  void tb_velChange();
  // The voice list can be used only while nothing is read.
  void ControllaPulsantiTimerTimer();

  // The voice panel (VolumePanels.cpp): speed, the engine's own settings, new voices.
  TAntiPan* ImpoVoce = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // close
  QPushButton* BitBtn7 = nullptr;  // the engine's settings dialog
  QPushButton* BitBtn8 = nullptr;  // download voices
  // Shows or hides the voice panel; shown, it takes the engine's speed without storing it.
  void BitBtn3Click();
  void BitBtn1Click();
  void BitBtn7Click();

  // The volume panel (VolumePanels.cpp): master, this program's playback and the voice,
  // each 0..100 with the top loudest.
  TAntiPan* ImpoVol = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QSlider* tb_master = nullptr;
  QSlider* tb_wave = nullptr;
  QSlider* tb_voce = nullptr;
  int tb_masterTag = 0;  // 1 while the program moves the bar itself
  int tb_waveTag = 0;
  int tb_voceTag = 0;
  QPushButton* BitBtn5 = nullptr;  // close
  QPushButton* BitBtn6 = nullptr;  // the desktop's volume control
  // Shows or hides the volume panel; shown, its bars take the current volumes.
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  // Moves the bars to the current volumes; a volume that cannot be read leaves its bar.
  void ShowVolumes();
  void tb_masterChange();
  void tb_waveChange();
  void tb_voceChange();

  bool& LameLoaded = orvane::LameLoaded;
  bool PdfEngineLoaded = false;

  // How long closing waits for the recorder to report its file closed.
  static constexpr int kRecordingCloseWaitMs = 5000;

  // Told by the start-up work when the settings store cannot keep anything (%s: its
  // folder).
  static constexpr const char* kSettingsNotSaved =
      "Impossibile usare la cartella delle impostazioni:\r%s\r"
      "Le modifiche alle impostazioni non verranno salvate.";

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
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab outside the children (ChildWindows.cpp).
  bool focusNextPrevChild(bool next) override;

 private:
  // Tells the user of each settings file found damaged, once.
  void TellDamagedSettings();
  // Tells the user that the settings are not kept (text says why), unless a message
  // has said so already.
  void TellSettingsNotSaved(const std::string& text);
  void OpenStartupDocument();
  // file in a new PDF reader window, closed again when it cannot open the document.
  void OpenPdfDocument(const std::string& file);
  void CreateToolButtons();    // MainMenus.cpp
  void CreateMenus();          // MainMenus.cpp
  void CreateLogo();           // MainMenus.cpp
  void CreateVoiceControls();  // VoiceList.cpp
  void CreateVoicePanel();     // VolumePanels.cpp
  void CreateVolumePanel();    // VolumePanels.cpp
  // Places a panel under the tool bar, left-aligned with the button that shows it.
  void PlacePanel(QWidget* panel, QWidget* button);
  // Shows a panel placed by placeBy, with the keyboard on firstControl.
  void OpenPanel(TAntiPan* panel, QWidget* placeBy, QWidget* firstControl);
  // Hides a panel; when it had the keyboard, opener (its button on the tool bar) gets it.
  void ClosePanel(TAntiPan* panel, QWidget* opener);
  // Escape inside the panel closes it, and so does the keyboard going from it to another
  // control of this window (Ctrl+F6, Tab, a click): an open panel is never left behind.
  void CloseByKeyboard(TAntiPan* panel, QWidget* opener);
  // The children of the multiple-document area (ChildWindows.cpp).
  void WatchChildWindows();
  // A child's or a control's event, seen before it is handled; true when it was taken.
  bool ChildWindowEvent(QObject* watched, QEvent* event);
  // Notes the control of a child where the user has the keyboard, seeing a key pressed on
  // it or a click giving it the keyboard.
  void NoteKeyboardControl(QObject* watched, const QEvent* event);
  // The child that holds control, or null.
  QMdiSubWindow* ChildHolding(QWidget* control) const;
  // A child shown for the first time: active, on top, its main control with the keyboard.
  void BringForward(QMdiSubWindow* child);
  // A control of the tool bar or of one of its panels; these lie outside the children.
  bool OnToolBarSide(const QWidget* w) const;
  // F9, Ctrl+P, Ctrl+D or Ctrl+S pressed on the tool bar or in a panel: presses the
  // button it presses inside the child in front, the keyboard staying where it is; true
  // when the key was taken.
  bool ReadingKeyOnToolBar(QObject* watched, const QKeyEvent& key);
  // The key is a shortcut of an enabled menu item, or a key of SwitchPane.
  bool MainWindowOwnsKey(const QKeyEvent& key) const;
  // Moves the keyboard from the active child to the tool bar, or back; each side gets
  // the control it last had.
  void SwitchPane();
  // Brings the next child forward (the previous one, backward) in the order they were
  // opened, going round, with the keyboard on the control of it that had it last.
  void CycleChildren(bool forward);
  // Gives the keyboard back to the control of child the user had it on, now and once the
  // area's own moves of the keyboard that come with an activation are over.
  void KeepKeyboardControl(QMdiSubWindow* child);
  // Gives the keyboard to control, a control of child, or to child itself when control
  // cannot take it now.
  void GiveKeyboardBack(QMdiSubWindow* child, QWidget* control);
  // Escape that closes a menu of the bar, or pressed on the bar, gives the keyboard back to
  // the control that had it before the menus; the event goes on as before.
  void MenusEscape(QObject* watched, QEvent* event);
  void ScheduleTitle();
  void UpdateTitle();

  const LifetimeServices& services_;
  QMdiArea* mdiArea_ = nullptr;
  int tag_ = 0;  // 1 after the first activation
  bool shown_ = false;
  bool titlePending_ = false;
  bool settingsNotSavedTold_ = false;  // one message says that settings are not kept
  QPointer<QWidget> toolBarFocus_;  // the tool bar control SwitchPane last left, or a panel's
  QPointer<QWidget> childFocus_;    // the child's control SwitchPane last left
  // The main window's own menu bar, kept as menuBar() would make one while the window is
  // being destroyed.
  QPointer<QMenuBar> menuBar_;
  bool pressingInFront_ = false;  // a reading key presses a child's button from the tool bar
  QPointer<QWidget> beforeMenus_;  // the control that had the keyboard before the menu bar took it
};

}  // namespace orvane
