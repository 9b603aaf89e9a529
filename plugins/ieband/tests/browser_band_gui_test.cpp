// The band object as a host drives it: site, window, band information, focus, keys,
// the fixed answers of its interfaces and its registration.
#include "plugins/ieband/BrowserBand.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QToolButton>

#include <set>

#include "platform/plugin-objects/ClassRegistration.h"
#include "plugins/ieband/host/PageObjects.h"
#include "plugins/ieband/tests/support/BandTestSupport.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::E_FAIL;
using platform::E_NOINTERFACE;
using platform::E_NOTIMPL;
using platform::Hive;
using platform::RegistryStore;
using platform::S_FALSE;
using platform::S_OK;


// A site that can be told to lack some of its interfaces or the browser service, and
// that records the focus notices it gets.
class FakeSite final
    : public platform::ObjectBase<IInputObjectSite, IOleWindow, IOleCommandTarget, IServiceProvider> {
 public:
  // gone points at a flag the destructor sets, so a test can see when the last reference to the
  // site went.
  FakeSite(QWidget* window, bool* gone) : window_(window), gone_(gone) {}
  ~FakeSite() override { *gone_ = true; }

  // A refused interface answers E_NOINTERFACE with a null out; every other goes to the base's
  // usual answer.
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (refused.count(iid)) {
      if (out) *out = nullptr;
      return E_NOINTERFACE;
    }
    return ObjectBase::QueryInterface(iid, out);
  }
  // Each notice is recorded in order, with the object as it was passed.
  HRESULT OnFocusChangeIS(IUnknown* object, bool focus) override {
    notices.push_back({object, focus});
    return S_OK;
  }
  HRESULT GetWindow(void** window) override {
    *window = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
  HRESULT Exec(const Guid*, std::uint32_t, std::uint32_t) override { return OLECMDERR_E_UNKNOWNGROUP; }
  // Only the browser service is offered, and only while offersBrowser is set.
  HRESULT QueryService(const Guid& service, const Guid& iid, void** out) override {
    *out = nullptr;
    if (!offersBrowser || service != SID_SWebBrowserApp) return E_NOINTERFACE;
    return browser->QueryInterface(iid, out);
  }

  std::set<Guid> refused;
  bool offersBrowser = true;
  // The default browser reads a default, empty content.
  ComPtr<IWebBrowser2> browser = MakePageBrowser([] { return platform::PageContent{}; });
  std::vector<std::pair<IUnknown*, bool>> notices;

 private:
  QWidget* window_;
  bool* gone_;
};

class BrowserBandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Ok());
    // The band is made as a host makes it: through its class factory, asking for the desk band
    // interface.
    band = TBrowserBandFactory::Make().As<platform::IClassFactory>();
    ComPtr<IDeskBand> made;
    ASSERT_EQ(band->CreateInstance(nullptr, IDeskBand::kIid, made.PutVoid()), S_OK);
    deskBand = made;
    // object is a raw view of the same band for its public fields; deskBand holds the reference.
    object = static_cast<TBrowserBand*>(made.Get());
    // The tests use the raw pointer; siteRef holds the fixture's one reference, and dropping it is
    // what lets siteGone turn true.
    site = new FakeSite(&host, &siteGone);
    siteRef = ComPtr<FakeSite>(site);
  }

  // The returned pointer's temporary reference is dropped on return; the tests only compare it,
  // never call it.
  IUnknown* Identity(IUnknown* p) {
    ComPtr<IUnknown> unknown;
    p->QueryInterface(IUnknown::kIid, unknown.PutVoid());
    return unknown.Get();
  }

  testing::PrivateMachine machine;
  QWidget host;
  ComPtr<platform::IClassFactory> band;
  ComPtr<IDeskBand> deskBand;
  TBrowserBand* object = nullptr;
  bool siteGone = false;
  FakeSite* site = nullptr;
  ComPtr<FakeSite> siteRef;
};

TEST_F(BrowserBandTest, SiteGivesTheParentWindowAndTheBrowserToTheForm) {
  // Setting the site gives the band the site's window as parent and takes the browser service.
  EXPECT_EQ(object->SetSite(static_cast<IInputObjectSite*>(site)), S_OK);
  EXPECT_EQ(object->ParentWindow, &host);
  ASSERT_TRUE(object->Browser);
  EXPECT_EQ(Identity(object->Browser.Get()), Identity(site->browser.Get()));
  void* window = nullptr;
  ASSERT_EQ(deskBand->GetWindow(&window), S_OK);
  auto* form = static_cast<TBandForm*>(window);
  EXPECT_EQ(form->parentWidget(), &host);
  EXPECT_EQ(form->Browser.Get(), object->Browser.Get());
  // The form has the band's fixed size, the same 161x20 the band reports as minimum and actual.
  EXPECT_EQ(form->size(), QSize(161, 20));
  EXPECT_EQ(form->SpeedButton1->text(), QStringLiteral("Leggi con Orvane"));
  // The same form until CloseDW frees it; then a new one.
  void* again = nullptr;
  deskBand->GetWindow(&again);
  EXPECT_EQ(again, window);
  QPointer<TBandForm> first = form;
  EXPECT_EQ(deskBand->CloseDW(0), S_OK);
  // CloseDW frees the form by a deferred delete, so posted deletions are run before checking it is
  // gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  deskBand->GetWindow(&again);
  EXPECT_NE(again, nullptr);
  // The new form gets the same browser as the first.
  EXPECT_EQ(static_cast<TBandForm*>(again)->Browser.Get(), object->Browser.Get());
}

