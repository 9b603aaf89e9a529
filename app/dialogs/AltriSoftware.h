#pragma once
// The other-products dialog (TAltriSoftware): the maker's other programs as eleven
// clickable pictures in two columns; a click opens the product's web page. Tab goes from
// picture to picture, and Space or Enter opens the page of the one with the keyboard.
#include <QDialog>
#include <QPixmap>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace orvane {

// One product of the dialog.
struct OtherProduct {
  std::string caption;  // code page 1252
  std::string initials; // drawn on its logo
  unsigned rgb = 0;     // the logo's colour, 0xRRGGBB
  std::string address;  // its web page
};

// The eleven products in the order they are shown: the left column top to bottom, then
// the right one.
const std::vector<OtherProduct>& OtherProducts();

// The other-products dialog.
class TAltriSoftware : public QDialog {
  Q_OBJECT
 public:
  explicit TAltriSoftware(QWidget* parent = nullptr);

  // One per product, in OtherProducts() order: its frame picture (named after its click
  // handler), the logo over it and the caption.
  struct Entry {
    QLabel* frame = nullptr;
    QLabel* logo = nullptr;
    QLabel* caption = nullptr;
  };
  std::vector<Entry> Entries;
  QPushButton* OK = nullptr;

  // Each opens one product's page with the desktop's handler.
  void Image1Click();
  void Image4Click();
  void Image5Click();
  void Image8Click();
  void Image9Click();
  void Image12Click();
  void Image13Click();
  void Image16Click();
  void Image17Click();
  void Image18Click();
  void Image22Click();

  // Enter and Esc close the dialog (Enter on an entry opens its page instead).
  void FormKeyPress(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenProduct(std::size_t index);

  QPixmap framePicture_;
  QPixmap focusedFramePicture_;  // an entry's frame while it has the keyboard
};

}  // namespace orvane
