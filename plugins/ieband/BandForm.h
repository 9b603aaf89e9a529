#pragma once
// TBandForm: the band's strip, a flat button "Leggi con Orvane" that hands the page shown
// in its browser to the main program. The page is read through the browser object the
// band was given (the window's document, or each of its frames when it has two or more).
#include <string>

#include <QWidget>

#include "plugins/ieband/BandInterfaces.h"

class QToolButton;

namespace orvane::plugins {

class TBandForm : public QWidget {
 public:
  // Client size of the strip and of its button.
  static constexpr int kClientWidth = 161;
  static constexpr int kClientHeight = 20;
  static constexpr int kButtonWidth = 156;

  explicit TBandForm(QWidget* parent);

  // Reads the page and hands it over (the button's click); failures are shown in a box.
  void SpeedButton1Click();
  // The number of frames of the page, at most 99; 0 without a document or on any error.
  int CountFrames();
  // The text of frame i (code page 1252, CR LF). Throws when the document has no frames
  // container or frame i is not a browser; a frame whose text cannot be read is empty.
  std::string GetFrameText(int i);
  // FormatText and OptimiseForWeb from the main program's settings; a failed read keeps
  // the values they have.
  void ReadSettings();

  platform::ComPtr<IWebBrowser2> Browser;
  bool FormatText = false;
  bool OptimiseForWeb = false;
  QToolButton* SpeedButton1 = nullptr;

 private:
  // The text the button hands over, before reflowing; empty when the page has none.
  std::string PageText();
};

}  // namespace orvane::plugins
