#pragma once
// The general settings dialog, modal: the temporary folder, the reading font, automatic
// formatting, the voice web browser, the HTML decoding choice, the three plug-ins and the
// PDF reader's cache limits, picture quality and text options. Apply stores everything
// (registering or unregistering the plug-ins as their boxes ask) and saves the settings;
// Cancel drops the changes. Enter anywhere in the dialog applies, Esc cancels.
#include <QDialog>

#include "app/controls/TFolderBrowse.h"
#include "app/services/LifetimeServices.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace orvane {

class MainFrame;

// The general settings dialog, opened from the main window.
class TImpostazioni : public QDialog {
  Q_OBJECT
 public:
  // pri is the main window: its reading font is the one the font button changes.
  explicit TImpostazioni(MainFrame& pri);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // general
  QWidget* TabSheet5 = nullptr;  // PDF documents
  QWidget* TabSheet2 = nullptr;  // file-manager extension
  QWidget* TabSheet3 = nullptr;  // mail add-in
  QWidget* TabSheet4 = nullptr;  // browser band

  // General: temporary folder, font, formatting, voices.
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label8 = nullptr;
  QLineEdit* Edit3 = nullptr;      // the temporary folder, read-only
  QPushButton* BitBtn3 = nullptr;  // choose it
  QPushButton* BitBtn5 = nullptr;  // open it in the file manager
  QCheckBox* CheckBox3 = nullptr;  // FormattazioneAutomatica
  QPushButton* BitBtn2 = nullptr;  // the reading font
  QPushButton* BitBtn4 = nullptr;  // download voices: the main window's BitBtn8
  TFolderBrowse FolderBrowse1;
  // General: the voice web browser.
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;      // WebBrwHomePage
  QCheckBox* CheckBox1 = nullptr;  // WebBrwApriNuoveFinestre
  QCheckBox* CheckBox6 = nullptr;  // OttimizzaPerWebInFormattaTesto
  // General: web pages.
  QGroupBox* GroupBox3 = nullptr;
  QRadioButton* RadioButton1 = nullptr;  // UsaWebBrowser
  QRadioButton* RadioButton2 = nullptr;  // the program's own decoder

  // PDF documents.
  QLabel* Label5 = nullptr;
  QLineEdit* Edit2 = nullptr;  // picture cache limit, MB
  QLabel* Label2 = nullptr;
  QLineEdit* Edit4 = nullptr;  // text cache limit, MB
  QLabel* Label3 = nullptr;    // the quality as text
  QSlider* qjpeg = nullptr;    // QualitaJPEGPerPaginePDF, 1..100
  QCheckBox* CheckBox9 = nullptr;   // OrdinaParagrafiPDF
  QCheckBox* CheckBox10 = nullptr;  // PulisciTestoPDF

  QCheckBox* CheckBox2 = nullptr;  // AttivaShell
  QCheckBox* CheckBox4 = nullptr;  // AttivaOvForOutlook
  QCheckBox* CheckBox5 = nullptr;  // ChiudiDopoLetturaDaOutlook
  QCheckBox* CheckBox7 = nullptr;  // AttivaOvForIE
  QCheckBox* CheckBox8 = nullptr;  // ChiudiDopoLetturaDaIE

  QPushButton* Button8 = nullptr;   // Apply, the default button
  QPushButton* BitBtn1 = nullptr;   // help
  QPushButton* Button10 = nullptr;  // Cancel

  void Button8Click();
  void Button10Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void CheckBox4Click();
  void CheckBox7Click();
  void qjpegChange();
  // The window's close box.
  void reject() override;

 protected:
  // Sees every key of the dialog's controls before they do: Enter and Esc (FormKeyPress)
  // and the digit filter of the two cache fields (Edit2KeyPress).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void Localize();
  // Enter presses Apply, Esc presses Cancel; true when the key was one of them.
  bool FormKeyPress(const QKeyEvent& key);
  // Whether a cache field lets the key through.
  static bool Edit2KeyPress(const QKeyEvent& key);

  MainFrame& pri_;
};

// Fills the hooks of the settings: the plug-in registration at start, the browser band
// shown by the main window and the settings command.
void AddSettingsServices(LifetimeServices& services);

}  // namespace orvane
