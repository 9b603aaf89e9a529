#pragma once
// The mail add-in: a "Leggi con Orvane" button on the "Standard" bar of every folder
// window (explorer) and item window (inspector) of the mail program; pressing it has
// the mail program save the open or first selected mail as plain text into a hand-over
// file and starts Orvane on it with "/cdl".
#include <QImage>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin-objects/Unknown.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/outlook/OutlookEvents.h"

class QWidget;

namespace orvane::plugins {

class TAddinExplorer;
class TAddinInspector;

// One placed button; its Click goes to TOrvaneOutlook::ButtonClick.
class TAddinOutlookButton : public TOutlookCommandBarButton {
 public:
  using TOutlookCommandBarButton::TOutlookCommandBarButton;
  TAddinInspector* Inspector = nullptr;
  std::string Text;
  TAddinExplorer* Explorer = nullptr;
};

class TAddinExplorer : public TOutlookExplorer {
 public:
  using TOutlookExplorer::TOutlookExplorer;
  std::vector<std::unique_ptr<TAddinOutlookButton>> Buttons;
};

class TAddinInspector : public TOutlookInspector {
 public:
  using TOutlookInspector::TOutlookInspector;
  std::vector<std::unique_ptr<TAddinOutlookButton>> Buttons;
};

class TOrvaneOutlook final : public platform::ObjectBase<IDTExtensibility2, IOrvaneOutlook> {
 public:
  TOrvaneOutlook();
  ~TOrvaneOutlook() override;

  HRESULT OnConnection(IDispatch* application, std::int32_t connectMode, IDispatch* addInInst,
                       std::vector<Variant>* custom) override;
  HRESULT OnDisconnection(std::int32_t removeMode, std::vector<Variant>* custom) override;
  HRESULT OnAddInsUpdate(std::vector<Variant>* custom) override;
  HRESULT OnStartupComplete(std::vector<Variant>* custom) override;
  HRESULT OnBeginShutdown(std::vector<Variant>* custom) override;
  // The object's own interface has no members.
  HRESULT GetIDOfName(const std::string& name, std::int32_t* dispid) override;
  HRESULT Invoke(std::int32_t dispid, platform::InvokeKind kind, std::vector<Variant>& args, Variant* result,
                 std::string* errorText) override;

  void NewExplorer(ComPtr<IDispatch> explorer);
  void NewInspector(ComPtr<IDispatch> inspector);
  void ExplorerClose(TOutlookExplorer* sender);
  void InspectorClose(TOutlookInspector* sender);
  void ExplorerActivate(TOutlookExplorer* sender);
  void ExplorerSelectionChange(TOutlookExplorer* sender);
  void ButtonClick(TOutlookCommandBarButton* sender, bool& cancelDefault);
  void OptionsPagesAdd(TOutlookApplication* sender, ComPtr<IDispatch> pages);
  void AddExplorerButton(TAddinExplorer* wrapper);
  void CreateExplorerButton(TAddinExplorer* wrapper, ComPtr<IDispatch> bar, const std::string& caption,
                            const std::string& face, const std::string& text, std::int32_t type, bool beginGroup);
  void CreateInspectorButton(TAddinInspector* wrapper, ComPtr<IDispatch> bar, const std::string& caption,
                             const std::string& face, const std::string& text, std::int32_t type, bool beginGroup);
  void SetButtonFace(const std::string& face, ComPtr<IDispatch> button);

  Variant Application;
  std::unique_ptr<TOutlookInspectors> InspectorsWrapper;
  std::vector<std::unique_ptr<TAddinInspector>> Inspectors;
  std::unique_ptr<TOutlookExplorers> ExplorersWrapper;
  std::vector<std::unique_ptr<TAddinExplorer>> Explorers;
  std::unique_ptr<TOutlookApplication> ApplicationWrapper;

  // Where the button looks for the program's folder; the user's registry when null.
  platform::RegistryStore* store = nullptr;

 private:
  // Places (or takes again) the button on bar and gives it its caption, tag and face;
  // the caller wraps it.
  std::unique_ptr<TAddinOutlookButton> MakeButton(ComPtr<IDispatch> bar, const std::string& caption,
                                                  const std::string& face, const std::string& text,
                                                  std::int32_t type, bool beginGroup);
  // Closed windows' wrappers are freed once their Close event has returned.
  QObject lifetime_;
};

// The button face named face (letter case ignored): a 16 x 16 picture; null for an
// unknown name.
QImage ButtonFace(const std::string& face);

inline constexpr const char* kOutlookFriendlyName = "Orvane for Outlook";

// Registration: the class with its ProgID and type library, then the mail program's
// add-in key (FriendlyName, LoadBehavior 3); removal deletes them.
class TOrvaneOutlookFactory {
 public:
  static bool UpdateRegistry(platform::RegistryStore& store, bool reg, const std::string& libraryPath);
};

}  // namespace orvane::plugins
