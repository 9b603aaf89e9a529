#include "app/web/WebBrw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/controls/MemoAdapter.h"
#include "app/controls/WidgetText.h"
#include "app/services/MainWindowLayout.h"
#include "app/services/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "app/speech/SpeechBinding.h"
#include "app/web/TypedAddresses.h"
#include "common/MessageTable.h"
#include "common/TextRoutines.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

constexpr int kMaxFrames = 99;

// Nothing but blanks and line breaks: nothing to read.
bool HoldsNoText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// What a key of the window's table does.
enum class KeyAction { None, Read, Pause, Stop };

KeyAction ActionOfKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
  if (held == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_P: return KeyAction::Read;
      case Qt::Key_D: return KeyAction::Pause;
      case Qt::Key_S: return KeyAction::Stop;
      default: return KeyAction::None;
    }
  }
  if (held == Qt::NoModifier && key == Qt::Key_F9) return KeyAction::Read;
  return KeyAction::None;
}

}  // namespace

// The memo as the protocol's text. The memo stays read-only: the page's text is not the
// user's to edit, before, while or after reading.
class WebBrwText final : public ReaderText {
 public:
  explicit WebBrwText(QPlainTextEdit* memo) : memo_(memo) {}
  MemoAdapter& Adapter() { return memo_.Adapter(); }

  std::string_view Text() override { return memo_.Text(); }
  int Length() override { return memo_.Length(); }
  bool IsEmpty() override { return memo_.IsEmpty(); }
  int SelStart() override { return memo_.SelStart(); }
  void Select(int start, int length) override { memo_.Select(start, length); }
  void SetReading(bool) override { memo_.Adapter().SetSelLength(0); }

 private:
  MemoReaderText memo_;
};

// The protocol with the window's differences: Read is offered whenever nothing is read
// (the page's text is taken when it is pressed), and the end of the memo moves on to the
// page's next frame.
class WebBrwReaderProtocol final : public ReaderProtocol {
 public:
  WebBrwReaderProtocol(TWebBrw& window, ReaderText& text) : ReaderProtocol(&window, text), window_(window) {}

  bool GetNextParagraph(int& start, int& end, std::string& text) override {
    for (;;) {
      if (ReaderProtocol::GetNextParagraph(start, end, text)) return true;
      if (!window_.NextFrame()) return false;
      start = 0;
      end = 0;
    }
  }

  void BeginReading() override {
    window_.ShowReadingStrip(true);
    window_.txt->setFocus();
    ReaderProtocol::BeginReading();
  }

  // Read is offered as one state, never turned off and on again on each round of the
  // buttons: a button turned off hands the keyboard on to the next control.
  bool HasTextToRead() override { return true; }

 private:
  TWebBrw& window_;
};

// ---------------------------------------------------------------------------------------

