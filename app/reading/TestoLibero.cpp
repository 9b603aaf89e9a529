#include "app/reading/TestoLibero.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/services/MainFrame.h"
#include "app/services/QuitRequest.h"
#include "app/reading/ReaderProtocol.h"
#include "app/recorder/RecorderPanel.h"
#include "app/controls/TAntiPan.h"
#include "app/controls/MemoAdapter.h"
#include "app/controls/WidgetText.h"
#include "app/settings/Settings.h"
#include "app/reading/DialogFont.h"
#include "app/reading/FreeTextFile.h"
#include "app/reading/MemoSearch.h"
#include "app/reading/PrintLayout.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// Shown when a text cannot be written; the file's name and the reason follow.
constexpr const char* kSaveFailedText = "Impossibile salvare il file.";
// Asked before a text is saved that holds characters the file's code page cannot hold.
constexpr const char* kCharactersLostText =
    "Il testo contiene caratteri che non possono essere salvati: nel file diventeranno \"?\".\r"
    "Salvare comunque?";

// The text box of the window: a pasted text comes in as the code page will hold it, each
// character it lacks in its nearest form ("-" for the minus sign, "o" for "ő"), so that
// the window shows what a save writes; what has no such form stays, and a save tells of it.
class FreeTextMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    if (!source || !source->hasText()) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    QMimeData mapped;
    mapped.setText(QString::fromStdU16String(WithCp1252BestFit(source->text().toStdU16String())));
    QPlainTextEdit::insertFromMimeData(&mapped);
  }
};

// A handler acts only while its button is enabled; the panel being disabled is checked
// by the callers that can reach a button while it is (the keys, the closing question).
bool ButtonEnabled(const QToolButton* button) { return button && button->isEnabledTo(button->parentWidget()); }

// The text file dialogs' common setup: text 130's filter, ".txt" added to a bare name.
platform::FileDialogSetup TextFileDialogSetup(const std::string& fileName) {
  platform::FileDialogSetup setup;
  setup.filter = GetMessageText(130);
  setup.defaultExt = "*.txt";
  setup.fileName = fileName;
  return setup;
}

// Whether writing to path would replace an existing file other than own (the text's
// own file, empty for none), the same file reached by another name counting as own.
bool ReplacesAnotherFile(const std::string& path, const std::string& own) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::path(path), error)) return false;
  if (own.empty()) return true;
  return !std::filesystem::equivalent(std::filesystem::path(path), std::filesystem::path(own), error);
}

// A message naming the file an operation failed on, with the system's reason.
void ShowFileError(QWidget* owner, const std::string& what, const std::string& fileName, int error) {
  std::string text = what + "\r\r" + Utf8ToCp1252(fileName);
  if (error == EFBIG)
    // Said in the program's language: the editor's own limit, not the system's.
    text += "\r" + Utf8ToCp1252("Il file è troppo grande per questa finestra: aprilo con \"Apri altri tipi di documento\".");
  else if (error != 0)
    text += "\r" + Utf8ToCp1252(std::strerror(error));
  platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Error, text, GetMessageText(1),
                                         platform::MessageButtons::Ok);
}

// The editing buttons in the order the panel shows them, with their hints and pictures.
struct EditingTool {
  const char* name;
  int hint;
  const char* themeIcon;  // the desktop theme's picture; the style's, or the hint's first word, without one
  QStyle::StandardPixmap styleIcon;
  QToolButton* TTestoLibero::*button;
  void (TTestoLibero::*handler)();
};
const EditingTool kEditingTools[] = {
    {"SpeedButton1", 21, "document-open", QStyle::SP_DialogOpenButton, &TTestoLibero::SpeedButton1,
     &TTestoLibero::SpeedButton1Click},
    {"SpeedButton2", 22, "document-save", QStyle::SP_DialogSaveButton, &TTestoLibero::SpeedButton2,
     &TTestoLibero::SpeedButton2Click},
    {"SpeedButton3", 23, "document-print", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton3,
     &TTestoLibero::SpeedButton3Click},
    {"SpeedButton4", 24, "edit-find", QStyle::SP_FileDialogContentsView, &TTestoLibero::SpeedButton4,
     &TTestoLibero::SpeedButton4Click},
    {"SpeedButton9", 29, "edit-select-all", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton9,
     &TTestoLibero::SpeedButton9Click},
    {"SpeedButton5", 25, "edit-cut", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton5,
     &TTestoLibero::SpeedButton5Click},
    {"SpeedButton6", 26, "edit-copy", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton6,
     &TTestoLibero::SpeedButton6Click},
    {"SpeedButton7", 27, "edit-paste", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton7,
     &TTestoLibero::SpeedButton7Click},
    {"SpeedButton8", 28, "edit-undo", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton8,
     &TTestoLibero::SpeedButton8Click},
    {"SpeedButton10", 30, "preferences-desktop-font", QStyle::SP_CustomBase, &TTestoLibero::SpeedButton10,
     &TTestoLibero::SpeedButton10Click},
};

