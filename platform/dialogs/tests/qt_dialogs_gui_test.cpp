#include "platform/dialogs/QtDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#ifdef QT_PRINTSUPPORT_LIB
#include <QPrinter>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane::platform {
namespace {

using testing::WithModal;

// Types a name into a file dialog's name field, as the user does. (QFileDialog::selectFile
// leaves the field alone while it has the focus.)
void TypeFileName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}
void TypeFileName(QFileDialog* dialog, const std::string& name) { TypeFileName(dialog, QString::fromStdString(name)); }

QWidget* FindDialogWidget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("findDialog") && w->isVisible()) return w;
  return nullptr;
}

class QtDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureApplication(); }
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-dialogs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Touch(const std::string& name) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
  // Shows the open dialog on folder (existing files only, with filter) and hands it to act,
  // which must close it; answers what the dialog answered.
  FileDialogResult OpenIn(const std::string& folder, const std::string& filter,
                          const std::function<void(QFileDialog*)>& act) {
    FileDialogSetup setup;
    setup.filter = filter;
    setup.initialDir = folder;
    setup.mustExist = true;
    FileDialogResult result;
    WithModal([&] { result = dialogs.OpenFile(nullptr, setup); },
              [&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                act(dialog);
              });
    return result;
  }

  QtDialogs dialogs;
  std::string dir;
};

// Each button of each set maps back to its own answer.
TEST_F(QtDialogsTest, MessageBoxAnswersTheButtonPressed) {
  struct Case {
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    DialogAnswer expected;
  } cases[] = {
      {MessageButtons::Ok, QMessageBox::Ok, DialogAnswer::Ok},
      {MessageButtons::OkCancel, QMessageBox::Ok, DialogAnswer::Ok},
      {MessageButtons::OkCancel, QMessageBox::Cancel, DialogAnswer::Cancel},
      {MessageButtons::YesNo, QMessageBox::Yes, DialogAnswer::Yes},
      {MessageButtons::YesNo, QMessageBox::No, DialogAnswer::No},
      {MessageButtons::YesNoCancel, QMessageBox::Yes, DialogAnswer::Yes},
      {MessageButtons::YesNoCancel, QMessageBox::No, DialogAnswer::No},
      {MessageButtons::YesNoCancel, QMessageBox::Cancel, DialogAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.press));
    DialogAnswer answer = DialogAnswer::Ok;
    int buttonCount = 0;
    WithModal([&] { answer = dialogs.ShowMessage(nullptr, MessageKind::Question, "Domanda?", "Attenzione", c.buttons); },
              [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                buttonCount = static_cast<int>(box->buttons().size());
                ASSERT_NE(box->button(c.press), nullptr);
                box->button(c.press)->click();
              });
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(buttonCount, c.buttons == MessageButtons::Ok ? 1 : c.buttons == MessageButtons::YesNoCancel ? 3 : 2);
  }
}

// Esc gives Cancel where there is one, No on a Yes/No box, Ok on an OK box.
TEST_F(QtDialogsTest, MessageBoxEscapeAnswer) {
  for (MessageButtons b : {MessageButtons::Ok, MessageButtons::OkCancel, MessageButtons::YesNo,
                           MessageButtons::YesNoCancel}) {
    DialogAnswer answer = DialogAnswer::Yes;
    WithModal([&] { answer = dialogs.ShowMessage(nullptr, MessageKind::Warning, "Testo", "Attenzione", b); },
              [&](QWidget* w) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w, &esc);
              });
    EXPECT_EQ(answer, EscapeAnswer(b)) << static_cast<int>(b);
  }
}

TEST_F(QtDialogsTest, MessageBoxShowsCodePageTextPlainWithTheRightIcon) {
  struct Case {
    MessageKind kind;
    QMessageBox::Icon icon;
  } cases[] = {{MessageKind::Information, QMessageBox::Information},
               {MessageKind::Warning, QMessageBox::Warning},
               {MessageKind::Error, QMessageBox::Critical},
               {MessageKind::Question, QMessageBox::Question}};
  for (const Case& c : cases) {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* yes = nullptr;
    WithModal(
        [&] {
          dialogs.ShowMessage(nullptr, c.kind, "Impossibile trovare \"<b>caff\xE8</b>\".\rRiprovare?", "Attenzione",
                              MessageButtons::YesNo);
        },
        [&](QWidget* w) {
          auto* box = qobject_cast<QMessageBox*>(w);
          ASSERT_NE(box, nullptr);
          text = box->text();
          title = box->windowTitle();
          icon = box->icon();
          format = box->textFormat();
          defaultButton = box->defaultButton();
          yes = box->button(QMessageBox::Yes);
          box->button(QMessageBox::No)->click();
        });
    EXPECT_EQ(text, QString::fromUtf8("Impossibile trovare \"<b>caff\xC3\xA8</b>\".\nRiprovare?"));
    EXPECT_EQ(title, QStringLiteral("Attenzione"));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(defaultButton, yes);
  }
}

