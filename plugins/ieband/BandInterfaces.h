#pragma once
// The interfaces between the browser band (libOVForIEBand.so) and the browser host that
// loads it: the band's own (a tool band the host docks), the site the host gives it, and
// the browser object whose page the band reads. Included by both sides.
//
// Window handles are QWidget pointers passed as void*: band and host run in one process
// over one Qt. Texts crossing here are UTF-8.
#include <cstdint>
#include <string>

#include "common/BrowserBandClass.h"
#include "platform/plugin-objects/Unknown.h"
// IContextMenu, which a band answers too.
#include "plugins/contextmenu/ShellInterfaces.h"

namespace orvane::plugins {

// A key press the host offers the band before handling it itself: message is the key
// message (kKeyDown, kKeyUp), wParam the key code (9 is Tab).
struct InputMessage {
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uintptr_t kTabKey = 9;

// The band's class, as it registers itself and as the host finds it.
inline constexpr Guid CLSID_BrowserBand = MakeGuid(kBrowserBandClassId);

// HKCU: whether the host shows its bands, as the main program keeps it: "Visible", the
// string "1" (shown) or "0" (hidden), and the DWORD "Width", the strip's width in pixels
// when shown (0: the band's own width).
inline constexpr const char* kBandVisibilityKey = "Software\\Brenwick\\Orvane\\BrowserBand";

struct IOleWindow : IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000114-0000-0000-C000-000000000046}");
  // The object's window (a QWidget*).
  virtual HRESULT GetWindow(void** window) = 0;
  virtual HRESULT ContextSensitiveHelp(bool enterMode) = 0;
};

struct IDockingWindow : IOleWindow {
  using Base = IOleWindow;
  static constexpr Guid kIid = MakeGuid("{012DC900-91CE-11D0-8E1D-00C04FD7B8D5}");
  virtual HRESULT ShowDW(bool show) = 0;
  virtual HRESULT CloseDW(std::uint32_t reserved) = 0;
  // border: left, top, right, bottom of the space offered; site: who offers it.
  virtual HRESULT ResizeBorderDW(const int* border, IUnknown* site, bool reserved) = 0;
};

// What a band answers about its size and looks; the host sets mask to the members it
// wants and the band fills only those.
struct DeskBandInfo {
  struct Point {
    int x = 0;
    int y = 0;
  };
  std::uint32_t mask = 0;
  Point minSize;
  Point maxSize;
  Point integral;
  Point actual;
  char16_t title[256] = {};
  std::uint32_t modeFlags = 0;
  std::uint32_t background = 0;
};
inline constexpr std::uint32_t DBIM_MINSIZE = 0x01;
inline constexpr std::uint32_t DBIM_MAXSIZE = 0x02;
inline constexpr std::uint32_t DBIM_INTEGRAL = 0x04;
inline constexpr std::uint32_t DBIM_ACTUAL = 0x08;
inline constexpr std::uint32_t DBIM_TITLE = 0x10;
inline constexpr std::uint32_t DBIM_MODEFLAGS = 0x20;
inline constexpr std::uint32_t DBIM_BKCOLOR = 0x40;
inline constexpr std::uint32_t DBIMF_NORMAL = 0;

struct IDeskBand : IDockingWindow {
  using Base = IDockingWindow;
  static constexpr Guid kIid = MakeGuid("{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}");
  virtual HRESULT GetBandInfo(std::uint32_t bandId, std::uint32_t viewMode, DeskBandInfo* info) = 0;
};

struct IInputObject : IUnknown {
  static constexpr Guid kIid = MakeGuid("{68284FAA-6A48-11D0-8C78-00C04FD918B4}");
  virtual HRESULT UIActivateIO(bool activate, const InputMessage* message) = 0;
  virtual HRESULT HasFocusIO() = 0;
  // S_OK when the band took the key, S_FALSE when the host should handle it.
  virtual HRESULT TranslateAcceleratorIO(const InputMessage* message) = 0;
};

struct IInputObjectSite : IUnknown {
  static constexpr Guid kIid = MakeGuid("{F1DB8392-7331-11D0-8C99-00A0C92DBFE8}");
  // The object (one of the site's bands) gained or lost the focus.
  virtual HRESULT OnFocusChangeIS(IUnknown* object, bool focus) = 0;
};

struct IObjectWithSite : IUnknown {
  static constexpr Guid kIid = MakeGuid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
  virtual HRESULT SetSite(IUnknown* site) = 0;
  virtual HRESULT GetSite(const Guid& iid, void** out) = 0;
};

// Commands routed through the site. The band keeps the host's target but sends nothing.
struct IOleCommandTarget : IUnknown {
  static constexpr Guid kIid = MakeGuid("{B722BCCB-4E68-101B-A2BC-00AA00404770}");
  virtual HRESULT Exec(const Guid* group, std::uint32_t command, std::uint32_t options) = 0;
};
inline constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = static_cast<HRESULT>(0x80040104u);

struct IServiceProvider : IUnknown {
  static constexpr Guid kIid = MakeGuid("{6D5140C1-7436-11CE-8034-00AA006009FA}");
  virtual HRESULT QueryService(const Guid& service, const Guid& iid, void** out) = 0;
};
// The service of the browser application, answering the browser object.
inline constexpr Guid SID_SWebBrowserApp = MakeGuid("{0002DF05-0000-0000-C000-000000000046}");

// An element of a page; OuterText is its rendered text.
struct IHTMLElement : IUnknown {
  static constexpr Guid kIid = MakeGuid("{3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}");
  virtual HRESULT GetOuterText(std::string* text) = 0;
};

// A page's document. Body may be null (a document without a body).
struct IHTMLDocument2 : IUnknown {
  static constexpr Guid kIid = MakeGuid("{332C4425-26CB-11D0-B483-00C04FD90119}");
  virtual HRESULT GetBody(IHTMLElement** body) = 0;
};

struct IEnumUnknown : IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000100-0000-0000-C000-000000000046}");
  // Up to count objects into out[0..], each with a reference; *fetched (when given) gets
  // how many. S_OK when count were fetched, S_FALSE when fewer.
  virtual HRESULT Next(std::uint32_t count, IUnknown** out, std::uint32_t* fetched) = 0;
  virtual HRESULT Skip(std::uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
};

// The objects embedded in a document: a page's frames, each a browser object.
struct IOleContainer : IUnknown {
  static constexpr Guid kIid = MakeGuid("{0000011B-0000-0000-C000-000000000046}");
  virtual HRESULT EnumObjects(std::uint32_t flags, IEnumUnknown** out) = 0;
};
inline constexpr std::uint32_t OLECONTF_EMBEDDINGS = 1;

// A browser (the window's, or a frame's): the document it shows, null when none.
struct IWebBrowser2 : IUnknown {
  static constexpr Guid kIid = MakeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
  virtual HRESULT GetDocument(IUnknown** document) = 0;
};

struct IPersist : IUnknown {
  static constexpr Guid kIid = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(Guid* clsid) = 0;
};

// The band keeps no state, so the stream is never read or written.
struct IPersistStreamInit : IPersist {
  using Base = IPersist;
  static constexpr Guid kIid = MakeGuid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IUnknown* stream) = 0;
  virtual HRESULT Save(IUnknown* stream, bool clearDirty) = 0;
  virtual HRESULT GetSizeMax(std::uint64_t* size) = 0;
  virtual HRESULT InitNew() = 0;
};

}  // namespace orvane::plugins
