// The add-in driven by the mail host's own objects, in one process: buttons, selection,
// hand-over and its failures, closing windows, registration, and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <filesystem>

#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/plugin-objects/AutomationObject.h"
#include "platform/plugin-objects/ClassRegistration.h"
#include "platform/shell/RecordingShell.h"
#include "plugins/common/HandOver.h"
#include "plugins/common/tests/support/FakeProgram.h"
#include "plugins/outlook/Addin.h"
#include "plugins/outlook/SaveClipboard.h"
#include "plugins/outlook/host/MailHost.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::DialogKind;
using platform::Hive;
using platform::LateBound;
using platform::ShellCallKind;
using platform::testing::ReadWholeFile;
using platform::testing::WriteWholeFile;

// Builds a minimal single-part plain-text UTF-8 mail with CR LF header lines.
std::string Mail(const std::string& subject, const std::string& body) {
  return "From: mittente@example.it\r\nTo: lettore@example.it\r\nSubject: " + subject +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + body + "\r\n";
}

// The hand-over files in folder (Qt may keep its own files there too).
std::vector<std::string> HandOverFiles(const std::string& folder) {
  // rfind at position 0 is a prefix test, so only names beginning with "ov4" are counted.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("ov4", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

class AddinTest : public ::testing::Test {
 protected:
  // The three file names sort to indexes 0, 1 and 2. The second body carries non-ASCII UTF-8
  // bytes, so handing it over exercises the code page conversion. The App Paths value points the
  // add-in at the fake program folder, from which it launches the program.
  void SetUp() override {
    platform::testing::EnsureApplication();
    std::filesystem::create_directories(root.File("mails"));
    WriteWholeFile(root.File("mails/1.eml"), Mail("Uno", "Primo messaggio."));
    WriteWholeFile(root.File("mails/2.eml"), Mail("Due", "Secondo messaggio, citt\xc3\xa0."));
    WriteWholeFile(root.File("mails/3.eml"), Mail("Tre", "Terzo messaggio."));
    host = std::make_unique<MailHost>(root.File("mails"));
    store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
  }
  // Add-ins are disconnected before the host is destroyed, so they let go of its objects while
  // those still exist; pending Qt events are then run before the next test.
  void TearDown() override {
    for (auto& addin : addins) addin->OnDisconnection(0, nullptr);
    addins.clear();
    host.reset();
    QApplication::processEvents();
  }

  // A new host over the same mails, with no add-in connected.
  void Restart() {
    for (auto& addin : addins) addin->OnDisconnection(0, nullptr);
    addins.clear();
    // The old host goes only after its add-ins have disconnected.
    host = std::make_unique<MailHost>(root.File("mails"));
  }
  TOrvaneOutlook* Connect() {
    // The add-in is made in-process rather than loaded from the registry; it is given the test's
    // store and connected to the host's Application.
    ComPtr<IDTExtensibility2> addin = platform::MakeObject<TOrvaneOutlook, IDTExtensibility2>();
    static_cast<TOrvaneOutlook*>(addin.Get())->store = &store;
    EXPECT_EQ(addin->OnConnection(host->Application(), 0, nullptr, nullptr), platform::S_OK);
    addins.push_back(addin);
    return static_cast<TOrvaneOutlook*>(addin.Get());
  }
  // Fails the test unless the bar holds exactly one button, but still returns the first button, or
  // null, so callers can ASSERT on the result.
  static ButtonObject* OnlyButton(WindowObject* window) {
    const auto buttons = window->Standard()->Buttons();
    EXPECT_EQ(buttons.size(), 1u);
    return buttons.empty() ? nullptr : buttons.front();
  }

  testing::FakeProgramFolder root;
  platform::RegistryStore store;
  platform::RecordingShell shell;
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride useDialogs{dialogs};
  std::unique_ptr<MailHost> host;
  std::vector<ComPtr<IDTExtensibility2>> addins;
};

TEST_F(AddinTest, EveryWindowGetsOneButtonAndAnEarlierButtonIsTakenAgain) {
  ExplorerObject* explorer = host->OpenExplorer();
  InspectorObject* inspector = host->OpenInspector(1);
  // User text put on the clipboard first shows whether setting the button faces restores it.
  QApplication::clipboard()->setText(QStringLiteral("testo dell'utente"));
  Connect();
  ButtonObject* button = OnlyButton(explorer);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->Caption(), "Leggi con Orvane");
  EXPECT_TRUE(button->HasFace());
  EXPECT_EQ(button->Tag().rfind("Leggi con Orvane_", 0), 0u);
  ASSERT_TRUE(OnlyButton(inspector));
  EXPECT_TRUE(OnlyButton(inspector)->HasFace());
  // Setting the faces borrowed the clipboard and gave it back.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("testo dell'utente"));

  const std::string firstTag = button->Tag();
  // The second connection must reuse the same ButtonObject yet give it a new Tag.
  Connect();  // a second connection finds the button already there
  EXPECT_EQ(OnlyButton(explorer), button);
  EXPECT_NE(button->Tag(), firstTag);

  // A window opened later gets its button too.
  EXPECT_TRUE(OnlyButton(host->OpenExplorer()));
}

