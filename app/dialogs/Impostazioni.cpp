/*
 * Runs the settings dialog, a five-page tab control over help, apply and cancel buttons. The
 * constructor builds every control, FormCreate copies the global settings into them, and only
 * afterwards are the slots connected, so loading values triggers no handlers. Button8Click checks
 * that the chosen temporary folder takes a file, then writes each control back into the globals,
 * registers or removes the plug-ins, and saves. The dialog filters the keys of every child: Enter
 * applies and Escape cancels from anywhere, and the two cache-size fields take only digits.
 * AddSettingsServices hands the lifetime services a way to open the dialog modally.
 */
#include "app/dialogs/Impostazioni.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "app/controls/PageKeys.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/HelpWindow.h"
#include "app/services/DesktopOpening.h"
#include "app/services/PluginRegistration.h"
#include "app/services/MainFrame.h"
#include "app/settings/Settings.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/files/Files.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// 1024 × 1024; limits are stored in bytes but shown in MB.
constexpr int kBytesPerMb = 1048576;
constexpr int kDefaultCacheMb = 32;
// The cache limits are 32-bit byte counts: 2048 MB would not fit, so a larger number is
// held at the largest whole number of MB that does.
constexpr long long kLargestCacheMb = 2047;

// Text from a control, converted to the code-page 1252 strings the globals hold.
std::string FromWidget(const QString& text) { return Utf16ToCp1252(text.toStdU16String()); }

// A cache limit typed in MB as bytes: 32 MB when the text is not a number, 32 MiB when
// the number is 0 or less, 2047 MB when it is larger.
int CacheLimitBytes(const QString& typed) {
  // Surrounding spaces are trimmed first, so " 64 " gives 64 × 1048576 = 67108864 bytes.
  const std::string text = Trim(typed.toStdString());
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars does not accept a leading '+', so it is skipped here: "+12" reads as 12.
  if (first != last && *first == '+') ++first;
  long long mb = kDefaultCacheMb;
  const auto [end, ec] = std::from_chars(first, last, mb);
  // Empty text, non-digits, or trailing characters such as "12abc" all give the default of 32.
  if (first == last || end != last || ec == std::errc::invalid_argument) mb = kDefaultCacheMb;
  else if (ec == std::errc::result_out_of_range) mb = text.front() == '-' ? 0 : kLargestCacheMb;
  // "0" or "-5" give the default, 32 MB.
  if (mb <= 0) mb = kDefaultCacheMb;
  if (mb > kLargestCacheMb) mb = kLargestCacheMb;
  // 2047 × 1048576 = 2146435072, which still fits in a 32-bit int.
  return static_cast<int>(mb * kBytesPerMb);
}

// Whether a new temporary text can be created in TmpDir and written: the file is made,
// given four bytes and deleted again.
bool TempFolderWritable() {
  // Without a new file name the folder counts as not writable.
  const std::string name = NewTempTextFileName();
  if (name.empty()) return false;
  platform::File file;
  // Writable only when the file opens and all four bytes are written.
  bool written = file.Open(name, platform::File::Mode::Create) && file.Write("VTM\n", 4) == 4;
  // Close runs even after a failed write, and its result counts as well.
  written = file.Close() && written;
  // Whatever was created is removed, whether or not the write succeeded.
  if (platform::FileExists(name)) platform::DeleteFile(name);
  return written;
}

