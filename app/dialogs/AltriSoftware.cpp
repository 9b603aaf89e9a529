/*
 * Builds the other-products dialog: one entry per product, each a focusable frame label carrying a
 * drawn logo and a caption, laid out in two columns above an OK button. Three lists share one
 * index: OtherProducts(), kHandlers and Entries, so entry i opens product i. Every label of an
 * entry sends its events to the dialog's eventFilter. There, a left-button release or Space/Enter
 * on the frame calls the entry's handler, and OpenProduct passes the address to the desktop.
 * Gaining or losing the keyboard swaps the frame between two pictures made once in the
 * constructor.
 */
#include "app/dialogs/AltriSoftware.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "app/controls/WidgetText.h"
#include "app/services/DesktopOpening.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

// Frame and logo sizes, column positions and row spacing in pixels; the constructor derives every
// entry's place and the dialog's size from them.
constexpr int kFrameWidth = 323;
constexpr int kFrameHeight = 57;
constexpr int kLogoSide = 45;
constexpr int kLeftColumnX = 8;
constexpr int kRightColumnX = 344;
constexpr int kLeftColumnRows = 6;
constexpr int kFirstRowY = 8;
constexpr int kRowStep = 72;

// Shown as the tooltip of every label of an entry and as the frame's accessible description.
const char* const kHint = "Fai clic per collegarti al sito e scaricare il software";

// The click handler of each entry, in OtherProducts() order; the frame picture is named
// after it ("Image1" for Image1Click).
// Plain functions rather than pointers to members: the sanitizer build of our compiler
// called the first entry's handler through every member pointer of such a table.
struct Handler {
  // Object name given to the entry's frame label.
  const char* frameName;
  // Called with the dialog when the entry is clicked or pressed from the keyboard.
  void (*click)(TAltriSoftware&);
};
// Must stay in OtherProducts() order: eventFilter calls kHandlers[i] for the labels of Entries[i],
// and the constructor names frame i after kHandlers[i].
const Handler kHandlers[] = {
    {"Image1", [](TAltriSoftware& d) { d.Image1Click(); }},   {"Image4", [](TAltriSoftware& d) { d.Image4Click(); }},
    {"Image5", [](TAltriSoftware& d) { d.Image5Click(); }},   {"Image8", [](TAltriSoftware& d) { d.Image8Click(); }},
    {"Image9", [](TAltriSoftware& d) { d.Image9Click(); }},   {"Image12", [](TAltriSoftware& d) { d.Image12Click(); }},
    {"Image13", [](TAltriSoftware& d) { d.Image13Click(); }}, {"Image16", [](TAltriSoftware& d) { d.Image16Click(); }},
    {"Image17", [](TAltriSoftware& d) { d.Image17Click(); }}, {"Image18", [](TAltriSoftware& d) { d.Image18Click(); }},
    {"Image22", [](TAltriSoftware& d) { d.Image22Click(); }},
};

// A product page on the maker's site (text 42).
std::string MakerPage(const char* path) { return GetMessageText(42) + "prodotti/" + path + "/"; }

// The frame behind an entry: a soft grey band with a thin border, or, while the entry has
// the keyboard, a thick one in the colour of a selection.
QPixmap FramePicture(const QColor& focusColour = {}) {
  // White underneath, so the corners left outside the rounded band stay white like the dialog.
  QPixmap picture(kFrameWidth, kFrameHeight);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // A vertical gradient, light at the top and darker at the bottom of the band.
  QLinearGradient shade(0, 0, 0, kFrameHeight);
  shade.setColorAt(0, QColor(0xF7, 0xF9, 0xFC));
  shade.setColorAt(1, QColor(0xDD, 0xE4, 0xEE));
  QPainterPath band;
  // The half-pixel inset puts the 1-pixel border on whole pixels, so it is drawn sharp rather than
  // smeared over two.
  band.addRoundedRect(QRectF(0.5, 0.5, kFrameWidth - 1, kFrameHeight - 1), 8, 8);
  p.fillPath(band, shade);
  // A default-constructed QColor is invalid, so FramePicture() with no argument takes the
  // thin-border branch.
  if (focusColour.isValid()) {
    QPainterPath inner;
    // Inset by 1.5 with a 3-pixel pen, so the thick border stays inside the picture and is not cut
    // off at its edges.
    inner.addRoundedRect(QRectF(1.5, 1.5, kFrameWidth - 3, kFrameHeight - 3), 7, 7);
    p.setPen(QPen(focusColour, 3));
    p.drawPath(inner);
  } else {
    p.setPen(QPen(QColor(0x9A, 0xA8, 0xBC), 1));
    p.drawPath(band);
  }
  return picture;
}

