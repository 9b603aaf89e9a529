// The main window's menus, tool buttons and logo, their texts, and the commands they run.
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/controls/WidgetText.h"
#include "app/dialogs/HelpWindow.h"
#include "app/main/Pri.h"
#include "app/reading/TestoLibero.h"
#include "app/recorder/RecorderPanel.h"
#include "app/services/DesktopOpening.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

// Adds a button to the end of bar and returns it. It shows its icon alone when given one, else its
// text alone. The text is set in either case.
QToolButton* AddToolButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& text) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(icon);
  button->setText(text);
  // A null icon, as passed for the PDF and TXT buttons, makes a text button.
  button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setIconSize(QSize(24, 24));
  // With 24-pixel icons, 36 by 36 gives each button room around its icon even when its text is
  // short.
  button->setMinimumSize(36, 36);
  bar->addWidget(button);
  return button;
}

// Adds an item with no caption, since Localize gives every item its text later. The item keeps no
// shortcut unless one is passed.
QAction* AddItem(QMenu* menu, const char* name, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(QString());
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  return action;
}

// Shared by the waves and by the dark end of the name's gradient, so the two parts of the logo
// match.
const QColor kLogoBlue(40, 80, 150);

// The logo's three sound waves, spreading to the right of (x, y); scale 1 is the logo's
// own size, 54 pixels from the centre to the outer wave.
void DrawWaves(QPainter& p, double x, double y, double scale) {
  // The pen width scales with the waves, for example 5 pixels at scale 1 and about 2.2 in the
  // 32-pixel icon.
  p.setPen(QPen(kLogoBlue, 5 * scale, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    // Radii of 18, 34 and 50 times scale, so the three arcs are 16 apart.
    const double r = (18 + 16 * i) * scale;
    // Angles are in sixteenths of a degree. The arc starts at -45 degrees and spans 90, so it runs
    // from 45 degrees below to 45 degrees above the right-hand horizontal. Its height is therefore
    // about 0.7 of r on each side.
    p.drawArc(QRectF(x - r, y - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
  }
}

// The icon of the program's windows: the logo's waves alone.
QIcon ProgramIcon() {
  QIcon icon;
  // One picture for each of these sizes; the icon then picks the nearest size wherever it is
  // drawn.
  for (int side : {16, 32, 64}) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The outer wave spans 0.7 of its radius up and down: it just fits.
    const double scale = side / 72.0;
    // For side 32 the scale is about 0.444, so the centre sits at (3.6, 16). The outer radius of
    // about 22.2 then reaches x of about 25.8, inside the 32 pixels.
    DrawWaves(p, 8 * scale, side / 2.0, scale);
    p.end();
    icon.addPixmap(picture);
  }
  return icon;
}

// The program's logo: its name over three sound waves, painted once at start.
QPixmap LogoPicture() {
  // The family name only asks for a sans-serif face; the platform's font matching picks the real
  // one.
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(52);
  font.setBold(true);
  const QString name = QStringLiteral("Orvane");
  const int textLeft = 100;
  // The width is the 100 pixels before the text, plus the text's advance, plus a 10-pixel margin.
  // For example, a 190-pixel name gives 300 by 110.
  const QSize size(textLeft + QFontMetrics(font).horizontalAdvance(name) + 10, 110);
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The centre is at height 55, half of 110. The outer arc ends at x 90, short of the text's left
  // edge at 100, so the waves never touch the name.
  DrawWaves(p, 40, 55, 1.0);
  p.setFont(font);
  // A vertical gradient from y 20 to y 90: lighter at the top, logo blue at the bottom.
  QLinearGradient fill(0, 20, 0, 90);
  fill.setColorAt(0, kLogoBlue.lighter(150));
  fill.setColorAt(1, kLogoBlue);
  // drawText fills the letters with the pen, so the gradient goes into the pen's brush.
  p.setPen(QPen(fill, 1));
  p.drawText(QRect(textLeft, 0, size.width() - textLeft, size.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
  return picture;
}

}  // namespace

// Fills the Miopan1 tool bar from left to right, in the order of these calls. Icons come from the
// current style, so they follow the desktop's look. The tool tips are set in Localize.
void TPri::CreateToolButtons() {
  QStyle* look = style();
  BitBtn17 = AddToolButton(Miopan1, "BitBtn17", {}, QStringLiteral("PDF"));
  BitBtn18 = AddToolButton(Miopan1, "BitBtn18", {}, QStringLiteral("TXT"));
  BitBtn9 = AddToolButton(Miopan1, "BitBtn9", look->standardIcon(QStyle::SP_DirOpenIcon), {});
  BitBtn2 = AddToolButton(Miopan1, "BitBtn2", look->standardIcon(QStyle::SP_FileIcon), {});
  BitBtn10 = AddToolButton(Miopan1, "BitBtn10", look->standardIcon(QStyle::SP_DriveNetIcon), {});
  BitBtn12 = AddToolButton(Miopan1, "BitBtn12", {}, QString::fromUtf16(u"\u2699"));
  BitBtn4 = AddToolButton(Miopan1, "BitBtn4", look->standardIcon(QStyle::SP_MediaVolume), {});
}

// Builds the three menus with empty titles and items, because Localize gives every text later.
// menuBar_ is kept for MenusEscape and for the focus watch below. The shortcuts set here are also
// the ones MainWindowOwnsKey claims back from any control inside a child.
void TPri::CreateMenus() {
  QMenuBar* bar = menuBar();
  menuBar_ = bar;
  File1 = bar->addMenu(QString());
  File1->setObjectName(QStringLiteral("File1"));
  ApridocumentoPDF1 = AddItem(File1, "ApridocumentoPDF1", Qt::Key_F2);
  Apridocumentoditesto1 = AddItem(File1, "Apridocumentoditesto1", Qt::Key_F3);
  Apridocumento1 = AddItem(File1, "Apridocumento1", Qt::Key_F4);
  estolibero1 = AddItem(File1, "estolibero1", Qt::Key_F5);
  EseguiilBrowserVocale1 = AddItem(File1, "EseguiilBrowserVocale1", Qt::Key_F6);
  File1->addSeparator();
  Altrisoftware1 = AddItem(File1, "Altrisoftware1");
  File1->addSeparator();
  Esci1 = AddItem(File1, "Esci1");

  Impostazioni2 = bar->addMenu(QString());
  Impostazioni2->setObjectName(QStringLiteral("Impostazioni2"));
  Impostazioni1 = AddItem(Impostazioni2, "Impostazioni1");
  Impostazionidiregisrazione1 = AddItem(Impostazioni2, "Impostazionidiregisrazione1");
  Impostazioni2->addSeparator();
  Reinstallalevociinitaliano1 = AddItem(Impostazioni2, "Reinstallalevociinitaliano1");
  Scaricanuovevoci1 = AddItem(Impostazioni2, "Scaricanuovevoci1");
  Impostazioni2->addSeparator();
  Verificasedisponibileunanuovaversione1 = AddItem(Impostazioni2, "Verificasedisponibileunanuovaversione1");

  N3 = bar->addMenu(QString());
  N3->setObjectName(QStringLiteral("N3"));
  Guidainlinea1 = AddItem(N3, "Guidainlinea1", Qt::Key_F1);
  N3->addSeparator();
  OrvaneHomepage1 = AddItem(N3, "OrvaneHomepage1");
  OrvaneEMail1 = AddItem(N3, "OrvaneEMail1");
  BrenwickHomepage1 = AddItem(N3, "BrenwickHomepage1");

  // Items whose handler takes nothing and returns nothing are connected from this table.
  const struct {
    QAction* item;
    void (TPri::*handler)();
  } handlers[] = {
      {ApridocumentoPDF1, &TPri::ApridocumentoPDF1Click},
      {Apridocumentoditesto1, &TPri::Apridocumentoditesto1Click},
      {Apridocumento1, &TPri::Apridocumento1Click},
      {EseguiilBrowserVocale1, &TPri::EseguiilBrowserVocale1Click},
      {Altrisoftware1, &TPri::Altrisoftware1Click},
      {Esci1, &TPri::Esci1Click},
      {Impostazioni1, &TPri::Impostazioni1Click},
      {Impostazionidiregisrazione1, &TPri::Impostazionidiregisrazione1Click},
      {Reinstallalevociinitaliano1, &TPri::Reinstallalevociinitaliano1Click},
      {Scaricanuovevoci1, &TPri::Scaricanuovevoci1Click},
      {Verificasedisponibileunanuovaversione1, &TPri::Verificasedisponibileunanuovaversione1Click},
      {Guidainlinea1, &TPri::Guidainlinea1Click},
      {OrvaneHomepage1, &TPri::OrvaneHomepage1Click},
      {OrvaneEMail1, &TPri::OrvaneEMail1Click},
      {BrenwickHomepage1, &TPri::BrenwickHomepage1Click},
  };
  for (const auto& h : handlers) connect(h.item, &QAction::triggered, this, h.handler);
  // estolibero1Click returns the new window, so it does not fit the table's handler type and is
  // connected through a lambda.
  connect(estolibero1, &QAction::triggered, this, [this] { estolibero1Click(); });

  // A window that no part of the program makes is never pretended: its command is off.
  ApridocumentoPDF1->setEnabled(services_.createPdfReader && services_.openPdfDocument);
  Apridocumento1->setEnabled(services_.convertDocument && services_.createTextReader);
  EseguiilBrowserVocale1->setEnabled(static_cast<bool>(services_.createWebBrowser));
  Altrisoftware1->setEnabled(static_cast<bool>(services_.showOtherProducts));
  Impostazioni1->setEnabled(static_cast<bool>(services_.openSettings));
  Reinstallalevociinitaliano1->setEnabled(static_cast<bool>(services_.reinstallItalianVoices));
  Verificasedisponibileunanuovaversione1->setEnabled(static_cast<bool>(services_.checkForUpdate));

  // Each tool button runs its menu command and is off with it.
  const struct {
    QToolButton* button;
    QAction* item;
  } buttons[] = {{BitBtn17, ApridocumentoPDF1}, {BitBtn18, Apridocumentoditesto1}, {BitBtn9, Apridocumento1},
                 {BitBtn2, estolibero1},        {BitBtn10, EseguiilBrowserVocale1}, {BitBtn12, Impostazioni1}};
  // Each button takes its item's state as it is at this point.
  for (const auto& b : buttons) {
    b.button->setEnabled(b.item->isEnabled());
    // A click triggers the item itself, so the button and the menu run one handler.
    connect(b.button, &QToolButton::clicked, b.item, &QAction::trigger);
  }
  // The volume button has no menu item and goes straight to its handler.
  connect(BitBtn4, &QToolButton::clicked, this, &TPri::BitBtn4Click);

  // The menu bar takes the keyboard as Alt or a menu's key opens a menu.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Notes the control the keyboard came from when it moves onto the menu bar from inside this
    // window. Moves from another window, or within the bar, leave the note as it was.
    if (now && now == menuBar_ && old && old != now && isAncestorOf(old)) beforeMenus_ = old;
  });
}

// Acts only on Escape pressed on the bar itself or on one of its top menus. A submenu's action is
// not among the bar's actions, so a submenu is left to the toolkit.
void TPri::MenusEscape(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return;
  const auto* menu = qobject_cast<QMenu*>(watched);
  if (!menuBar_ || (watched != menuBar_ && !(menu && menuBar_->actions().contains(menu->menuAction())))) return;
  // The toolkit leaves the menu bar with the keyboard after Escape closes a menu, and at
  // times after Escape on the bar too: once it has done, the control that had the
  // keyboard before the menus gets it back, and the bar leaves its keyboard mode as it
  // loses the focus.
  QTimer::singleShot(0, this, [this] {
    // If a menu is still open, or the keyboard has left the bar by itself, nothing is done.
    if (QApplication::activePopupWidget() || !menuBar_ || QApplication::focusWidget() != menuBar_) return;
    // The noted control is used if it can still take the keyboard. Otherwise the active child's
    // own focus control is used; GiveKeyboardBack falls back to the child itself when that fails.
    QWidget* control = beforeMenus_;
    if (control && control->isVisible() && control->isEnabled())
      control->setFocus(Qt::MenuBarFocusReason);
    else if (QMdiSubWindow* child = mdiArea_->activeSubWindow())
      GiveKeyboardBack(child, child->focusWidget());
  });
}

// Sets every caption, tool tip and label from the message table by number. Each widget named here
// is used without a check, so all of them, BitBtn3 included, must exist before this runs.
void TPri::Localize() {
  setWindowTitle(WidgetMessage(1));
  const struct {
    QWidget* widget;
    int text;
  } hints[] = {{BitBtn17, 251}, {BitBtn3, 103}, {BitBtn2, 104}, {BitBtn4, 105},
               {BitBtn9, 106},  {BitBtn10, 107}, {BitBtn12, 108}, {BitBtn18, 254}};
  for (const auto& h : hints) h.widget->setToolTip(WidgetMessage(h.text));
  GroupBox1->setTitle(WidgetMessage(250));

  const struct {
    QLabel* label;
    int text;
  } labels[] = {{Label1, 109}, {Label2, 110}, {Label3, 111}, {Label4, 114}, {Label5, 115}, {Label6, 116}};
  for (const auto& l : labels) l.label->setText(WidgetMessage(l.text));
  const struct {
    QPushButton* button;
    int text;
  } panelButtons[] = {{BitBtn5, 112}, {BitBtn1, 112}, {BitBtn6, 113}, {BitBtn7, 113}, {BitBtn8, 117}};
  for (const auto& b : panelButtons) b.button->setText(WidgetMessage(b.text));

  File1->setTitle(WidgetMessage(118));
  Impostazioni2->setTitle(WidgetMessage(122));
  N3->setTitle(WidgetMessage(124));
  const struct {
    QAction* item;
    int text;
  } items[] = {{ApridocumentoPDF1, 252},
               {Apridocumentoditesto1, 253},
               {Apridocumento1, 119},
               {estolibero1, 120},
               {EseguiilBrowserVocale1, 121},
               {Esci1, 123},
               {Impostazioni1, 216},
               {Impostazionidiregisrazione1, 217},
               {Reinstallalevociinitaliano1, 218},
               {Scaricanuovevoci1, 264},
               {Verificasedisponibileunanuovaversione1, 219},
               {Guidainlinea1, 125},
               {OrvaneHomepage1, 126},
               {OrvaneEMail1, 127},
               {BrenwickHomepage1, 128}};
  for (const auto& i : items) i.item->setText(WidgetMessage(i.text));
  // The only caption the table has no text for.
  Altrisoftware1->setText(QStringLiteral("Altri software"));
}

// The reader is held by a QPointer because opening may pump events and close it. A reader whose
// document fails to open is closed, so no empty window stays.
void TPri::OpenPdfDocument(const std::string& file) {
  if (services_.createPdfReader && services_.openPdfDocument) {
    QPointer<QWidget> reader = services_.createPdfReader(*this);
    if (reader && !services_.openPdfDocument(reader.data(), file) && reader) reader->close();
  }
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  unsetCursor();
}

// Opens any file the dialog accepts, with filter text 131. The file's existence is checked again
// after the dialog returns.
void TPri::Apridocumento1Click() {
  platform::FileDialogSetup setup;
  setup.filter = GetMessageText(131);
  setup.defaultExt = "*.*";
  // A name of no file is told in the dialog, which stays for another choice.
  setup.mustExist = true;
  const platform::FileDialogResult picked = platform::CurrentDialogs().OpenFile(this, setup);
  if (!picked.accepted || !platform::FileExists(picked.fileName)) return;
  OpenDocument(picked.fileName, false);
}

void TPri::ApridocumentoPDF1Click() {
  // Does nothing while its menu item is off, for any caller.
  if (!ApridocumentoPDF1->isEnabled()) return;
  platform::FileDialogSetup setup;
  setup.filter = GetMessageText(235);
  setup.defaultExt = "*.pdf";
  setup.mustExist = true;
  const platform::FileDialogResult picked = platform::CurrentDialogs().OpenFile(this, setup);
  if (picked.accepted && platform::FileExists(picked.fileName)) OpenPdfDocument(picked.fileName);
}

void TPri::Apridocumentoditesto1Click() {
  // A new free-text window is made, and its own open command runs at once.
  QPointer<TTestoLibero> window = estolibero1Click();
  window->SpeedButton1Click();
  // The open dialog pumps events; the window may have been closed meanwhile.
  if (window) window->showMaximized();
}

// Showing the window inside the area sends the Show event that ChildWindowEvent handles on first
// showing. That handler gives the window its icon and brings it forward. The area's sub-window
// takes ownership of the window.
TTestoLibero* TPri::estolibero1Click() {
  auto* window = new TTestoLibero;
  mdiArea_->addSubWindow(window);
  window->show();
  return window;
}

void TPri::EseguiilBrowserVocale1Click() {
  if (!services_.createWebBrowser || !services_.createWebBrowser(*this)) return;
  // A silent update check is started by the timer only after a browser window has been made, and
  // only if no check has run yet.
  if (!VersionCheckDone) VersionCheckerTimer->start();
}

void TPri::Altrisoftware1Click() {
  if (services_.showOtherProducts) services_.showOtherProducts(*this);
}

void TPri::Esci1Click() { close(); }

void TPri::Impostazioni1Click() {
  if (services_.openSettings) services_.openSettings(*this);
}

void TPri::Impostazionidiregisrazione1Click() { RegSuoPan->Impostazionidiregisrazione1Click(); }

void TPri::Reinstallalevociinitaliano1Click() {
  if (services_.reinstallItalianVoices) services_.reinstallItalianVoices(*this);
}

void TPri::Scaricanuovevoci1Click() {
  const std::string site = GetMessageText(43);
  // The site address fills both places in question 100. Yes opens address 263 on the desktop.
  const std::string question = FormatMessage(GetMessageText(100), {site, site});
  if (platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Question, question, GetMessageText(1),
                                             platform::MessageButtons::YesNo) == platform::DialogAnswer::Yes)
    OpenOnDesktop(this, GetMessageText(263));
}