QLabel* Caption(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Returns the widget with its own type, so it can be created, named and stored in one assignment.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TImpostazioni::TImpostazioni(MainFrame& pri) : QDialog(&pri), pri_(pri) {
  setObjectName(QStringLiteral("Impostazioni"));
  // Modal: the other windows of the program take no input while it is open.
  setModal(true);
  // Removes the title bar's "?" button; help goes through BitBtn1 and F1.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* outer = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  // The dialog is made as wide as its five tabs, each shown whole: a tab bar that scrolls
  // hides tabs behind its arrows, and Tab goes from the tab bar to an arrow.
  PageControl1->setUsesScrollButtons(false);
  // Tab titles are never shortened with "…", matching the dialog's width being set by its tabs.
  PageControl1->setElideMode(Qt::ElideNone);
  outer->addWidget(PageControl1);

  // Made without a parent; addTab reparents the page into the tab control.
  TabSheet1 = Named(new QWidget, "TabSheet1");
  {
    auto* v = new QVBoxLayout(TabSheet1);
    GroupBox1 = Named(new QGroupBox(TabSheet1), "GroupBox1");
    auto* g = new QVBoxLayout(GroupBox1);
    Label8 = Caption(GroupBox1, "Label8");
    g->addWidget(Label8);
    auto* folderRow = new QHBoxLayout;
    Edit3 = Named(new QLineEdit(GroupBox1), "Edit3");
    // The folder is chosen with BitBtn3; Button8Click reads it back from this field.
    Edit3->setReadOnly(true);
    BitBtn3 = Named(new QPushButton(GroupBox1), "BitBtn3");
    BitBtn5 = Named(new QPushButton(GroupBox1), "BitBtn5");
    folderRow->addWidget(Edit3, 1);
    folderRow->addWidget(BitBtn3);
    folderRow->addWidget(BitBtn5);
    g->addLayout(folderRow);
    CheckBox3 = Named(new QCheckBox(GroupBox1), "CheckBox3");
    g->addWidget(CheckBox3);
    auto* buttonRow = new QHBoxLayout;
    BitBtn2 = Named(new QPushButton(GroupBox1), "BitBtn2");
    BitBtn4 = Named(new QPushButton(GroupBox1), "BitBtn4");
    buttonRow->addWidget(BitBtn2);
    buttonRow->addWidget(BitBtn4);
    buttonRow->addStretch();
    g->addLayout(buttonRow);
    v->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(TabSheet1), "GroupBox2");
    auto* b = new QVBoxLayout(GroupBox2);
    auto* homeRow = new QHBoxLayout;
    Label1 = Caption(GroupBox2, "Label1");
    Edit1 = Named(new QLineEdit(GroupBox2), "Edit1");
    homeRow->addWidget(Label1);
    homeRow->addWidget(Edit1, 1);
    b->addLayout(homeRow);
    CheckBox1 = Named(new QCheckBox(GroupBox2), "CheckBox1");
    CheckBox6 = Named(new QCheckBox(GroupBox2), "CheckBox6");
    b->addWidget(CheckBox1);
    b->addWidget(CheckBox6);
    v->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(TabSheet1), "GroupBox3");
    auto* w = new QVBoxLayout(GroupBox3);
    RadioButton1 = Named(new QRadioButton(GroupBox3), "RadioButton1");
    RadioButton2 = Named(new QRadioButton(GroupBox3), "RadioButton2");
    w->addWidget(RadioButton1);
    w->addWidget(RadioButton2);
    v->addWidget(GroupBox3);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet1, QString());

  TabSheet5 = Named(new QWidget, "TabSheet5");
  {
    auto* v = new QVBoxLayout(TabSheet5);
    // Takes references to the member pointers, so each call fills in the dialog's own label and
    // edit.
    const auto sizeRow = [&](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* editName) {
      auto* row = new QHBoxLayout;
      label = Caption(TabSheet5, labelName);
      edit = Named(new QLineEdit(TabSheet5), editName);
      // Seven characters at most; any larger value is held at 2047 by CacheLimitBytes anyway.
      edit->setMaxLength(7);
      row->addWidget(label, 1);
      row->addWidget(edit);
      v->addLayout(row);
    };
    sizeRow(Label5, Edit2, "Label5", "Edit2");
    sizeRow(Label2, Edit4, "Label2", "Edit4");
    Label3 = Caption(TabSheet5, "Label3");
    v->addWidget(Label3);
    qjpeg = Named(new QSlider(Qt::Horizontal, TabSheet5), "qjpeg");
    // JPEG quality from 1 to 100; FormCreate sets it from QualitaJPEGPerPaginePDF.
    qjpeg->setRange(1, 100);
    qjpeg->setTickInterval(10);
    qjpeg->setTickPosition(QSlider::TicksBelow);
    v->addWidget(qjpeg);
    CheckBox9 = Named(new QCheckBox(TabSheet5), "CheckBox9");
    CheckBox10 = Named(new QCheckBox(TabSheet5), "CheckBox10");
    v->addWidget(CheckBox9);
    v->addWidget(CheckBox10);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet5, QString());

  TabSheet2 = Named(new QWidget, "TabSheet2");
  {
    auto* v = new QVBoxLayout(TabSheet2);
    CheckBox2 = Named(new QCheckBox(TabSheet2), "CheckBox2");
    v->addWidget(CheckBox2);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet2, QString());

  TabSheet3 = Named(new QWidget, "TabSheet3");
  {
    auto* v = new QVBoxLayout(TabSheet3);
    CheckBox4 = Named(new QCheckBox(TabSheet3), "CheckBox4");
    CheckBox5 = Named(new QCheckBox(TabSheet3), "CheckBox5");
    v->addWidget(CheckBox4);
    v->addWidget(CheckBox5);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet3, QString());

  TabSheet4 = Named(new QWidget, "TabSheet4");
  {
    auto* v = new QVBoxLayout(TabSheet4);
    CheckBox7 = Named(new QCheckBox(TabSheet4), "CheckBox7");
    CheckBox8 = Named(new QCheckBox(TabSheet4), "CheckBox8");
    v->addWidget(CheckBox7);
    v->addWidget(CheckBox8);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet4, QString());

  auto* buttons = new QHBoxLayout;
  BitBtn1 = Named(new QPushButton(this), "BitBtn1");
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  Button8 = Named(new QPushButton(this), "Button8");
  Button8->setDefault(true);
  Button10 = Named(new QPushButton(this), "Button10");
  buttons->addWidget(Button8);
  buttons->addWidget(Button10);
  outer->addLayout(buttons);

  // Runs before any connect below, so the values it loads trigger no slot; the handlers that keep
  // state in step are called there directly.
  FormCreate();

  // The dialog sees the keys of every control first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  HelpOnF1(this, BitBtn1);
  TurnPagesWithCtrlTab(this, PageControl1);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  // clicked fires only on user action, not on setChecked, so FormCreate calls these two handlers
  // itself.
  connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
  connect(CheckBox7, &QCheckBox::clicked, this, [this] { CheckBox7Click(); });
  // valueChanged also fires on keyboard and programmatic moves, so the caption always shows the
  // current quality.
  connect(qjpeg, &QSlider::valueChanged, this, [this] { qjpegChange(); });
}