// What a key of the window's table does.
enum class KeyAction { None, SelectAll, Open, Pause, Save, Search, Print, Read, Stop, EmptyText };

KeyAction ActionOfKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier |
                                                  Qt::ShiftModifier);
  if (held == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_A: return KeyAction::SelectAll;
      case Qt::Key_B: return KeyAction::Open;
      case Qt::Key_D: return KeyAction::Pause;
      case Qt::Key_E: return KeyAction::Save;
      case Qt::Key_F: return KeyAction::Search;
      case Qt::Key_G: return KeyAction::Print;
      case Qt::Key_P: return KeyAction::Read;
      case Qt::Key_S: return KeyAction::Stop;
      default: return KeyAction::None;
    }
  }
  if (held == Qt::NoModifier && key == Qt::Key_F9) return KeyAction::Read;
  if (held == Qt::NoModifier && key == Qt::Key_F7) return KeyAction::EmptyText;
  return KeyAction::None;
}

bool ClipboardHoldsText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText() && !data->text().isEmpty();
}

}  // namespace

TTestoLibero::TTestoLibero(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new QWidget(body);
  strip_ = std::make_unique<ReaderButtonStrip>(strip);
  TalButton1 = strip_->Add("TalButton1", kReadLook, this, &TTestoLibero::TalButton1Click);
  TalButton2 = strip_->Add("TalButton2", kPauseLook, this, &TTestoLibero::TalButton2Click);
  TalButton3 = strip_->Add("TalButton3", kStopLook, this, &TTestoLibero::TalButton3Click);
  TalButton4 = strip_->Add("TalButton4", kPreviousParagraphLook, this, &TTestoLibero::TalButton4Click);
  TalButton5 = strip_->Add("TalButton5", kNextParagraphLook, this, &TTestoLibero::TalButton5Click);
  AntiPan2 = new TAntiPan(strip);
  AntiPan2->setObjectName(QStringLiteral("AntiPan2"));
  strip_->Row()->addWidget(AntiPan2, 1);
  editStrip_ = std::make_unique<ReaderButtonStrip>(AntiPan2);
  for (const EditingTool& tool : kEditingTools)
    this->*tool.button = editStrip_->Add(tool.name, {tool.hint, 0, tool.styleIcon}, this, tool.handler);
  editStrip_->Row()->addStretch(1);
  column->addWidget(strip);

  txt = new FreeTextMemo(body);
  txt->setObjectName(QStringLiteral("txt"));
  txt->setFrameShape(QFrame::NoFrame);
  txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves to the window's next control, as in every other window; a tab the text is
  // given by a paste or a file stays in it.
  txt->setTabChangesFocus(true);
  // The spoken word stays visible while the focus is elsewhere (on a button, another window).
  QPalette palette = txt->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  txt->setPalette(palette);
  column->addWidget(txt, 1);
  setWidget(body);

  connect(txt, &QPlainTextEdit::textChanged, this, &TTestoLibero::txtChange);
  // The window's keys come before those of its controls (and of the main window's menus).
  txt->installEventFilter(this);
  for (QToolButton* button : strip->findChildren<QToolButton*>()) button->installEventFilter(this);
  canClose = [this] { return AskToSaveText(); };

  text_ = std::make_unique<MemoReaderText>(txt);
  reader_ = std::make_unique<ReaderProtocol>(this, *text_);
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  reader_->showButtons = [this](const ReaderButtonStates& b) {
    ShowReadingStates(b);
    AntiPan2->setEnabled(b.editing);
    if (b.editing) UpdateEditingButtons();
  };

  FormCreate();
  // The typed text goes into the memo from the start, not to a button of the strips.
  txt->setFocus();
}