TWebBrw::TWebBrw(std::unique_ptr<platform::BrowserView> view, QWidget* parent)
    : QMdiSubWindow(parent), wb1(std::move(view)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QWidget(body);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  strip_ = std::make_unique<ReaderButtonStrip>(Panel1);
  BitBtn1 = strip_->Add("BitBtn1", {48, 0, QStyle::SP_ArrowBack}, this, &TWebBrw::BitBtn1Click);
  BitBtn2 = strip_->Add("BitBtn2", {49, 0, QStyle::SP_ArrowForward}, this, &TWebBrw::BitBtn2Click);
  BitBtn5 = strip_->Add("BitBtn5", {56, 0, QStyle::SP_BrowserStop}, this, &TWebBrw::BitBtn5Click);
  BitBtn4 = strip_->Add("BitBtn4", {55, 0, QStyle::SP_BrowserReload}, this, &TWebBrw::BitBtn4Click);
  BitBtn6 = strip_->Add("BitBtn6", {57, 0, QStyle::SP_DirHomeIcon}, this, &TWebBrw::BitBtn6Click);
  BitBtn3 = strip_->Add("BitBtn3", {54, 54}, this, &TWebBrw::BitBtn3Click);
  for (QToolButton* browsing : {BitBtn1, BitBtn2, BitBtn5, BitBtn4, BitBtn6, BitBtn3}) browsing->setEnabled(true);
  TalButton1 = strip_->Add("TalButton1", kReadLook, this, &TWebBrw::TalButton1Click);
  TalButton2 = strip_->Add("TalButton2", kPauseLook, this, &TWebBrw::TalButton2Click);
  TalButton4 = strip_->Add("TalButton4", kPreviousParagraphLook, this, &TWebBrw::TalButton4Click);
  TalButton5 = strip_->Add("TalButton5", kNextParagraphLook, this, &TWebBrw::TalButton5Click);
  TalButton3 = strip_->Add("TalButton3", kStopLook, this, &TWebBrw::TalButton3Click);
  strip_->Row()->addStretch(1);
  column->addWidget(Panel1);

  // The address strip places its box by hand (Panel2Resize).
  Panel2 = new QWidget(body);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Label1 = new QLabel(Panel2);
  url_cb = new QComboBox(Panel2);
  url_cb->setObjectName(QStringLiteral("url_cb"));
  url_cb->setEditable(true);
  url_cb->setInsertPolicy(QComboBox::NoInsert);
  url_cb->setCompleter(nullptr);
  url_cb->setMaxVisibleItems(16);
  Panel2->setFixedHeight(url_cb->sizeHint().height() + 6);
  column->addWidget(Panel2);

  Splitter1 = new QSplitter(Qt::Vertical, body);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(wb1->Widget());
  LibroPanel = new QWidget(Splitter1);
  LibroPanel->setObjectName(QStringLiteral("LibroPanel"));
  auto* strip = new QVBoxLayout(LibroPanel);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  Panel5 = new QWidget(LibroPanel);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  auto* frameRow = new QHBoxLayout(Panel5);
  frameRow->setContentsMargins(2, 2, 2, 5);
  frameRow->setSpacing(4);
  Label3 = new QLabel(Panel5);
  cb_numframe = new QComboBox(Panel5);
  cb_numframe->setObjectName(QStringLiteral("cb_numframe"));
  frameRow->addWidget(Label3);
  frameRow->addWidget(cb_numframe);
  frameRow->addStretch(1);
  strip->addWidget(Panel5);
  txt = new QPlainTextEdit(LibroPanel);
  txt->setObjectName(QStringLiteral("txt"));
  txt->setReadOnly(true);
  txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The spoken word stays marked while the focus is on the page or a button.
  QPalette palette = txt->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  txt->setPalette(palette);
  strip->addWidget(txt, 1);
  Splitter1->addWidget(LibroPanel);
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 1);
  column->addWidget(Splitter1, 1);

  Panel3 = new QWidget(body);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* status = new QHBoxLayout(Panel3);
  status->setContentsMargins(2, 1, 2, 1);
  Label2 = new QLabel(Panel3);
  ProgressBar1 = new QProgressBar(Panel3);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumWidth(150);
  status->addWidget(Label2, 1);
  status->addWidget(ProgressBar1);
  column->addWidget(Panel3);
  setWidget(body);

  connect(url_cb, &QComboBox::activated, this, [this] { url_cbClick(); });
  connect(cb_numframe, &QComboBox::activated, this, [this] { cb_numframeClick(); });
  // The window's keys come before those of its controls, the page's included (whose
  // widgets WebEngine makes and replaces by itself), and before the main window's menus.
  qApp->installEventFilter(this);

  platform::BrowserViewEvents events;
  events.titleChanged = [this](const std::string& title) { wb1TitleChange(title); };
  events.statusTextChanged = [this](const std::string& text) { wb1StatusTextChange(text); };
  events.progressChanged = [this](int value, int maximum) { wb1ProgressChange(value, maximum); };
  events.beforeNavigate = [this](const std::string& address, bool top) { wb1BeforeNavigate2(address, top); };
  events.documentComplete = [this] { wb1DocumentComplete(); };
  events.newWindow = [this] { return wb1NewWindow2(); };
  events.windowClosing = [this] { wb1WindowClosing(); };
  wb1->SetEvents(std::move(events));

  text_ = std::make_unique<WebBrwText>(txt);
  reader_ = std::make_unique<WebBrwReaderProtocol>(*this, *text_);
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  reader_->showButtons = [this](const ReaderButtonStates& b) {
    ShowReadingStates(b);
    if (ReadingState == kReadingIdle || !reader_->OwnsReading()) ShowReadingStrip(false);
  };

  FormCreate();
  // The keyboard goes to the page from the start.
  wb1->Widget()->setFocus();
}