// Pages are found with indexOf, so each title goes to its page whatever the tab order; trimmed()
// drops any spaces around the message text.
void TImpostazioni::Localize() {
  setWindowTitle(WidgetMessage(134));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), WidgetMessage(138).trimmed());
  PageControl1->setTabText(PageControl1->indexOf(TabSheet5), WidgetMessage(255).trimmed());
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), WidgetMessage(148).trimmed());
  PageControl1->setTabText(PageControl1->indexOf(TabSheet3), WidgetMessage(229).trimmed());
  PageControl1->setTabText(PageControl1->indexOf(TabSheet4), QStringLiteral("Browser (orvane-browser-host)"));

  GroupBox1->setTitle(WidgetMessage(228).trimmed());
  Label8->setText(WidgetMessage(139));
  BitBtn3->setText(WidgetMessage(140));
  BitBtn5->setText(WidgetMessage(151));
  CheckBox3->setText(WidgetMessage(221));
  BitBtn2->setText(WidgetMessage(141));
  BitBtn2->setToolTip(WidgetMessage(30));
  BitBtn4->setText(WidgetMessage(117));
  GroupBox2->setTitle(WidgetMessage(142).trimmed());
  Label1->setText(WidgetMessage(143));
  CheckBox1->setText(WidgetMessage(144));
  CheckBox6->setText(QStringLiteral("Prima della lettura esegui la doppia formattazione del testo"));
  GroupBox3->setTitle(WidgetMessage(145).trimmed());
  RadioButton1->setText(WidgetMessage(146));
  RadioButton2->setText(WidgetMessage(147));

  Label5->setText(WidgetMessage(256));
  Label2->setText(WidgetMessage(257));
  CheckBox9->setText(WidgetMessage(259));
  CheckBox10->setText(WidgetMessage(260));

  CheckBox2->setText(WidgetMessage(149));
  CheckBox4->setText(WidgetMessage(230));
  CheckBox5->setText(WidgetMessage(231));
  CheckBox7->setText(
      QStringLiteral("Attiva l'opzione \"Leggi con Orvane\" all'interno del browser orvane-browser-host"));
  CheckBox8->setText(QStringLiteral("Chiudi Orvane al termine della lettura"));

  Button8->setText(WidgetMessage(137));
  BitBtn1->setText(WidgetMessage(135));
  Button10->setText(WidgetMessage(136));
}

