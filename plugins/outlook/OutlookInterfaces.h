#pragma once
// The interfaces between the mail add-in (libOVForOutlook.so) and the mail program that
// loads it: the add-in's connection interface, the ids of the mail program's event
// interfaces and their events' dispatch ids, and the window interface through which the
// add-in finds the window that owns its message boxes. Included by both sides; the
// mail program's objects themselves are reached by late binding (member names).
#include <cstdint>
#include <vector>

#include "platform/plugin-objects/Dispatch.h"

class QWidget;

namespace orvane::plugins {

using platform::Guid;
using platform::HRESULT;
using platform::IDispatch;
using platform::IUnknown;
using platform::MakeGuid;
using platform::Variant;

// The add-in's identity.
inline constexpr Guid kClsidOrvaneOutlook = MakeGuid("{8F4B2C61-3E7A-4D95-A0B8-5C6D7E8F9A12}");
inline constexpr Guid kLibidOVForOutlook = MakeGuid("{8F4B2C60-3E7A-4D95-A0B8-5C6D7E8F9A12}");
inline constexpr Guid kIidIOrvaneOutlook = MakeGuid("{8F4B2C62-3E7A-4D95-A0B8-5C6D7E8F9A12}");
inline constexpr const char* kOutlookProgId = "OVForOutlook.OrvaneOutlook";
// Where the mail program finds its add-ins (HKLM): one subkey per ProgID with
// FriendlyName and LoadBehavior (3: load at start-up).
inline constexpr const char* kOutlookAddinsKey = "Software\\Microsoft\\Office\\Outlook\\Addins";

// The add-in's side of the connection.
struct IDTExtensibility2 : IDispatch {
  using Base = IDispatch;
  static constexpr Guid kIid = MakeGuid("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");
  virtual HRESULT OnConnection(IDispatch* application, std::int32_t connectMode, IDispatch* addInInst,
                               std::vector<Variant>* custom) = 0;
  virtual HRESULT OnDisconnection(std::int32_t removeMode, std::vector<Variant>* custom) = 0;
  virtual HRESULT OnAddInsUpdate(std::vector<Variant>* custom) = 0;
  virtual HRESULT OnStartupComplete(std::vector<Variant>* custom) = 0;
  virtual HRESULT OnBeginShutdown(std::vector<Variant>* custom) = 0;
};

// The add-in object's own (empty) dual interface.
struct IOrvaneOutlook : IDispatch {
  using Base = IDispatch;
  static constexpr Guid kIid = kIidIOrvaneOutlook;
};

// A window of the mail program: the widget that owns boxes shown for it.
struct IWindowOwner : IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000114-0000-0000-C000-000000000046}");
  virtual HRESULT GetWindow(QWidget** window) = 0;
};

// Event interfaces and the dispatch ids of their events.
inline constexpr Guid kApplicationEvents = MakeGuid("{0006304E-0000-0000-C000-000000000046}");
inline constexpr Guid kExplorersEvents = MakeGuid("{00063078-0000-0000-C000-000000000046}");
inline constexpr Guid kExplorerEvents = MakeGuid("{0006304F-0000-0000-C000-000000000046}");
inline constexpr Guid kInspectorsEvents = MakeGuid("{00063079-0000-0000-C000-000000000046}");
inline constexpr Guid kInspectorEvents = MakeGuid("{0006307D-0000-0000-C000-000000000046}");
inline constexpr Guid kCommandBarButtonEvents = MakeGuid("{000C0351-0000-0000-C000-000000000046}");

namespace dispid {
// Application
inline constexpr std::int32_t ItemSend = 61442, NewMail = 61443, Reminder = 61444, OptionsPagesAdd = 61445,
                              Startup = 61446, Quit = 61447;
// Explorers and Inspectors
inline constexpr std::int32_t NewExplorer = 61441, NewInspector = 61441;
// Explorer and Inspector
inline constexpr std::int32_t Activate = 61441, FolderSwitch = 61442, BeforeFolderSwitch = 61443,
                              ViewSwitch = 61444, BeforeViewSwitch = 61445, Deactivate = 61446,
                              SelectionChange = 61447, Close = 61448;
// Command-bar button
inline constexpr std::int32_t Click = 1;
}  // namespace dispid

// SaveAs types and command-bar values the add-in uses.
inline constexpr std::int32_t olTXT = 0;
inline constexpr std::int32_t msoControlButton = 1;
inline constexpr std::int32_t msoButtonIconAndCaption = 3;

}  // namespace orvane::plugins
