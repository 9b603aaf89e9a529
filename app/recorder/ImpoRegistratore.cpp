/*
 * Modal settings dialog for the recorder, with three tabs: sound card and source with its volume,
 * file format (WAV or MP3 settings and the encoder folder), and the recording file and its
 * options. The constructor builds the widgets, lets FormCreate load the global settings into them,
 * and only then connects the signals. Choosing a card or a source acts on the mixer and the
 * globals at once. OK (Button8Click) checks the size limit, copies the other fields into the
 * settings and saves them. Cancel puts back the card and source read when the dialog opened.
 */
#include "app/recorder/ImpoRegistratore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/recorder/WaveRecording.h"
#include "app/controls/TJusLab.h"
#include "app/recorder/GestioneMixer.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/HelpWindow.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "app/controls/PageKeys.h"
#include "common/MessageTable.h"
#include "platform/audio/Capture.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// Told when the size limit is larger than a recording may grow.
constexpr const char* kSizeTooLarge =
    "La dimensione massima del file di registrazione non \xE8 valida. Il valore non pu\xF2 superare 2047 MB.";

// Builds a non-editable list named after name, with items in the given order, so an index maps to
// a fixed item.
QComboBox* DropDown(QWidget* parent, const char* name, std::initializer_list<QString> items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(false);
  for (const QString& item : items) box->addItem(item);
  return box;
}

// Selects the item whose text is value; none when no item has it.
void SelectText(QComboBox* box, int value) { box->setCurrentIndex(box->findText(QString::number(value))); }

// The selected item's text as a number; fallback when nothing (or no number) is selected.
int SelectedNumber(const QComboBox* box, int fallback) {
  if (box->currentIndex() < 0) return fallback;
  bool ok = false;
  // "44100" gives 44100; text that is not a whole number gives the fallback.
  const int v = box->currentText().toInt(&ok);
  return ok ? v : fallback;
}

QLabel* Caption(QWidget* parent, int message) { return new QLabel(WidgetMessage(message), parent); }

}  // namespace