void TImpostazioni::FormCreate() {
  Localize();
  FolderBrowse1.Title = GetMessageText(150);
  // The folder browser opens at the current temporary folder.
  FolderBrowse1.Directory = TmpDir;
  Edit3->setText(QString::fromStdString(TmpDir));
  Edit1->setText(WidgetText(WebBrwHomePage));
  CheckBox1->setChecked(WebBrwApriNuoveFinestre);
  CheckBox6->setChecked(OttimizzaPerWebInFormattaTesto);
  CheckBox3->setChecked(FormattazioneAutomatica);
  RadioButton1->setChecked(UsaWebBrowser);
  RadioButton2->setChecked(!UsaWebBrowser);
  // A plug-in shows as on only when it really is registered.
  CheckBox2->setChecked(AttivaShell && IsShellExtensionRegistered());
  CheckBox4->setChecked(AttivaOvForOutlook && IsOutlookAddinRegistered());
  CheckBox5->setChecked(ChiudiDopoLetturaDaOutlook);
  CheckBox7->setChecked(AttivaOvForIE);
  CheckBox8->setChecked(ChiudiDopoLetturaDaIE);
  // Enables the dependent check boxes to match the loaded states, since no signal fires while
  // loading.
  CheckBox4Click();
  CheckBox7Click();
  // Bytes shown as whole MB, rounded: 33554432 shows as 32.
  Edit2->setText(QString::number(std::lround(static_cast<double>(DimMaxPDFIMGBuffer) / kBytesPerMb)));
  Edit4->setText(QString::number(std::lround(static_cast<double>(DimMaxPDFTXTBuffer) / kBytesPerMb)));
  qjpeg->setValue(QualitaJPEGPerPaginePDF);
  qjpegChange();
  CheckBox9->setChecked(OrdinaParagrafiPDF == 1);
  CheckBox10->setChecked(PulisciTestoPDF);
  // The dialog always opens on its first page.
  PageControl1->setCurrentIndex(0);
}

void TImpostazioni::Button8Click() {
  // 1. The temporary folder must take a new file before anything is stored.
  const std::string oldTmpDir = TmpDir;
  std::string folder = Edit3->text().toStdString();
  // A trailing '/' is ensured: "/tmp/x" becomes "/tmp/x/", and an empty field becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  // TempFolderWritable creates its file in TmpDir, so the candidate is set before the check.
  TmpDir = folder;
  if (!TempFolderWritable()) {
    // On failure the old folder is restored, and nothing is stored or saved.
    TmpDir = oldTmpDir;
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Error, GetMessageText(132),
                                           GetMessageText(133), platform::MessageButtons::Ok);
    // Shows the folder's page and puts the keyboard on its browse button.
    PageControl1->setCurrentWidget(TabSheet1);
    BitBtn3->setFocus();
    return;
  }
  // Taken into use as a start takes it: a folder others can write to is replaced by a
  // private one, as what is written there could be read or swapped by someone else.
  TmpDir = UsableTempFolder(folder);

  // 2.
  WebBrwHomePage = FromWidget(Edit1->text());
  WebBrwApriNuoveFinestre = CheckBox1->isChecked();
  UsaWebBrowser = RadioButton1->isChecked();

  // 3. Failures of the plug-ins' own registration are not reported.
  AttivaShell = CheckBox2->isChecked();
  // Registers or unregisters only when the current state differs from the one wanted.
  if (AttivaShell) {
    if (!IsShellExtensionRegistered()) RegisterShellExtension();
  } else if (IsShellExtensionRegistered()) {
    UnregisterShellExtension();
  }

  // 4.
  DimensioneFont = pri_.ReadingFont.pointSize();
  NomeFont = pri_.ReadingFont.family().toStdString();

  // 5.
  FormattazioneAutomatica = CheckBox3->isChecked();
  ChiudiDopoLetturaDaOutlook = CheckBox5->isChecked();

  // 6.
  AttivaOvForOutlook = CheckBox4->isChecked();
  if (AttivaOvForOutlook) {
    if (!IsOutlookAddinRegistered()) RegisterOutlookAddin();
  } else if (IsOutlookAddinRegistered()) {
    UnregisterOutlookAddin();
  }

  // 7. The band is registered when it is wanted and missing; turning it off only hides it.
  if (CheckBox7->isChecked() && !IsIEBandRegistered()) RegisterIEBand();
  // ShowIEBand is called only when the choice changed, compared with the value loaded at open.
  if (CheckBox7->isChecked() != AttivaOvForIE) ShowIEBand(CheckBox7->isChecked());
  AttivaOvForIE = CheckBox7->isChecked();
  ChiudiDopoLetturaDaIE = CheckBox8->isChecked();
  OttimizzaPerWebInFormattaTesto = CheckBox6->isChecked();

  // 8.
  DimMaxPDFIMGBuffer = CacheLimitBytes(Edit2->text());
  DimMaxPDFTXTBuffer = CacheLimitBytes(Edit4->text());

  // 9.
  QualitaJPEGPerPaginePDF = qjpeg->value();
  OrdinaParagrafiPDF = CheckBox9->isChecked() ? 1 : 0;
  PulisciTestoPDF = CheckBox10->isChecked();

  // 10.
  SaveSettings();
  done(QDialog::Accepted);
}