TEST_F(QtDialogsTest, OpenDialogTakesTheFilterAndReportsTheChoice) {
  const std::string chosen = Touch("lettera \xC3\xA8.txt");  // UTF-8 file name
  FileDialogSetup setup;
  setup.title = "Apri documento";
  setup.filter = "File di testo (*.txt)|*.txt|Presentazioni|ppt;ppa|Tutti i file|(*.*)";
  setup.filterIndex = 2;
  setup.initialDir = dir;
  setup.mustExist = true;
  QStringList filters;
  QString startFilter, title;
  FileDialogResult result;
  WithModal([&] { result = dialogs.OpenFile(nullptr, setup); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              filters = dialog->nameFilters();
              startFilter = dialog->selectedNameFilter();
              title = dialog->windowTitle();
              dialog->selectNameFilter(filters.value(0));
              TypeFileName(dialog, chosen);
              static_cast<QDialog*>(dialog)->accept();
            });
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters[0], QStringLiteral("File di testo (*.txt)"));
  EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*.ppt *.ppa)"))) << filters[1].toStdString();
  EXPECT_TRUE(filters[2].endsWith(QStringLiteral("(*.*)"))) << filters[2].toStdString();
  EXPECT_EQ(startFilter, filters[1]);
  EXPECT_EQ(title, QStringLiteral("Apri documento"));
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, chosen);
  EXPECT_EQ(result.filterIndex, 1);
}

// A name that is not UTF-8 (Latin-1, from an old archive), in a folder named so too, is shown
// by Qt as another string; what the dialogs answer are the bytes of the file and the folder.
TEST_F(QtDialogsTest, DialogsAnswerTheBytesOfNamesThatAreNotUtf8) {
  const std::string folder = dir + "/vecchio \xE0";
  std::filesystem::create_directory(folder);
  const std::string chosen = Touch("vecchio \xE0/lettera \xE8.txt");
  FileDialogResult result = OpenIn(folder, "", [&](QFileDialog* dialog) {
    TypeFileName(dialog, QFile::decodeName(chosen.c_str()));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, chosen);

  std::optional<std::string> chosenFolder;
  WithModal([&] { chosenFolder = dialogs.ChooseFolder(nullptr, "Cartella", dir); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              TypeFileName(dialog, QFile::decodeName(folder.c_str()));
              static_cast<QDialog*>(dialog)->accept();
            });
  ASSERT_TRUE(chosenFolder.has_value());
  EXPECT_EQ(*chosenFolder, folder);

  // A new name to save in that folder keeps the folder's bytes.
  WithModal([&] { result = dialogs.SaveFile(nullptr, FileDialogSetup{}); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              TypeFileName(dialog, QFile::decodeName((folder + "/nuova.txt").c_str()));
              static_cast<QDialog*>(dialog)->accept();
            });
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, folder + "/nuova.txt");
}

// The names a file dialog's list shows in its folder.
QStringList ListedNames(QAbstractItemView* view) {
  QStringList names;
  const QModelIndex folder = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(folder); ++row)
    names << view->model()->index(row, 0, folder).data().toString();
  return names;
}

// Handles events until ready() holds, for a generous 10 s at the most (Qt lists a folder in
// the background).
bool PumpUntil(const std::function<bool()>& ready) {
  for (int i = 0; i < 1000 && !ready(); ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  return ready();
}

// The list or the table of details of a file dialog, whichever it shows.
QAbstractItemView* ShownFileList(QFileDialog* dialog) {
  for (auto* view : dialog->findChildren<QAbstractItemView*>())
    if ((view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView")) &&
        view->isVisible())
      return view;
  return nullptr;
}

// The row of the list at `at` clicked as the user clicks it: the list takes the keyboard
// (which a click sent from here does not give) and the row.
void ClickRow(QAbstractItemView* view, const QPointF& at) {
  view->setFocus(Qt::MouseFocusReason);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &click);
  }
}

void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

