/*
 * Tests pin down how ScriptedDialogs answers the dialog interface without showing anything.
 * Message boxes are answered by text rules, checked in the order they were added, then by a
 * default answer if the box offers it, else by the box's first button. File, folder, font and
 * printer dialogs take queued answers and cancel once the queue is empty, while a find dialog is
 * driven through PressFindNext and CloseFind. Each call is logged as a DialogCall, and
 * DialogsOverride swaps the current dialogs for a nested scope.
 */
#include "platform/dialogs/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include "platform/dialogs/QtDialogs.h"

namespace orvane::platform {
namespace {

// Contains both "modificato" and "Salvare", so it matches the rules keyed on either substring
// below.
const std::string kUnsaved = "Il testo \xE8 stato modificato. Salvare?";

// Differs from a default setup only in its filter index, so a test can tell whether a result keeps
// the caller's index or takes a queued one.
FileDialogSetup WithIndex(int filterIndex) {
  FileDialogSetup s;
  s.filterIndex = filterIndex;
  return s;
}

FontChoice Font(const std::string& family, int size, bool bold = false) {
  FontChoice f;
  f.family = family;
  f.pointSize = size;
  f.bold = bold;
  return f;
}

FindRequest Request(const std::string& text, bool down = true, bool matchCase = false) {
  FindRequest r;
  r.text = text;
  r.down = down;
  r.matchCase = matchCase;
  return r;
}

// Fixes a null parent and one caption, so only the text, the buttons and the kind vary between
// calls.
DialogAnswer Ask(ScriptedDialogs& d, const std::string& text, MessageButtons buttons,
                 MessageKind kind = MessageKind::Question) {
  return d.ShowMessage(nullptr, kind, text, "Attenzione", buttons);
}

TEST(ScriptedDialogsTest, RuleAnswersTheNextMatchingQuestionOnce) {
  ScriptedDialogs d;
  // With no count given the rule fires once, as the last ask shows.
  d.AnswerWhenTextContains("modificato", DialogAnswer::No);
  // An OK box cannot answer No: the rule waits for a box that can.
  EXPECT_EQ(Ask(d, "modificato, ma solo un avviso", MessageButtons::Ok, MessageKind::Warning), DialogAnswer::Ok);
  // Text without the substring never touches the rule and gets the first button, Yes.
  EXPECT_EQ(Ask(d, "Altra domanda?", MessageButtons::YesNo), DialogAnswer::Yes);
  // The first matching box that offers No consumes the rule.
  EXPECT_EQ(Ask(d, kUnsaved, MessageButtons::YesNoCancel), DialogAnswer::No);
  EXPECT_EQ(Ask(d, kUnsaved, MessageButtons::YesNoCancel), DialogAnswer::Yes);  // used up
}

TEST(ScriptedDialogsTest, RulesCountAndRepeatInOrder) {
  ScriptedDialogs d;
  d.AnswerWhenTextContains("Salvare", DialogAnswer::Cancel, 2);
  d.AnswerWhenTextContains("Salvare", DialogAnswer::No, -1);
  d.AnswerWhenTextContains("mai", DialogAnswer::No, 0);  // a rule for no box at all
  // Trace: the count-2 rule answers the first two matches with Cancel, then the unlimited rule
  // answers every later match with No.
  const DialogAnswer expected[] = {DialogAnswer::Cancel, DialogAnswer::Cancel, DialogAnswer::No, DialogAnswer::No,
                                   DialogAnswer::No};
  for (DialogAnswer e : expected) EXPECT_EQ(Ask(d, kUnsaved, MessageButtons::YesNoCancel), e);
  // The Cancel rule, used up, leaves a Yes/No box to the unlimited one.
  EXPECT_EQ(Ask(d, "Salvare ora?", MessageButtons::YesNo), DialogAnswer::No);
  // A rule with count 0 never fires, so this box falls back to its first button.
  EXPECT_EQ(Ask(d, "mai?", MessageButtons::YesNo), DialogAnswer::Yes);
}

// A default answer applies only when the box offers it: Cancel on a Yes/No box is ignored and Yes,
// the first button, wins.
TEST(ScriptedDialogsTest, DefaultAnswerWhenOfferedElseTheFirstButton) {
  struct Case {
    std::optional<DialogAnswer> defaultAnswer;
    MessageButtons buttons;
    DialogAnswer expected;
  } cases[] = {
      {std::nullopt, MessageButtons::Ok, DialogAnswer::Ok},
      {std::nullopt, MessageButtons::OkCancel, DialogAnswer::Ok},
      {std::nullopt, MessageButtons::YesNo, DialogAnswer::Yes},
      {std::nullopt, MessageButtons::YesNoCancel, DialogAnswer::Yes},
      {DialogAnswer::Cancel, MessageButtons::OkCancel, DialogAnswer::Cancel},
      {DialogAnswer::Cancel, MessageButtons::YesNo, DialogAnswer::Yes},
      {DialogAnswer::Cancel, MessageButtons::Ok, DialogAnswer::Ok},
      {DialogAnswer::No, MessageButtons::YesNoCancel, DialogAnswer::No},
      {DialogAnswer::No, MessageButtons::OkCancel, DialogAnswer::Ok},
  };
  for (const Case& c : cases) {
    ScriptedDialogs d;
    d.SetDefaultAnswer(c.defaultAnswer);
    // Streaming the buttons as a number identifies the failing case.
    EXPECT_EQ(Ask(d, "?", c.buttons), c.expected) << static_cast<int>(c.buttons);
  }
}

TEST(ScriptedDialogsTest, RecordsEveryCall) {
  ScriptedDialogs d;
  d.AnswerWhenTextContains("Salvare", DialogAnswer::Cancel);
  d.ShowMessage(nullptr, MessageKind::Error, "Impossibile aprire", "Errore", MessageButtons::Ok);
  Ask(d, kUnsaved, MessageButtons::YesNoCancel);
  FileDialogSetup open;
  open.title = "Apri";
  open.filter = "Testo|*.txt";
  open.fileName = "/tmp/a.txt";
  d.OpenFile(nullptr, open);
  d.ChooseFont(nullptr, Font("Arial", 12));
  d.PrinterSetup(nullptr, nullptr);

  // One entry per dialog method called above, in call order; PrinterSetup is logged even with null
  // arguments.
  ASSERT_EQ(d.Calls().size(), 5u);
  const DialogCall& error = d.Calls()[0];
  EXPECT_EQ(error.kind, DialogKind::Message);
  EXPECT_EQ(error.icon, MessageKind::Error);
  EXPECT_EQ(error.caption, "Errore");
  EXPECT_EQ(error.text, "Impossibile aprire");
  EXPECT_EQ(error.buttons, MessageButtons::Ok);
  EXPECT_EQ(error.answer, DialogAnswer::Ok);
  EXPECT_EQ(d.Calls()[1].answer, DialogAnswer::Cancel);
  EXPECT_EQ(d.Calls()[1].buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(d.Calls()[2].kind, DialogKind::OpenFile);
  EXPECT_EQ(d.Calls()[2].caption, "Apri");
  EXPECT_EQ(d.Calls()[2].file.filter, "Testo|*.txt");
  // For a file dialog the logged text is the setup's fileName and the caption its title.
  EXPECT_EQ(d.Calls()[2].text, "/tmp/a.txt");
  EXPECT_EQ(d.Calls()[3].kind, DialogKind::Font);
  EXPECT_EQ(d.Calls()[4].kind, DialogKind::PrinterSetup);
  // The rule-answered box and the error box are each counted once.
  EXPECT_EQ(d.MessagesContaining("Salvare"), 1);
  EXPECT_EQ(d.MessagesContaining("Impossibile"), 1);
  EXPECT_EQ(d.MessagesContaining("assente"), 0);
  EXPECT_EQ(d.CallsOf(DialogKind::Message).size(), 2u);
  // ClearCalls empties the log.
  d.ClearCalls();
  EXPECT_TRUE(d.Calls().empty());
}

TEST(ScriptedDialogsTest, FileAndFolderAnswersComeInOrder) {
  ScriptedDialogs d;
  d.QueueFileName("/home/u/lettera.txt");
  // The second argument becomes the result's filterIndex, replacing the caller's.
  d.QueueFileName("/home/u/reg.mp3", 2);
  d.QueueFileCancel();
  // Folder dialogs take from the same queue as file dialogs: this entry is used by ChooseFolder
  // only after the three file calls.
  d.QueueFileName("/home/u/Musica");

  FileDialogResult open = d.OpenFile(nullptr, WithIndex(3));
  EXPECT_TRUE(open.accepted);
  EXPECT_EQ(open.fileName, "/home/u/lettera.txt");
  EXPECT_EQ(open.filterIndex, 3);  // the caller's, kept
  FileDialogResult save = d.SaveFile(nullptr, WithIndex(1));
  EXPECT_TRUE(save.accepted);
  EXPECT_EQ(save.fileName, "/home/u/reg.mp3");
  EXPECT_EQ(save.filterIndex, 2);
  FileDialogResult cancelled = d.SaveFile(nullptr, WithIndex(1));
  EXPECT_FALSE(cancelled.accepted);
  // A cancelled file answer carries an empty file name.
  EXPECT_EQ(cancelled.fileName, "");
  EXPECT_EQ(d.ChooseFolder(nullptr, "Cartella", "/home/u"), std::optional<std::string>("/home/u/Musica"));
  // For a folder dialog the logged text is the initial folder argument.
  EXPECT_EQ(d.CallsOf(DialogKind::Folder).at(0).text, "/home/u");
  // Nothing queued: cancelled.
  EXPECT_FALSE(d.OpenFile(nullptr, WithIndex(1)).accepted);
  // An empty queue makes ChooseFolder answer nullopt.
  EXPECT_EQ(d.ChooseFolder(nullptr, "Cartella", ""), std::nullopt);
}

TEST(ScriptedDialogsTest, FontAndPrinterAnswers) {
  ScriptedDialogs d;
  const FontChoice initial = Font("Arial", 12);
  const FontChoice chosen = Font("Times New Roman", 16, true);
  d.QueueFont(chosen);
  d.QueueFontCancel();
  FontDialogResult first = d.ChooseFont(nullptr, initial);
  EXPECT_TRUE(first.accepted);
  EXPECT_EQ(first.font, chosen);
  FontDialogResult second = d.ChooseFont(nullptr, initial);
  EXPECT_FALSE(second.accepted);
  EXPECT_EQ(second.font, initial);  // a cancelled dialog keeps its font
  // Queue exhausted: the dialog counts as cancelled.
  EXPECT_FALSE(d.ChooseFont(nullptr, initial).accepted);

  // One queued true answers the first setup; the next, unqueued, answers false.
  d.QueuePrinterSetup(true);
  EXPECT_TRUE(d.PrinterSetup(nullptr, nullptr));
  EXPECT_FALSE(d.PrinterSetup(nullptr, nullptr));
}

TEST(ScriptedDialogsTest, FindDialogCallsBackUntilClosed) {
  ScriptedDialogs d;
  std::vector<FindRequest> seen;
  int closes = 0;
  std::shared_ptr<FindSession> session;
  FindDialogSetup setup;
  setup.initial.text = "cerca";
  // The callback captures session by reference because it is assigned only after ShowFind returns.
  setup.onFind = [&](const FindRequest& r) {
    seen.push_back(r);
    // Closing from inside onFind ends the session during the PressFindNext that triggered it.
    if (r.text == "trovato") session->Close();
  };
  setup.onClose = [&] { ++closes; };
  session = d.ShowFind(nullptr, setup);
  EXPECT_TRUE(d.FindIsOpen());
  EXPECT_EQ(d.CallsOf(DialogKind::Find).at(0).text, "cerca");

  // While the dialog is open, PressFindNext passes the request to onFind and answers true.
  EXPECT_TRUE(d.PressFindNext(Request("assente", false, true)));
  EXPECT_TRUE(session->IsOpen());
  EXPECT_TRUE(d.PressFindNext(Request("trovato")));
  EXPECT_FALSE(session->IsOpen());
  // Once closed, PressFindNext answers false and onFind is not called, so seen stays at two.
  EXPECT_FALSE(d.PressFindNext(Request("ancora")));
  EXPECT_FALSE(d.CloseFind());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].down);
  EXPECT_TRUE(seen[0].matchCase);
  // Closing through the session fired onClose exactly once.
  EXPECT_EQ(closes, 1);