TTestoLibero::~TTestoLibero() {
  SearchFind1.reset();
  // The controls outlive this part of the window while they are deleted.
  txt->removeEventFilter(this);
  for (QToolButton* button : findChildren<QToolButton*>()) button->removeEventFilter(this);
  // A window freed without closing (its main window going away) must not keep the
  // program reading for nobody.
  reader_->Abandon();
}

void TTestoLibero::FormCreate() {
  Localize();
  Saved = true;
  FileName.clear();
  reader_->ReadingNumber = 0;
  UpdateButtons();
  reader_->Timer1->start();
}

void TTestoLibero::Localize() {
  setWindowTitle(WidgetMessage(14));
  strip_->Localize();
  editStrip_->Localize();
  for (const EditingTool& tool : kEditingTools) {
    QToolButton* button = this->*tool.button;
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(tool.themeIcon), button->icon());
    if (!icon.isNull()) {
      button->setIcon(icon);
      continue;
    }
    const std::string hint = GetMessageText(tool.hint);
    button->setText(WidgetText(hint.substr(0, hint.find(' '))));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

void TTestoLibero::UpdateEditingButtons() {
  const bool hasText = !text_->Adapter().IsEmpty();
  const bool hasSelection = txt->textCursor().hasSelection();
  for (QToolButton* always : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton10}) always->setEnabled(true);
  SpeedButton4->setEnabled(hasText);
  SpeedButton9->setEnabled(hasText);
  SpeedButton5->setEnabled(hasSelection);
  SpeedButton6->setEnabled(hasSelection);
  SpeedButton7->setEnabled(ClipboardHoldsText());
  SpeedButton8->setEnabled(txt->document()->isUndoAvailable());
}

QFont TTestoLibero::ReadingFont() const {
  if (auto* pri = qobject_cast<MainFrame*>(window())) return pri->ReadingFont;
  return txt->font();
}

void TTestoLibero::TakeFileName(const std::string& fileName) {
  setWindowTitle(WidgetMessage(14) + QStringLiteral(" - ") + QString::fromUtf8(fileName));
  FileName = fileName;
  Saved = true;
}

void TTestoLibero::txtChange() { Saved = false; }

bool TTestoLibero::AskToSaveText() {
  const QPointer<TTestoLibero> alive(this);
  while (!Saved) {
    const platform::DialogAnswer answer = platform::CurrentDialogs().ShowMessage(
        this, platform::MessageKind::Question, GetMessageText(12), GetMessageText(13),
        platform::MessageButtons::YesNoCancel);
    if (!alive) return false;
    switch (answer) {
      case platform::DialogAnswer::No:
        Saved = true;
        break;
      case platform::DialogAnswer::Yes:
        SpeedButton2Click();  // a cancelled or failed save leaves Saved false: asked again
        if (!alive) return false;
        break;
      default:
        DeclineQuit();
        return false;
    }
  }
  return true;
}

void TTestoLibero::SpeedButton1Click() {
  if (!ButtonEnabled(SpeedButton1)) return;
  const QPointer<TTestoLibero> alive(this);
  if (!AskToSaveText()) return;
  platform::FileDialogSetup setup = TextFileDialogSetup(FileName);
  setup.mustExist = true;
  const platform::FileDialogResult chosen = platform::CurrentDialogs().OpenFile(this, setup);
  if (!alive || !chosen.accepted) return;
  const TextFileRead file = ReadTextFile(chosen.fileName);
  if (!file.ok) {
    ShowFileError(this, GetMessageText(4), chosen.fileName, file.error);
    return;
  }
  text_->Adapter().SetText(file.text);
  TakeFileName(chosen.fileName);
}