TEST_F(BrowserBandTest, SiteLackingAnInterfaceIsRefused) {
  struct Case {
    const char* what;
    Guid refused;
    bool offersBrowser;
  };
  const Case cases[] = {
      {"focus site", IInputObjectSite::kIid, true},
      {"window", IOleWindow::kIid, true},
      {"command target", IOleCommandTarget::kIid, true},
      {"service provider", IServiceProvider::kIid, true},
      {"browser service", IUnknown::kIid, false},
  };
  // The band may keep a refused site until the fixture ends: the flags outlive the test.
  static bool gone[std::size(cases)];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each site gets its own flag; &c - cases is the case's index.
    auto* partial = new FakeSite(&host, &gone[&c - cases]);
    ComPtr<FakeSite> keep(partial);
    // The last case keeps every interface but withholds the browser service; the IUnknown in it is
    // never refused.
    if (c.offersBrowser) partial->refused.insert(c.refused);
    partial->offersBrowser = c.offersBrowser;
    // A missing interface or service makes SetSite fail and leaves the band without a browser.
    EXPECT_EQ(object->SetSite(static_cast<IInputObjectSite*>(partial)), E_FAIL);
    EXPECT_FALSE(object->Browser);
  }
}

TEST_F(BrowserBandTest, GetSiteAnswersTheSiteOnlyWhileTheBandHasOne) {
  ComPtr<IObjectWithSite> withSite = deskBand.As<IObjectWithSite>();
  ComPtr<IOleWindow> answer;
  // Before any site the answer is E_FAIL with a null pointer.
  EXPECT_EQ(withSite->GetSite(IOleWindow::kIid, answer.PutVoid()), E_FAIL);
  EXPECT_FALSE(answer);
  ASSERT_EQ(withSite->SetSite(static_cast<IInputObjectSite*>(site)), S_OK);
  EXPECT_EQ(withSite->GetSite(IOleWindow::kIid, answer.PutVoid()), S_OK);
  // GetSite answers another interface of the same site object.
  EXPECT_EQ(Identity(answer.Get()), Identity(static_cast<IInputObjectSite*>(site)));
  answer.Reset();
  // A null site lets the site go, so that band and site do not keep each other alive.
  EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
  EXPECT_EQ(withSite->GetSite(IOleWindow::kIid, answer.PutVoid()), E_FAIL);
  site = nullptr;
  // With the band holding no reference, releasing siteRef, the last one, destroys the site.
  siteRef.Reset();
  EXPECT_TRUE(siteGone);
}

TEST_F(BrowserBandTest, BandInfoFillsOnlyWhatTheMaskAsksFor) {
  struct Case {
    std::uint32_t mask;
  };
  // Each single flag and a combination of three, plus a mask of many bits.
  const std::uint32_t masks[] = {DBIM_MINSIZE, DBIM_MAXSIZE, DBIM_INTEGRAL, DBIM_ACTUAL, DBIM_TITLE, DBIM_MODEFLAGS,
                                 DBIM_BKCOLOR, DBIM_MINSIZE | DBIM_ACTUAL | DBIM_BKCOLOR, 0x7F};
  const DeskBandInfo::Point untouched{-7, -7};
  for (std::uint32_t mask : masks) {
    SCOPED_TRACE(mask);
    DeskBandInfo info;
    info.mask = mask;
    // Every field starts with a marker value so that an untouched field can be told from a written
    // one.
    info.minSize = info.maxSize = info.integral = info.actual = untouched;
    info.title[0] = u'x';
    info.modeFlags = 99;
    info.background = 0x123456;
    // The id differs each case, 5 plus the mask, so the check below sees it stored anew each time.
    ASSERT_EQ(deskBand->GetBandInfo(5 + mask, 0, &info), S_OK);
    EXPECT_EQ(object->BandId, 5 + mask);
    auto same = [](DeskBandInfo::Point a, DeskBandInfo::Point b) { return a.x == b.x && a.y == b.y; };
    EXPECT_TRUE(same(info.minSize, mask & DBIM_MINSIZE ? DeskBandInfo::Point{161, 20} : untouched));
    EXPECT_TRUE(same(info.maxSize, mask & DBIM_MAXSIZE ? DeskBandInfo::Point{-1, -1} : untouched));
    EXPECT_TRUE(same(info.integral, mask & DBIM_INTEGRAL ? DeskBandInfo::Point{1, 1} : untouched));
    EXPECT_TRUE(same(info.actual, mask & DBIM_ACTUAL ? DeskBandInfo::Point{161, 20} : untouched));
    // A requested title is written empty.
    EXPECT_EQ(info.title[0], mask & DBIM_TITLE ? u'\0' : u'x');
    EXPECT_EQ(info.modeFlags, mask & DBIM_MODEFLAGS ? DBIMF_NORMAL : 99u);
    // The background colour is never written; instead the band clears its flag from the mask, as
    // the mask check shows.
    EXPECT_EQ(info.background, 0x123456u);
    EXPECT_EQ(info.mask, mask & ~DBIM_BKCOLOR);
  }
}

