/*
 * Builds the password dialog from nested layouts, fills its texts from message numbers, and runs
 * it modally through Ask, which hands back the typed text as PDFDocEncoding bytes.
 * CreateChiediPwdPdf keeps the single instance in a QPointer, so the dialog is built on first use
 * and built again only after that instance has been destroyed.
 */
#include "app/pdf/PdfPasswordPrompt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/controls/WidgetText.h"
#include "app/pdf/PdfPassword.h"

namespace orvane {

// A QPointer turns null when the dialog is deleted, for instance with its parent, so
// CreateChiediPwdPdf never hands out a dangling one.
QPointer<TChiediPwdPdf> ChiediPwdPdf;

TChiediPwdPdf::TChiediPwdPdf(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChiediPwdPdf"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  // Laid out, not placed: the texts come from the language files and the screen's font, so
  // fixed places would cut them or let the edit cover the label.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(18);
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* inside = new QVBoxLayout(bevel);
  inside->setContentsMargins(16, 16, 16, 16);
  inside->setSpacing(12);
  Label1 = new QLabel(bevel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  inside->addWidget(Label1);
  auto* row = new QHBoxLayout;
  Label2 = new QLabel(bevel);
  Label2->setObjectName(QStringLiteral("Label2"));
  Edit1 = new QLineEdit(bevel);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setMinimumWidth(129);
  row->addStretch(1);
  row->addWidget(Label2);
  row->addWidget(Edit1);
  row->addStretch(1);
  inside->addLayout(row);
  column->addWidget(bevel);
  auto* buttons = new QHBoxLayout;
  OKBtn = new QPushButton(this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch(1);
  column->addLayout(buttons);
  // Fixes the dialog at its layout's size hint, so it grows with the texts set in FormCreate and
  // cannot be resized.
  column->setSizeConstraint(QLayout::SetFixedSize);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
  FormCreate();
}

void TChiediPwdPdf::FormCreate() {
  setWindowTitle(WidgetMessage(247));
  Label1->setText(WidgetMessage(248));
  // One line for the usual text, wrapped only when a language makes it very long.
  Label1->setMinimumWidth(std::min(Label1->fontMetrics().horizontalAdvance(Label1->text()), 560));
  Label2->setText(WidgetMessage(249));
  OKBtn->setText(WidgetMessage(83));
  CancelBtn->setText(WidgetMessage(35));
}

bool TChiediPwdPdf::Ask(std::string& password) {
  Edit1->setFocus();
  if (exec() != QDialog::Accepted) return false;
  // The text is converted only on OK; after Cancel, password is left as the caller gave it.
  password = PdfPasswordBytes(Edit1->text().toStdU16String());
  return true;
}

TChiediPwdPdf& CreateChiediPwdPdf(QWidget* parent) {
  // parent counts only when the dialog is first made.
  if (!ChiediPwdPdf) ChiediPwdPdf = new TChiediPwdPdf(parent);
  return *ChiediPwdPdf;
}

}  // namespace orvane
