// The recorder settings dialog over the fake capture devices and mixer, the scripted
// dialogs and a scratch settings store: what it shows, what Applica stores and refuses,
// what Annulla puts back, and the encoder library's choice.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "app/controls/TJusLab.h"
#include "app/controls/tests/support/PageKeysCheck.h"
#include "app/recorder/ImpoRegistratore.h"
#include "app/recorder/GestioneMixer.h"
#include "app/recorder/LameCoder.h"
#include "app/recorder/LameDll.h"
#include "app/recorder/tests/recorder_panel_fixture.h"
#include "common/MessageTable.h"
#include "platform/audio/Capture.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using platform::Hive;

// TearDown frees the encoder library and closes the mixer before the base class tears down, so a
// library loaded in one test does not carry into the next.
class ImpoRegistratoreTest : public testing::RecorderTest {
 protected:
  void TearDown() override {
    FreeLameLibrary();
    CloseRecordingMixer();
    RecorderTest::TearDown();
  }
  // Reads the settings store directly, to tell whether Applica actually saved the settings.
  bool Stored(const std::string& name) { return store->ValueExists(Hive::CurrentUser, kSettingsKey, name); }
};

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the keyboard is: on a drop-down
// list, the volume bar, a check box, the size field or Applica and Annulla.
TEST_F(ImpoRegistratoreTest, CtrlTabTurnsThePagesFromEveryControl) {
  TImpoRegistratore d;
  testing::ExpectCtrlTabTurnsPagesFromEveryControl(d, d.PageControl1);
}

TEST_F(ImpoRegistratoreTest, OpensOnTheSettingsInForce) {
  platform::SetCaptureSource(0, "out.monitor");
  WaveStereo = true;
  WaveNumBit = 8;
  MP3BitRate = 128;
  MP3Frequenza = 44100;
  MP3Stereo = true;
  RegistrazioneAvvioAutomatico = true;
  RegistrazioneStopAutomatico = true;
  // The size field rounds up to whole megabytes: 100 MB plus 600000 bytes is shown as 101.
  WaveDimensioneMassimaFile = 100 * 1048576 + 600000;  // rounds up
  TImpoRegistratore d;
  EXPECT_EQ(d.windowTitle().toStdString(), GetMessageText(170));
  EXPECT_EQ(d.PageControl1->currentIndex(), 0);
  ASSERT_EQ(d.SchedeAudio->count(), 2);
  EXPECT_EQ(d.SchedeAudio->currentIndex(), 0);
  ASSERT_EQ(d.RecDevices->count(), 2);
  EXPECT_EQ(d.RecDevices->itemText(1).toStdString(), "Mix wave (Uscita)");
  EXPECT_EQ(d.RecDevices->currentIndex(), 1);
  // 13107 / 65535 is exactly 20 %.
  EXPECT_EQ(d.vol_periferica->value(), 20) << "13107 of 65535";
  EXPECT_NE(d.Label3->text().indexOf("20 %"), -1) << d.Label3->text().toStdString();
  EXPECT_EQ(mixer.volumes["out.monitor"], 13107) << "showing the volume leaves it as it is";
  EXPECT_EQ(d.ComboBox1->currentIndex(), 0);
  EXPECT_EQ(d.ComboBox3->currentText(), "8000");
  EXPECT_EQ(d.ComboBox4->currentIndex(), 1);
  EXPECT_EQ(d.ComboBox5->currentIndex(), 0);
  EXPECT_EQ(d.ComboBox2->currentText(), "128");
  EXPECT_EQ(d.ComboBox6->currentText(), "44100");
  EXPECT_EQ(d.ComboBox7->currentIndex(), 1);
  EXPECT_FALSE(d.Edit3->isEnabled()) << "no encoder loaded";
  EXPECT_EQ(d.Edit1->text().toStdString(), dir / "rec/Orvane1.wav");
  EXPECT_FALSE(d.CheckBox1->isChecked());
  EXPECT_TRUE(d.CheckBox2->isChecked());
  EXPECT_FALSE(d.CheckBox4->isChecked());
  EXPECT_TRUE(d.CheckBox3->isChecked());
  EXPECT_EQ(d.Edit2->text(), "101");
}

TEST_F(ImpoRegistratoreTest, ARateNotInTheListIsShownAsNoneAndKept) {
  WaveFrequenza = 12345;
  TImpoRegistratore d;
  // 12345 is not in the list, so the combo shows no item. Applica then keeps the old rate instead
  // of storing nothing.
  EXPECT_EQ(d.ComboBox3->currentIndex(), -1);
  d.Button8->click();
  EXPECT_EQ(d.Tag, 1);
  EXPECT_EQ(WaveFrequenza, 12345);
}

