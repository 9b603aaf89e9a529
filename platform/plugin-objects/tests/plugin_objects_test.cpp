/*
 * Exercises the plug-in object layer from end to end: Guid text, ObjectBase counting and lookup,
 * the module export helpers, class registration in a temporary registry folder, InProcessServer's
 * load failures, late-bound automation calls, Variant conversions and event connections.
 * liveObjects and ModuleUsage let tests check exactly when an object dies. ModuleUsage is one
 * count for the whole test binary, so each test releases everything it made before it checks the
 * unload answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plugin-objects/AutomationObject.h"
#include "platform/plugin-objects/ClassRegistration.h"
#include "platform/plugin-objects/ConnectionPoints.h"
#include "platform/plugin-objects/InProcessServer.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::platform {
namespace {

using testing::TempFolder;

// Parse accepts lower case, while ToString answers upper case, so a round trip changes only the
// letter case.
TEST(Guid, ParsesAndFormatsTheBracedForm) {
  const auto g = Guid::Parse("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->data1, 0x0a1b2c3du);
  EXPECT_EQ(g->data2, 0x4e5f);
  EXPECT_EQ(g->data3, 0x6071);
  // data4[0] comes from the first pair after the third dash: "82" from "8293".
  EXPECT_EQ(g->data4[0], 0x82);
  EXPECT_EQ(g->data4[7], 0xf9);
  EXPECT_EQ(g->ToString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(*g, MakeGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
}

TEST(Guid, RefusesMalformedText) {
  // These cases are the empty text, missing braces, one digit short, a trailing character, an
  // underscore for a dash, a non-hex G, and a digit where the dash at 24 belongs. The last two
  // keep the length 38, so they reach the separator and digit checks.
  for (const char* text : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x", "{0A1B2C3D_4E5F-6071-8293-A4B5C6D7E8F9}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", "{0A1B2C3D-4E5F-6071-82930A4B5C6D7E8F9}"})
    EXPECT_FALSE(Guid::Parse(text).has_value()) << text;
}

// A plain interface; a Sample reaches it only through IDerived's Base.
struct IFirst : IUnknown {
  static constexpr Guid kIid = MakeGuid("{11111111-0000-0000-0000-000000000001}");
  virtual int First() = 0;
};
// Base = IFirst makes InterfaceChain answer IFirst's id for any object that lists IDerived.
struct IDerived : IFirst {
  using Base = IFirst;
  static constexpr Guid kIid = MakeGuid("{11111111-0000-0000-0000-000000000002}");
  virtual int Derived() = 0;
};
struct ISecond : IUnknown {
  static constexpr Guid kIid = MakeGuid("{11111111-0000-0000-0000-000000000003}");
  virtual int Second() = 0;
};

// Counts live Sample objects, so tests can see the moment Release deletes one.
int liveObjects = 0;

// IDerived comes first, so it is the primary interface and IUnknown is reached through it.
class Sample final : public ObjectBase<IDerived, ISecond> {
 public:
  Sample() { ++liveObjects; }
  ~Sample() override { --liveObjects; }
  int First() override { return 1; }
  int Derived() override { return 2; }
  int Second() override { return 3; }
};

// Checks the id table: ids that are listed, ids reached through a base, and IUnknown are found,
// while unrelated ids such as IDispatch are refused.
TEST(ObjectBase, AnswersEachInterfaceItsBasesAndIUnknownOnly) {
  ComPtr<ISecond> object = MakeObject<Sample, ISecond>();
  const struct {
    Guid iid;
    bool found;
  } cases[] = {{IUnknown::kIid, true}, {IFirst::kIid, true},      {IDerived::kIid, true},
               {ISecond::kIid, true},  {IDispatch::kIid, false}, {IClassFactory::kIid, false}};
  for (const auto& c : cases) {
    // out starts as non-null, so the check below also proves that a refused lookup sets it back to
    // null.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT status = object->QueryInterface(c.iid, &out);
    EXPECT_EQ(status, c.found ? S_OK : E_NOINTERFACE) << c.iid.ToString();
    EXPECT_EQ(out != nullptr, c.found) << c.iid.ToString();
    // Each successful lookup took a reference, which is dropped here so the count returns to the
    // one object holds.
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  // As answers a temporary ComPtr, released at the end of the statement, so the count is unchanged
  // afterwards.
  EXPECT_EQ(object.As<IDerived>()->Derived(), 2);
  EXPECT_EQ(object.As<IFirst>()->First(), 1);
  // One identity: IUnknown from either interface is the same pointer.
  EXPECT_EQ(object.As<IUnknown>().Get(), object.As<IDerived>().As<IUnknown>().Get());
}

// Traces the reference count: MakeObject's pointer holds 1, As makes it 2, and dropping the
// temporary leaves 1 in first.
TEST(ObjectBase, LivesWhileReferencedAndCountsInTheModuleUsage) {
  const int before = ModuleUsage();
  {
    // second adds a reference (count 2), so resetting first below leaves the object alive with 1.
    ComPtr<IFirst> first = MakeObject<Sample, IDerived>().As<IFirst>();
    ComPtr<ISecond> second = first.As<ISecond>();
    EXPECT_EQ(liveObjects, 1);
    EXPECT_EQ(ModuleUsage(), before + 1);
    EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
    // After this the count is 1, so the object still lives.
    first.Reset();
    EXPECT_EQ(liveObjects, 1);
  }
  // second went out of scope, its Release reached 0, and the destructor ran both counters down.
  EXPECT_EQ(liveObjects, 0);
  EXPECT_EQ(ModuleUsage(), before);
}

const Guid kSampleClass = MakeGuid("{22222222-0000-0000-0000-000000000001}");

TEST(ModuleExports, HandsOutFactoriesOnlyForServedClasses) {
  // The registration callback is left empty because only lookup is exercised here.
  std::vector<ServedClass> classes{{kSampleClass, [] { return MakeObject<ClassFactoryOf<Sample>, IClassFactory>(); }, {}}};
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(ModuleGetClassObject(classes, &kSampleClass, &IClassFactory::kIid, factory.PutVoid()), S_OK);
  ASSERT_TRUE(factory);
  void* out = reinterpret_cast<void*>(1);
  const Guid other = MakeGuid("{22222222-0000-0000-0000-000000000002}");
  // An id missing from the table is refused, and out is nulled even though it started non-null.
  EXPECT_EQ(ModuleGetClassObject(classes, &other, &IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ModuleGetClassObject(classes, &kSampleClass, &IClassFactory::kIid, nullptr), E_POINTER);

  ComPtr<ISecond> made;
  EXPECT_EQ(factory->CreateInstance(nullptr, ISecond::kIid, made.PutVoid()), S_OK);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Second(), 3);
  ComPtr<IUnknown> outer = made.As<IUnknown>();
  void* refused = reinterpret_cast<void*>(1);
  // A non-null outer object asks for aggregation, which the factory refuses, and it nulls out.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IUnknown::kIid, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  // A lock keeps the module in use with no object alive.
  made.Reset();
  outer.Reset();
  // The lock outlives the factory that took it, and the next lines undo it through a different
  // factory from the same table. The lock is therefore counted for the library, not for one
  // factory.
  factory->LockServer(true);
  factory.Reset();
  EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
  ComPtr<IClassFactory> again;
  ModuleGetClassObject(classes, &kSampleClass, &IClassFactory::kIid, again.PutVoid());
  again->LockServer(false);
  again.Reset();
  // S_OK only now, because made, outer and both factories are released and the lock is undone.
  EXPECT_EQ(ModuleCanUnloadNow(), S_OK);
}

TEST(ModuleExports, RegistrationFailureRemovesWhatWasRegistered) {
  std::vector<std::string> calls;
  // calls is captured by reference so every ServedClass logs into it; name and succeeds are copied
  // into each callback.
  auto served = [&](std::string name, bool succeeds) {
    return ServedClass{kSampleClass, {}, [&calls, name, succeeds](bool reg) {
                         calls.push_back((reg ? "+" : "-") + name);
                         return succeeds;
                       }};
  };
  std::vector<ServedClass> classes{served("a", true), served("b", false), served("c", true)};
  EXPECT_EQ(ModuleRegisterServer(classes), SELFREG_E_CLASS);
  // b is removed again along with a, and c is never registered.
  EXPECT_EQ(calls, (std::vector<std::string>{"+a", "+b", "-a", "-b"}));
  calls.clear();
  EXPECT_EQ(ModuleUnregisterServer(classes), SELFREG_E_CLASS);
  // Unregistering goes on past b's failure, so c is still removed.
  EXPECT_EQ(calls, (std::vector<std::string>{"-a", "-b", "-c"}));
}

// Each test gets a fresh folder, so a registry store rooted there starts empty. entry registers
// kSampleClass with an absolute library path, a ProgID and a type library.
class ClassRegistrationTest : public ::testing::Test {
 protected:
  TempFolder folder;
  RegistryStore store{folder.Path() + "/registry/"};
  ClassRegistration entry{kSampleClass, "Sample object", "/opt/x/libSample.so", "Apartment", "Sample.Object",
                          MakeGuid("{33333333-0000-0000-0000-000000000001}"), "SampleLib", "1.0"};
};

TEST_F(ClassRegistrationTest, WritesTheKeysHostsReadAndRemovesOnlyThem) {
  const std::string clsid = kSampleClass.ToString();
  // A neighbouring class key, which the later checks require to survive the removal.
  store.WriteString(Hive::ClassesRoot, "CLSID\\{44444444-0000-0000-0000-000000000001}", "", "a neighbour");
  ASSERT_TRUE(RegisterClass(store, entry));
  ASSERT_TRUE(RegisterClass(store, entry));  // twice is the same as once
  // A second store over the same folder reads what the first one wrote.
  RegistryStore reader(folder.Path() + "/registry/");
  const struct {
    std::string key, name, value;
  } expected[] = {
      {"CLSID\\" + clsid, "", "Sample object"},
      {"CLSID\\" + clsid + "\\InProcServer32", "", "/opt/x/libSample.so"},
      {"CLSID\\" + clsid + "\\InProcServer32", "ThreadingModel", "Apartment"},
      {"CLSID\\" + clsid + "\\ProgID", "", "Sample.Object"},
      {"Sample.Object\\CLSID", "", clsid},
      {"CLSID\\" + clsid + "\\TypeLib", "", "{33333333-0000-0000-0000-000000000001}"},
      {"TypeLib\\{33333333-0000-0000-0000-000000000001}\\1.0", "", "SampleLib"},
      {"TypeLib\\{33333333-0000-0000-0000-000000000001}\\1.0\\0\\win32", "", "/opt/x/libSample.so"},
  };
  for (const auto& e : expected) {
    const auto value = reader.ReadValue(Hive::ClassesRoot, e.key, e.name);
    ASSERT_TRUE(value.has_value()) << e.key << " " << e.name;
    EXPECT_EQ(value->text, e.value) << e.key;
  }
  EXPECT_EQ(RegisteredLibrary(reader, kSampleClass), "/opt/x/libSample.so");
  // The ProgID is looked up in lower case, so the lookup ignores case.
  EXPECT_EQ(ClassOfProgId(reader, "sample.object"), kSampleClass);

  ASSERT_TRUE(UnregisterClass(store, entry));
  // Reload lets the reader see the keys removed through store after the reader was opened.
  reader.Reload();
  for (const char* key : {"Sample.Object", "TypeLib\\{33333333-0000-0000-0000-000000000001}"})
    EXPECT_FALSE(reader.KeyExists(Hive::ClassesRoot, key)) << key;
  EXPECT_FALSE(reader.KeyExists(Hive::ClassesRoot, "CLSID\\" + clsid));
  // Only this class's keys go; the neighbour written at the start remains.
  EXPECT_TRUE(reader.KeyExists(Hive::ClassesRoot, "CLSID\\{44444444-0000-0000-0000-000000000001}"));
  EXPECT_EQ(RegisteredLibrary(reader, kSampleClass), "");
  // Removing what is not there is no failure.
  EXPECT_TRUE(UnregisterClass(store, entry));
}

// A relative library path makes RegisterClass fail without leaving the class key behind.
TEST_F(ClassRegistrationTest, RefusesARelativeLibraryPath) {
  entry.libraryPath = "libSample.so";
  EXPECT_FALSE(RegisterClass(store, entry));
  EXPECT_FALSE(store.KeyExists(Hive::ClassesRoot, ClassKey(kSampleClass)));
}

// Each case fails at a different step of Load: the path check, loading the file, and finding the
// exports. libm loads but exports neither entry.
TEST(InProcessServer, SaysInOneLineWhyALibraryCannotServe) {
  TempFolder folder;
  RegistryStore store(folder.Path() + "/registry/");
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {"libNothing.so", "not a full library path"},
      {folder.File("libMissing.so"), "cannot load"},
      {"/lib/x86_64-linux-gnu/libm.so.6", "does not export DllGetClassObject"},
  };
  for (const auto& c : cases) {
    InProcessServer server;
    EXPECT_FALSE(server.Load(c.path));
    EXPECT_NE(server.Error().find(c.says), std::string::npos) << server.Error();
    // Error text must stay on a single line, whatever step failed.
    EXPECT_EQ(server.Error().find('\n'), std::string::npos);
    EXPECT_FALSE(server.IsLoaded());
  }
  InProcessServer server;
  EXPECT_FALSE(server.LoadRegistered(store, kSampleClass));
  EXPECT_NE(server.Error().find("not registered"), std::string::npos);
  // Create answers an empty pointer because CreateRaw finds no library loaded.
  EXPECT_FALSE(server.Create<IFirst>(kSampleClass));
}

// A late-bound object: Count has only a getter, Add changes its argument in place, and Fail
// throws.
class Counter final : public AutomationObject {
 public:
  Counter() {
    AddProperty("Count", [this] { return Variant(count); });
    AddMember("Add", [this](InvokeKind, std::vector<Variant>& args) {
      // Exactly one argument; the failure table below expects a call with none to give
      // DISP_E_BADPARAMCOUNT.
      ExpectArgs(args, 1, 1);
      count += args[0].AsInt();
      args[0] = Variant(std::int32_t{0});  // written back
      return Variant(count);
    });
    // A plain exception from a member reaches the caller as a DispatchError with E_FAIL and the
    // exception's text.
    AddMember("Fail", [](InvokeKind, std::vector<Variant>&) -> Variant { throw std::runtime_error("no mail"); });
  }
  std::int32_t count = 0;
};

TEST(LateBound, CallsMembersByNameWithoutCaseAndReportsFailures) {
  ComPtr<IDispatch> object = MakeObject<Counter, IDispatch>();
  LateBound counter(object);
  std::vector<Variant> args{Variant(std::int32_t{5})};
  EXPECT_EQ(counter.Call("add", args).AsInt(), 5);
  EXPECT_EQ(args[0].AsInt(), 0);
  // Variant(2.0) converts to 2, so the count goes from 5 to 7, and "ADD" finds the member despite
  // the case.
  EXPECT_EQ(counter.Call("ADD", {Variant(2.0)}).AsInt(), 7);
  EXPECT_EQ(counter.Get("count").AsInt(), 7);
  const struct {
    std::function<void()> call;
    HRESULT status;
    std::string text;
  } failures[] = {
      {[&] { counter.Get("Missing"); }, DISP_E_UNKNOWNNAME, "unknown member Missing"},
      {[&] { counter.Call("Add"); }, DISP_E_BADPARAMCOUNT, "wrong number of arguments"},
      {[&] { counter.Put("Count", Variant(true)); }, DISP_E_MEMBERNOTFOUND, "read-only property"},
      {[&] { counter.Call("Fail"); }, E_FAIL, "no mail"},
      {[&] { counter.Call("Add", {Variant("x")}); }, static_cast<HRESULT>(0x80020005u), "value is not a number"},
  };
  // Each call must throw DispatchError with the listed status and exactly the listed text.
  for (const auto& f : failures) {
    try {
      f.call();
      ADD_FAILURE() << "no error for " << f.text;
    } catch (const DispatchError& e) {
      EXPECT_EQ(e.Status(), f.status) << f.text;
      EXPECT_EQ(std::string(e.what()), f.text);
    }
  }
}

TEST(Variant, ConvertsAsLateBindingDoes) {
  // true converts to -1, not 1.
  EXPECT_EQ(Variant(true).AsInt(), -1);
  EXPECT_EQ(Variant(2.5).AsInt(), 2);
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(Variant(3.5).AsInt(), 4);
  EXPECT_EQ(Variant("42").AsInt(), 42);
  EXPECT_EQ(Variant(std::int32_t{0}).AsBool(), false);
  EXPECT_EQ(Variant(std::int32_t{-7}).AsString(), "-7");
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_FALSE(Variant(ComPtr<IDispatch>()).IsObject());
  EXPECT_THROW(Variant("4x").AsInt(), DispatchError);
  // 1e12 is outside the 32-bit range, so the conversion throws rather than truncating.
  EXPECT_THROW(Variant(1e12).AsInt(), DispatchError);
  EXPECT_THROW(Variant(std::int32_t{1}).AsObject(), DispatchError);
}

// A source with one connection point and one property that can be written.
class Source final : public AutomationObject {
 public:
  static constexpr Guid kEvents = MakeGuid("{55555555-0000-0000-0000-000000000001}");
  // Events(kEvents) adds the connection point and answers its EventSource, kept here so tests can
  // fire events directly. Caption gets a setter as well as a getter, which makes it writable.
  Source() : events(&Events(kEvents)) {
    AddProperty("Caption", [this] { return Variant(caption); }, [this](const Variant& v) { caption = v.AsString(); });
  }
  EventSource* events;
  std::string caption;
};

TEST(AutomationObject, PropertiesCanBeWrittenAndReadBack) {
  ComPtr<IDispatch> source = MakeObject<Source, IDispatch>();
  LateBound object(source);
  object.Put("caption", Variant("Leggi"));
  EXPECT_EQ(object.Get("Caption").AsString(), "Leggi");
  // Passing an argument to a plain property get is refused.
  EXPECT_THROW(object.Get("Caption", {Variant(1.0)}), DispatchError);
  EXPECT_TRUE(source.As<IConnectionPointContainer>());
}

TEST(EventConnection, DeliversEventsByIdInOrderAndWritesCancelBack) {
  ComPtr<IDispatch> source = MakeObject<Source, IDispatch>();
  EventSource& events = *static_cast<Source*>(source.Get())->events;
  std::vector<std::string> seen;
  EventConnection first, second, wrong;
  // An id with no connection point makes Connect fail.
  EXPECT_FALSE(wrong.Connect(source.Get(), MakeGuid("{55555555-0000-0000-0000-000000000002}"), {}));
  ASSERT_TRUE(first.Connect(source.Get(), Source::kEvents, [&](std::int32_t id, std::vector<Variant>&) {
    seen.push_back("first " + std::to_string(id));
  }));
  ASSERT_TRUE(second.Connect(source.Get(), Source::kEvents, [&](std::int32_t id, std::vector<Variant>& args) {
    seen.push_back("second " + std::to_string(id));
    if (!args.empty()) args[0] = Variant(true);
  }));
  std::vector<Variant> args{Variant(false)};
  // Listeners run in the order they connected, and second's change to args[0] reaches the caller's
  // vector.
  events.Fire(61443, args);
  EXPECT_EQ(seen, (std::vector<std::string>{"first 61443", "second 61443"}));
  EXPECT_TRUE(args[0].AsBool());
  second.Disconnect();
  // Disconnect removes the sink from the source at once.
  EXPECT_EQ(events.SinkCount(), 1u);
  seen.clear();
  std::vector<Variant> none;
  events.Fire(1, none);
  EXPECT_EQ(seen, (std::vector<std::string>{"first 1"}));
}

TEST(EventConnection, AListenerMayEndItsConnectionFromInsideAnEvent) {
  ComPtr<IDispatch> source = MakeObject<Source, IDispatch>();
  EventSource& events = *static_cast<Source*>(source.Get())->events;
  int calls = 0;
  // Held through unique_ptr so the listener can destroy its own connection while Fire is still
  // running.
  auto closing = std::make_unique<EventConnection>();
  EventConnection after;
  closing->Connect(source.Get(), Source::kEvents, [&](std::int32_t, std::vector<Variant>&) {
    ++calls;
    closing.reset();  // a Close event frees its listener
  });
  after.Connect(source.Get(), Source::kEvents, [&](std::int32_t, std::vector<Variant>&) { ++calls; });
  std::vector<Variant> none;
  events.Fire(61448, none);
  // The second listener still got the event after the first one destroyed itself during the same
  // Fire.
  EXPECT_EQ(calls, 2);
  events.Fire(61448, none);
  EXPECT_EQ(calls, 3);
  // Destroying the connection ended it, so only the second listener remains.
  EXPECT_EQ(events.SinkCount(), 1u);
}

}  // namespace
}  // namespace orvane::platform
