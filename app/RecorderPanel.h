#pragma once
// The recorder panel of the main window (`RegSuoPan`). Reader windows drive the recorder
// only by pressing its buttons, and each only while that button is enabled, so that every
// way of recording goes through the buttons' own handlers. The buttons start disabled; the
// recorder enables them and connects their clicks.
#include <QWidget>

class QAbstractButton;
class QPushButton;

namespace orvane {

// A recording file is open (set once its header is written, cleared when the recording
// stops). Read by the reader windows and the main window; main thread only.
extern bool RecordingActive;

class RecorderPanel : public QWidget {
  Q_OBJECT
 public:
  explicit RecorderPanel(QWidget* parent = nullptr);

  QPushButton* BitBtn11 = nullptr;  // start or resume
  QPushButton* BitBtn16 = nullptr;  // pause
  QPushButton* BitBtn13 = nullptr;  // stop

  // Clicks button when it exists and is enabled; answers whether it was clicked.
  static bool PressIfEnabled(QAbstractButton* button);

  // The recorder panel of the main window that shows widget, or nullptr when widget is
  // not (yet) inside one.
  static RecorderPanel* Of(const QWidget* widget);
};

}  // namespace orvane
