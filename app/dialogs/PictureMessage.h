#pragma once
// The shape the conflicting-programs warning and the voice offer share: a picture at the
// left of a justified message, a check box under them, and the buttons' row below.
#include <QStyle>

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class TJusLab;

struct PictureMessage {
  QVBoxLayout* layout = nullptr;  // the dialog's; the caller adds the buttons' row
  QLabel* image = nullptr;        // named "Image1"
  TJusLab* text = nullptr;        // named "JusLab1"
  QCheckBox* check = nullptr;     // named "CheckBox1", captioned with checkText
};

// Lays the controls out on dialog, which owns them, and captions it with message 13.
PictureMessage BuildPictureMessage(QDialog& dialog, QStyle::StandardPixmap picture, int checkText);

// Makes button the dialog's default button, in bold.
QPushButton* MakeBoldDefault(QPushButton* button);

}  // namespace orvane
