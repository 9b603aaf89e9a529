#pragma once
// The converting dialog: turns one document into a temporary text file with FileToText
// while an open book turns its pages, offers the readable-text fallback when the
// conversion fails, and lets the user cancel. Its tag tells the outcome: 1 while
// converting (the dialog refuses to close), 13 converted, 17 failed or cancelled; the
// text file is deleted unless the tag is 13.
#include <QPixmap>
#include <optional>
#include <string>

#include "app/documents/BusyDialog.h"
#include "app/services/LifetimeServices.h"
#include "app/documents/converters/FileToText.h"

class QLabel;
class QPushButton;
class QTimer;

namespace orvane {

class TJusLab;

// The animation: one tick of Timer1 moves its tag from `tag` to the step's tag; the picture
// shown is the strip's 54 x 46 frame at x, and the next tick comes after intervalMs.
struct AnimationStep {
  int tag = 0;
  int x = 0;
  int intervalMs = 0;
};
AnimationStep NextAnimationStep(int tag);

// Twelve 54 x 46 pictures of a page being turned, side by side (648 x 46); the
// animation plays them from the right end to the left.
QPixmap DrawAnimationStrip();

// The converting dialog: a document becomes a temporary text while a book turns its pages.
class TApriFile : public BusyDialog {
  Q_OBJECT
 public:
  // sourceFileName and textFileName are UTF-8; textFileName is usually a fresh
  // NewTempTextFileName.
  TApriFile(std::string sourceFileName, std::string textFileName, QWidget* parent = nullptr);
  ~TApriFile() override;

  std::string SourceFileName;
  std::string TextFileName;
  // The converters FileToText and ExtractReadableText call; tests put fakes here.
  ConverterSet Converters = StandardConverters();

  int Tag() const { return tag_; }

  QLabel* Label1 = nullptr;
  TJusLab* Label2 = nullptr;  // the document's name
  QPushButton* BitBtn1 = nullptr;  // cancel
  QLabel* PaintBox1 = nullptr;     // the animation
  QTimer* Timer1 = nullptr;
  QTimer* AvviaAperturaTimer = nullptr;
  int Timer1Tag = 0;

  void Timer1Timer();
  void AvviaAperturaTimerTimer();
  void BitBtn1Click();
  bool FormCloseQuery() const { return tag_ != 1; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool Busy() const override { return !FormCloseQuery(); }
  void CancelPressed() override { BitBtn1Click(); }
  void Finish() override { FormClose(); }

 private:
  void FormClose();
  void ShowFrame(int x);

  QPixmap strip_;
  int tag_ = 0;
  bool activated_ = false;
  bool closed_ = false;
};

// Runs the converting dialog on file (owned by owner) into a new temporary text file:
// that file's name when the tag came back 13, nothing otherwise.
std::optional<std::string> ConvertDocument(QWidget* owner, const std::string& file);

// Fills the document hooks of services that are still empty: converting a document and
// formatting its text. createTextReader belongs to the text reader (AddTextReaderServices).
void AddDocumentServices(LifetimeServices& services);

}  // namespace orvane
