/*
 * Answers each dialog request from queues and rules the test filled beforehand, records the
 * request as a DialogCall in calls_, and returns the scripted answer without showing anything.
 * Message boxes try rules_ in order, then the default answer. Open, save and folder requests share
 * AnswerFileDialog and one queue of file answers, while font and printer requests pop their own
 * queues. ShowFind makes a Session that is kept only weakly in lastFind_, so PressFindNext and
 * CloseFind reach the last session only while the caller still holds it and it is open.
 */
#include "platform/dialogs/ScriptedDialogs.h"

namespace orvane::platform {

// Stands in for the find dialog: while open it passes each find to the setup's onFind, and it runs
// onClose on the first Close.
class ScriptedDialogs::Session : public FindSession {
 public:
  explicit Session(FindDialogSetup setup) : setup_(std::move(setup)) {}
  bool IsOpen() const override { return open_; }
  void Close() override {
    // A second Close returns here, so onClose runs at most once.
    if (!open_) return;
    open_ = false;
    if (setup_.onClose) setup_.onClose();
  }
  // Nothing is on screen to come forward.
  void BringForward() override {}
  void Find(const FindRequest& request) {
    // After Close a press does nothing, so onFind is never reached from a closed session.
    if (open_ && setup_.onFind) setup_.onFind(request);
  }