TEST_F(ImpoRegistratoreTest, ApplyStoresEverything) {
  TImpoRegistratore d;
  d.ComboBox3->setCurrentIndex(4);
  d.ComboBox4->setCurrentIndex(1);
  d.ComboBox5->setCurrentIndex(0);
  // By the expectations below, index 4 here is 256 kbit/s and index 1 of ComboBox6 is 11025 Hz.
  d.ComboBox2->setCurrentIndex(4);
  d.ComboBox6->setCurrentIndex(1);
  d.ComboBox7->setCurrentIndex(1);
  d.CheckBox1->setChecked(true);
  d.CheckBox4->setChecked(true);
  d.Edit1->setText(QString::fromStdString(dir / "altro/Voce.WAV"));
  d.Edit2->setText("2047");
  d.Button8->click();
  EXPECT_EQ(d.Tag, 1);
  EXPECT_EQ(WaveFrequenza, 44100);
  EXPECT_TRUE(WaveStereo);
  EXPECT_EQ(WaveNumBit, 8);
  EXPECT_EQ(MP3BitRate, 256);
  EXPECT_EQ(MP3Frequenza, 11025);
  EXPECT_TRUE(MP3Stereo);
  EXPECT_TRUE(RegistrazioneCambiaNomeFile);
  EXPECT_TRUE(RegistrazionePausaAutomatica);
  EXPECT_FALSE(RegistrazioneAvvioAutomatico);
  // The chosen path is split into a folder that ends in a slash and a file name. The format
  // follows the extension, and the upper-case .WAV still gives "wav".
  EXPECT_EQ(WaveNomeDir, dir / "altro/");
  EXPECT_EQ(RecordingFileName, "Voce.WAV");
  EXPECT_EQ(WaveFormatoFile, "wav");
  // 2047 MB is the largest size accepted.
  EXPECT_EQ(WaveDimensioneMassimaFile, 2047 * 1048576);
  EXPECT_TRUE(Stored("WaveDimensioneMassimaFile")) << "the settings are saved";
}

TEST_F(ImpoRegistratoreTest, SizeLimitsTheRecordingCannotHoldAreRefused) {
  struct Case {
    const char* typed;
    bool tooLarge;
  };
  // An empty field or 0 brings message 206, and 2048 or more brings a message naming 2047. In each
  // case the dialog stays open on page 2, and the setting keeps its 640 MB without being stored.
  for (const Case c : {Case{"", false}, Case{"0", false}, Case{"2048", true}, Case{"9999999", true}}) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    dialogs.ClearCalls();
    TImpoRegistratore d;
    d.Edit2->setText(QString::fromLatin1(c.typed));
    d.Button8->click();
    EXPECT_EQ(d.Tag, 0);
    EXPECT_EQ(d.PageControl1->currentIndex(), 2);
    const auto messages = dialogs.CallsOf(DialogKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text == GetMessageText(206), !c.tooLarge) << messages[0].text;
    EXPECT_EQ(messages[0].text.find("2047") != std::string::npos, c.tooLarge) << messages[0].text;
    EXPECT_EQ(WaveDimensioneMassimaFile, 640 * 1048576);
    EXPECT_FALSE(Stored("WaveDimensioneMassimaFile")) << "nothing is stored";
  }
}

TEST_F(ImpoRegistratoreTest, TheSizeFieldTakesOnlyDigits) {
  TImpoRegistratore d;
  d.Edit2->clear();
  d.Edit2->setFocus();
  // The keys are sent one by one, so the filter itself drops the letter, the minus, the space and
  // the dot.
  for (QChar ch : QString("1a2-3 .4")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(d.Edit2, &press);
  }
  EXPECT_EQ(d.Edit2->text(), "1234");
  EXPECT_EQ(d.Edit2->maxLength(), 7);
}

TEST_F(ImpoRegistratoreTest, MP3WithoutTheEncoderIsShownAsWaveEvenWhenCancelled) {
  WaveFormatoFile = "mp3";
  TImpoRegistratore d;
  EXPECT_EQ(d.ComboBox1->currentIndex(), 0);
  // Annulla still writes "wav", because the dialog shows Wave when the encoder is missing.
  d.Button10->click();
  EXPECT_EQ(WaveFormatoFile, "wav");
  EXPECT_EQ(d.Tag, 0);

  TImpoRegistratore e;
  e.ComboBox1->setCurrentIndex(1);
  // Choosing MP3 without the encoder shows message 208 and puts the choice back to Wave.
  e.ComboBox1Select();
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(208)), 1);
  EXPECT_EQ(e.ComboBox1->currentIndex(), 0);
}

