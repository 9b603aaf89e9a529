#include "app/settings/Settings.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Strings.h"

namespace orvane {

int WaveDeviceID;
int WaveInputDeviceID;
int WaveFrequenza;
bool WaveStereo;
int WaveNumBit;
int WaveDimensioneMassimaFile;
int IDVoceAttuale;
std::string NomeFont;
int DimensioneFont;
std::string WebBrwHomePage;
bool WebBrwApriNuoveFinestre;
bool UsaWebBrowser;
bool ChiediInstallazioneVoce;
bool AttivaShell;
bool AttivaOvForOutlook;
bool FormattazioneAutomatica;
std::string MP3PercorsoLame_Enc;
int MP3BitRate;
int MP3Frequenza;
bool MP3Stereo;
bool RegistrazioneCambiaNomeFile;
bool RegistrazioneAvvioAutomatico;
bool RegistrazionePausaAutomatica;
bool RegistrazioneStopAutomatico;
bool ChiudiDopoLetturaDaOutlook;
bool OttimizzaPerWebInFormattaTesto;
bool ChiudiDopoLetturaDaIE;
bool AttivaOvForIE;
int DimMaxPDFTXTBuffer;
int DimMaxPDFIMGBuffer;
int QualitaJPEGPerPaginePDF;
std::uint8_t OrdinaParagrafiPDF;
bool PulisciTestoPDF;
bool MsgPerSwNonCompatibiliAttivo;

namespace {

using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;
using platform::ValueType;

platform::RegistryStore* testStore = nullptr;

std::optional<RegistryValue> Read(const std::string& name) {
  return SettingsStore().ReadValue(Hive::CurrentUser, kSettingsKey, name);
}

// A 32-bit decimal number, optionally signed, with nothing else around it.
std::optional<int> ParseDecimal(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::string ReadText(const std::string& name, const std::string& fallback) {
  auto v = Read(name);
  return v && v->type == ValueType::String ? v->text : fallback;
}

int ReadInteger(const std::string& name, int fallback) {
  auto v = Read(name);
  if (!v) return fallback;
  if (v->type == ValueType::Dword) return static_cast<int>(v->dword);
  return ParseDecimal(v->text).value_or(fallback);
}

bool ReadBool(const std::string& name, bool fallback) { return ReadInteger(name, fallback ? 1 : 0) != 0; }

void WriteText(const std::string& name, const std::string& value) {
  SettingsStore().WriteString(Hive::CurrentUser, kSettingsKey, name, value);
}

// An integer keeps the form it already has in the store: values that someone wrote as
// decimal strings stay strings.
void WriteInteger(const std::string& name, int value) {
  auto existing = Read(name);
  if (existing && existing->type == ValueType::String)
    WriteText(name, std::to_string(value));
  else
    SettingsStore().WriteDword(Hive::CurrentUser, kSettingsKey, name, static_cast<std::uint32_t>(value));
}

void WriteBool(const std::string& name, bool value) { WriteText(name, value ? "1" : "0"); }

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return WithSlash(home && *home ? home : "/");
}

// The default temporary folder lies in the shared system temporary folder, where
// another user could have made "orvanedr" first (or put a link there) to read or swap
// our converted texts. When the name is taken by anything but a private folder of our
// own, a per-user name is used instead (itself checked when taken into use).
std::string DefaultTmpDir() {
  std::string base = platform::SystemTempFolder();
  if (base.empty()) base = ExeFolder;
  const std::string shared = base + "orvanedr/";
  if (!platform::PathExists(shared) || platform::IsPrivateFolder(shared)) return shared;
  return base + "orvanedr-" + std::to_string(::geteuid()) + "/";
}

// A setting's value in the form SaveSettings writes it.
struct SettingValue {
  enum Kind { Text, Integer, Boolean } kind;
  std::string text;  // Text
  int number = 0;    // Integer, and Boolean as 0 or 1
  bool operator==(const SettingValue&) const = default;
};

struct NamedSetting {
  const char* name;
  SettingValue value;
};

NamedSetting Text(const char* name, const std::string& value) { return {name, {SettingValue::Text, value}}; }
NamedSetting Integer(const char* name, int value) { return {name, {SettingValue::Integer, {}, value}}; }
NamedSetting Boolean(const char* name, bool value) { return {name, {SettingValue::Boolean, {}, value ? 1 : 0}}; }

// The settings SaveSettings writes, with their current values.
std::vector<NamedSetting> CurrentSettings() {
  return {
      Text("TmpDir", TmpDir),
      Text("WaveFormatoFile", WaveFormatoFile),
      Text("WaveNomeDir", WaveNomeDir),
      Integer("WaveDeviceID", WaveDeviceID),
      Integer("WaveInputDeviceID", WaveInputDeviceID),
      Integer("WaveFrequenza", WaveFrequenza),
      Boolean("WaveStereo", WaveStereo),
      Integer("WaveNumBit", WaveNumBit),
      Integer("WaveDimensioneMassimaFile", WaveDimensioneMassimaFile),
      Integer("IDVoceAttuale", IDVoceAttuale),
      Text("NomeFont", NomeFont),
      Integer("DimensioneFont", DimensioneFont),
      Text("WebBrwHomePage", WebBrwHomePage),
      Boolean("WebBrwApriNuoveFinestre", WebBrwApriNuoveFinestre),
      Boolean("UsaWebBrowser", UsaWebBrowser),
      Boolean("ChiediInstallazioneVoce", ChiediInstallazioneVoce),
      Boolean("AttivaShell", AttivaShell),
      Boolean("AttivaOvForOutlook", AttivaOvForOutlook),
      Boolean("FormattazioneAutomatica", FormattazioneAutomatica),
      Text("MP3PercorsoLame_Enc", MP3PercorsoLame_Enc),
      Integer("MP3BitRate", MP3BitRate),
      Integer("MP3Frequenza", MP3Frequenza),
      Boolean("MP3Stereo", MP3Stereo),
      Boolean("RegistrazioneCambiaNomeFile", RegistrazioneCambiaNomeFile),
      Boolean("RegistrazioneAvvioAutomatico", RegistrazioneAvvioAutomatico),
      Boolean("RegistrazionePausaAutomatica", RegistrazionePausaAutomatica),
      Boolean("RegistrazioneStopAutomatico", RegistrazioneStopAutomatico),
      Boolean("ChiudiDopoLetturaDaOutlook", ChiudiDopoLetturaDaOutlook),
      Boolean("OttimizzaPerWebInFormattaTesto", OttimizzaPerWebInFormattaTesto),
      Boolean("ChiudiDopoLetturaDaIE", ChiudiDopoLetturaDaIE),
      Boolean("AttivaOvForIE", AttivaOvForIE),
      Integer("DimMaxPDFTXTBuffer", DimMaxPDFTXTBuffer),
      Integer("DimMaxPDFIMGBuffer", DimMaxPDFIMGBuffer),
      Integer("QualitaJPEGPerPaginePDF", QualitaJPEGPerPaginePDF),
      Integer("OrdinaParagrafiPDF", OrdinaParagrafiPDF),
      Boolean("PulisciTestoPDF", PulisciTestoPDF),
      Boolean("MsgPerSwNonCompatibiliAttivo", MsgPerSwNonCompatibiliAttivo),
  };
}

// Each setting as this process last loaded or saved it, and whether the store held a
// value for it then. Another running copy of the program may save settings meanwhile;
// SaveSettings writes only what differs from this, so it does not undo their changes.
struct KnownSetting {
  SettingValue value;
  bool stored = false;
};
std::map<std::string, KnownSetting> knownSettings;

std::string Slot(const char* prefix, int s) { return prefix + std::to_string(s); }

// The first recent slot whose document name is fileName, 0 when none.
int FindRecentSlot(const std::string& fileName) {
  for (int s = 1; s <= 8; ++s)
    if (ReadText(Slot("mru_nm_", s), "KO") == fileName) return s;
  return 0;
}

}  // namespace

RegistryStore& SettingsStore() {
  if (testStore) return *testStore;
  static RegistryStore store;
  return store;
}

void UseSettingsStore(RegistryStore* store) { testStore = store; }

void LoadSettings() {
  RegistryStore& store = SettingsStore();
  // Another copy of the program may have saved since this store last read the file.
  store.Reload();

  const std::string storedTmpDir = ReadText("TmpDir", "");
  TmpDir = Trim(storedTmpDir);
  if (TmpDir.empty()) TmpDir = DefaultTmpDir();
  TmpDir = UsableTempFolder(TmpDir);

  WaveFormatoFile = Trim(ReadText("WaveFormatoFile", ""));
  if (WaveFormatoFile.empty()) WaveFormatoFile = "wav";

  // Without a usable folder recordings go to the home folder, the nearest thing to the
  // root of the system disk that a user can write to.
  WaveNomeDir = Trim(ReadText("WaveNomeDir", ""));
  if (WaveNomeDir.empty()) WaveNomeDir = platform::DocumentsFolder();
  if (WaveNomeDir.empty()) WaveNomeDir = HomeFolder();
  if (!platform::DirectoryExists(WaveNomeDir)) WaveNomeDir = HomeFolder();

  NextRecordingFileName();

  WaveDeviceID = ReadInteger("WaveDeviceID", 0);
  WaveInputDeviceID = ReadInteger("WaveInputDeviceID", -1);
  WaveFrequenza = ReadInteger("WaveFrequenza", 11025);
  WaveStereo = ReadBool("WaveStereo", false);
  WaveNumBit = ReadInteger("WaveNumBit", 8);
  WaveDimensioneMassimaFile = ReadInteger("WaveDimensioneMassimaFile", 671088640);
  IDVoceAttuale = ReadInteger("IDVoceAttuale", 0);
  NomeFont = ReadText("NomeFont", "");
  DimensioneFont = ReadInteger("DimensioneFont", 0);
  WebBrwHomePage = ReadText("WebBrwHomePage", GetMessageText(43));
  WebBrwApriNuoveFinestre = ReadBool("WebBrwApriNuoveFinestre", true);
  UsaWebBrowser = ReadBool("UsaWebBrowser", true);
  ChiediInstallazioneVoce = ReadBool("ChiediInstallazioneVoce", true);
  AttivaShell = ReadBool("AttivaShell", true);
  AttivaOvForOutlook = ReadBool("AttivaOvForOutlook", true);
  FormattazioneAutomatica = ReadBool("FormattazioneAutomatica", true);
  MP3PercorsoLame_Enc = ReadText("MP3PercorsoLame_Enc", "");
  MP3BitRate = ReadInteger("MP3BitRate", 64);
  MP3Frequenza = ReadInteger("MP3Frequenza", 11025);
  MP3Stereo = ReadBool("MP3Stereo", false);
  RegistrazioneCambiaNomeFile = ReadBool("RegistrazioneCambiaNomeFile", true);
  RegistrazioneAvvioAutomatico = ReadBool("RegistrazioneAvvioAutomatico", false);
  RegistrazionePausaAutomatica = ReadBool("RegistrazionePausaAutomatica", false);
  RegistrazioneStopAutomatico = ReadBool("RegistrazioneStopAutomatico", false);
  ChiudiDopoLetturaDaOutlook = ReadBool("ChiudiDopoLetturaDaOutlook", true);
  OttimizzaPerWebInFormattaTesto = ReadBool("OttimizzaPerWebInFormattaTesto", true);
  ChiudiDopoLetturaDaIE = ReadBool("ChiudiDopoLetturaDaIE", true);
  AttivaOvForIE = ReadBool("AttivaOvForIE", true);
  DimMaxPDFTXTBuffer = ReadInteger("DimMaxPDFTXTBuffer", 33554432);
  DimMaxPDFIMGBuffer = ReadInteger("DimMaxPDFIMGBuffer", 33554432);
  QualitaJPEGPerPaginePDF = ReadInteger("QualitaJPEGPerPaginePDF", 80);
  OrdinaParagrafiPDF = ReadBool("OrdinaParagrafiPDF", true) ? 1 : 0;
  PulisciTestoPDF = ReadBool("PulisciTestoPDF", true);
  MsgPerSwNonCompatibiliAttivo = ReadBool("MsgPerSwNonCompatibiliAttivo", true);

  if (MP3PercorsoLame_Enc.empty() &&
      platform::FileExists(ExeFolder + platform::LinuxLibraryName("lame_enc.dll")))
    MP3PercorsoLame_Enc = ExeFolder;
  if (WebBrwHomePage.empty()) WebBrwHomePage = GetMessageText(43);

  knownSettings.clear();
  for (NamedSetting& setting : CurrentSettings())
    knownSettings[setting.name] = {std::move(setting.value), Read(setting.name).has_value()};
  // A temporary folder found unsafe was replaced by a fresh private one: that choice is
  // saved at the end, so the unsafe one is not taken up again.
  knownSettings["TmpDir"].value.text = storedTmpDir;
}

void SaveSettings() {
  RegistryStore& store = SettingsStore();
  // The store's view is read again so that a setting this process only has a default
  // for is not written over a value another copy of the program saved meanwhile.
  store.Reload();
  RegistryStore::Batch batch(store);
  for (NamedSetting& setting : CurrentSettings()) {
    auto known = knownSettings.find(setting.name);
    const bool unchanged = known != knownSettings.end() && known->second.value == setting.value;
    // An unchanged setting is written only to fill in a default the store still lacks.
    if (unchanged && (known->second.stored || Read(setting.name))) continue;
    switch (setting.value.kind) {
      case SettingValue::Text: WriteText(setting.name, setting.value.text); break;
      case SettingValue::Integer: WriteInteger(setting.name, setting.value.number); break;
      case SettingValue::Boolean: WriteBool(setting.name, setting.value.number != 0); break;
    }
    knownSettings[setting.name] = {std::move(setting.value), true};
  }
}

int IdeValue(const std::string& name, int value, bool write) {
  if (write) {
    WriteInteger("IDE_" + name, value);
    return value;
  }
  SettingsStore().Reload();
  return ReadInteger("IDE_" + name, value);
}

int VoiceSpeedValue(const std::string& caption, int i, int value, bool write) {
  const std::string index = std::to_string(i);
  if (write) {
    RegistryStore::Batch batch(SettingsStore());
    WriteText("vel_nm_" + index, caption);
    WriteInteger("vel_id_" + index, value);
    return value;
  }
  SettingsStore().Reload();
  if (ReadText("vel_nm_" + index, "KO") != caption) return value;
  return ReadInteger("vel_id_" + index, value);
}

void SaveRecentDocument(const std::string& fileName, bool doublePage, int page, int zoom, int paragraph,
                        int scrollPos) {
  // Two windows closing at once (in one program or two) must not both take the slot
  // that was free when they looked: the slot is chosen and written under one lock.
  SettingsStore().UnderLock(Hive::CurrentUser, [&] {
    int s = FindRecentSlot(fileName);
    if (s == 0) {
      s = IdeValue("MRUID", 0, false) + 1;
      // Slot numbers out of range in the store (from damage or another program) start
      // the count again instead of writing past the eight slots.
      if (s < 1) s = 1;
      if (s > 8) s = 8;
      IdeValue("MRUID", s, true);
    }
    WriteText(Slot("mru_nm_", s), fileName);
    WriteBool(Slot("mru_pd_", s), doublePage);
    WriteInteger(Slot("mru_np_", s), page);
    WriteInteger(Slot("mru_zo_", s), zoom);
    WriteInteger(Slot("mru_pl_", s), paragraph);
    WriteInteger(Slot("mru_sb_", s), scrollPos);
  });
}

bool LoadRecentDocument(const std::string& fileName, bool& doublePage, int& page, int& zoom, int& paragraph,
                        int& scrollPos) {
  SettingsStore().Reload();
  const int s = FindRecentSlot(fileName);
  if (s == 0) return false;
  doublePage = ReadBool(Slot("mru_pd_", s), doublePage);
  page = ReadInteger(Slot("mru_np_", s), page);
  zoom = ReadInteger(Slot("mru_zo_", s), zoom);
  paragraph = ReadInteger(Slot("mru_pl_", s), paragraph);
  scrollPos = ReadInteger(Slot("mru_sb_", s), scrollPos);
  return true;
}

}  // namespace orvane