// Names that are not UTF-8 (Latin-1, from an old archive), which Qt's own folder listing
// leaves out, are listed with a replacement mark beside the others, by the file type chosen;
// the one picked by Enter, a double click, or a click and the Open button answers its bytes.
TEST_F(QtDialogsTest, OpenDialogListsNamesThatAreNotUtf8AndOpensTheOneChosen) {
  for (const char* name : {"normale.pdf", "lettera \xE8.pdf", "\xE8.doc", "\xE8.html", "nota\xE8.txt"}) Touch(name);
  const std::string chosen = dir + "/lettera \xE8.pdf";
  const QString shown = QStringLiteral("lettera \uFFFD.pdf");
  // Enter, a double click or the Open button on the row a click chose; the Open button on the
  // last row, reached by End.
  enum class Way { Enter, DoubleClick, ClickAndOpen, EndAndOpen };
  for (Way way : {Way::Enter, Way::DoubleClick, Way::ClickAndOpen, Way::EndAndOpen}) {
    SCOPED_TRACE(static_cast<int>(way));
    QStringList pdfs, all;
    bool openEnabled = false;
    const FileDialogResult result =
        OpenIn(dir, "Documenti PDF (*.pdf)|*.pdf|Tutti i file|*.*", [&](QFileDialog* dialog) {
          QAbstractItemView* view = ShownFileList(dialog);
          ASSERT_NE(view, nullptr);
          const auto lists = [view](const QString& name) { return ListedNames(view).contains(name); };
          PumpUntil([&] { return lists(QStringLiteral("normale.pdf")); });
          pdfs = ListedNames(view);
          dialog->selectNameFilter(dialog->nameFilters().value(1));
          PumpUntil([&] { return lists(QStringLiteral("nota\uFFFD.txt")) && lists(QStringLiteral("\uFFFD.doc")); });
          all = ListedNames(view);
          dialog->selectNameFilter(dialog->nameFilters().value(0));
          PumpUntil([&] { return !lists(QStringLiteral("nota\uFFFD.txt")) && lists(shown); });
          const QModelIndex row = view->model()->index(static_cast<int>(ListedNames(view).indexOf(shown)), 0,
                                                       view->rootIndex());
          ASSERT_TRUE(row.isValid());
          const QPointF at = view->visualRect(row).center();
          ClickRow(view, at);
          if (way == Way::Enter) {
            // The folder's rows sorted anew meanwhile (as Qt does when the folder changes)
            // leave the chosen row chosen.
            view->model()->sort(0, Qt::DescendingOrder);
            PressKey(view, Qt::Key_Return);
          } else if (way == Way::DoubleClick) {
            QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &twice);
          } else {
            if (way == Way::EndAndOpen) {
              view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
              PressKey(view, Qt::Key_End);
            }
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            openEnabled = open->isEnabled();
            open->click();
          }
          if (dialog->isVisible()) dialog->reject();
        });
    std::sort(pdfs.begin(), pdfs.end());
    EXPECT_EQ(pdfs.join(u'|').toStdString(), (shown + QStringLiteral("|normale.pdf")).toStdString());
    for (const QString& name : {QStringLiteral("\uFFFD.doc"), QStringLiteral("\uFFFD.html"),
                                QStringLiteral("nota\uFFFD.txt"), shown, QStringLiteral("normale.pdf")})
      EXPECT_TRUE(all.contains(name)) << name.toStdString() << " is not listed among all files";
    if (way == Way::ClickAndOpen || way == Way::EndAndOpen) {
      EXPECT_TRUE(openEnabled) << "Open refuses the name";
    }
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.fileName, chosen);
  }
}

// Two names that differ only in bytes that are not UTF-8 show alike; the row picked, by
// Enter or by the Open button, is the file opened.
TEST_F(QtDialogsTest, NamesThatShowAlikeOpenTheFileOfTheRowPicked) {
  const std::string names[] = {"\xE8.doc", "\xE9.doc"};  // in the order they are listed
  for (const std::string& name : names) Touch(name);
  for (int picked : {0, 1}) {
    SCOPED_TRACE(picked);
    const FileDialogResult result = OpenIn(dir, "", [&](QFileDialog* dialog) {
      QAbstractItemView* view = ShownFileList(dialog);
      ASSERT_NE(view, nullptr);
      PumpUntil([&] { return ListedNames(view).count(QStringLiteral("\uFFFD.doc")) == 2; });
      ASSERT_EQ(ListedNames(view).count(QStringLiteral("\uFFFD.doc")), 2);
      const QModelIndex row = view->model()->index(picked, 0, view->rootIndex());
      ClickRow(view, view->visualRect(row).center());
      if (picked == 0)
        PressKey(view, Qt::Key_Return);
      else
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
      if (dialog->isVisible()) dialog->reject();
    });
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.fileName, dir + "/" + names[picked]);
  }
}