TWebBrw::~TWebBrw() {
  qApp->removeEventFilter(this);
  // A window freed without closing must not keep the program reading for nobody.
  reader_->Abandon();
  // The page goes before the window's widgets, so that no event of it reaches them.
  wb1->SetEvents({});
  wb1.reset();
}

void TWebBrw::FormCreate() {
  Localize();
  url_cb->addItems(ReadTypedAddresses(SettingsStore()));
  // Nothing is selected until an address is gone to.
  url_cb->setCurrentIndex(-1);
  reader_->ReadingNumber = 0;
  ShowFrameBar(false);
  ShowReadingStrip(false);
  ProgressBar1->hide();
  UpdateButtons();
  reader_->Timer1->start();
}

void TWebBrw::Localize() {
  setWindowTitle(WidgetMessage(53));
  strip_->Localize();
  Label1->setText(WidgetMessage(58));
  Label3->setText(WidgetMessage(59));
  Panel2Resize();
}

void TWebBrw::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  // The memo takes the shared reading font once the window sits in the main window.
  if (fontTaken_) return;
  if (auto* pri = qobject_cast<MainFrame*>(window())) {
    txt->setFont(pri->ReadingFont);
    fontTaken_ = true;
  }
}

ReaderProtocol& TWebBrw::Reader() { return *reader_; }

MemoAdapter& TWebBrw::Memo() { return text_->Adapter(); }

QPrinter& TWebBrw::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

TWebBrw* TWebBrw::Open(QMdiArea* area, QSize size) {
  std::unique_ptr<platform::BrowserView> view = platform::CreateBrowserView();
  if (!view) return nullptr;
  auto* window = new TWebBrw(std::move(view));
  if (area) area->addSubWindow(window);
  if (size.isValid()) window->resize(size);
  window->show();
  return window;
}

void TWebBrw::ShowMessage(int text) {
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(text),
                                         GetMessageText(13), platform::MessageButtons::Ok);
}

// --- browsing --------------------------------------------------------------------------

void TWebBrw::Navigate(const QString& address) {
  if (address.isEmpty()) return;
  int index = url_cb->findText(address, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    url_cb->insertItem(0, address);
    index = 0;
  }
  url_cb->setCurrentIndex(index);
  url_cb->lineEdit()->deselect();
  if (!wb1->Navigate(address.toStdString())) ShowMessage(50);
}

void TWebBrw::url_cbKeyPress() {
  QStringList listed;
  for (int i = 0; i < url_cb->count(); ++i) listed.push_back(url_cb->itemText(i));
  Navigate(AddressToNavigate(listed, url_cb->currentText(), url_cb->currentIndex() >= 0));
}

void TWebBrw::url_cbClick() { url_cbKeyPress(); }

void TWebBrw::BitBtn1Click() { wb1->Back(); }
void TWebBrw::BitBtn2Click() { wb1->Forward(); }
void TWebBrw::BitBtn4Click() { wb1->Reload(); }
void TWebBrw::BitBtn5Click() { wb1->Stop(); }
void TWebBrw::BitBtn6Click() { Navigate(WidgetText(WebBrwHomePage)); }

void TWebBrw::BitBtn3Click() {
  const QPointer<TWebBrw> alive(this);
  QPrinter& printer = Printer();
  if (!platform::CurrentDialogs().PrinterSetup(this, &printer) || !alive) return;
  const bool printed = wb1->Print(printer);
  if (alive && !printed) ShowMessage(51);
}

void TWebBrw::Panel2Resize() {
  const int height = Panel2->height();
  Label1->adjustSize();
  Label1->move(4, (height - Label1->height()) / 2);
  const int boxHeight = url_cb->sizeHint().height();
  url_cb->setGeometry(Label1->geometry().right() + 1 + 5, (height - boxHeight) / 2,
                      std::max(0, Panel2->width() - Label1->width() - 15), boxHeight);
}

void TWebBrw::wb1TitleChange(const std::string& title) {
  setWindowTitle(WidgetMessage(53) + QStringLiteral(" - ") + QString::fromStdString(title));
}