 private:
  FindDialogSetup setup_;
  bool open_ = true;
};

void ScriptedDialogs::AnswerWhenTextContains(std::string textPart, DialogAnswer answer, int times) {
  // A rule with zero uses could never match, so it is not stored; a negative count is kept and
  // never counted down.
  if (times == 0) return;
  rules_.push_back({std::move(textPart), answer, times});
}

void ScriptedDialogs::QueueFileName(std::string utf8Name, int filterIndex) {
  fileAnswers_.push_back({true, std::move(utf8Name), filterIndex});
}

// A cancel takes its own place in the queue, so a name queued after it answers the next dialog.
void ScriptedDialogs::QueueFileCancel() { fileAnswers_.push_back({false, {}, 0}); }

void ScriptedDialogs::QueueFont(FontChoice font) { fontAnswers_.push_back(std::move(font)); }

void ScriptedDialogs::QueueFontCancel() { fontAnswers_.push_back(std::nullopt); }

bool ScriptedDialogs::PressFindNext(const FindRequest& request) {
  // The lock fails once the caller has released its session, and that counts the same as a closed
  // dialog.
  const std::shared_ptr<Session> session = lastFind_.lock();
  if (!session || !session->IsOpen()) return false;
  session->Find(request);
  return true;
}

bool ScriptedDialogs::CloseFind() {
  const std::shared_ptr<Session> session = lastFind_.lock();
  if (!session || !session->IsOpen()) return false;
  session->Close();
  return true;
}

bool ScriptedDialogs::FindIsOpen() const {
  const std::shared_ptr<Session> session = lastFind_.lock();
  return session && session->IsOpen();
}

std::vector<DialogCall> ScriptedDialogs::CallsOf(DialogKind kind) const {
  std::vector<DialogCall> result;
  for (const DialogCall& c : calls_)
    if (c.kind == kind) result.push_back(c);
  return result;
}

int ScriptedDialogs::MessagesContaining(const std::string& textPart) const {
  int n = 0;
  for (const DialogCall& c : calls_)
    if (c.kind == DialogKind::Message && c.text.find(textPart) != std::string::npos) ++n;
  return n;
}

DialogAnswer ScriptedDialogs::ShowMessage(QWidget* owner, MessageKind kind, const std::string& text,
                                          const std::string& caption, MessageButtons buttons) {
  // Example: with no default set, a YesNo box gets Yes and an OkCancel box gets Ok; a default of
  // No on an Ok box is not offered, so Ok is used.
  DialogAnswer answer = defaultAnswer_ && Offers(buttons, *defaultAnswer_)
                            ? *defaultAnswer_
                            : (buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? DialogAnswer::Ok
                                                                                                    : DialogAnswer::Yes);
  // Only the first matching rule with uses left applies, and only that rule loses a use. A rule
  // whose answer the box does not offer is passed over without losing one.
  for (Rule& rule : rules_) {
    if (rule.remaining == 0 || !Offers(buttons, rule.answer)) continue;
    if (text.find(rule.textPart) == std::string::npos) continue;
    answer = rule.answer;
    if (rule.remaining > 0) --rule.remaining;
    break;
  }
  DialogCall call;
  call.kind = DialogKind::Message;
  call.caption = caption;
  call.text = text;
  call.icon = kind;
  call.buttons = buttons;
  call.answer = answer;
  call.owner = owner;
  calls_.push_back(std::move(call));
  return answer;
}

FileDialogResult ScriptedDialogs::AnswerFileDialog(DialogKind kind, QWidget* owner, const FileDialogSetup& setup) {
  FileDialogResult result;
  // A cancelled or unscripted dialog still reports the filter index the caller proposed.
  result.filterIndex = setup.filterIndex;
  if (!fileAnswers_.empty()) {
    FileAnswer a = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    result.accepted = a.accepted;
    if (a.accepted) {
      result.fileName = std::move(a.name);
      // Example: QueueFileName("a.txt", 2) with setup.filterIndex 1 returns index 2; with a queued
      // index of 0 it returns 1.
      if (a.filterIndex > 0) result.filterIndex = a.filterIndex;
    }
  }
  DialogCall call;
  call.kind = kind;
  call.caption = setup.title;
  call.text = setup.fileName;
  call.answer = result.accepted ? DialogAnswer::Ok : DialogAnswer::Cancel;
  call.file = setup;
  call.owner = owner;
  calls_.push_back(std::move(call));
  return result;
}

FileDialogResult ScriptedDialogs::OpenFile(QWidget* owner, const FileDialogSetup& setup) {
  return AnswerFileDialog(DialogKind::OpenFile, owner, setup);
}

FileDialogResult ScriptedDialogs::SaveFile(QWidget* owner, const FileDialogSetup& setup) {
  return AnswerFileDialog(DialogKind::SaveFile, owner, setup);
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(QWidget* owner, const std::string& title,
                                                         const std::string& initialDir) {
  FileDialogSetup setup;
  setup.title = title;
  setup.initialDir = initialDir;
  FileDialogResult r = AnswerFileDialog(DialogKind::Folder, owner, setup);
  // AnswerFileDialog recorded setup.fileName, which is empty here, so the record is changed to
  // hold the initial folder instead.
  calls_.back().text = initialDir;
  if (!r.accepted) return std::nullopt;
  return r.fileName;
}

FontDialogResult ScriptedDialogs::ChooseFont(QWidget* owner, const FontChoice& initial) {
  FontDialogResult result;
  // With nothing queued, or with a queued cancel, the initial font comes back unaccepted.
  result.font = initial;
  if (!fontAnswers_.empty()) {
    if (fontAnswers_.front()) {
      result.accepted = true;
      result.font = *fontAnswers_.front();
    }
    fontAnswers_.pop_front();
  }
  DialogCall call;
  call.kind = DialogKind::Font;
  call.text = initial.family;
  call.answer = result.accepted ? DialogAnswer::Ok : DialogAnswer::Cancel;
  call.owner = owner;
  calls_.push_back(std::move(call));
  return result;
}

std::shared_ptr<FindSession> ScriptedDialogs::ShowFind(QWidget* owner, FindDialogSetup setup) {
  DialogCall call;
  call.kind = DialogKind::Find;
  call.caption = setup.title;
  call.text = setup.initial.text;
  call.answer = DialogAnswer::Ok;
  call.owner = owner;
  calls_.push_back(std::move(call));
  // Only a weak pointer is kept, so the session lives as long as the caller holds it; a later
  // ShowFind replaces the one PressFindNext reaches.
  auto session = std::make_shared<Session>(std::move(setup));
  lastFind_ = session;
  return session;
}

// The printer is never touched; only the queued answer decides the result.
bool ScriptedDialogs::PrinterSetup(QWidget* owner, QPrinter*) {
  bool accepted = false;
  if (!printerAnswers_.empty()) {
    accepted = printerAnswers_.front();
    printerAnswers_.pop_front();
  }
  DialogCall call;
  call.kind = DialogKind::PrinterSetup;
  call.answer = accepted ? DialogAnswer::Ok : DialogAnswer::Cancel;
  call.owner = owner;
  calls_.push_back(std::move(call));
  return accepted;
}

}  // namespace orvane::platform
