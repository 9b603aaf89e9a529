#include "platform/dialogs/QtDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <utility>

#ifdef QT_PRINTSUPPORT_LIB
#include <QPrintDialog>
#include <QPrinter>
#endif

#include "platform/dialogs/DialogFilter.h"
#include "platform/dialogs/SkippedNamesModel.h"
#include "platform/files/Files.h"
#include "platform/text/Cp1252.h"

namespace orvane::platform {

QString DialogText(const std::string& cp1252) {
  const std::u16string wide = Cp1252ToUtf16(cp1252);
  QString text = QString::fromStdU16String(wide);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QString DefaultSuffix(const std::string& defaultExt) {
  std::string ext = defaultExt;
  if (ext.rfind("*.", 0) == 0) ext.erase(0, 2);
  else if (ext.rfind('.', 0) == 0) ext.erase(0, 1);
  if (ext.find_first_of("*?") != std::string::npos) return {};
  return QString::fromUtf8(ext.c_str(), static_cast<qsizetype>(ext.size()));
}

QFont ToQFont(const FontChoice& f) {
  QFont font;
  if (!f.family.empty()) font.setFamily(DialogText(f.family));
  if (f.pointSize > 0) font.setPointSize(f.pointSize);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  return font;
}

FontChoice FontChoiceOf(const QFont& font) {
  FontChoice f;
  f.family = Utf16ToCp1252(font.family().toStdU16String());
  f.pointSize = font.pointSize() > 0 ? font.pointSize() : 0;
  f.bold = font.bold();
  f.italic = font.italic();
  f.underline = font.underline();
  f.strikeOut = font.strikeOut();
  return f;
}

namespace {

// Whether a style of family is drawn bold and italic as a FontChoice says it.
bool StyleMatches(const QString& family, const QString& style, const FontChoice& f) {
  return (QFontDatabase::weight(family, style) > QFont::Medium) == f.bold && QFontDatabase::italic(family, style) == f.italic;
}

// The font the font dialog opens on, with the name of the style the font is drawn in. A
// font that names no style leaves the dialog to look for "Normal" or "Regular" in the
// family's list, and a family whose regular style is called otherwise (DejaVu's "Book")
// would open on the list's first style, "Condensed Italic", which OK would then apply.
// The style drawn is the one the font matcher picks for the family, weight and slant;
// should it not be bold and italic as asked (a family without a bold face, drawn bold by
// thickening its regular one), the shortest-named style that is ("Bold" rather than
// "Condensed Bold"); none, when the family has no such style.
QFont DialogFont(const FontChoice& f) {
  QFont font = ToQFont(f);
  const QString family = font.family();
  const QStringList styles = QFontDatabase::styles(family);
  QString chosen = QFontInfo(font).styleName();
  if (!styles.contains(chosen) || !StyleMatches(family, chosen, f)) {
    chosen.clear();
    for (const QString& style : styles)
      if (StyleMatches(family, style, f) && (chosen.isEmpty() || style.size() < chosen.size())) chosen = style;
  }
  if (!chosen.isEmpty()) font.setStyleName(chosen);
  return font;
}

std::string ToCp1252(const QString& s) { return Utf16ToCp1252(s.toStdU16String()); }
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.c_str(), static_cast<qsizetype>(s.size())); }

// A modal dialog made for one run. Its owner may be freed while it runs (a quit closes the
// owner's window, a page closes its own, and the deletion is taken in the dialog's loop),
// and takes the dialog with it: the dialog is never on the stack, and is freed here only
// when it is still there. Once it is gone, exec() has answered Rejected.
template <typename Dialog>
class OneRunDialog {
 public:
  template <typename... Args>
  explicit OneRunDialog(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...)) {}
  ~OneRunDialog() { delete dialog_.data(); }
  OneRunDialog(const OneRunDialog&) = delete;
  OneRunDialog& operator=(const OneRunDialog&) = delete;

  Dialog* operator->() const { return dialog_.data(); }
  Dialog& operator*() const { return *dialog_; }
  bool Gone() const { return dialog_.isNull(); }