TEST_F(ImpoRegistratoreTest, ABadEncoderLibraryCannotLeaveMP3Chosen) {
  ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll"));
  LameLoaded = true;
  MP3PercorsoLame_Enc = FAKE_LAME_DIR;
  WaveFormatoFile = "mp3";
  TImpoRegistratore d;
  EXPECT_EQ(d.ComboBox1->currentIndex(), 1);
  EXPECT_TRUE(d.Edit3->isEnabled());
  // A library without all of the encoder's entries.
  dialogs.QueueFileName(std::string(FAKE_LAME_INCOMPLETE_DIR) + "liblame_enc.so");
  // The incomplete library is refused: LameLoaded is cleared, yet its folder is still stored.
  // Message 207 is shown, and the MP3 controls go back to Wave.
  d.BitBtn5Click();
  const auto opened = dialogs.CallsOf(DialogKind::OpenFile);
  ASSERT_EQ(opened.size(), 1u);
  // The open dialog starts in the current library folder and accepts only a file that exists.
  EXPECT_EQ(opened[0].file.initialDir, FAKE_LAME_DIR);
  EXPECT_TRUE(opened[0].file.mustExist);
  EXPECT_FALSE(LameLoaded);
  EXPECT_EQ(MP3PercorsoLame_Enc, FAKE_LAME_INCOMPLETE_DIR);
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(207)), 1);
  EXPECT_FALSE(d.Edit3->isEnabled());
  EXPECT_EQ(d.ComboBox1->currentIndex(), 0);
  d.Button8->click();
  EXPECT_EQ(WaveFormatoFile, "wav");
}

// The encoder library is named by its file on this system wherever the dialog names it.
TEST_F(ImpoRegistratoreTest, TheEncoderLibraryIsNamedByItsFileHere) {
  TImpoRegistratore d;
  // The dialog is cancelled, so only the texts shown to the user are examined.
  dialogs.QueueFileCancel();
  d.BitBtn5Click();
  const auto opened = dialogs.CallsOf(DialogKind::OpenFile);
  ASSERT_EQ(opened.size(), 1u);
  const std::string named[] = {d.JusLab2->Caption(), d.BitBtn5->text().toStdString(), opened[0].file.title,
                               opened[0].file.filter, opened[0].file.fileName};
  for (const std::string& text : named) {
    EXPECT_NE(text.find("liblame_enc.so"), std::string::npos) << text;
    EXPECT_EQ(text.find(".dll"), std::string::npos) << text;
  }
  EXPECT_TRUE(d.CheckBox4->text().startsWith("Metti in pausa la registrazione")) << d.CheckBox4->text().toStdString();
}

TEST_F(ImpoRegistratoreTest, AWorkingEncoderLibraryAllowsMP3) {
  TImpoRegistratore d;
  dialogs.QueueFileName(std::string(FAKE_LAME_DIR) + "liblame_enc.so");
  d.BitBtn5Click();
  EXPECT_TRUE(LameLoaded);
  EXPECT_EQ(d.Edit3->text().toStdString(), FAKE_LAME_DIR);
  EXPECT_TRUE(d.Edit3->isEnabled());
  EXPECT_TRUE(dialogs.CallsOf(DialogKind::Message).empty());
  d.ComboBox1->setCurrentIndex(1);
  d.ComboBox1Select();
  d.Edit1->clear();
  d.Button8->click();
  EXPECT_EQ(WaveFormatoFile, "mp3");
}

TEST_F(ImpoRegistratoreTest, AnotherCardThenAnnullaPutsTheCardAndSourceBack) {
  platform::SetCaptureSource(0, "in.mic");
  TImpoRegistratore d;
  d.SchedeAudio->setCurrentIndex(1);
  // A change of card or source takes effect at once. Annulla must therefore restore the card, the
  // input and capture source 0.
  d.SchedeAudioSelect();
  EXPECT_EQ(WaveDeviceID, 1);
  d.RecDevices->setCurrentIndex(1);
  d.RecDevicesSelect();
  EXPECT_EQ(WaveInputDeviceID, 1);
  EXPECT_EQ(platform::CaptureSource(1), "out.monitor") << "the source changes at once";
  d.Button10->click();
  EXPECT_EQ(WaveDeviceID, 0);
  EXPECT_EQ(WaveInputDeviceID, 0);
  EXPECT_EQ(platform::CaptureSource(0), "in.mic");
  EXPECT_EQ(GetRecordingSource(), 0);
}

TEST_F(ImpoRegistratoreTest, TheVolumeBarActsOnTheSourceAtOnce) {
  TImpoRegistratore d;
  ASSERT_EQ(d.RecDevices->currentIndex(), 0);
  d.vol_periferica->setValue(50);
  // 50 % of 65535 is 32767.5, which is stored as 32768.
  EXPECT_EQ(mixer.volumes["in.mic"], 32768);
  EXPECT_NE(d.Label3->text().indexOf("50 %"), -1);
  d.Button10->click();
  EXPECT_EQ(mixer.volumes["in.mic"], 32768) << "Annulla keeps a volume change";
}