void TWebBrw::wb1StatusTextChange(const std::string& text) {
  Label2->setText(QStringLiteral(" ") + QString::fromStdString(text));
}

void TWebBrw::wb1ProgressChange(int value, int maximum) {
  if (maximum == 0 || value >= maximum) {
    ProgressBar1->hide();
    return;
  }
  ProgressBar1->show();
  if (ProgressBar1->minimum() > value) ProgressBar1->setMinimum(value);
  ProgressBar1->setMaximum(maximum);
  ProgressBar1->setValue(value);
}

void TWebBrw::wb1BeforeNavigate2(const std::string& address, bool topFrame) {
  if (topFrame || url_cb->currentText().isEmpty()) url_cb->setEditText(QString::fromStdString(address));
  wb1->Widget()->setFocus();
}

void TWebBrw::wb1DocumentComplete() {
  url_cb->setEditText(QString::fromStdString(wb1->Location()));
  wb1->Widget()->setFocus();
}

platform::BrowserView* TWebBrw::wb1NewWindow2() {
  if (!WebBrwApriNuoveFinestre) return nullptr;
  TWebBrw* other = Open(mdiArea(), size());
  return other ? &other->Browser() : nullptr;
}

void TWebBrw::wb1WindowClosing() {
  // Closed once the page's event is over: the page goes with the window.
  QTimer::singleShot(0, this, [this] { close(); });
}

// --- reading ---------------------------------------------------------------------------

int TWebBrw::CountFrames() {
  // The page is read with events running, in which this window may be closed and freed:
  // the answer is kept only by a window still there.
  const QPointer<TWebBrw> alive(this);
  platform::PageContent content = wb1->Content();
  if (!alive) return 0;
  page_ = std::move(content);
  return std::min(static_cast<int>(page_.frames.size()), kMaxFrames);
}

std::string TWebBrw::GetFrameText(int i) const {
  if (i < 0 || i >= static_cast<int>(page_.frames.size())) return {};
  return Utf8ToCp1252BestFit(page_.frames[static_cast<std::size_t>(i)]);
}

void TWebBrw::ShowFrameBar(bool shown) { Panel5->setVisible(shown); }

void TWebBrw::ShowReadingStrip(bool shown) {
  const bool appearing = shown && LibroPanel->isHidden();
  LibroPanel->setVisible(shown);
  Panel3->setVisible(!shown);
  if (!appearing) return;
  // The memo asks for more room than the page view, so the splitter would give it almost
  // all of it: the page being read stays in view above a strip of a third of the height.
  const int total = Splitter1->height() - Splitter1->handleWidth();
  if (total > 0) Splitter1->setSizes({total - total / 3, total / 3});
}

bool TWebBrw::TakePageText() {
  ShowFrameBar(false);
  txt->clear();
  FrameTexts.clear();
  const QPointer<TWebBrw> alive(this);
  // Reading the page runs events: the window may close, another may begin reading.
  const int n = CountFrames();
  if (!alive || ReadingState != kReadingIdle) return false;
  MemoAdapter& memo = Memo();
  if (n >= 2) {
    cb_numframe->clear();
    for (int i = 1; i <= n; ++i) cb_numframe->addItem(QString::number(i));
    cb_numframe->setCurrentIndex(0);
    ShowFrameBar(true);
    for (int i = 0; i < n; ++i) FrameTexts.push_back(GetFrameText(i) + "\r\n");
    memo.SetText(FrameTexts[0]);
  }
  // Frames of another origin read empty: then the page's own text is taken.
  if (HoldsNoText(memo.Text())) memo.SetText(Utf8ToCp1252BestFit(page_.body));
  if (HoldsNoText(memo.Text())) {
    txt->clear();
    ShowMessage(52);
    return false;
  }
  if (FormattazioneAutomatica) {
    // The page tells its links and navigation apart, so that the noise filter thins out
    // those and leaves the page's own short lines to be read.
    NavigationTexts navigation;
    if (OttimizzaPerWebInFormattaTesto) {
      for (const std::string& part : page_.navigation) navigation.Add(Utf8ToCp1252BestFit(part));
    }
    std::string text = memo.Text();
    // The formatting runs events too.
    FormatTextForReading(text, OttimizzaPerWebInFormattaTesto, &navigation);
    if (!alive || ReadingState != kReadingIdle) return false;
    memo.SetText(text);
  }
  return true;
}