 private:
  QPointer<Dialog> dialog_;
};

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ButtonOf(DialogAnswer a) {
  switch (a) {
    case DialogAnswer::Ok: return QMessageBox::Ok;
    case DialogAnswer::Cancel: return QMessageBox::Cancel;
    case DialogAnswer::Yes: return QMessageBox::Yes;
    case DialogAnswer::No: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

std::vector<DialogAnswer> AnswersOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return {DialogAnswer::Ok};
    case MessageButtons::OkCancel: return {DialogAnswer::Ok, DialogAnswer::Cancel};
    case MessageButtons::YesNo: return {DialogAnswer::Yes, DialogAnswer::No};
    case MessageButtons::YesNoCancel: return {DialogAnswer::Yes, DialogAnswer::No, DialogAnswer::Cancel};
  }
  return {DialogAnswer::Ok};
}

// The bytes of the file a path shown by Qt names. Qt shows a name that is not UTF-8 (a Latin-1
// name from an old archive) as another string, whose own bytes name no file: each such part of
// the path is then the entry of its folder that Qt shows under that name. A part that names
// nothing yet (a new file to save) is encoded as it stands.
std::string NameBytes(const QString& path) {
  const std::string direct = QFile::encodeName(path).toStdString();
  if (path.isEmpty() || PathExists(direct)) return direct;
  const QFileInfo info(path);
  const QString parentPath = info.path();
  if (info.fileName().isEmpty() || parentPath == path) return direct;
  const std::string parent = NameBytes(parentPath);
  const std::string prefix = parent.empty() || parent.back() == '/' ? parent : parent + "/";
  std::string found;
  int matches = 0;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(parent.empty() ? "." : parent.c_str()), ::closedir);
      folder) {
    while (const dirent* entry = ::readdir(folder.get())) {
      if (QFile::decodeName(entry->d_name) != info.fileName()) continue;
      found = prefix + entry->d_name;
      ++matches;
    }
  }
  // Two entries that Qt shows alike cannot be told apart by what was chosen.
  return matches == 1 ? found : prefix + QFile::encodeName(info.fileName()).toStdString();
}

// A file dialog that takes names Qt cannot turn back into their bytes. Qt cannot look at such a
// name and its own checks would refuse it: a file (or, choosing a folder, a folder) found by its
// bytes is taken as it is, after the question Qt asks before replacing a file.
class FileDialog : public QFileDialog {
 public:
  // Always Qt's own widgets, which list the names the folder listing skips
  // (ListSkippedNames) and answer the bytes of such a name; a desktop's dialog does neither.
  FileDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title) {
    setOption(DontUseNativeDialog);
    nameBox_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox_) nameBox_->installEventFilter(this);
  }

  // The bytes of the name chosen, once accepted.
  const std::string& Chosen() const { return chosen_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == nameBox_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The dialog takes an Enter the name box lets through before the next event is handled.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        enterInNameBox_ = true;
        QTimer::singleShot(0, this, [this] { enterInNameBox_ = false; });
      }
    }
    return QFileDialog::eventFilter(watched, event);
  }

  void accept() override {
    // Enter in the name box goes by the name typed. The list keeps the rows chosen as a path
    // was typed through them (a folder on the way), and Qt drops those only while the name
    // box has the keyboard, which the completer's list can take for a moment: Enter would
    // open that folder. A row chosen in the list and accepted by the button still decides.
    const bool byName = std::exchange(enterInNameBox_, false);
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (byName && !nameBox_->text().isEmpty() && list && list->selectionModel())
      list->selectionModel()->clearSelection();
    const QStringList files = selectedFiles();
    chosen_ = files.isEmpty() ? std::string() : PickedSkippedName(*this, files.first());
    if (chosen_.empty() && !files.isEmpty()) chosen_ = NameBytes(files.first());
    if (files.isEmpty() || QFileInfo::exists(files.first()) ||
        !(fileMode() == Directory ? DirectoryExists(chosen_) : FileExists(chosen_))) {
      QFileDialog::accept();
      return;
    }
    if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(files.first()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
    QDialog::accept();
  }

 private:
  std::string chosen_;
  QLineEdit* nameBox_ = nullptr;
  bool enterInNameBox_ = false;
};