// Tab texts are left empty here and filled by Localize.
TImpoRegistratore::TImpoRegistratore(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImpoRegistratore"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* outer = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  outer->addWidget(PageControl1);

  // Sound card and source.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  {
    auto* v = new QVBoxLayout(TabSheet1);
    JusLab1 = new TJusLab(TabSheet1);
    JusLab1->setObjectName(QStringLiteral("JusLab1"));
    JusLab1->SetAutoSize(true);
    v->addWidget(JusLab1);
    auto* form = new QFormLayout;
    SchedeAudio = DropDown(TabSheet1, "SchedeAudio", {});
    RecDevices = DropDown(TabSheet1, "RecDevices", {});
    form->addRow(Caption(TabSheet1, 172), SchedeAudio);
    form->addRow(Caption(TabSheet1, 173), RecDevices);
    v->addLayout(form);
    // The slider shows percent, while mixer volumes run 0..65535; RecDevicesSelect and
    // vol_perifericaChange convert between the two.
    vol_periferica = new QSlider(Qt::Horizontal, TabSheet1);
    vol_periferica->setObjectName(QStringLiteral("vol_periferica"));
    vol_periferica->setRange(0, 100);
    vol_periferica->setTickInterval(10);
    vol_periferica->setTickPosition(QSlider::TicksBelow);
    Label3 = new QLabel(TabSheet1);
    Label3->setObjectName(QStringLiteral("Label3"));
    v->addWidget(Label3);
    v->addWidget(vol_periferica);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet1, QString());

  // Format.
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  {
    auto* v = new QVBoxLayout(TabSheet2);
    JusLab2 = new TJusLab(TabSheet2);
    JusLab2->setObjectName(QStringLiteral("JusLab2"));
    JusLab2->SetAutoSize(true);
    v->addWidget(JusLab2);
    auto* formatRow = new QFormLayout;
    // Index 0 means WAV and index 1 means MP3, as FormCreate and Button8Click read it.
    ComboBox1 = DropDown(TabSheet2, "ComboBox1", {WidgetMessage(181), WidgetMessage(182)});
    formatRow->addRow(Caption(TabSheet2, 178), ComboBox1);
    v->addLayout(formatRow);

    auto* wave = new QGroupBox(WidgetMessage(191), TabSheet2);
    auto* wf = new QFormLayout(wave);
    // The rates are stored as item text; SelectText and SelectedNumber match and read them as
    // numbers.
    ComboBox3 = DropDown(wave, "ComboBox3", {"4000", "8000", "11025", "22050", "44100"});
    // Index 1 means stereo, here and in ComboBox7.
    ComboBox4 = DropDown(wave, "ComboBox4", {WidgetMessage(189), WidgetMessage(190)});
    // Index 0 means 8 bits and index 1 means 16 bits.
    ComboBox5 = DropDown(wave, "ComboBox5", {WidgetMessage(193), WidgetMessage(194)});
    wf->addRow(Caption(wave, 186), ComboBox3);
    wf->addRow(Caption(wave, 187), ComboBox4);
    wf->addRow(Caption(wave, 192), ComboBox5);
    v->addWidget(wave);

    auto* mp3 = new QGroupBox(WidgetMessage(183), TabSheet2);
    auto* mf = new QFormLayout(mp3);
    Edit3 = new QLineEdit(mp3);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // Read-only: the folder changes only through BitBtn5Click.
    Edit3->setReadOnly(true);
    BitBtn5 = new QPushButton(WidgetMessage(188), mp3);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    auto* libRow = new QHBoxLayout;
    libRow->addWidget(Edit3, 1);
    libRow->addWidget(BitBtn5);
    Edit3Label = Caption(mp3, 184);
    mf->addRow(Edit3Label, libRow);
    ComboBox2 = DropDown(mp3, "ComboBox2", {"16", "32", "64", "128", "256"});
    ComboBox6 = DropDown(mp3, "ComboBox6", {"8000", "11025", "22050", "44100"});
    ComboBox7 = DropDown(mp3, "ComboBox7", {WidgetMessage(189), WidgetMessage(190)});
    mf->addRow(Caption(mp3, 185), ComboBox2);
    mf->addRow(Caption(mp3, 186), ComboBox6);
    mf->addRow(Caption(mp3, 187), ComboBox7);
    v->addWidget(mp3);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet2, QString());

  // Recording file.
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  {
    auto* v = new QVBoxLayout(TabSheet3);
    v->addWidget(Caption(TabSheet3, 196));
    auto* fileRow = new QHBoxLayout;
    Edit1 = new QLineEdit(TabSheet3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    BitBtn2 = new QPushButton(WidgetMessage(202), TabSheet3);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    fileRow->addWidget(Edit1, 1);
    fileRow->addWidget(BitBtn2);
    v->addLayout(fileRow);
    CheckBox1 = new QCheckBox(WidgetMessage(198), TabSheet3);
    CheckBox2 = new QCheckBox(WidgetMessage(199), TabSheet3);
    CheckBox4 = new QCheckBox(WidgetMessage(201), TabSheet3);
    CheckBox3 = new QCheckBox(WidgetMessage(200), TabSheet3);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox4, CheckBox3}) v->addWidget(c);
    auto* sizeRow = new QHBoxLayout;
    // The caption leaves room for the field inside it; the field follows it here.
    sizeRow->addWidget(new QLabel(WidgetMessage(197).trimmed(), TabSheet3), 1);
    Edit2 = new QLineEdit(TabSheet3);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Seven digits at most, so the value read in Button8Click stays far below the range of long
    // long.
    Edit2->setMaxLength(7);
    // Only digits can be typed (backspace and the editing keys keep working).
    Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit2));
    sizeRow->addWidget(Edit2);
    v->addLayout(sizeRow);
    v->addStretch();
  }
  PageControl1->addTab(TabSheet3, QString());

  auto* buttons = new QHBoxLayout;
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  Button8 = new QPushButton(this);
  Button8->setObjectName(QStringLiteral("Button8"));
  Button8->setDefault(true);
  Button10 = new QPushButton(this);
  Button10->setObjectName(QStringLiteral("Button10"));
  buttons->addWidget(Button8);
  buttons->addWidget(Button10);
  outer->addLayout(buttons);

  // FormCreate runs before connect, so the values it puts into widgets reach no handler through
  // signals; SchedeAudioSelect and RecDevicesSelect are called directly instead.
  FormCreate();

  connect(SchedeAudio, &QComboBox::activated, this, [this] { SchedeAudioSelect(); });
  connect(RecDevices, &QComboBox::activated, this, [this] { RecDevicesSelect(); });
  connect(vol_periferica, &QSlider::valueChanged, this, [this] { vol_perifericaChange(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Select(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  HelpOnF1(this, BitBtn1);
  TurnPagesWithCtrlTab(this, PageControl1);
}

void TImpoRegistratore::Localize() {
  setWindowTitle(WidgetMessage(170));
  PageControl1->setTabText(0, WidgetMessage(171).trimmed());
  PageControl1->setTabText(1, WidgetMessage(177).trimmed());
  PageControl1->setTabText(2, WidgetMessage(195).trimmed());
  JusLab1->SetCaption(GetMessageText(175) + GetMessageText(176));
  JusLab2->SetCaption(GetMessageText(179) + GetMessageText(180));
  Button8->setText(WidgetMessage(137));
  BitBtn1->setText(WidgetMessage(135));
  Button10->setText(WidgetMessage(136));
  // Placeholder text until a source's volume is read.
  ShowVolume(0);
}

void TImpoRegistratore::ShowVolume(int percent) {
  Label3->setText(WidgetText(FormatMessage(GetMessageText(174), {std::to_string(percent)})));
}

void TImpoRegistratore::FormCreate() {
  Localize();
  PageControl1->setCurrentIndex(0);
  // Both are saved before SchedeAudioSelect can change the card or the source; Button10Click
  // restores them.
  savedDevice_ = WaveDeviceID;
  savedSource_ = GetRecordingSource();

  for (const std::string& name : platform::Capture().DeviceNames()) SchedeAudio->addItem(QString::fromStdString(name));
  // A device number outside the list selects nothing, and SchedeAudioSelect then keeps
  // WaveDeviceID as it is.
  SchedeAudio->setCurrentIndex(WaveDeviceID >= 0 && WaveDeviceID < SchedeAudio->count() ? WaveDeviceID : -1);
  SchedeAudioSelect();

  // MP3 is shown only when the setting asks for it and the encoder is loaded; otherwise the
  // setting itself is reset to WAV.
  if (WaveFormatoFile != "wav" && LameLoaded) {
    ComboBox1->setCurrentIndex(1);
  } else {
    ComboBox1->setCurrentIndex(0);
    WaveFormatoFile = "wav";
  }
  SelectText(ComboBox3, WaveFrequenza);
  SelectText(ComboBox2, MP3BitRate);
  SelectText(ComboBox6, MP3Frequenza);
  ComboBox4->setCurrentIndex(WaveStereo ? 1 : 0);
  ComboBox7->setCurrentIndex(MP3Stereo ? 1 : 0);
  // Any bit depth other than 8 shows as 16.
  ComboBox5->setCurrentIndex(WaveNumBit == 8 ? 0 : 1);

  Edit3->setText(QString::fromStdString(MP3PercorsoLame_Enc));
  UpdateEdit3Enabling();
  Edit1->setText(QString::fromStdString(WaveNomeDir + RecordingFileName));
  CheckBox1->setChecked(RegistrazioneCambiaNomeFile);
  CheckBox2->setChecked(RegistrazioneAvvioAutomatico);
  CheckBox4->setChecked(RegistrazionePausaAutomatica);
  CheckBox3->setChecked(RegistrazioneStopAutomatico);
  // Bytes to whole megabytes; for example, 1572864 bytes is 1.5, which lround makes 2.
  Edit2->setText(QString::number(std::lround(static_cast<double>(WaveDimensioneMassimaFile) / 1048576.0)));
}

void TImpoRegistratore::UpdateEdit3Enabling() {
  Edit3->setEnabled(LameLoaded);
  Edit3Label->setEnabled(LameLoaded);
}

void TImpoRegistratore::SchedeAudioSelect() {
  // With no card selected, the stored WaveDeviceID is used again.
  if (SchedeAudio->currentIndex() >= 0) WaveDeviceID = SchedeAudio->currentIndex();
  // The result is ignored: a failed open leaves a count of 0, and the branch below disables the
  // source controls.
  OpenRecordingMixer(WaveDeviceID);
  RecDevices->clear();
  RecDevices->setEnabled(true);
  vol_periferica->setEnabled(true);
  const int count = RecordingSourceCount();
  if (count == 0) {
    RecDevices->setEnabled(false);
    vol_periferica->setEnabled(false);
    // Keeps the reset to 0 from reaching vol_perifericaChange and so from being written to the
    // mixer.
    const QSignalBlocker quiet(vol_periferica);
    vol_periferica->setValue(0);
    return;
  }
  for (int i = 0; i < count; ++i) RecDevices->addItem(WidgetText(RecordingSource(i).Name));
  // GetRecordingSource answers 0 on failure, so the first source is shown then.
  const int current = GetRecordingSource();
  if (current >= 0 && current < count) {
    RecDevices->setCurrentIndex(current);
    // Called directly because setCurrentIndex does not emit activated.
    RecDevicesSelect();
  }
}

void TImpoRegistratore::RecDevicesSelect() {
  const int index = RecDevices->currentIndex();
  if (index < 0) return;
  // The setting stores the table index of the source.
  WaveInputDeviceID = index;
  SelectRecordingSource(index);
  // For example, a volume of 32768 gives 50.0008 percent, which rounds to 50.
  const int percent = static_cast<int>(std::lround(GetSourceVolume() / 65535.0 * 100.0));
  // Showing the source's volume must not write it back rounded to a percent.
  const QSignalBlocker quiet(vol_periferica);
  vol_periferica->setValue(percent);
  ShowVolume(vol_periferica->value());
}

void TImpoRegistratore::vol_perifericaChange() {
  if (!vol_periferica->isEnabled()) return;
  ShowVolume(vol_periferica->value());
  // For example, 50 percent gives 32767.5, which lround makes 32768.
  SetSourceVolume(static_cast<int>(std::lround(vol_periferica->value() / 100.0 * 65535.0)));
}

void TImpoRegistratore::ComboBox1Select() {
  // Without a loaded encoder the list is sent back to WAV.
  if (ComboBox1->currentIndex() == 1 && !LameLoaded) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(208),
                                           GetMessageText(13), platform::MessageButtons::Ok);
    ComboBox1->setCurrentIndex(0);
  }
}

void TImpoRegistratore::BitBtn5Click() {
  platform::FileDialogSetup setup;
  setup.title = GetMessageText(204);
  const std::string file = GetMessageText(203);
  std::string filter = GetMessageText(205);
  // A filter ending in "|(*.*)" gets "|*" as its last pattern; for example, "All|(*.*)" becomes
  // "All|*".
  if (const std::size_t at = filter.rfind("|(*.*)"); at != std::string::npos && at + 6 == filter.size())
    filter.replace(at, 6, "|*");
  setup.filter = filter;
  setup.fileName = file;
  // Starts in the stored encoder folder when it exists, else in the program's folder.
  setup.initialDir = platform::DirectoryExists(MP3PercorsoLame_Enc) ? MP3PercorsoLame_Enc : ExeFolder;
  setup.mustExist = true;
  const platform::FileDialogResult r = platform::CurrentDialogs().OpenFile(this, setup);
  if (!r.accepted) return;
  const std::string folder = FolderOf(r.fileName);
  // Only a folder that holds the library is stored and loaded; otherwise LameLoaded keeps its
  // earlier value.
  if (platform::FileExists(LameLibraryFile(folder + "lame_enc.dll"))) {
    MP3PercorsoLame_Enc = folder;
    LameLoaded = TLameCoder::LoadEncoderLibrary(folder + "lame_enc.dll");
    Edit3->setText(QString::fromStdString(folder));
  }
  if (!LameLoaded) {
    // Whatever was chosen before, MP3 cannot be the format without an encoder.
    ComboBox1->setCurrentIndex(0);
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(207),
                                           GetMessageText(13), platform::MessageButtons::Ok);
  }
  UpdateEdit3Enabling();
}