TEST_F(AddinTest, AnExplorerWithoutItsButtonGetsItBackOnActivation) {
  ExplorerObject* explorer = host->OpenExplorer();
  TOrvaneOutlook* addin = Connect();
  ASSERT_EQ(addin->Explorers.size(), 1u);
  // Emptying the add-in's button list stands in for a lost button. The first Activate must add one
  // back, and a second Activate must not add another.
  addin->Explorers[0]->Buttons.clear();
  std::vector<Variant> none;
  explorer->Events(kExplorerEvents).Fire(dispid::Activate, none);
  ASSERT_EQ(addin->Explorers[0]->Buttons.size(), 1u);
  explorer->Events(kExplorerEvents).Fire(dispid::Activate, none);
  EXPECT_EQ(addin->Explorers[0]->Buttons.size(), 1u);
  // The button on the bar was taken again, not doubled, and its clicks arrive again.
  ButtonObject* button = OnlyButton(explorer);
  ASSERT_TRUE(button);
  // Selecting row 0 gives the press a mail to hand over. Exactly one detached start shows the
  // click handler is wired to the reused button.
  explorer->Select({0});
  button->Press();
  EXPECT_EQ(shell.CallsOf(ShellCallKind::StartDetached).size(), 1u);
}

TEST_F(AddinTest, TheSelectionEnablesTheExplorersButton) {
  ExplorerObject* explorer = host->OpenExplorer();
  Connect();
  ButtonObject* button = OnlyButton(explorer);
  ASSERT_TRUE(button);
  // Any non-empty selection enables the button and an empty one disables it; the second empty
  // entry checks that disabling also works after a multi-row selection.
  for (const auto& [rows, enabled] : std::vector<std::pair<std::vector<int>, bool>>{
           {{1}, true}, {{}, false}, {{0, 2}, true}, {{}, false}}) {
    explorer->Select(rows);
    EXPECT_EQ(button->Enabled(), enabled) << rows.size();
  }
}

TEST_F(AddinTest, TheButtonHandsOverTheOpenOrFirstSelectedMail) {
  // Each case gives the folder window's selection and the mail opened in an item window. From the
  // folder window, the first selected mail goes ({0,1,2} gives 0). From an item window, that
  // window's mail goes even while row 0 is selected (case three gives 2).
  const struct {
    std::vector<int> selected;  // in the folder window
    int inspectorMail;          // -1: press the folder window's button
    std::size_t handedOver;
  } cases[] = {
      {{0, 1, 2}, -1, 0},
      {{1}, -1, 1},
      {{0}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handedOver);
    Restart();
    ExplorerObject* explorer = host->OpenExplorer();
    InspectorObject* inspector = c.inspectorMail >= 0 ? host->OpenInspector(c.inspectorMail) : nullptr;
    Connect();
    explorer->Select(c.selected);
    const std::size_t before = shell.Calls().size();
    // The cast gives both operands of the conditional one type.
    OnlyButton(inspector ? static_cast<WindowObject*>(inspector) : explorer)->Press();
    ASSERT_EQ(shell.Calls().size(), before + 1);
    const auto& call = shell.Calls().back();
    EXPECT_EQ(call.kind, ShellCallKind::StartDetached);
    // The launch must be the program in the registered folder, with the hand-over file and "/cdl".
    // The file must sit in the temp folder and hold exactly MailPlainText of the mail; it is
    // removed so later cases start clean.
    EXPECT_EQ(call.target, root.ProgramFolder() + "/orvane");
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[1], "/cdl");
    EXPECT_EQ(std::filesystem::path(call.args[0]).parent_path(), std::filesystem::path(root.TempFolder()));
    EXPECT_EQ(ReadWholeFile(call.args[0]), MailPlainText(host->Mails()[c.handedOver]));
    EXPECT_TRUE(dialogs.Calls().empty());
    std::filesystem::remove(call.args[0]);
  }
}