void TTestoLibero::SpeedButton2Click() {
  if (!ButtonEnabled(SpeedButton2)) return;
  const QPointer<TTestoLibero> alive(this);
  if (LosesCharactersInCp1252(txt->toPlainText().toStdU16String())) {
    const platform::DialogAnswer answer = platform::CurrentDialogs().ShowMessage(
        this, platform::MessageKind::Warning, kCharactersLostText, GetMessageText(13), platform::MessageButtons::YesNo);
    if (!alive || answer != platform::DialogAnswer::Yes) return;
  }
  platform::FileDialogSetup setup = TextFileDialogSetup(FileName);
  // A text without a name lets the dialog ask about any existing file. A text with one is
  // saved to it again without a question, so the dialog cannot ask: another existing file
  // is asked about here, and a refusal goes back to the dialog as the dialog's own would.
  setup.overwritePrompt = FileName.empty();
  platform::FileDialogResult chosen;
  for (;;) {
    chosen = platform::CurrentDialogs().SaveFile(this, setup);
    if (!alive || !chosen.accepted) return;
    if (setup.overwritePrompt || !ReplacesAnotherFile(chosen.fileName, FileName)) break;
    const platform::DialogAnswer answer = platform::CurrentDialogs().ShowMessage(
        this, platform::MessageKind::Warning,
        FormatMessage(GetMessageText(268), {Utf8ToCp1252(chosen.fileName)}), GetMessageText(13),
        platform::MessageButtons::YesNo);
    if (!alive) return;
    if (answer == platform::DialogAnswer::Yes) break;
    setup.fileName = chosen.fileName;
  }
  int error = 0;
  if (!WriteTextFile(chosen.fileName, text_->Adapter().Text(), &error)) {
    ShowFileError(this, kSaveFailedText, chosen.fileName, error);
    return;
  }
  TakeFileName(chosen.fileName);
}

void TTestoLibero::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  // The memo takes the shared reading font once the window sits in the main window.
  if (fontTaken_) return;
  if (auto* pri = qobject_cast<MainFrame*>(window())) {
    txt->setFont(pri->ReadingFont);
    fontTaken_ = true;
  }
}

void TTestoLibero::SpeedButton3Click() {
  if (!ButtonEnabled(SpeedButton3)) return;
  const QPointer<TTestoLibero> alive(this);
  QPrinter& printer = Printer();
  if (!platform::CurrentDialogs().PrinterSetup(this, &printer) || !alive) return;
  printer.setDocName(WidgetMessage(1));
  QPainter painter;
  if (!painter.begin(&printer)) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Error, GetMessageText(51),
                                           GetMessageText(1), platform::MessageButtons::Ok);
    return;
  }
  painter.setFont(ReadingFont());
  const QFontMetrics metrics = painter.fontMetrics();
  PrintPage page;
  page.width = printer.width();
  page.height = printer.height();
  page.lineHeight = metrics.height();
  page.leftMargin = metrics.horizontalAdvance(QStringLiteral("O"));
  const std::vector<PrintedLine> lines = LayOutPrintedLines(
      text_->Adapter().Text(), page, [&metrics](std::string_view s) { return metrics.horizontalAdvance(WidgetText(s)); });
  int pageNumber = 0;
  for (const PrintedLine& line : lines) {
    for (; pageNumber < line.page; ++pageNumber) printer.newPage();
    painter.drawText(QPoint(page.leftMargin, line.y + metrics.ascent()), WidgetText(line.text));
  }
  painter.end();
}

QPrinter& TTestoLibero::Printer() {
  // Never freed: the print system may be gone by the time statics are destroyed.
  static QPrinter* const printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

void TTestoLibero::SpeedButton4Click() {
  if (!ButtonEnabled(SpeedButton4)) return;
  if (platform::BringOpenFindForward(SearchFind1)) return;
  platform::FindDialogSetup setup;
  // The dialog shows the last search again, as one find dialog kept for the window would.
  setup.initial = lastSearch_;
  setup.matchCaseEnabled = false;
  setup.wholeWordEnabled = false;
  const QPointer<TTestoLibero> self(this);
  setup.onFind = [self](const platform::FindRequest& request) {
    if (self) self->SearchFind1FindDialogFind(request);
  };
  SearchFind1 = platform::CurrentDialogs().ShowFind(this, std::move(setup));
}

void TTestoLibero::SearchFind1FindDialogFind(const platform::FindRequest& request) {
  lastSearch_.text = request.text;
  lastSearch_.down = request.down;
  if (request.text.empty()) return;
  MemoAdapter& memo = text_->Adapter();
  const std::optional<int> found =
      FindInMemo(memo.Text(), request.text, memo.SelStart(), memo.SelLength(), request.down);
  if (!found) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Information,
                                           FormatMessage(GetMessageText(10), {request.text}), GetMessageText(11),
                                           platform::MessageButtons::Ok);
    return;
  }
  memo.Select(*found, static_cast<int>(request.text.size()));
  memo.ScrollSelectionIntoView();
  if (SearchFind1) SearchFind1->Close();
}

