#pragma once
// The main window: an MDI frame holding the reader windows, with the tool bar on top.
// It runs the start-up work once, 250 ms after it is first activated, and on closing
// stops the recording, closes its children and shuts the speech and PDF engines down.
#include <QFont>
#include <QMainWindow>

#include "app/LifetimeServices.h"

class QMdiArea;
class QTimer;
class QToolBar;

namespace orvane {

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
  // One-shot start-up work, armed by the first activation.
  QTimer* CheckVoices = nullptr;
  // Button-state refresh, running from the end of the start-up work.
  QTimer* ControllaPulsantiTimer = nullptr;
  // The shared reading font of every reader window (what the font dialog shows).
  QFont ReadingFont;

  bool ItalianVoiceFound = false;
  int ItalianVoiceIndex = -1;
  bool LameLoaded = false;
  bool PdfEngineLoaded = false;

  // How long closing waits for the recorder to report its file closed.
  static constexpr int kRecordingCloseWaitMs = 5000;

  void FormCreate();
  void FormActivate();
  void CheckVoicesTimer();
  // The closing work; false when a child window refused to close (the main window
  // then stays open).
  bool FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OpenStartupDocument();

  const LifetimeServices& services_;
  QMdiArea* mdiArea_ = nullptr;
  int tag_ = 0;  // 1 after the first activation
  bool shown_ = false;
};

}  // namespace orvane
