/*
 * Builds the shared picture-and-message layout on a given dialog and returns the created controls,
 * so each caller adds its own buttons below them. The controls get the object names the dialogs'
 * fields and tests look up.
 */
#include "app/dialogs/PictureMessage.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/TJusLab.h"
#include "app/controls/WidgetText.h"

namespace orvane {

PictureMessage BuildPictureMessage(QDialog& dialog, QStyle::StandardPixmap picture, int checkText) {
  PictureMessage m;
  dialog.setWindowTitle(WidgetMessage(13));
  m.layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  m.image = new QLabel(&dialog);
  m.image->setObjectName(QStringLiteral("Image1"));
  // The style's standard icon is drawn at 48 by 48 pixels and kept at the top of the row.
  m.image->setPixmap(dialog.style()->standardIcon(picture).pixmap(48, 48));
  m.image->setAlignment(Qt::AlignTop);
  row->addWidget(m.image);
  m.text = new TJusLab(&dialog);
  m.text->setObjectName(QStringLiteral("JusLab1"));
  m.text->setMinimumWidth(380);
  m.text->SetAutoSize(true);
  // Stretch 1 gives the message all the extra width, over a minimum of 380.
  row->addWidget(m.text, 1);
  m.layout->addLayout(row);
  m.check = new QCheckBox(WidgetMessage(checkText), &dialog);
  m.check->setObjectName(QStringLiteral("CheckBox1"));
  m.layout->addWidget(m.check);
  return m;
}

// It returns the same button, so it can wrap the new expression directly.
QPushButton* MakeBoldDefault(QPushButton* button) {
  button->setDefault(true);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  return button;
}

}  // namespace orvane
