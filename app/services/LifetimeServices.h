#pragma once
// What the program's start-up and closing call in the parts that are built elsewhere:
// the mixer, plug-in registration, the speech binding and voice list, the LAME and PDF
// engine bindings, the recorder, the voice installation, the conflicting-programs
// warning and the converters and reader windows. Each hook is filled in by the part
// that owns it; a hook left empty does nothing and answers "no" (false, 0, nullptr),
// which is exactly how the program behaves when that part's library is missing.
// Tests fill the hooks with fakes to watch the order of start-up and closing.
#include <QSize>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace orvane {

class MainFrame;

struct LifetimeServices {
  // Module initialisation, before the main window exists.
  std::function<void()> clearMixer;
  // Registers the file-manager extension and the mail add-in again when their settings
  // are on and they are not registered.
  std::function<void()> registerPlugins;
  // Starts the speech bridge on a thread of its own while the windows are made (the voice
  // list still waits for it before the main window shows).
  std::function<void()> warmUpSpeech;

  // Program block, after the main window is made.
  std::function<void(MainFrame&)> createPdfPasswordPrompt;

  // TPri::FormCreate, in this order.
  std::function<void(MainFrame&)> fillVoiceList;             // loads the speech bridge and fills the list
  std::function<bool(const std::string& library)> loadLame;  // true when loaded
  std::function<void()> showBrowserBand;
  std::function<void(MainFrame&)> refreshRecorder;           // panel refresh and source choice
  std::function<bool()> loadPdfEngine;                       // loads it and calls its set-up once

  // TPri::CheckVoicesTimer, the start-up work.
  std::function<void(MainFrame&)> installVoices;
  std::function<bool()> conflictingProgramInstalled;
  std::function<void(MainFrame&)> warnConflictingPrograms;
  std::function<int()> voiceCount;
  std::function<void(MainFrame&)> offerVoiceInstallation;
  // A PDF reader window in the MDI area, and opening a document in it (false: failed,
  // already reported by the reader).
  std::function<QWidget*(MainFrame&)> createPdfReader;
  std::function<bool(QWidget* reader, const std::string& file)> openPdfDocument;
  // Converting a document into a new temporary text file: its name, or nothing when the
  // conversion failed (already reported) or was cancelled.
  std::function<std::optional<std::string>(MainFrame&, const std::string& file)> convertDocument;
  std::function<void(MainFrame&, const std::string& textFile)> formatDocument;
  // A text reader window on a converted document; external marks one a plug-in opened.
  std::function<QWidget*(MainFrame&, const std::string& file, const std::string& textFile, bool external)>
      createTextReader;
  std::function<void(QWidget* reader)> pressRead;

  // Main window commands that open windows built elsewhere. A command whose hook is empty
  // has its menu item shown disabled.
  std::function<void(MainFrame&)> openSettings;            // the general settings dialog, modal
  std::function<void(MainFrame&)> reinstallItalianVoices;  // asks, then restarts to install voices
  std::function<void(MainFrame&)> showOtherProducts;       // the other-products dialog
  // A voice web browser window navigating to the home page; nullptr when none opened.
  std::function<QWidget*(MainFrame&)> createWebBrowser;
  std::function<void(MainFrame&)> checkForUpdate;          // the menu's update check
  // The check of TPri::VersionCheckerTimer, whose answer is dropped.
  std::function<void(MainFrame&)> checkForUpdateSilently;

  // TPri::FormClose.
  std::function<bool()> recordingActive;
  std::function<void()> stopRecording;      // presses the recorder's stop button
  std::function<void()> finaliseSpeech;     // the bridge's finalisation, when loaded
  std::function<void()> releasePdfEngine;   // the engine's release entry, when loaded

  // Module finalisation, after the message loop.
  std::function<void()> freePdfEngine;
  std::function<void()> freeLame;
  std::function<void()> freeSpeech;

  // The screen the main window is placed on; the primary screen when empty.
  std::function<QSize()> screenSize;
};

}  // namespace orvane
