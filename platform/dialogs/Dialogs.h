#pragma once
// The dialogs layer: message boxes and the standard dialogs (open, save, folder, font,
// find, printer set-up) behind one interface, so that windows ask through Dialogs and
// tests swap in ScriptedDialogs, which answers by rule and never shows anything.
//
// Texts (captions, messages, filters, search text, font names) are the program's own
// code page 1252 text; file and folder names are UTF-8. Every call is made on the main
// thread. owner may be null (the box is then owned by the active window).
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPrinter;
class QWidget;

namespace orvane::platform {

enum class MessageKind { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No };

// The answer a box gives when it is closed without a button (Esc, the window's close
// box): Cancel when it has one, else No, else Ok.
DialogAnswer EscapeAnswer(MessageButtons buttons);
// Whether a box with these buttons can answer a.
bool Offers(MessageButtons buttons, DialogAnswer a);

struct FileDialogSetup {
  std::string title;            // empty: the dialog's own
  std::string filter;           // "description|patterns|..." (DialogFilter.h)
  int filterIndex = 1;          // 1-based entry of filter chosen at start
  std::string defaultExt;       // added to a typed name without extension ("txt" or "*.txt")
  std::string initialDir;       // UTF-8; empty: the folder of fileName, else the dialog's own
  std::string fileName;         // UTF-8, the name proposed at start
  bool overwritePrompt = false;  // save: ask before replacing an existing file
  bool mustExist = false;        // open: only an existing file may be chosen
};

struct FileDialogResult {
  bool accepted = false;
  std::string fileName;  // UTF-8, empty when not accepted
  int filterIndex = 1;   // 1-based entry the user left chosen
};

struct FontChoice {
  std::string family;  // code page 1252
  int pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const FontChoice&) const = default;
};

struct FontDialogResult {
  bool accepted = false;
  FontChoice font;  // the dialog's font: the chosen one, or the initial one when cancelled
};

// One press of "Find next".
struct FindRequest {
  std::string text;
  bool down = true;
  bool matchCase = false;
  bool wholeWord = false;
};

struct FindDialogSetup {
  std::string title;  // empty: the dialog's own
  FindRequest initial;
  bool matchCaseEnabled = true;
  bool wholeWordEnabled = true;
  // Called for every "Find next"; the dialog stays open until the caller closes it.
  std::function<void(const FindRequest&)> onFind;
  // Called once when the dialog closes, by the user or by Close().
  std::function<void()> onClose;
};

// A find dialog on screen. It is modeless: ShowFind returns at once. The dialog stays
// open while the caller keeps its session; dropping the session closes it silently.
class FindSession {
 public:
  virtual ~FindSession() = default;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // The open dialog comes to the front with the keyboard in its search text.
  virtual void BringForward() = 0;
};

// The search command of a window whose find dialog is still open: the dialog comes to
// the front instead of a second one. Answers whether session was open.
inline bool BringOpenFindForward(const std::shared_ptr<FindSession>& session) {
  if (!session || !session->IsOpen()) return false;
  session->BringForward();
  return true;
}

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual DialogAnswer ShowMessage(QWidget* owner, MessageKind kind, const std::string& text,
                                   const std::string& caption, MessageButtons buttons) = 0;
  virtual FileDialogResult OpenFile(QWidget* owner, const FileDialogSetup& setup) = 0;
  virtual FileDialogResult SaveFile(QWidget* owner, const FileDialogSetup& setup) = 0;
  // The chosen folder (UTF-8, no trailing '/' unless it is "/"), nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title,
                                                  const std::string& initialDir) = 0;
  virtual FontDialogResult ChooseFont(QWidget* owner, const FontChoice& initial) = 0;
  virtual std::shared_ptr<FindSession> ShowFind(QWidget* owner, FindDialogSetup setup) = 0;
  // Lets the user pick and set up the printer; false when cancelled or when printing is
  // not available.
  virtual bool PrinterSetup(QWidget* owner, QPrinter* printer) = 0;
};

// The process-wide dialogs: the Qt dialogs unless a test or host has set its own.
Dialogs& CurrentDialogs();
// Replaces the current dialogs (nullptr restores the Qt dialogs); the caller keeps
// ownership and must keep them alive while they are current. Answers the previous ones.
Dialogs* SetCurrentDialogs(Dialogs* dialogs);

// Makes dialogs current for a scope, then restores the previous ones.
class DialogsOverride {
 public:
  explicit DialogsOverride(Dialogs& dialogs) : previous_(SetCurrentDialogs(&dialogs)) {}
  ~DialogsOverride() { SetCurrentDialogs(previous_); }
  DialogsOverride(const DialogsOverride&) = delete;
  DialogsOverride& operator=(const DialogsOverride&) = delete;

 private:
  Dialogs* previous_;
};

// Shorthand for CurrentDialogs().ShowMessage without an owner.
inline DialogAnswer ShowMessage(MessageKind kind, const std::string& text, const std::string& caption,
                                MessageButtons buttons = MessageButtons::Ok) {
  return CurrentDialogs().ShowMessage(nullptr, kind, text, caption, buttons);
}

}  // namespace orvane::platform