void TTestoLibero::SpeedButton5Click() {
  if (ButtonEnabled(SpeedButton5)) txt->cut();
}
void TTestoLibero::SpeedButton6Click() {
  if (ButtonEnabled(SpeedButton6)) txt->copy();
}
void TTestoLibero::SpeedButton7Click() {
  if (ButtonEnabled(SpeedButton7)) txt->paste();
}
void TTestoLibero::SpeedButton8Click() {
  if (ButtonEnabled(SpeedButton8)) txt->undo();
}
void TTestoLibero::SpeedButton9Click() {
  if (ButtonEnabled(SpeedButton9)) txt->selectAll();
}

void TTestoLibero::SpeedButton10Click() {
  if (!ButtonEnabled(SpeedButton10)) return;
  const QPointer<TTestoLibero> alive(this);
  const platform::FontDialogResult result =
      platform::CurrentDialogs().ChooseFont(this, FontChoiceOf(ReadingFont()));
  if (!alive) return;
  if (result.accepted) {
    const QFont font = FontOf(result.font);
    txt->setFont(font);
    if (auto* pri = qobject_cast<MainFrame*>(window())) pri->ReadingFont = font;
  }
  NomeFont = Cp1252ToUtf8(result.font.family);
  DimensioneFont = result.font.pointSize;
}

bool TTestoLibero::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const KeyAction action = ActionOfKey(key, modifiers);
  if (action == KeyAction::None) return false;
  // The buttons follow the memo on a timer; a key typed right after a paste or with the
  // text acts on the text as it is now.
  UpdateButtons();
  const bool editing = AntiPan2->isEnabled();
  switch (action) {
    case KeyAction::None: return false;
    case KeyAction::SelectAll: if (editing) SpeedButton9Click(); break;
    case KeyAction::Open: if (editing) SpeedButton1Click(); break;
    case KeyAction::Save: if (editing) SpeedButton2Click(); break;
    case KeyAction::Search: if (editing) SpeedButton4Click(); break;
    case KeyAction::Print: if (editing) SpeedButton3Click(); break;
    case KeyAction::Pause: TalButton2Click(); break;
    case KeyAction::Read: TalButton1Click(); break;
    case KeyAction::Stop: TalButton3Click(); break;
    case KeyAction::EmptyText:
      if (TalButton1->isEnabled()) txt->clear();
      break;
  }
  return true;
}

void TTestoLibero::keyPressEvent(QKeyEvent* event) {
  if (FormKeyDown(event->key(), event->modifiers()))
    event->accept();
  else
    QMdiSubWindow::keyPressEvent(event);
}

bool TTestoLibero::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (ActionOfKey(key->key(), key->modifiers()) != KeyAction::None) {
      // Claimed as the window's own, so that no shortcut takes it; acted on when pressed.
      key->accept();
      if (event->type() == QEvent::KeyPress) FormKeyDown(key->key(), key->modifiers());
      return true;
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TTestoLibero::TalButton1Click() { reader_->Read(); }
void TTestoLibero::TalButton2Click() { reader_->Pause(); }
void TTestoLibero::TalButton3Click() { reader_->Stop(); }
void TTestoLibero::TalButton4Click() { reader_->PreviousParagraph(); }
void TTestoLibero::TalButton5Click() { reader_->NextParagraph(); }
void TTestoLibero::UpdateButtons() { reader_->UpdateButtons(); }

void TTestoLibero::closeEvent(QCloseEvent* event) {
  if (canClose && !canClose()) {
    event->ignore();
    return;
  }
  const QPointer<TTestoLibero> alive(this);
  reader_->CloseQuery();
  if (!alive) return;
  SearchFind1.reset();
  QMdiSubWindow::closeEvent(event);
}

}  // namespace orvane