void TWebBrw::ShowFrame(int i) {
  txt->clear();
  if (i >= 0 && i < static_cast<int>(FrameTexts.size())) Memo().SetText(FrameTexts[static_cast<std::size_t>(i)]);
}

bool TWebBrw::NextFrame() {
  if (Panel5->isHidden()) return false;
  const int next = cb_numframe->currentIndex() + 1;
  if (next >= cb_numframe->count()) return false;
  cb_numframe->setCurrentIndex(next);
  ShowFrame(next);
  txt->setFocus();
  return true;
}

void TWebBrw::TalButton1Click() {
  if (!reader_->Buttons.read) return;
  if (ReadingState == kReadingIdle && !TakePageText()) return;
  reader_->Read();
}

void TWebBrw::cb_numframeClick() {
  if (ReadingState == kReadingIdle || !reader_->OwnsReading()) return;
  if (ReadingState == kReadingPaused) {
    ReadingState = kReadingSpeaking;
    SpeechBinding::Resume();
  }
  reader_->UpdateButtons();
  ShowFrame(cb_numframe->currentIndex());
  if (HoldsNoText(Memo().Text())) {
    reader_->Stop();
    ShowMessage(52);
    return;
  }
  txt->setFocus();
  // Goes on from the frame's start as "next paragraph" goes on from a paragraph's end:
  // the interrupted paragraph's events are dropped while the engine settles.
  reader_->ParagraphText.clear();
  reader_->ParagraphStart = 0;
  reader_->ParagraphEnd = 0;
  reader_->NextParagraph();
}

void TWebBrw::TalButton2Click() { reader_->Pause(); }
void TWebBrw::TalButton3Click() { reader_->Stop(); }
void TWebBrw::TalButton4Click() { reader_->PreviousParagraph(); }
void TWebBrw::TalButton5Click() { reader_->NextParagraph(); }
void TWebBrw::UpdateButtons() { reader_->UpdateButtons(); }

bool TWebBrw::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  switch (ActionOfKey(key, modifiers)) {
    case KeyAction::None: return false;
    case KeyAction::Read: TalButton1Click(); break;
    case KeyAction::Pause: TalButton2Click(); break;
    case KeyAction::Stop: TalButton3Click(); break;
  }
  return true;
}

bool TWebBrw::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == Panel2 && type == QEvent::Resize) {
    Panel2Resize();
  } else if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
    // The receiver is only compared with this window's widgets, never called: WebEngine's
    // own items get key events too, built without the type information a cast would need.
    QWidget* widget = watched == this ? this : nullptr;
    if (!widget)
      for (QWidget* child : findChildren<QWidget*>())
        if (child == watched && isAncestorOf(child)) widget = child;
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget) {
      // The box is its edit line's focus proxy: keys come to either.
      if (type == QEvent::KeyPress && (watched == url_cb || watched == url_cb->lineEdit()) &&
          (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        url_cbKeyPress();
        return true;
      }
      if (ActionOfKey(key->key(), key->modifiers()) != KeyAction::None) {
        // Claimed as the window's own, so that no shortcut takes it; acted on when pressed.
        key->accept();
        if (type == QEvent::KeyPress) FormKeyDown(key->key(), key->modifiers());
        return true;
      }
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TWebBrw::closeEvent(QCloseEvent* event) {
  const QPointer<TWebBrw> alive(this);
  reader_->CloseQuery();
  if (!alive) return;
  QMdiSubWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

void AddWebBrowserServices(LifetimeServices& services) {
  if (services.createWebBrowser) return;
  services.createWebBrowser = [](MainFrame& pri) -> QWidget* {
    const QSize size = pri.FormSize();
    const WindowBounds b = FreeTextWindowBounds(size.width(), size.height(), pri.Miopan1->height());
    TWebBrw* window = TWebBrw::Open(pri.MdiArea(), QSize(b.width, std::max(b.height, 300)));
    if (!window) return nullptr;
    window->move(b.left, b.top);
    window->Navigate(WidgetText(WebBrwHomePage));
    return window;
  };
}

}  // namespace orvane
