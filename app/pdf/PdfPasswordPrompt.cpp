#include "app/pdf/PdfPasswordPrompt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls/WidgetText.h"

namespace orvane {

QPointer<TChiediPwdPdf> ChiediPwdPdf;

TChiediPwdPdf::TChiediPwdPdf(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChiediPwdPdf"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(369, 165);
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(16, 16, 337, 89);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(32, 32);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(69, 64);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setGeometry(170, 61, 129, 21);
  OKBtn = new QPushButton(this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(103, 123, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(191, 123, 75, 25);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
  FormCreate();
}

void TChiediPwdPdf::FormCreate() {
  setWindowTitle(WidgetMessage(247));
  Label1->setText(WidgetMessage(248));
  Label1->adjustSize();
  Label2->setText(WidgetMessage(249));
  Label2->adjustSize();
  OKBtn->setText(WidgetMessage(83));
  CancelBtn->setText(WidgetMessage(35));
}

bool TChiediPwdPdf::Ask(std::string& password) {
  Edit1->setFocus();
  if (exec() != QDialog::Accepted) return false;
  password = Edit1->text().toStdString();
  return true;
}

TChiediPwdPdf& CreateChiediPwdPdf(QWidget* parent) {
  if (!ChiediPwdPdf) ChiediPwdPdf = new TChiediPwdPdf(parent);
  return *ChiediPwdPdf;
}

}  // namespace orvane