// A file to open that does not exist is told, and the dialog stays for another choice.
TEST_F(QtDialogsTest, OpenDialogTellsOfAFileThatDoesNotExist) {
  FileDialogSetup setup;
  setup.initialDir = dir;
  setup.mustExist = true;
  QString told;
  bool stillOpen = false;
  FileDialogResult result;
  WithModal([&] { result = dialogs.OpenFile(nullptr, setup); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              TypeFileName(dialog, dir + "/manca.txt");
              QTimer::singleShot(50, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                  told = box->text();
                  box->accept();
                }
              });
              static_cast<QDialog*>(dialog)->accept();
              stillOpen = dialog->isVisible();
              dialog->reject();
            });
  EXPECT_TRUE(told.contains(QStringLiteral("manca.txt"))) << told.toStdString();
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(result.accepted);
}

TEST_F(QtDialogsTest, SaveDialogAddsTheDefaultExtensionAndCancelKeepsTheIndex) {
  FileDialogSetup setup;
  setup.filter = "File Wave (*.wav)|*.wav|File MP3 (*.mp3)|*.mp3";
  setup.filterIndex = 2;
  setup.defaultExt = "*.txt";
  setup.initialDir = dir;
  FileDialogResult result;
  WithModal([&] { result = dialogs.SaveFile(nullptr, setup); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
              TypeFileName(dialog, dir + "/nota");
              static_cast<QDialog*>(dialog)->accept();
            });
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, dir + "/nota.txt");
  EXPECT_EQ(result.filterIndex, 2);

  setup.filterIndex = 9;  // out of range: the first entry is shown, the caller's index kept
  WithModal([&] { result = dialogs.SaveFile(nullptr, setup); },
            [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.fileName, "");
  EXPECT_EQ(result.filterIndex, 9);
}

