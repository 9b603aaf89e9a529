#pragma once
// The main window as the reader windows, the dialogs and the hooks of the other rooms see
// it: the MDI area they are placed in, the tool bar they are placed below, the recorder
// panel whose buttons they press, the shared reading font and the few commands they run.
// The main window (app/main) is the one implementation; the rooms below it know only this.
#include <QFont>
#include <QMainWindow>
#include <QSize>

class QMdiArea;
class QToolBar;

namespace orvane {

class RecorderPanel;

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  using QMainWindow::QMainWindow;

  // The MDI area holding the reader windows.
  virtual QMdiArea* MdiArea() const = 0;
  // The outer size the window has, or will have once shown maximised.
  virtual QSize FormSize() const = 0;
  // Loads the speech bridge, lists its voices and selects the saved or the engine's one.
  virtual void FillVoiceList() = 0;
  // Selects the last Italian voice of the list in the engine, when the list has one.
  virtual void SelectItalianVoice() = 0;
  // Asks whether to open the page with new voices; Yes opens it.
  virtual void BitBtn8Click() = 0;

  // Tool bar along the top; reader windows are placed below it.
  QToolBar* Miopan1 = nullptr;
  // The recorder panel, on the tool bar; the reader windows press its buttons.
  RecorderPanel* RegSuoPan = nullptr;
  // The shared reading font of every reader window (what the font dialog shows).
  QFont ReadingFont;
};

}  // namespace orvane