void TImpoRegistratore::BitBtn2Click() {
  // The answer can also send the user to the encoder field on the format tab instead of choosing a
  // file.
  const RecorderPanel::WaveSaveAnswer a = RecorderPanel::AskRecordingName(this, 169);
  if (a.kind == RecorderPanel::WaveSaveAnswer::OpenEncoderSettings) {
    PageControl1->setCurrentIndex(1);
    BitBtn5->setFocus();
    return;
  }
  if (a.kind == RecorderPanel::WaveSaveAnswer::Chosen) Edit1->setText(QString::fromStdString(a.fileName));
}

void TImpoRegistratore::Button8Click() {
  const std::string typed = Edit2->text().toStdString();
  long long mb = 0;
  const auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), mb);
  const bool number = !typed.empty() && ec == std::errc() && end == typed.data() + typed.size();
  // Rejects empty text, text that is not fully a number, zero, and values above the limit; only a
  // number that is too large gets the specific message.
  if (!number || mb <= 0 || mb > kMaxSizeLimitMb) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning,
                                           number && mb > kMaxSizeLimitMb ? kSizeTooLarge : GetMessageText(206),
                                           GetMessageText(13), platform::MessageButtons::Ok);
    PageControl1->setCurrentIndex(2);
    Edit2->setFocus();
    return;
  }
  // Megabytes to bytes; for example, 100 becomes 104857600.
  WaveDimensioneMassimaFile = static_cast<int>(mb * 1048576);
  // A list with nothing selected keeps the current setting.
  WaveFrequenza = SelectedNumber(ComboBox3, WaveFrequenza);
  MP3BitRate = SelectedNumber(ComboBox2, MP3BitRate);
  MP3Frequenza = SelectedNumber(ComboBox6, MP3Frequenza);
  WaveStereo = ComboBox4->currentIndex() == 1;
  MP3Stereo = ComboBox7->currentIndex() == 1;
  WaveNumBit = ComboBox5->currentIndex() == 1 ? 16 : 8;

  const std::string file = Edit1->text().toStdString();
  // An empty path keeps the folder, name and format already stored.
  if (!file.empty()) {
    WaveNomeDir = FolderOf(file);
    RecordingFileName = FileNameOf(file);
    // The extension becomes the format here, but the format list decides the final value just
    // below.
    WaveFormatoFile = LowerCase(ExtensionOf(file));
  }
  RegistrazioneCambiaNomeFile = CheckBox1->isChecked();
  RegistrazioneAvvioAutomatico = CheckBox2->isChecked();
  RegistrazionePausaAutomatica = CheckBox4->isChecked();
  RegistrazioneStopAutomatico = CheckBox3->isChecked();
  // MP3 only with an encoder: one that failed to load since the list showed MP3 leaves
  // the recordings in WAV.
  WaveFormatoFile = ComboBox1->currentIndex() == 1 && LameLoaded ? "mp3" : "wav";
  // MP3 has no such bit rate at that sample rate: the coder takes the nearest one it has.
  const int used = Mp3BitrateAt(MP3Frequenza, MP3BitRate);
  // The note is shown only for MP3 recordings, where the bit rate is actually used.
  if (WaveFormatoFile == "mp3" && used != MP3BitRate)
    platform::CurrentDialogs().ShowMessage(
        this, platform::MessageKind::Information,
        FormatMessage(GetMessageText(273),
                      {std::to_string(MP3Frequenza), std::to_string(MP3BitRate), std::to_string(used)}),
        GetMessageText(13), platform::MessageButtons::Ok);
  // Settings are saved before the dialog closes, so they are stored even if the caller ignores the
  // result.
  SaveSettings();
  // Tag 1 marks an accepted dialog.
  Tag = 1;
  done(QDialog::Accepted);
}

void TImpoRegistratore::Button10Click() {
  // Only a change of card is undone; a new source picked on the same card stays selected.
  if (WaveDeviceID != savedDevice_) {
    WaveDeviceID = savedDevice_;
    WaveInputDeviceID = savedSource_;
    OpenRecordingMixer(WaveDeviceID);
    SelectRecordingSource(savedSource_);
  }
  done(QDialog::Rejected);
}

// Escape and the window's close button take the same path as Cancel, including the restore.
void TImpoRegistratore::reject() { Button10Click(); }

// Opens the dialog's help page, which F1 also reaches through BitBtn1.
void TImpoRegistratore::BitBtn1Click() { ShowHelpPage("impo_registratore.htm"); }

}  // namespace orvane
