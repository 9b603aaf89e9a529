#pragma once
// The dialog that asks for the password of an encrypted PDF document. One instance,
// ChiediPwdPdf, lives from just after the main window is made until the program ends; its
// edit keeps the last password typed, also for the next document.
#include <QDialog>
#include <QPointer>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The password prompt of encrypted PDF documents.
class TChiediPwdPdf : public QDialog {
  Q_OBJECT
 public:
  explicit TChiediPwdPdf(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;  // the password, shown masked
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Shows the dialog modally; the password typed, as the document's security handler takes
  // it (PdfPasswordBytes), when closed with OK.
  bool Ask(std::string& password);

 private:
  void FormCreate();
};

// The one instance; null until made.
extern QPointer<TChiediPwdPdf> ChiediPwdPdf;

// Makes the one instance when there is none yet, parented to parent (the main window).
TChiediPwdPdf& CreateChiediPwdPdf(QWidget* parent);

}  // namespace orvane
