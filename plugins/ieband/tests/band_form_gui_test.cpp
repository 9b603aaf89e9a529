// The band's button: what it reads from the page, what it writes and whom it starts,
// and what it shows when there is nothing to hand over.
#include "plugins/ieband/BandForm.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include <filesystem>
#include <optional>

#include "common/TextRoutines.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/RecordingShell.h"
#include "plugins/common/HandOver.h"
#include "plugins/ieband/host/PageObjects.h"
#include "plugins/ieband/tests/support/BandTestSupport.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::DialogKind;
using platform::Hive;
using platform::PageContent;
using platform::RegistryStore;
using platform::RegistryValue;
using platform::S_OK;
using platform::ShellCallKind;
using platform::testing::ReadWholeFile;
using platform::testing::WriteWholeFile;


// Marks the content as read, so an empty body still counts as a page; frames are given in document
// order.
PageContent Page(std::string body, std::vector<std::string> frames = {}) {
  PageContent content;
  content.read = true;
  content.body = std::move(body);
  content.frames = std::move(frames);
  return content;
}

// A document with a body and the embedded objects a test chooses, and a browser showing it.
class FixedDocument final : public platform::ObjectBase<IHTMLDocument2, IOleContainer> {
 public:
  // The body comes through a page browser over the text, so it is the same kind of body object the
  // host hands out.
  FixedDocument(std::string body, std::vector<ComPtr<IUnknown>> objects)
      : body_(MakePageBrowser([b = std::move(body)] { return Page(b); })), objects_(std::move(objects)) {}
  HRESULT GetBody(IHTMLElement** body) override {
    ComPtr<IUnknown> document;
    body_->GetDocument(document.Put());
    return document.As<IHTMLDocument2>()->GetBody(body);
  }
  // The flags are ignored: each request gets the chosen objects, browsers and non-browsers alike.
  HRESULT EnumObjects(std::uint32_t, IEnumUnknown** out) override {
    *out = new Objects(objects_);
    (*out)->AddRef();
    return S_OK;
  }

 private:
  class Objects final : public platform::ObjectBase<IEnumUnknown> {
   public:
    explicit Objects(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {}
    HRESULT Next(std::uint32_t count, IUnknown** out, std::uint32_t* fetched) override {
      std::uint32_t taken = 0;
      while (taken < count && next_ < objects_.size()) out[taken++] = ComPtr(objects_[next_++]).Detach();
      if (fetched) *fetched = taken;
      return taken == count ? S_OK : platform::S_FALSE;
    }
    HRESULT Skip(std::uint32_t count) override {
      next_ = std::min(objects_.size(), next_ + count);
      return S_OK;
    }
    HRESULT Reset() override {
      next_ = 0;
      return S_OK;
    }

   private:
    std::vector<ComPtr<IUnknown>> objects_;
    std::size_t next_ = 0;
  };
  ComPtr<IWebBrowser2> body_;
  std::vector<ComPtr<IUnknown>> objects_;
};

class FixedBrowser final : public platform::ObjectBase<IWebBrowser2> {
 public:
  explicit FixedBrowser(ComPtr<IUnknown> document) : document_(std::move(document)) {}
  // Answers the same document on every call, each time with a new reference.
  HRESULT GetDocument(IUnknown** document) override {
    *document = ComPtr(document_).Detach();
    return S_OK;
  }

 private:
  ComPtr<IUnknown> document_;
};

class BandFormTest : public ::testing::Test {
 protected:
  // The program's folder is written where the band looks it up, and automatic formatting is turned
  // off; the reflow test turns it back on.
  void SetUp() override {
    ASSERT_TRUE(machine.Ok());
    programFolder = machine.TempPath() + "/program";
    std::filesystem::create_directory(programFolder);
    RegistryStore store;
    store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, programFolder);
    Setting("FormattazioneAutomatica", RegistryValue::String("0"));
  }

  // Writes one of the main program's settings in the current user's hive, where the band reads
  // them.
  void Setting(const char* name, const RegistryValue& value) {
    RegistryStore store;
    store.WriteValue(Hive::CurrentUser, "Software\\Brenwick\\Orvane", name, value);
  }