TEST_F(AddinTest, AFailedHandOverShowsItsMessageAndLeavesNoFile) {
  // Each case breaks one condition, in turn: no selection, no App Paths key, or a TMPDIR naming a
  // missing folder. The message numbers are passed to GetMessageText as they stand.
  const struct {
    bool selection;
    bool registered;
    bool tempFolder;
    int message;
  } cases[] = {
      {false, true, true, 225},
      {true, false, true, 226},
      {true, true, false, 227},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Restart();
    if (c.registered) store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
    else store.DeleteKey(Hive::LocalMachine, kAppPathsKey);
    ::setenv("TMPDIR", (c.tempFolder ? root.TempFolder() : root.File("no-such-folder")).c_str(), 1);
    ExplorerObject* explorer = host->OpenExplorer();
    Connect();
    explorer->Select(c.selection ? std::vector<int>{0} : std::vector<int>{});
    ButtonObject* button = explorer->Standard()->Buttons().at(0);
    // Forces the button on, since an empty selection would otherwise leave it disabled, as the
    // selection test shows.
    LateBound(ComPtr<platform::IDispatch>(button)).Put("Enabled", true);
    const std::size_t boxes = dialogs.Calls().size();
    button->Press();
    // Each failure must show one warning box owned by the folder window, start nothing, and leave
    // no hand-over file behind.
    ASSERT_EQ(dialogs.Calls().size(), boxes + 1);
    const auto& box = dialogs.Calls().back();
    EXPECT_EQ(box.kind, DialogKind::Message);
    EXPECT_EQ(box.text, GetMessageText(c.message));
    EXPECT_EQ(box.caption, GetMessageText(133));
    EXPECT_EQ(box.icon, platform::MessageKind::Warning);
    EXPECT_EQ(box.owner, explorer->Window());
    EXPECT_TRUE(shell.CallsOf(ShellCallKind::StartDetached).empty());
    EXPECT_TRUE(HandOverFiles(root.TempFolder()).empty());
  }
  ::setenv("TMPDIR", root.TempFolder().c_str(), 1);
}

TEST_F(AddinTest, AClosedWindowsWrapperIsFreedAfterItsCloseEvent) {
  ExplorerObject* first = host->OpenExplorer();
  host->OpenExplorer();
  InspectorObject* inspector = host->OpenInspector(0);
  TOrvaneOutlook* addin = Connect();
  ASSERT_EQ(addin->Explorers.size(), 2u);
  ASSERT_EQ(addin->Inspectors.size(), 1u);
  // The add-in drops its wrappers while the close events are handled, before processEvents runs;
  // afterwards the host also lists only the remaining explorer.
  first->Window()->close();
  inspector->Window()->close();
  EXPECT_EQ(addin->Explorers.size(), 1u);
  EXPECT_TRUE(addin->Inspectors.empty());
  QApplication::processEvents();
  EXPECT_EQ(addin->Explorers.size(), 1u);
  EXPECT_EQ(host->Explorers().size(), 1u);
}

TEST_F(AddinTest, RegisteringTwiceLeavesOneAddinKeyAndRemovalNeverFails) {
  // Registering twice must leave a single add-in subkey. A separate store reads what was written,
  // and Reload lets it see the removal. Unregistering again must still succeed.
  const std::string key = std::string(kOutlookAddinsKey) + "\\" + kOutlookProgId;
  ASSERT_TRUE(TOrvaneOutlookFactory::UpdateRegistry(store, true, "/opt/Orvane/libOVForOutlook.so"));
  ASSERT_TRUE(TOrvaneOutlookFactory::UpdateRegistry(store, true, "/opt/Orvane/libOVForOutlook.so"));
  platform::RegistryStore reader;
  EXPECT_EQ(reader.SubKeyNames(Hive::LocalMachine, kOutlookAddinsKey), std::vector<std::string>{kOutlookProgId});
  EXPECT_EQ(reader.ReadValue(Hive::LocalMachine, key, "FriendlyName")->text, "Orvane for Outlook");
  EXPECT_EQ(reader.ReadValue(Hive::LocalMachine, key, "LoadBehavior")->dword, 3u);
  EXPECT_EQ(platform::ClassOfProgId(reader, kOutlookProgId), kClsidOrvaneOutlook);
  ASSERT_TRUE(TOrvaneOutlookFactory::UpdateRegistry(store, false, "/opt/Orvane/libOVForOutlook.so"));
  reader.Reload();
  EXPECT_FALSE(reader.KeyExists(Hive::LocalMachine, key));
  EXPECT_FALSE(platform::ClassOfProgId(reader, kOutlookProgId).has_value());
  EXPECT_TRUE(TOrvaneOutlookFactory::UpdateRegistry(store, false, "/opt/Orvane/libOVForOutlook.so"));
}