// A product's logo: its initials in white on a rounded square of its colour.
QPixmap LogoPicture(const OtherProduct& product) {
  // Transparent, so the frame's band shows around the rounded corners of the square.
  QPixmap picture(kLogoSide, kLogoSide);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // rgb is 0xRRGGBB; for 0xC0392B the square shades from a lighter red at the top left to a darker
  // red at the bottom right.
  const QColor colour = QColor::fromRgb(product.rgb);
  QLinearGradient shade(0, 0, kLogoSide, kLogoSide);
  shade.setColorAt(0, colour.lighter(130));
  shade.setColorAt(1, colour.darker(120));
  QPainterPath square;
  square.addRoundedRect(QRectF(1, 1, kLogoSide - 2, kLogoSide - 2), 9, 9);
  p.fillPath(square, shade);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(18);
  p.setFont(font);
  p.setPen(Qt::white);
  // The initials pass through WidgetText, the same conversion as the captions.
  p.drawText(QRect(0, 0, kLogoSide, kLogoSide), Qt::AlignCenter, WidgetText(product.initials));
  return picture;
}

}  // namespace

// Built once, on the first call; message texts 42 and 43 are read at that moment.
const std::vector<OtherProduct>& OtherProducts() {
  static const std::vector<OtherProduct> products = {
      {"Orvane - lettore vocale di documenti", "Or", 0x1F6FB2, GetMessageText(43)},
      {"Orvane Registratore - voce in MP3", "Re", 0xC0392B, MakerPage("registratore")},
      {"Brenwick Ingranditore - schermo leggibile", "In", 0x27AE60, MakerPage("ingranditore")},
      {"Brenwick Dettato - scrivere con la voce", "De", 0x8E44AD, MakerPage("dettato")},
      {"Brenwick Scanner - testo dalla carta", "Sc", 0xD35400, MakerPage("scanner")},
      {"Brenwick Posta Parlante", "Po", 0x16A085, MakerPage("posta-parlante")},
      {"Brenwick Agenda - promemoria a voce", "Ag", 0x2C3E50, MakerPage("agenda")},
      {"Brenwick Rubrica", "Ru", 0x7F8C8D, MakerPage("rubrica")},
      {"Brenwick Libri - audiolibri da testo", "Li", 0xB7950B, MakerPage("libri")},
      {"Brenwick Traduttore", "Tr", 0x2874A6, MakerPage("traduttore")},
      {"Brenwick Tastiera - scrittura facilitata", "Ta", 0x943126, MakerPage("tastiera")},
  };
  return products;
}

TAltriSoftware::TAltriSoftware(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Gli altri software"));
  setAutoFillBackground(true);
  // A white window background, so the white corners of the frame pictures blend into the dialog.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  // Both pictures are made once and only swapped in eventFilter, never redrawn per entry.
  framePicture_ = FramePicture();
  // The focus colour is the active Highlight colour of the dialog's palette; only the Window
  // colour was changed above.
  focusedFramePicture_ = FramePicture(palette().color(QPalette::Active, QPalette::Highlight));
  const std::vector<OtherProduct>& products = OtherProducts();
  static_assert(std::size(kHandlers) == 11);
  // Bounded by both lists, so a shorter product list leaves handlers unused rather than indexing
  // past its end.
  for (std::size_t i = 0; i < products.size() && i < std::size(kHandlers); ++i) {
    const bool left = i < kLeftColumnRows;
    const int x = left ? kLeftColumnX : kRightColumnX;
    // Entries 0 to 5 fill the left column, 6 and up the right one; entry 7 goes at x 344, y 8 + 72
    // × 1 = 80.
    const int y = kFirstRowY + kRowStep * static_cast<int>(left ? i : i - kLeftColumnRows);
    Entry entry;
    entry.frame = new QLabel(this);
    // eventFilter does not use the name; it matches entries by their label pointers.
    entry.frame->setObjectName(QString::fromLatin1(kHandlers[i].frameName));
    entry.frame->setPixmap(framePicture_);
    // Tab goes from entry to entry, in the order they are listed, then to OK.
    entry.frame->setFocusPolicy(Qt::StrongFocus);
    // A screen reader announces the caption when the frame takes the keyboard, because the frame
    // is the only focusable part.
    entry.frame->setAccessibleName(WidgetText(products[i].caption));
    entry.frame->setAccessibleDescription(WidgetText(kHint));
    entry.frame->setGeometry(x, y, kFrameWidth, kFrameHeight);
    // Logo and caption are children of the frame, so their geometry is relative to it and they
    // move with it.
    entry.logo = new QLabel(entry.frame);
    entry.logo->setPixmap(LogoPicture(products[i]));
    // Centred vertically: (57 − 45) / 2 = 6 pixels from the frame's top.
    entry.logo->setGeometry(6, (kFrameHeight - kLogoSide) / 2, kLogoSide, kLogoSide);
    entry.caption = new QLabel(WidgetText(products[i].caption), entry.frame);
    // The caption starts 8 pixels right of the logo, at x 59, and is 323 − 45 − 20 = 258 pixels
    // wide.
    entry.caption->setGeometry(6 + kLogoSide + 8, 0, kFrameWidth - kLogoSide - 20, kFrameHeight);
    entry.caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // All three labels get the filter, so a click on the logo or the caption opens the page just
    // as a click on the frame does.
    for (QLabel* part : {entry.frame, entry.logo, entry.caption}) {
      part->setCursor(Qt::PointingHandCursor);
      part->setToolTip(WidgetText(kHint));
      part->installEventFilter(this);
    }
    // Entries[i] belongs to product i; eventFilter relies on this index.
    Entries.push_back(entry);
  }

  OK = new QPushButton(QStringLiteral("OK"), this);
  OK->setObjectName(QStringLiteral("OK"));
  OK->setDefault(true);
  // The bottom edge of the sixth left-hand row: 8 + 72 × 5 + 57 = 425.
  const int bottom = kFirstRowY + kRowStep * (kLeftColumnRows - 1) + kFrameHeight;
  // Right-aligned under the right column: x 344 + 323 − 90 = 577, y 437.
  OK->setGeometry(kRightColumnX + kFrameWidth - 90, bottom + 12, 90, 28);
  connect(OK, &QPushButton::clicked, this, &QDialog::accept);
  // The dialog opens with the keyboard on OK, where Enter closes it; Tab goes on to the entries.
  OK->setFocus();
  // 344 + 323 + 8 = 675 wide, 425 + 52 = 477 high, leaving room for the button and a margin below
  // it.
  setFixedSize(kRightColumnX + kFrameWidth + kLeftColumnX, bottom + 52);
}