  // Presses the button over a page; answers the files left in the temporary folder.
  std::vector<std::string> Press(ComPtr<IWebBrowser2> browser) {
    // A form with no parent, given the browser directly rather than through a site; the files are
    // listed right after the click.
    TBandForm form(nullptr);
    form.Browser = std::move(browser);
    form.SpeedButton1->click();
    return testing::FilesStartingWith(machine.TempPath(), "ov4ie");
  }

  // One more start than before, of the program on ov4ie1.txt (the only file) holding
  // text, and no box.
  void ExpectHandedOver(const std::vector<std::string>& files, const std::string& text, std::size_t startsBefore = 0) {
    ASSERT_EQ(files, std::vector<std::string>{"ov4ie1.txt"});
    const std::string file = machine.TempPath() + "/ov4ie1.txt";
    EXPECT_EQ(ReadWholeFile(file), text);
    // Starts accumulate across cases in the recording shell, so each case passes the count before
    // it.
    ASSERT_EQ(shell.Calls().size(), startsBefore + 1);
    EXPECT_EQ(shell.Calls().back().kind, ShellCallKind::StartDetached);
    EXPECT_EQ(shell.Calls().back().target, programFolder + "/orvane");
    EXPECT_EQ(shell.Calls().back().args, (std::vector<std::string>{file, "/cdi"}));
    EXPECT_TRUE(dialogs.CallsOf(DialogKind::Message).empty());
    // Removed so the next case again finds exactly one file.
    std::filesystem::remove(file);
  }

  // One more box than before, with the message, and nothing written or started.
  void ExpectRefused(const std::vector<std::string>& files, int message, std::size_t boxesBefore = 0) {
    EXPECT_TRUE(files.empty());
    // A refusal leaves nothing started at all, so a test using this must not have started the
    // program before.
    EXPECT_TRUE(shell.Calls().empty());
    const auto boxes = dialogs.CallsOf(DialogKind::Message);
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, GetMessageText(message));
    EXPECT_EQ(boxes.back().caption, GetMessageText(133));
    EXPECT_EQ(boxes.back().icon, platform::MessageKind::Warning);
    EXPECT_EQ(boxes.back().owner, nullptr);
  }

  testing::PrivateMachine machine;
  std::string programFolder;
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride useDialogs{dialogs};
  platform::RecordingShell shell;
};

TEST_F(BandFormTest, PageOrFramesAreHandedOverAsTheProgramsText) {
  struct Case {
    const char* what;
    PageContent page;
    std::string file;
  };
  // Each line of the file ends in \r\n, the last included. One frame, or frames holding only blank
  // text, leave the body alone; three frames give the empty body's line followed by each frame's
  // lines. UTF-8 text is written one byte per letter, à as E0 and € as 80.
  const Case cases[] = {
      {"no frames", Page("Prima riga\nSeconda riga"), "Prima riga\r\nSeconda riga\r\n"},
      {"three frames", Page("", {"Uno", "Due\ndue", "Tre"}), "\r\nUno\r\nDue\r\ndue\r\nTre\r\n"},
      {"one frame", Page("La pagina", {"La cornice"}), "La pagina\r\n"},
      {"frames without text", Page("La pagina", {"", " \n"}), "La pagina\r\n"},
      {"accented letters", Page("Citt\xC3\xA0 \xE2\x82\xAC"), "Citt\xE0 \x80\r\n"},
  };
  std::size_t starts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reader returns the case's page by reference each time the band asks.
    ExpectHandedOver(Press(MakePageBrowser([&] { return c.page; })), c.file, starts++);
  }
}

TEST_F(BandFormTest, AFrameThatIsNoBrowserGivesThePagesOwnText) {
  const ComPtr<IUnknown> frame(MakePageBrowser([] { return Page("Cornice"); }).Get());
  const ComPtr<IUnknown> control(static_cast<IHTMLDocument2*>(new FixedDocument("Controllo", {})));
  // The document embeds one frame browser and one plain document; the expected file holds only the
  // page's body, neither the frame's text nor the other document's.
  const ComPtr<IUnknown> document(static_cast<IHTMLDocument2*>(new FixedDocument("La pagina", {frame, control})));
  ExpectHandedOver(Press(ComPtr<IWebBrowser2>(new FixedBrowser(document))), "La pagina\r\n");
}

