#pragma once
// The recorder settings dialog: the sound card and recording source with its volume
// (acting on the mixer at once), the recording format with its parameters, the folder
// of the MP3 encoder library, the next recording's file, the size limit and the
// recorder's automation. Tag 1 when applied (the settings are then saved), 0 otherwise.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;

namespace orvane {

class TJusLab;

// The recorder settings dialog: sound card, source, format, encoder, file and automation.
class TImpoRegistratore : public QDialog {
  Q_OBJECT
 public:
  explicit TImpoRegistratore(QWidget* parent = nullptr);

  int Tag = 0;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QPushButton* Button8 = nullptr;   // Applica
  QPushButton* BitBtn1 = nullptr;   // help
  QPushButton* Button10 = nullptr;  // Annulla

  // Sound card and source.
  TJusLab* JusLab1 = nullptr;
  QComboBox* SchedeAudio = nullptr;
  QComboBox* RecDevices = nullptr;
  QSlider* vol_periferica = nullptr;
  QLabel* Label3 = nullptr;

  // Format.
  TJusLab* JusLab2 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // Wave / MP3
  QComboBox* ComboBox3 = nullptr;  // WAV rate
  QComboBox* ComboBox4 = nullptr;  // WAV channels
  QComboBox* ComboBox5 = nullptr;  // WAV bits
  QLineEdit* Edit3 = nullptr;      // folder of the encoder library
  QLabel* Edit3Label = nullptr;
  QPushButton* BitBtn5 = nullptr;  // look for the library
  QComboBox* ComboBox2 = nullptr;  // MP3 bit rate
  QComboBox* ComboBox6 = nullptr;  // MP3 rate
  QComboBox* ComboBox7 = nullptr;  // MP3 channels

  // Recording file.
  QLineEdit* Edit1 = nullptr;  // next recording's file
  QPushButton* BitBtn2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // new name for each recording
  QCheckBox* CheckBox2 = nullptr;  // start with reading
  QCheckBox* CheckBox4 = nullptr;  // pause with reading
  QCheckBox* CheckBox3 = nullptr;  // stop with reading
  QLineEdit* Edit2 = nullptr;      // size limit in MB

  // Esc and the window's close box.
  void reject() override;
  void SchedeAudioSelect();
  void RecDevicesSelect();
  void vol_perifericaChange();
  void ComboBox1Select();
  void BitBtn5Click();
  void BitBtn2Click();
  void Button8Click();
  void Button10Click();
  void BitBtn1Click();

 protected:

 private:
  void FormCreate();
  void Localize();
  void UpdateEdit3Enabling();
  void ShowVolume(int percent);

  int savedDevice_ = 0;
  int savedSource_ = 0;
};

}  // namespace orvane