// Each case fills some formats, saves them, overwrites the clipboard with an image as a face
// would, restores, and then expects every kept format back. One case carries binary bytes,
// including a zero byte, under a custom type.
TEST(SaveClipboard, PutsBackEveryFormatItKept) {
  platform::testing::EnsureApplication();
  QClipboard* clipboard = QApplication::clipboard();
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const struct {
    QString text, html, customType;
    QByteArray custom;
    bool image;
  } cases[] = {
      {QStringLiteral("solo testo"), {}, {}, {}, false},
      {QStringLiteral("testo"), QStringLiteral("<b>ricco</b>"), QStringLiteral("application/x-orvane-test"),
       QByteArray("\x00\x01\x02", 3), false},
      {{}, {}, {}, {}, true},
      {QStringLiteral("con figura"), {}, QStringLiteral("text/uri-list"), QByteArray("file:///tmp/a\r\n"), true},
  };
  for (const auto& c : cases) {
    auto* data = new QMimeData;
    if (!c.text.isEmpty()) data->setText(c.text);
    if (!c.html.isEmpty()) data->setHtml(c.html);
    if (!c.customType.isEmpty()) data->setData(c.customType, c.custom);
    if (c.image) data->setImageData(picture);
    clipboard->setMimeData(data);
    TSaveClipboard saver;
    saver.Save();
    clipboard->setImage(QImage(16, 16, QImage::Format_RGB32));  // borrowed for a button face
    saver.Restore();
    const QMimeData* now = clipboard->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), c.text);
    EXPECT_EQ(now->html(), c.html);
    if (!c.customType.isEmpty()) {
      EXPECT_EQ(now->data(c.customType), c.custom);
    }
    EXPECT_EQ(now->hasImage(), c.image);
    if (c.image) {
      EXPECT_EQ(qvariant_cast<QImage>(now->imageData()), picture);
    }
  }
  // Nothing kept: the clipboard keeps what was put there since.
  clipboard->clear();
  // Saving an empty clipboard keeps nothing, so Restore must not wipe what was set afterwards.
  TSaveClipboard empty;
  empty.Save();
  clipboard->setText(QStringLiteral("dopo"));
  empty.Restore();
  EXPECT_EQ(clipboard->text(), QStringLiteral("dopo"));
}

// A window object that fires explorer events, for the wrappers.
class EventSourceObject final : public platform::AutomationObject {
 public:
  // Creating the explorer event point in the constructor lets the wrapper find it when it
  // connects.
  EventSourceObject() { Events(kExplorerEvents); }
};

// The wrapper routes events by dispatch id. The BeforeFolderSwitch handler sets cancel, which must
// be written back into args[1]. Activate has no handler set, and 4242 is an unknown id; neither
// may add to seen.
TEST(OutlookEvents, EventsGoToTheirHandlersByIdAndCancelIsWrittenBack) {
  ComPtr<platform::IDispatch> source = platform::MakeObject<EventSourceObject, platform::IDispatch>();
  auto& events = static_cast<EventSourceObject*>(source.Get())->Events(kExplorerEvents);
  TOutlookExplorer explorer(source);
  std::vector<std::string> seen;
  explorer.OnSelectionChange = [&](TOutlookExplorer* s) { seen.push_back(s == &explorer ? "selection" : "?"); };
  explorer.OnBeforeFolderSwitch = [&](TOutlookExplorer*, ComPtr<platform::IDispatch> folder, bool& cancel) {
    seen.push_back(folder ? "folder" : "no folder");
    cancel = true;
  };
  const struct {
    std::int32_t id;
    std::vector<Variant> args;
  } fired[] = {{dispid::SelectionChange, {}}, {dispid::BeforeFolderSwitch, {Variant(source), Variant(false)}},
               {dispid::Activate, {}}, {4242, {}}};
  // f is a copy, and Fire is given its args, so the written-back cancel is read from that same
  // copy.
  for (auto f : fired) {
    events.Fire(f.id, f.args);
    if (f.id == dispid::BeforeFolderSwitch) {
      EXPECT_TRUE(f.args[1].AsBool());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"selection", "folder"}));
  explorer.Disconnect();
  // After Disconnect no sink remains, so the later SelectionChange reaches no handler.
  EXPECT_EQ(events.SinkCount(), 0u);
  std::vector<Variant> none;
  events.Fire(dispid::SelectionChange, none);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace orvane::plugins