// Cancel stores nothing; the globals keep their values.
void TImpostazioni::Button10Click() { done(QDialog::Rejected); }

// Escape and the title bar's close button reach reject(), so they close like Cancel.
void TImpostazioni::reject() { Button10Click(); }

void TImpostazioni::BitBtn1Click() { ShowHelpPage("impostazioni.htm"); }

void TImpostazioni::BitBtn2Click() {
  // The shared reading font changes at once; Apply stores it in the settings.
  const platform::FontDialogResult result =
      platform::CurrentDialogs().ChooseFont(this, platform::FontChoiceOf(pri_.ReadingFont));
  // A cancelled font dialog leaves the reading font unchanged.
  if (result.accepted) pri_.ReadingFont = platform::ToQFont(result.font);
}

void TImpostazioni::BitBtn3Click() {
  // Execute fills in Directory when a folder is chosen; the field changes only then.
  if (FolderBrowse1.Execute(this)) Edit3->setText(QString::fromStdString(FolderBrowse1.Directory));
}

void TImpostazioni::BitBtn4Click() { pri_.BitBtn8Click(); }

// Opens the folder typed in the field with the desktop, even if it has not been applied yet.
void TImpostazioni::BitBtn5Click() { OpenOnDesktop(this, Edit3->text().toStdString()); }

void TImpostazioni::CheckBox4Click() { CheckBox5->setEnabled(CheckBox4->isChecked()); }

void TImpostazioni::CheckBox7Click() { CheckBox8->setEnabled(CheckBox7->isChecked()); }

void TImpostazioni::qjpegChange() {
  // Message 258 is formatted with the slider's value as its only argument.
  Label3->setText(WidgetText(FormatMessage(GetMessageText(258), {std::to_string(qjpeg->value())})));
}

// Returns true when the key was handled; Enter applies from any control, including the text
// fields.
bool TImpostazioni::FormKeyPress(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Button8Click();
      return true;
    case Qt::Key_Escape:
      Button10Click();
      return true;
    default:
      return false;
  }
}

// Returns true to let the key through: Ctrl+C and Ctrl+V pass and Ctrl+A is dropped; '5' passes
// and 'a' is dropped.
bool TImpostazioni::Edit2KeyPress(const QKeyEvent& key) {
  const int k = key.key();
  // Ctrl with a letter types a control character: only copy and paste get through.
  if ((key.modifiers() & Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
    return k == Qt::Key_C || k == Qt::Key_V;
  if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter) return true;
  // Keys that type nothing (arrows, Delete, Home, Tab) are not characters and pass.
  const QString text = key.text();
  // An empty or non-printable text is a key that types nothing, and it passes.
  if (text.isEmpty() || !text.at(0).isPrint()) return true;
  // Only one digit at a time, so a multi-character text is dropped.
  return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
}

// FormKeyPress runs first, so Enter and Escape act even inside the size fields; returning true
// drops the key before the control sees it.
bool TImpostazioni::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (FormKeyPress(key)) return true;
    if ((watched == Edit2 || watched == Edit4) && !Edit2KeyPress(key)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Handles the keys that reach the dialog itself rather than a filtered child.
void TImpostazioni::keyPressEvent(QKeyEvent* event) {
  if (FormKeyPress(*event)) return;
  QDialog::keyPressEvent(event);
}

void AddSettingsServices(LifetimeServices& services) {
  services.registerPlugins = [] { RegisterPluginsAtStart(); };
  services.showBrowserBand = [] { ShowIEBand(true); };
  // The dialog lives on the stack; exec() blocks until it closes, and it is destroyed on return.
  services.openSettings = [](MainFrame& pri) {
    TImpostazioni dialog(pri);
    dialog.exec();
  };
}

}  // namespace orvane