// An index past the list is ignored, so no handler can open a missing product.
void TAltriSoftware::OpenProduct(std::size_t index) {
  if (index < OtherProducts().size()) OpenOnDesktop(this, OtherProducts()[index].address);
}

// Each handler opens the product at its position in OtherProducts(); Image1 is product 0 and
// Image22 is product 10.
void TAltriSoftware::Image1Click() { OpenProduct(0); }
void TAltriSoftware::Image4Click() { OpenProduct(1); }
void TAltriSoftware::Image5Click() { OpenProduct(2); }
void TAltriSoftware::Image8Click() { OpenProduct(3); }
void TAltriSoftware::Image9Click() { OpenProduct(4); }
void TAltriSoftware::Image12Click() { OpenProduct(5); }
void TAltriSoftware::Image13Click() { OpenProduct(6); }
void TAltriSoftware::Image16Click() { OpenProduct(7); }
void TAltriSoftware::Image17Click() { OpenProduct(8); }
void TAltriSoftware::Image18Click() { OpenProduct(9); }
void TAltriSoftware::Image22Click() { OpenProduct(10); }

// Finds the entry that owns the watched label, acts on that entry's events, and passes everything
// else to QDialog.
bool TAltriSoftware::eventFilter(QObject* watched, QEvent* event) {
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const Entry& e = Entries[i];
    if (watched != e.frame && watched != e.logo && watched != e.caption) continue;
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        // Only a left-button release opens the page; other buttons fall through to the base
        // filter.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        kHandlers[i].click(*this);
        // Returning true consumes the release, so the label itself never sees it.
        return true;
      case QEvent::KeyPress: {
        // Space, and Enter, press the entry that has the keyboard, as they press a button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the frame reacts, since the frame alone takes the keyboard; consuming Enter here
        // keeps it from reaching keyPressEvent, which would close the dialog.
        if (watched != e.frame || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) break;
        kHandlers[i].click(*this);
        return true;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // Swaps the frame picture so the thick selection-coloured border shows only while the
        // frame has the keyboard.
        if (watched == e.frame) e.frame->setPixmap(event->type() == QEvent::FocusIn ? focusedFramePicture_ : framePicture_);
        break;
      default: break;
    }
    // Each label belongs to one entry, so the search stops at the first match.
    break;
  }
  return QDialog::eventFilter(watched, event);
}

// Escape calls accept() just as Enter does, so exec() reports Accepted whichever key closed the
// dialog.
void TAltriSoftware::FormKeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) accept();
}

void TAltriSoftware::keyPressEvent(QKeyEvent* event) {
  FormKeyPress(event->key());
  // Once FormKeyPress has closed the dialog, the key is not handed on to QDialog.
  if (!isVisible()) return;
  QDialog::keyPressEvent(event);
}

}  // namespace orvane