FileDialogResult RunFileDialog(QWidget* owner, const FileDialogSetup& setup, bool save) {
  OneRunDialog<FileDialog> dialog(owner, DialogText(setup.title));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(!save && setup.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !(save && setup.overwritePrompt));

  QStringList filters;
  for (const std::string& f : QtNameFilters(ParseDialogFilter(setup.filter))) filters << FromUtf8(f);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    const int index = std::clamp(setup.filterIndex, 1, static_cast<int>(filters.size()));
    dialog->selectNameFilter(filters[index - 1]);
  }
  const QString suffix = DefaultSuffix(setup.defaultExt);
  if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  if (!setup.initialDir.empty()) dialog->setDirectory(QFile::decodeName(setup.initialDir.c_str()));
  if (!setup.fileName.empty()) dialog->selectFile(QFile::decodeName(setup.fileName.c_str()));
  ListSkippedNames(*dialog);

  FileDialogResult result;
  result.filterIndex = setup.filterIndex;
  if (dialog->exec() != QDialog::Accepted || dialog.Gone() || dialog->selectedFiles().isEmpty()) return result;
  result.accepted = true;
  result.fileName = dialog->Chosen().empty() ? NameBytes(dialog->selectedFiles().first()) : dialog->Chosen();
  const qsizetype chosen = filters.indexOf(dialog->selectedNameFilter());
  if (chosen >= 0) result.filterIndex = static_cast<int>(chosen) + 1;
  return result;
}

// The find dialog: search text, "Find next", match case, whole word, direction. It lives
// as long as it is open (deleted on close) or until its owner goes.
class QtFindSession : public FindSession {
 public:
  QtFindSession(QWidget* owner, FindDialogSetup setup) : setup_(std::move(setup)) {
    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("findDialog"));
    dialog->setWindowTitle(setup_.title.empty() ? QStringLiteral("Trova") : DialogText(setup_.title));

    auto* text = new QLineEdit(DialogText(setup_.initial.text), dialog);
    text->setObjectName(QStringLiteral("findText"));
    auto* matchCase = new QCheckBox(QStringLiteral("Maiuscole/minuscole"), dialog);
    matchCase->setObjectName(QStringLiteral("matchCase"));
    matchCase->setChecked(setup_.initial.matchCase);
    matchCase->setEnabled(setup_.matchCaseEnabled);
    auto* wholeWord = new QCheckBox(QStringLiteral("Solo parole intere"), dialog);
    wholeWord->setObjectName(QStringLiteral("wholeWord"));
    wholeWord->setChecked(setup_.initial.wholeWord);
    wholeWord->setEnabled(setup_.wholeWordEnabled);
    auto* direction = new QGroupBox(QStringLiteral("Direzione"), dialog);
    auto* up = new QRadioButton(QStringLiteral("Su"), direction);
    up->setObjectName(QStringLiteral("up"));
    auto* down = new QRadioButton(QStringLiteral("Gi\u00F9"), direction);
    down->setObjectName(QStringLiteral("down"));
    (setup_.initial.down ? down : up)->setChecked(true);
    auto* findNext = new QPushButton(QStringLiteral("Trova successivo"), dialog);
    findNext->setObjectName(QStringLiteral("findNext"));
    findNext->setDefault(true);
    findNext->setEnabled(!text->text().isEmpty());
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up);
    directionLayout->addWidget(down);
    auto* left = new QVBoxLayout;
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("Trova:"), dialog));
    textRow->addWidget(text);
    left->addLayout(textRow);
    auto* optionsRow = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(wholeWord);
    checks->addWidget(matchCase);
    optionsRow->addLayout(checks);
    optionsRow->addWidget(direction);
    left->addLayout(optionsRow);
    auto* right = new QVBoxLayout;
    right->addWidget(findNext);
    right->addWidget(cancel);
    right->addStretch();
    auto* layout = new QHBoxLayout(dialog);
    layout->addLayout(left);
    layout->addLayout(right);

    QObject::connect(text, &QLineEdit::textChanged, findNext,
                     [findNext](const QString& t) { findNext->setEnabled(!t.isEmpty()); });
    // Calls back through guard_, so nothing reaches a session that is gone.
    QObject::connect(findNext, &QPushButton::clicked, guard_.get(), [this, text, matchCase, wholeWord, down] {
      if (!setup_.onFind) return;
      FindRequest r;
      r.text = ToCp1252(text->text());
      r.down = down->isChecked();
      r.matchCase = matchCase->isChecked();
      r.wholeWord = wholeWord->isChecked();
      const QPointer<QObject> alive(guard_.get());
      setup_.onFind(r);
      // A search that told the user something ("not found") took the keyboard with its
      // message; it comes back here for the next search, or Escape.
      if (alive && IsOpen() && QApplication::activeWindow() != dialog_) BringForward();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, guard_.get(), [this] { NotifyClosed(); });
    dialog_ = dialog;
    text_ = text;
    dialog->show();
  }

  ~QtFindSession() override {
    // Nobody is left to hear about the dialog: close it without calling back.
    guard_.reset();
    if (dialog_) dialog_->close();
  }

  bool IsOpen() const override { return dialog_ && dialog_->isVisible(); }

  void BringForward() override {
    if (!dialog_) return;
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    if (text_) text_->setFocus(Qt::ActiveWindowFocusReason);
  }

  void Close() override {
    if (dialog_) dialog_->reject();
  }

 private:
  void NotifyClosed() {
    if (closed_) return;
    closed_ = true;
    if (setup_.onClose) setup_.onClose();
  }

  FindDialogSetup setup_;
  std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
  QPointer<QDialog> dialog_;
  QPointer<QLineEdit> text_;
  bool closed_ = false;
};

}  // namespace