  // Closed by the user; and a dropped session is no longer reachable.
  auto again = d.ShowFind(nullptr, setup);
  // CloseFind acts as the user closing the dialog and fires onClose.
  EXPECT_TRUE(d.CloseFind());
  EXPECT_EQ(closes, 2);
  auto third = d.ShowFind(nullptr, setup);
  // Dropping the only shared_ptr ends the session, so the dialogs report no find dialog open.
  third.reset();
  EXPECT_FALSE(d.FindIsOpen());
  EXPECT_FALSE(d.PressFindNext(Request("x")));
}

TEST(ScriptedDialogsTest, OverrideMakesTheFakeCurrentForAScope) {
  ScriptedDialogs outer, inner;
  {
    DialogsOverride useOuter(outer);
    {
      DialogsOverride useInner(inner);
      // The free ShowMessage goes to CurrentDialogs, the innermost override.
      ShowMessage(MessageKind::Information, "dentro", "1");
    }
    ShowMessage(MessageKind::Information, "fuori", "1");
  }
  EXPECT_EQ(inner.MessagesContaining("dentro"), 1);
  EXPECT_EQ(outer.MessagesContaining("fuori"), 1);
  EXPECT_EQ(outer.MessagesContaining("dentro"), 0);
  // After both scopes end, the current dialogs are the Qt ones again.
  EXPECT_NE(dynamic_cast<QtDialogs*>(&CurrentDialogs()), nullptr);
}

TEST(DialogAnswersTest, EscapeAndOfferedAnswers) {
  EXPECT_EQ(EscapeAnswer(MessageButtons::Ok), DialogAnswer::Ok);
  // Escape yields Cancel when offered, No on a Yes/No box and Ok on a lone OK box.
  EXPECT_EQ(EscapeAnswer(MessageButtons::OkCancel), DialogAnswer::Cancel);
  EXPECT_EQ(EscapeAnswer(MessageButtons::YesNo), DialogAnswer::No);
  EXPECT_EQ(EscapeAnswer(MessageButtons::YesNoCancel), DialogAnswer::Cancel);
  EXPECT_FALSE(Offers(MessageButtons::YesNo, DialogAnswer::Cancel));
  EXPECT_FALSE(Offers(MessageButtons::YesNoCancel, DialogAnswer::Ok));
  EXPECT_TRUE(Offers(MessageButtons::OkCancel, DialogAnswer::Cancel));
}

TEST(DialogTextTest, CodePageTextAndDefaultSuffix) {
  // A bare CR and a CRLF both become a single LF in the converted text.
  EXPECT_EQ(DialogText("Riga \xE8\rdue\r\ntre \x80"), QString::fromUtf8("Riga \xC3\xA8\ndue\ntre \xE2\x82\xAC"));
  struct Case {
    std::string ext;
    QString suffix;
  } cases[] = {{"*.txt", "txt"}, {".pdf", "pdf"}, {"wav", "wav"}, {"*.*", ""}, {"", ""}, {"*", ""}};
  for (const Case& c : cases) EXPECT_EQ(DefaultSuffix(c.ext), c.suffix) << c.ext;
}

}  // namespace
}  // namespace orvane::platform