void TPri::BitBtn8Click() { Scaricanuovevoci1Click(); }

void TPri::Verificasedisponibileunanuovaversione1Click() {
  if (!services_.checkForUpdate) return;
  // Set before the check, so a later browser window does not start the silent check as well.
  VersionCheckDone = true;
  services_.checkForUpdate(*this);
}

void TPri::VersionCheckerTimerTimer() {
  // Stopped first so the silent check runs at most once per start. Without the silent service
  // VersionCheckDone stays false, and the next browser window starts the timer again.
  VersionCheckerTimer->stop();
  if (!services_.checkForUpdateSilently) return;
  VersionCheckDone = true;
  services_.checkForUpdateSilently(*this);
}

void TPri::Guidainlinea1Click() { ShowHelpPage("introduzione.htm"); }

void TPri::OrvaneHomepage1Click() { OpenOnDesktop(this, GetMessageText(43)); }

// The table holds the bare address, so the mail scheme is added here.
void TPri::OrvaneEMail1Click() { OpenOnDesktop(this, "mailto:" + GetMessageText(44)); }

void TPri::BrenwickHomepage1Click() { OpenOnDesktop(this, GetMessageText(42)); }

// Centres the logo in the document area. For example, a 300 by 110 logo in an 800 by 600 viewport
// lands at (250, 245). A viewport smaller than the logo gives negative offsets, which crop the
// logo equally on both sides.
void TPri::FormResize() {
  const QWidget* client = mdiArea_->viewport();
  const QSize picture = Image2->pixmap().size();
  Image2->setGeometry((client->width() - picture.width()) / 2, (client->height() - picture.height()) / 2,
                      picture.width(), picture.height());
}

void TPri::CreateLogo() {
  // The logo is placed on the viewport, the same parent as the children.
  Image2 = new QLabel(mdiArea_->viewport());
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(LogoPicture());
  // The children are given it as they are first shown (ChildWindows.cpp).
  setWindowIcon(ProgramIcon());
  // Clicks on the logo pass through to the area.
  Image2->setAttribute(Qt::WA_TransparentForMouseEvents);
  // lower() puts the logo under the children.
  Image2->lower();
  // Lets this window's event filter see the viewport's events.
  mdiArea_->viewport()->installEventFilter(this);
}

}  // namespace orvane