DialogAnswer QtDialogs::ShowMessage(QWidget* owner, MessageKind kind, const std::string& text,
                                    const std::string& caption, MessageButtons buttons) {
  OneRunDialog<QMessageBox> box(IconOf(kind), DialogText(caption), DialogText(text), QMessageBox::NoButton, owner);
  // The text may carry names and search text from outside; it is never markup.
  box->setTextFormat(Qt::PlainText);
  const std::vector<DialogAnswer> answers = AnswersOf(buttons);
  for (DialogAnswer a : answers) box->addButton(ButtonOf(a));
  box->setDefaultButton(ButtonOf(answers.front()));
  box->setEscapeButton(box->button(ButtonOf(EscapeAnswer(buttons))));
  box->exec();
  if (box.Gone()) return EscapeAnswer(buttons);
  const QAbstractButton* clicked = box->clickedButton();
  for (DialogAnswer a : answers)
    if (clicked && clicked == box->button(ButtonOf(a))) return a;
  return EscapeAnswer(buttons);
}

FileDialogResult QtDialogs::OpenFile(QWidget* owner, const FileDialogSetup& setup) {
  return RunFileDialog(owner, setup, false);
}

FileDialogResult QtDialogs::SaveFile(QWidget* owner, const FileDialogSetup& setup) {
  return RunFileDialog(owner, setup, true);
}

std::optional<std::string> QtDialogs::ChooseFolder(QWidget* owner, const std::string& title,
                                                   const std::string& initialDir) {
  OneRunDialog<FileDialog> dialog(owner, DialogText(title));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (!initialDir.empty()) dialog->setDirectory(QFile::decodeName(initialDir.c_str()));
  if (dialog->exec() != QDialog::Accepted || dialog.Gone() || dialog->selectedFiles().isEmpty()) return std::nullopt;
  std::string folder = dialog->Chosen().empty() ? NameBytes(dialog->selectedFiles().first()) : dialog->Chosen();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

FontDialogResult QtDialogs::ChooseFont(QWidget* owner, const FontChoice& initial) {
  OneRunDialog<QFontDialog> dialog(DialogFont(initial), owner);
  FontDialogResult result;
  result.font = initial;
  if (dialog->exec() == QDialog::Accepted && !dialog.Gone()) {
    result.accepted = true;
    result.font = FontChoiceOf(dialog->selectedFont());
  }
  return result;
}

std::shared_ptr<FindSession> QtDialogs::ShowFind(QWidget* owner, FindDialogSetup setup) {
  return std::make_shared<QtFindSession>(owner, std::move(setup));
}

bool QtDialogs::PrinterSetup(QWidget* owner, QPrinter* printer) {
#ifdef QT_PRINTSUPPORT_LIB
  if (!printer) return false;
  OneRunDialog<QPrintDialog> dialog(printer, owner);
  return dialog->exec() == QDialog::Accepted && !dialog.Gone();
#else
  // Built without Qt Print Support: there is no printer to set up.
  (void)owner;
  (void)printer;
  return false;
#endif
}

}  // namespace orvane::platform