TEST_F(BandFormTest, NothingToReadShowsMessage52AndLeavesNoFile) {
  PageContent unread;
  // None of these has text: an empty body, a body of white space, two empty frames, and a content
  // never read.
  const PageContent pages[] = {Page(""), Page(" \n\t"), Page("", {"", ""}), unread};
  std::size_t boxes = 0;
  for (const PageContent& page : pages) ExpectRefused(Press(MakePageBrowser([&] { return page; })), 52, boxes++);
  // A null browser is refused the same way; boxes already counts the four before it.
  ExpectRefused(Press(ComPtr<IWebBrowser2>()), 52, boxes);
}

TEST_F(BandFormTest, WithoutTheProgramsFolderMessage226AndNoFileLeft) {
  RegistryStore store;
  // Without the key the band finds the program's folder in, it refuses before writing any file.
  store.DeleteKey(Hive::LocalMachine, kAppPathsKey);
  ExpectRefused(Press(MakePageBrowser([] { return Page("Testo"); })), 226);
}

TEST_F(BandFormTest, TextIsReflowedAsTheSettingsAsk) {
  const std::string page = "Una riga spezzata\nper lo schermo.\nMenu\nHome | Contatti\n";
  std::size_t starts = 0;
  for (bool optimise : {false, true}) {
    SCOPED_TRACE(optimise);
    // Formatting is stored as a DWORD 1 and optimising as a string, both forms the next test shows
    // being read.
    Setting("FormattazioneAutomatica", RegistryValue::Dword(1));
    Setting("OttimizzaPerWebInFormattaTesto", RegistryValue::String(optimise ? "1" : "0"));
    std::string expected = "Una riga spezzata\r\nper lo schermo.\r\nMenu\r\nHome | Contatti\r\n";
    // The expectation is the re-lined text passed through FormatTextForReading, then one more \r\n
    // at the end.
    FormatTextForReading(expected, optimise);
    ExpectHandedOver(Press(MakePageBrowser([&] { return Page(page); })), expected + "\r\n", starts++);
  }
}

TEST_F(BandFormTest, SettingsAreReadAsTheProgramStoresThem) {
  struct Case {
    std::optional<RegistryValue> format;
    std::optional<RegistryValue> optimise;
    bool formatText;
    bool optimiseForWeb;
  };
  // Missing values mean both on; a string "0" or DWORD 0 turns an option off, a DWORD 7 counts as
  // on, and an unrecognised string "no" leaves formatting on.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, true},
      {RegistryValue::String("0"), RegistryValue::String("1"), false, true},
      {RegistryValue::Dword(0), RegistryValue::Dword(7), false, true},
      {RegistryValue::String("no"), RegistryValue::String("0"), true, false},
  };
  for (const Case& c : cases) {
    RegistryStore store;
    for (auto [name, value] : {std::pair{"FormattazioneAutomatica", c.format},
                               std::pair{"OttimizzaPerWebInFormattaTesto", c.optimise}}) {
      // Each case sets or deletes both values first, so no case inherits the previous one's
      // settings.
      if (value)
        store.WriteValue(Hive::CurrentUser, "Software\\Brenwick\\Orvane", name, *value);
      else
        store.DeleteValue(Hive::CurrentUser, "Software\\Brenwick\\Orvane", name);
    }
    TBandForm form(nullptr);
    // Settings are read directly; no press is needed.
    form.ReadSettings();
    EXPECT_EQ(form.FormatText, c.formatText);
    EXPECT_EQ(form.OptimiseForWeb, c.optimiseForWeb);
  }
}

TEST_F(BandFormTest, FramesAreCountedUpToNinetyNine) {
  for (std::size_t frames : {0u, 1u, 3u, 99u, 100u, 150u}) {
    TBandForm form(nullptr);
    form.Browser = MakePageBrowser([&] { return Page("", std::vector<std::string>(frames, "x")); });
    // Counts stop at 99: 100 and 150 frames both report 99.
    EXPECT_EQ(form.CountFrames(), static_cast<int>(std::min<std::size_t>(frames, 99))) << frames;
  }
  TBandForm form(nullptr);
  form.Browser = MakePageBrowser([] { return Page("", {"Uno", "Due"}); });
  EXPECT_EQ(form.GetFrameText(1), "Due");
  // Frames are indexed from 0, so with two frames index 2 throws.
  EXPECT_THROW(form.GetFrameText(2), std::exception);
}

}  // namespace
}  // namespace orvane::plugins
