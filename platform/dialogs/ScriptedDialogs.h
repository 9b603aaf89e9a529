#pragma once
// Dialogs for tests: nothing is shown, every call is recorded, and the answers come from
// a script the test writes beforehand. Make it current with DialogsOverride.
//
//   ScriptedDialogs dialogs;
//   DialogsOverride use(dialogs);
//   dialogs.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::No);
//   dialogs.QueueFileName("/tmp/a.txt");
//   ... run the code ...
//   EXPECT_EQ(dialogs.CallsOf(DialogKind::Message).size(), 1u);
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/Dialogs.h"

namespace orvane::platform {

enum class DialogKind { Message, OpenFile, SaveFile, Folder, Font, Find, PrinterSetup };

// What one call asked for and what it was answered.
struct DialogCall {
  DialogKind kind = DialogKind::Message;
  std::string caption;  // the caption or title
  // Message: its text. File dialogs: the proposed file name. Folder: the initial folder.
  // Font: the initial family. Find: the initial search text.
  std::string text;
  MessageKind icon = MessageKind::Information;   // messages only
  MessageButtons buttons = MessageButtons::Ok;   // messages only
  // Messages: the answer given. Other dialogs: Ok when accepted, Cancel when not.
  DialogAnswer answer = DialogAnswer::Cancel;
  FileDialogSetup file;  // file dialogs: the whole request
  QWidget* owner = nullptr;
};

class ScriptedDialogs : public Dialogs {
 public:
  // The next `times` message boxes whose text contains textPart (code page 1252) and that
  // offer answer are answered so; times < 0 means every such box. Rules are tried in the
  // order they were given.
  void AnswerWhenTextContains(std::string textPart, DialogAnswer answer, int times = 1);
  // The answer of a box no rule answers, when the box offers it; otherwise (and when
  // unset) the box's default button, its first one, is pressed.
  void SetDefaultAnswer(std::optional<DialogAnswer> answer) { defaultAnswer_ = answer; }

  // Answers of the open, save and folder dialogs, taken in order; with none queued a
  // dialog is cancelled. filterIndex 0 keeps the index the caller proposed.
  void QueueFileName(std::string utf8Name, int filterIndex = 0);
  void QueueFileCancel();
  // Answers of the font dialog in order; with none queued it is cancelled.
  void QueueFont(FontChoice font);
  void QueueFontCancel();
  // Answers of the printer set-up in order; with none queued it is cancelled.
  void QueuePrinterSetup(bool accepted) { printerAnswers_.push_back(accepted); }

  // Presses "Find next" in the find dialog shown last, as the user would; false when no
  // find dialog is open.
  bool PressFindNext(const FindRequest& request);
  // Closes the find dialog shown last, as the user would; false when none is open.
  bool CloseFind();
  bool FindIsOpen() const;

  const std::vector<DialogCall>& Calls() const { return calls_; }
  std::vector<DialogCall> CallsOf(DialogKind kind) const;
  // How many message boxes had textPart in their text.
  int MessagesContaining(const std::string& textPart) const;
  void ClearCalls() { calls_.clear(); }

  DialogAnswer ShowMessage(QWidget* owner, MessageKind kind, const std::string& text, const std::string& caption,
                           MessageButtons buttons) override;
  FileDialogResult OpenFile(QWidget* owner, const FileDialogSetup& setup) override;
  FileDialogResult SaveFile(QWidget* owner, const FileDialogSetup& setup) override;
  std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title,
                                          const std::string& initialDir) override;
  FontDialogResult ChooseFont(QWidget* owner, const FontChoice& initial) override;
  std::shared_ptr<FindSession> ShowFind(QWidget* owner, FindDialogSetup setup) override;
  bool PrinterSetup(QWidget* owner, QPrinter* printer) override;

 private:
  struct Rule {
    std::string textPart;
    DialogAnswer answer;
    int remaining;  // < 0: unlimited
  };
  struct FileAnswer {
    bool accepted;
    std::string name;
    int filterIndex;
  };
  class Session;

  FileDialogResult AnswerFileDialog(DialogKind kind, QWidget* owner, const FileDialogSetup& setup);

  std::vector<Rule> rules_;
  std::optional<DialogAnswer> defaultAnswer_;
  std::deque<FileAnswer> fileAnswers_;
  std::deque<std::optional<FontChoice>> fontAnswers_;
  std::deque<bool> printerAnswers_;
  std::weak_ptr<Session> lastFind_;
  std::vector<DialogCall> calls_;
};

}  // namespace orvane::platform