TEST_F(ImpoRegistratoreTest, ACardWithoutSourcesDisablesTheSourceControls) {
  mixer.sources.clear();
  TImpoRegistratore d;
  EXPECT_FALSE(d.RecDevices->isEnabled());
  EXPECT_FALSE(d.vol_periferica->isEnabled());
  // With no sources on the card, both the source list and the volume bar are disabled and the bar
  // reads 0.
  EXPECT_EQ(d.vol_periferica->value(), 0);
}

TEST_F(ImpoRegistratoreTest, TheRecordingFileIsChosenWithTheSaveDialog) {
  TImpoRegistratore d;
  // The name has no extension; with the second argument set to 1 the file chosen gets .wav added.
  dialogs.QueueFileName(dir / "rec/nuova", 1);
  d.BitBtn2Click();
  EXPECT_EQ(d.Edit1->text().toStdString(), dir / "rec/nuova.wav");

  // An MP3 name without the encoder: No asks again, Yes shows the encoder's place.
  dialogs.QueueFileName(dir / "rec/a.mp3");
  dialogs.QueueFileName(dir / "rec/b.mp3");
  // The answers are used in order. No brings the save dialog back; Yes turns to page 1 and leaves
  // Edit1 as it was, and each time message 169 is shown.
  dialogs.AnswerWhenTextContains("liblame_enc.so", DialogAnswer::No);
  dialogs.AnswerWhenTextContains("liblame_enc.so", DialogAnswer::Yes);
  d.BitBtn2Click();
  EXPECT_EQ(dialogs.MessagesContaining(GetMessageText(169)), 2);
  EXPECT_EQ(d.PageControl1->currentIndex(), 1);
  EXPECT_EQ(d.Edit1->text().toStdString(), dir / "rec/nuova.wav");
}

// MP3 has fewer bit rates at the lower sample rates (8 to 64 kbit/s below 16,000 Hz, 8
// to 160 up to 24,000 Hz, 32 to 320 from 32,000 Hz): Applica with MP3 chosen says which
// bit rate the recordings will have when the one chosen cannot be had, and keeps the
// choice; nothing is said for a rate MP3 has, or when the format is Wave.
TEST_F(ImpoRegistratoreTest, ApplySaysWhichMP3BitRateTheCoderWillUse) {
  ASSERT_TRUE(TLameCoder::LoadEncoderLibrary(std::string(FAKE_LAME_DIR) + "lame_enc.dll"));
  LameLoaded = true;
  struct Case {
    const char* rate;
    const char* chosen;
    int format;      // 0 Wave, 1 MP3
    const char* used;  // nullptr: nothing said
  };
  // The limits work out as follows: at 11025 and 8000 Hz anything above 64 becomes 64, and at
  // 22050 Hz 256 becomes 160. At 44100 Hz 16 rises to the minimum of 32. Rates within the range,
  // and Wave, bring no message.
  const Case cases[] = {
      {"11025", "128", 1, "64"}, {"11025", "256", 1, "64"}, {"8000", "128", 1, "64"},
      {"22050", "256", 1, "160"}, {"44100", "16", 1, "32"}, {"11025", "64", 1, nullptr},
      {"22050", "128", 1, nullptr}, {"44100", "256", 1, nullptr}, {"11025", "128", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " Hz, " + c.chosen + " kbit/s, format " + std::to_string(c.format));
    dialogs.ClearCalls();
    WaveFormatoFile = "mp3";
    TImpoRegistratore d;
    d.ComboBox1->setCurrentIndex(c.format);
    d.ComboBox6->setCurrentText(c.rate);
    d.ComboBox2->setCurrentText(c.chosen);
    d.Button8->click();
    EXPECT_EQ(d.Tag, 1);
    EXPECT_EQ(MP3BitRate, std::stoi(c.chosen)) << "the choice is kept";
    // The two sentences of the message are joined by \r.
    const std::string said = "Alla frequenza di " + std::string(c.rate) + " Hz il formato MP3 non consente un bit rate di " +
                             c.chosen + " kbit/s.\rLe registrazioni in MP3 useranno un bit rate di " +
                             (c.used ? c.used : "") + " kbit/s.";
    EXPECT_EQ(dialogs.MessagesContaining(said), c.used ? 1 : 0);
    // Checks that no other message about bit rates appears either.
    EXPECT_EQ(dialogs.MessagesContaining("bit rate"), c.used ? 1 : 0);
  }
}

}  // namespace
}  // namespace orvane