// Enter in the name box saves under the name typed, even when the list still has a row
// chosen from a path typed through it (a folder on the way): that row would be opened. A
// folder chosen in the list and accepted by the button is still opened.
TEST_F(QtDialogsTest, SaveDialogEnterTakesTheNameTypedOverAFolderLeftChosen) {
  std::filesystem::create_directory(dir + "/docs");
  for (bool byEnter : {true, false}) {
    SCOPED_TRACE(byEnter);
    FileDialogSetup setup;
    setup.initialDir = dir;
    FileDialogResult result;
    bool stillOpen = false;
    std::string folder;
    WithModal([&] { result = dialogs.SaveFile(nullptr, setup); },
              [&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_NE(list, nullptr);
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(buttons, nullptr);
                TypeFileName(dialog, dir + "/docs/miei.txt");
                const QModelIndexList rows = list->model()->match(list->model()->index(0, 0, list->rootIndex()),
                                                                  Qt::DisplayRole, QStringLiteral("docs"), 1,
                                                                  Qt::MatchExactly);
                ASSERT_EQ(rows.size(), 1);
                list->selectionModel()->select(rows.first(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                if (byEnter) {
                  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                  QApplication::sendEvent(edit, &enter);
                } else {
                  for (QAbstractButton* button : buttons->buttons())
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
                }
                stillOpen = dialog->isVisible();
                folder = dialog->directory().absolutePath().toStdString();
                if (stillOpen) dialog->reject();
              });
    EXPECT_EQ(stillOpen, !byEnter);
    EXPECT_EQ(result.accepted, byEnter);
    if (byEnter) EXPECT_EQ(result.fileName, dir + "/docs/miei.txt");
    else EXPECT_EQ(folder, std::filesystem::canonical(dir + "/docs").string());
  }
}

TEST_F(QtDialogsTest, FolderDialogAnswersTheFolderWithoutTrailingSlash) {
  std::filesystem::create_directory(dir + "/Musica");
  std::optional<std::string> folder;
  WithModal([&] { folder = dialogs.ChooseFolder(nullptr, "Cartella delle registrazioni", dir); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(QString::fromStdString(dir)).absolutePath());
              TypeFileName(dialog, dir + "/Musica");
              static_cast<QDialog*>(dialog)->accept();
            });
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, dir + "/Musica");

  WithModal([&] { folder = dialogs.ChooseFolder(nullptr, "Cartella", ""); },
            [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(folder.has_value());
}

TEST_F(QtDialogsTest, FontDialogAnswersTheChosenFontOrKeepsTheInitialOne) {
  FontChoice initial;
  initial.family = QApplication::font().family().toStdString();
  initial.pointSize = 11;
  FontDialogResult result;
  int shownSize = 0;
  WithModal([&] { result = dialogs.ChooseFont(nullptr, initial); },
            [&](QWidget* w) {
              auto* dialog = qobject_cast<QFontDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              shownSize = dialog->currentFont().pointSize();
              QFont f = dialog->currentFont();
              f.setPointSize(17);
              dialog->setCurrentFont(f);
              static_cast<QDialog*>(dialog)->accept();
            });
  EXPECT_EQ(shownSize, 11);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.font.pointSize, 17);
  EXPECT_FALSE(result.font.family.empty());

  WithModal([&] { result = dialogs.ChooseFont(nullptr, initial); },
            [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.font, initial);
}

// The font dialog's read-only style field and its size field (the one that takes only
// numbers), found by what they are rather than by the dialog's inner names.
QLineEdit* FontDialogField(QFontDialog* dialog, bool sizeField) {
  for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
    const bool takesNumbers = qobject_cast<const QIntValidator*>(edit->validator()) != nullptr;
    if (sizeField ? takesNumbers
                  : edit->isReadOnly() && QFontDatabase::styles(dialog->currentFont().family()).contains(edit->text()))
      return edit;
  }
  return nullptr;
}

// A family whose regular style has a name of its own ("Book") beside condensed faces that
// the style list puts first: the dialog opens on the style the font is drawn in, a change
// of size alone keeps that style, and OK without a change gives the font back as it was.
TEST_F(QtDialogsTest, FontDialogOpensOnTheFontsOwnStyle) {
  const QString family = QStringLiteral("DejaVu Serif");
  if (!QFontDatabase::styles(family).contains(QStringLiteral("Condensed Italic")))
    GTEST_SKIP() << "DejaVu Serif with its condensed faces (fonts-dejavu-core, fonts-dejavu-extra) is not installed";
  struct Case {
    bool bold;
    bool italic;
    const char* style;
  } cases[] = {{false, false, "Book"}, {true, false, "Bold"}, {false, true, "Italic"}, {true, true, "Bold Italic"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    FontChoice initial;
    initial.family = "DejaVu Serif";
    initial.pointSize = 12;
    initial.bold = c.bold;
    initial.italic = c.italic;
    for (const bool changeSize : {false, true}) {
      QString shownStyle, chosenDrawn;
      FontDialogResult result;
      WithModal([&] { result = dialogs.ChooseFont(nullptr, initial); },
                [&](QWidget* w) {
                  auto* dialog = qobject_cast<QFontDialog*>(w);
                  ASSERT_NE(dialog, nullptr);
                  QLineEdit* style = FontDialogField(dialog, false);
                  ASSERT_NE(style, nullptr);
                  shownStyle = style->text();
                  if (changeSize) {
                    QLineEdit* size = FontDialogField(dialog, true);
                    ASSERT_NE(size, nullptr);
                    size->setText(QStringLiteral("26"));
                  }
                  chosenDrawn = QFontInfo(dialog->currentFont()).styleName();
                  static_cast<QDialog*>(dialog)->accept();
                });
      EXPECT_EQ(shownStyle.toStdString(), c.style);
      EXPECT_EQ(chosenDrawn.toStdString(), c.style) << "the font OK gives is drawn in another face";
      FontChoice expected = initial;
      if (changeSize) expected.pointSize = 26;
      ASSERT_TRUE(result.accepted);
      EXPECT_EQ(result.font, expected) << "size changed: " << changeSize << ", bold " << result.font.bold
                                       << ", italic " << result.font.italic;
    }
  }
}

// The window a dialog belongs to may be freed while the dialog runs (a quit closes it, a page
// closes its own window): the dialog goes with it, and the call answers as cancelled,
// without a second free of the dialog.
TEST_F(QtDialogsTest, ADialogWhoseOwnerIsFreedWhileItRunsAnswersCancelled) {
  struct Case {
    const char* what;
    std::function<bool(QWidget*)> run;  // whether the answer is the cancelled one
  };
  const Case cases[] = {
      {"message",
       [&](QWidget* owner) {
         return dialogs.ShowMessage(owner, MessageKind::Question, "Domanda?", "Attenzione",
                                    MessageButtons::YesNoCancel) == DialogAnswer::Cancel;
       }},
      {"open", [&](QWidget* owner) { return !dialogs.OpenFile(owner, FileDialogSetup{}).accepted; }},
      {"save", [&](QWidget* owner) { return !dialogs.SaveFile(owner, FileDialogSetup{}).accepted; }},
      {"folder", [&](QWidget* owner) { return !dialogs.ChooseFolder(owner, "Cartella", dir).has_value(); }},
      {"font", [&](QWidget* owner) { return !dialogs.ChooseFont(owner, FontChoice{}).accepted; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* owner = new QWidget;
    owner->show();
    bool cancelled = false;
    WithModal([&] { cancelled = c.run(owner); }, [&](QWidget*) { delete owner; });
    EXPECT_TRUE(cancelled);
  }
}

TEST_F(QtDialogsTest, FontChoiceRoundTripsThroughQFont) {
  FontChoice f;
  f.family = "Caff\xE8 Sans";  // code page 1252 in, UTF-16 in the widget
  f.pointSize = 14;
  f.italic = true;
  f.underline = true;
  const QFont q = ToQFont(f);
  EXPECT_EQ(q.family(), QString::fromUtf8("Caff\xC3\xA8 Sans"));
  EXPECT_EQ(q.pointSize(), 14);
  EXPECT_EQ(FontChoiceOf(q), f);
}

TEST_F(QtDialogsTest, FindDialogIsModelessAndCallsBackPerPress) {
  std::vector<FindRequest> seen;
  int closes = 0;
  FindDialogSetup setup;
  setup.initial.text = "caff\xE8";
  setup.matchCaseEnabled = false;
  setup.wholeWordEnabled = false;
  setup.onFind = [&](const FindRequest& r) { seen.push_back(r); };
  setup.onClose = [&] { ++closes; };
  std::shared_ptr<FindSession> session = dialogs.ShowFind(nullptr, setup);  // returns at once
  ASSERT_TRUE(session->IsOpen());
  QWidget* dialog = FindDialogWidget();
  ASSERT_NE(dialog, nullptr);
  auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
  auto* next = dialog->findChild<QPushButton*>(QStringLiteral("findNext"));
  auto* matchCase = dialog->findChild<QCheckBox*>(QStringLiteral("matchCase"));
  auto* wholeWord = dialog->findChild<QCheckBox*>(QStringLiteral("wholeWord"));
  auto* up = dialog->findChild<QRadioButton*>(QStringLiteral("up"));
  ASSERT_TRUE(text && next && matchCase && wholeWord && up);
  EXPECT_EQ(text->text(), QString::fromUtf8("caff\xC3\xA8"));
  EXPECT_FALSE(matchCase->isEnabled());
  EXPECT_FALSE(wholeWord->isEnabled());

  next->click();
  up->setChecked(true);
  text->setText(QStringLiteral("altro"));
  next->click();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "caff\xE8");
  EXPECT_TRUE(seen[0].down);
  EXPECT_EQ(seen[1].text, "altro");
  EXPECT_FALSE(seen[1].down);
  text->clear();
  EXPECT_FALSE(next->isEnabled());

  session->Close();
  EXPECT_FALSE(session->IsOpen());
  EXPECT_EQ(closes, 1);

  // Dropping a session closes its dialog without calling back.
  auto second = dialogs.ShowFind(nullptr, setup);
  ASSERT_NE(FindDialogWidget(), nullptr);
  second.reset();
  EXPECT_EQ(FindDialogWidget(), nullptr);
  EXPECT_EQ(closes, 1);
}

TEST_F(QtDialogsTest, PrinterSetupWithoutPrinterIsCancelled) {
  EXPECT_FALSE(dialogs.PrinterSetup(nullptr, nullptr));
}

#ifdef QT_PRINTSUPPORT_LIB
TEST_F(QtDialogsTest, PrinterSetupAnswersTheUsersChoice) {
  QPrinter printer;
  for (bool accept : {false, true}) {
    bool answer = !accept;
    WithModal([&] { answer = dialogs.PrinterSetup(nullptr, &printer); },
              [&](QWidget* w) {
                auto* dialog = qobject_cast<QDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                if (accept) dialog->accept();
                else dialog->reject();
              });
    EXPECT_EQ(answer, accept);
  }
}
#endif

}  // namespace
}  // namespace orvane::platform