TEST_F(BrowserBandTest, FocusFollowsShowActivationAndPressesInTheStrip) {
  ASSERT_EQ(object->SetSite(static_cast<IInputObjectSite*>(site)), S_OK);
  auto* me = Identity(deskBand.Get());
  auto input = deskBand.As<IInputObject>();
  EXPECT_EQ(input->HasFocusIO(), S_FALSE);
  // ShowDW(true) takes the focus and tells the site; ShowDW(false) gives it up and tells it again:
  // two notices.
  EXPECT_EQ(deskBand->ShowDW(true), S_OK);
  EXPECT_EQ(input->HasFocusIO(), S_OK);
  EXPECT_EQ(deskBand->ShowDW(false), S_OK);
  EXPECT_EQ(input->HasFocusIO(), S_FALSE);
  ASSERT_EQ(site->notices.size(), 2u);
  EXPECT_EQ(Identity(site->notices[0].first), me);
  EXPECT_TRUE(site->notices[0].second);
  EXPECT_FALSE(site->notices[1].second);

  // UI activation moves the focus too but sends no notice, so the count stays at two.
  EXPECT_EQ(input->UIActivateIO(true, nullptr), S_OK);
  EXPECT_EQ(input->HasFocusIO(), S_OK);
  EXPECT_EQ(input->UIActivateIO(false, nullptr), S_OK);
  EXPECT_EQ(input->HasFocusIO(), S_FALSE);
  EXPECT_EQ(site->notices.size(), 2u);

  // A press in the strip's button tells the site the band has the focus.
  void* window = nullptr;
  deskBand->GetWindow(&window);
  QToolButton* button = static_cast<TBandForm*>(window)->SpeedButton1;
  // A right-button press is enough; it is sent straight to the button, not through a real mouse.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  EXPECT_EQ(input->HasFocusIO(), S_OK);
  ASSERT_EQ(site->notices.size(), 3u);
  EXPECT_TRUE(site->notices[2].second);
}

// Counts the key presses a widget receives.
class KeyCounter final : public QObject {
 public:
  // Records key presses only; returning false lets every event reach the widget.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
  std::vector<int> keys;
};

TEST_F(BrowserBandTest, TabGoesBackToTheHostOtherKeysToTheStrip) {
  void* window = nullptr;
  deskBand->GetWindow(&window);
  auto* form = static_cast<TBandForm*>(window);
  // The strip's button has the focus, so keys the band forwards land on it.
  form->SpeedButton1->setFocus();
  KeyCounter counter;
  form->SpeedButton1->installEventFilter(&counter);
  auto input = deskBand.As<IInputObject>();
  const InputMessage tab{kKeyDown, kTabKey, 0};
  const InputMessage letter{kKeyDown, 'A', 0};
  // Tab is not handled (S_FALSE), leaving it to the host; a letter is handled and reaches the
  // button as Qt::Key_A.
  EXPECT_EQ(input->TranslateAcceleratorIO(&tab), S_FALSE);
  EXPECT_EQ(input->TranslateAcceleratorIO(&letter), S_OK);
  EXPECT_EQ(counter.keys, std::vector<int>{Qt::Key_A});
}

