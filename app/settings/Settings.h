#pragma once
// The program's settings: one global value each, loaded once at start-up and saved at
// the end (and by the settings dialogs in between), kept in the section "Orvane" under
// HKCU "Software\Brenwick" of the registry layer. The same section holds each voice's
// speed, the view of the eight most recent PDF documents and the last recent slot
// given out. TmpDir, WaveFormatoFile, WaveNomeDir, RecordingFileName and ExeFolder live
// in common/Globals.h, which the Qt-free code shares.
//
// How values are stored: texts are string values; integers are DWORD values, also read
// from a string holding a decimal number, and written back as a string when a string
// value of that name already exists; Booleans are written as the strings "1" and "0"
// and read as integers, non-zero meaning true. A missing value, a value of the wrong
// type and a string that is not a 32-bit decimal number give the setting's default.
// Nothing here reports an error: a store that cannot be read reads as empty, and a
// failed save is told through the store's OnSaveFailure handler. Main thread only.
#include <cstdint>
#include <string>

#include "common/Globals.h"

namespace orvane {
namespace platform {
class RegistryStore;
}

extern int WaveDeviceID;               // sound card
extern int WaveInputDeviceID;          // recording source, -1 none chosen
extern int WaveFrequenza;              // WAV sample rate
extern bool WaveStereo;
extern int WaveNumBit;                 // 8 or 16
extern int WaveDimensioneMassimaFile;  // recording size limit in bytes
extern int IDVoceAttuale;              // 1-based position in the voice list, 0 none
extern std::string NomeFont;           // shared reading font; empty = the dialog's own
extern int DimensioneFont;             // its size; 0 or less = the dialog's own
extern std::string WebBrwHomePage;
extern bool WebBrwApriNuoveFinestre;
extern bool UsaWebBrowser;
extern bool ChiediInstallazioneVoce;
extern bool AttivaShell;
extern bool AttivaOvForOutlook;
extern bool FormattazioneAutomatica;
extern std::string MP3PercorsoLame_Enc;  // folder of the LAME library, with a trailing '/'
extern int MP3BitRate;
extern int MP3Frequenza;
extern bool MP3Stereo;
extern bool RegistrazioneCambiaNomeFile;
extern bool RegistrazioneAvvioAutomatico;
extern bool RegistrazionePausaAutomatica;
extern bool RegistrazioneStopAutomatico;
extern bool ChiudiDopoLetturaDaOutlook;
extern bool OttimizzaPerWebInFormattaTesto;
extern bool ChiudiDopoLetturaDaIE;
extern bool AttivaOvForIE;
extern int DimMaxPDFTXTBuffer;
extern int DimMaxPDFIMGBuffer;
extern int QualitaJPEGPerPaginePDF;
extern std::uint8_t OrdinaParagrafiPDF;  // 1 sort a page's paragraphs top to bottom, 0 not
extern bool PulisciTestoPDF;
extern bool MsgPerSwNonCompatibiliAttivo;

// The registry key of the settings section, under HKCU.
inline constexpr const char* kSettingsKey = "Software\\Brenwick\\Orvane";

// The store the settings use: the registry layer's default folder unless a test has
// put its own in place with UseSettingsStore (nullptr goes back to the default).
platform::RegistryStore& SettingsStore();
void UseSettingsStore(platform::RegistryStore* store);

// Sets every setting above, and TmpDir, WaveFormatoFile, WaveNomeDir and
// MP3PercorsoLame_Enc, to its stored value or its default; takes TmpDir into use through
// UsableTempFolder (made when missing, replaced by a fresh private folder when it could be
// someone else's) and chooses RecordingFileName. ExeFolder must be set before.
void LoadSettings();
// Writes those of the 37 settings that this process changed since it last loaded or
// saved them, and those the store has no value for. A setting left alone keeps whatever
// another running copy of the program saved for it meanwhile.
void SaveSettings();

// The integer value "IDE_" + name: with write, stores value and answers it; otherwise
// answers the stored value, or value when there is none.
int IdeValue(const std::string& name, int value, bool write);
// The speed kept for the voice at 0-based position i of the voice list. With write,
// stores caption and value and answers value; otherwise answers the stored speed when
// the caption stored with it is exactly caption, else value.
int VoiceSpeedValue(const std::string& caption, int i, int value, bool write);

// The view of a recent PDF document. Names are compared exactly (letter case counts).
// Save keeps it in the slot that already holds fileName, else in the next slot given
// out (1 to 8; once all eight are used, every new document takes slot 8).
void SaveRecentDocument(const std::string& fileName, bool doublePage, int page, int zoom, int paragraph,
                        int scrollPos);
// When fileName is one of the recent documents, sets the five values to those stored
// (each keeps its value when the stored one is missing) and answers true; otherwise
// leaves them alone and answers false.
bool LoadRecentDocument(const std::string& fileName, bool& doublePage, int& page, int& zoom, int& paragraph,
                        int& scrollPos);

}  // namespace orvane