TEST_F(BrowserBandTest, FixedAnswersOfTheOtherMethods) {
  auto menu = deskBand.As<IContextMenu>();
  auto persist = deskBand.As<IPersistStreamInit>();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(persist);
  // The buffer starts with text so the check at the end shows GetCommandString wrote nothing into
  // it.
  char buffer[8] = "keep";
  std::uint64_t size = 0;
  const int border[4] = {0, 0, 10, 10};
  const std::pair<const char*, HRESULT> answers[] = {
      {"QueryContextMenu", menu->QueryContextMenu(nullptr, 0, 1, 100, 0)},
      {"InvokeCommand", menu->InvokeCommand(CommandInfo{})},
      {"GetCommandString", menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, buffer, sizeof buffer)},
      {"IsDirty", persist->IsDirty()},
      {"Load", persist->Load(nullptr)},
      {"Save", persist->Save(nullptr, true)},
      {"GetSizeMax", persist->GetSizeMax(&size)},
      {"InitNew", persist->InitNew()},
      {"ResizeBorderDW", deskBand->ResizeBorderDW(border, nullptr, false)},
      {"ContextSensitiveHelp", deskBand->ContextSensitiveHelp(true)},
  };
  // In list order: QueryContextMenu answers 0; InvokeCommand, GetCommandString, Load and Save
  // succeed; IsDirty says not dirty; the rest are not implemented.
  const HRESULT expected[] = {0, S_OK, S_OK, S_FALSE, S_OK, S_OK, E_NOTIMPL, E_NOTIMPL, E_NOTIMPL, E_NOTIMPL};
  for (std::size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i].second, expected[i]) << answers[i].first;
  EXPECT_STREQ(buffer, "keep");
  Guid clsid;
  // The persisted class id is the band's registered one.
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_BrowserBand);
  // Every interface of the band, its bases included, is answered by the one object.
  for (const Guid& iid : {IInputObject::kIid, IContextMenu::kIid, IObjectWithSite::kIid, IPersistStreamInit::kIid,
                          IPersist::kIid, IDeskBand::kIid, IDockingWindow::kIid, IOleWindow::kIid}) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(deskBand->QueryInterface(iid, answer.PutVoid()), S_OK) << iid.ToString();
    EXPECT_EQ(Identity(answer.Get()), Identity(deskBand.Get()));
  }
}

TEST_F(BrowserBandTest, RegistrationWritesTheBandsKeysOnceAndRemovesThem) {
  const std::string classKey = "CLSID\\" + CLSID_BrowserBand.ToString();
  const std::string category = "{00021492-0000-0000-C000-000000000046}";
  const std::string toolbar = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
  // Registering twice must succeed both times and, as the checks after show, leave one toolbar
  // entry, not two.
  for (int round = 0; round < 2; ++round) ASSERT_TRUE(TBrowserBandFactory::UpdateRegistry(true)) << round;
  {
    RegistryStore store;
    EXPECT_EQ(store.ReadValue(Hive::ClassesRoot, classKey, "")->text, "&Orvane");
    EXPECT_EQ(store.ReadValue(Hive::ClassesRoot, classKey + "\\InProcServer32", "ThreadingModel")->text, "Apartment");
    // The registered library path is absolute.
    const std::string library = platform::RegisteredLibrary(store, CLSID_BrowserBand);
    EXPECT_TRUE(library.starts_with("/")) << library;
    EXPECT_TRUE(store.KeyExists(Hive::ClassesRoot, classKey + "\\Implemented Categories\\" + category));
    EXPECT_EQ(store.ValueNames(Hive::LocalMachine, toolbar), std::vector<std::string>{CLSID_BrowserBand.ToString()});
    // The toolbar entry is a value named by the class id, with empty text.
    EXPECT_EQ(store.ReadValue(Hive::LocalMachine, toolbar, CLSID_BrowserBand.ToString())->text, "");
    // The category cache, which the browser keeps, goes with the band.
    store.CreateKey(Hive::ClassesRoot, "Component Categories\\" + category + "\\Enum");
    // A second toolbar entry, of another class, must survive unregistering.
    store.WriteString(Hive::LocalMachine, toolbar, "{00000000-0000-0000-0000-000000000001}", "");
  }
  ASSERT_TRUE(TBrowserBandFactory::UpdateRegistry(false));
  RegistryStore store;
  // Unregistering removes the class key and the category's Enum cache, but leaves the category key
  // and other classes' toolbar entries.
  EXPECT_FALSE(store.KeyExists(Hive::ClassesRoot, classKey));
  EXPECT_FALSE(store.KeyExists(Hive::ClassesRoot, "Component Categories\\" + category + "\\Enum"));
  EXPECT_TRUE(store.KeyExists(Hive::ClassesRoot, "Component Categories\\" + category));
  EXPECT_EQ(store.ValueNames(Hive::LocalMachine, toolbar),
            std::vector<std::string>{"{00000000-0000-0000-0000-000000000001}"});
  // Removing what is not there is no failure, and creates nothing.
  store.DeleteKey(Hive::LocalMachine, toolbar);
  EXPECT_TRUE(TBrowserBandFactory::UpdateRegistry(false));
  RegistryStore after;
  EXPECT_FALSE(after.KeyExists(Hive::LocalMachine, toolbar));
}

}  // namespace
}  // namespace orvane::plugins
