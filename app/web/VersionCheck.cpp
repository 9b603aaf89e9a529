/*
 * Runs the update check, from the registry's proxy settings through one HTTP GET to a reply kind,
 * and shows what that reply calls for. VersionCheckRequest builds the request from a target and
 * the current user's Internet settings. CheckForNewVersion sends it and reads the body with
 * ReadVersionReply. An Instruction reply is shown at once, before any caller's callback runs. A
 * module-wide running flag lets only one check be pending, and is cleared when the callback
 * holding its mark is destroyed.
 */
#include "app/web/VersionCheck.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "app/services/DesktopOpening.h"
#include "app/settings/Settings.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

constexpr const char* kInternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kVersionQuery = "?idprogramma=12&versione=41";
// Asked after the server's message about a new version.
constexpr const char* kOpenSiteQuestion = "Vuoi aprire il sito web %s ?";

// Bytes from 0x80 up pass, so accented text is accepted; a body such as "ok\x01" or one holding
// DEL reads as not text.
bool IsText(std::string_view body) {
  for (char c : body) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) return false;
  }
  return true;
}

// Set and cleared only by RunningMark; read by CheckForNewVersion to refuse a second check.
bool running = false;

// Clears the running mark however the check ends, also when its owner goes first.
struct RunningMark {
  RunningMark() { running = true; }
  ~RunningMark() { running = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

// The hourglass of the menu command, put back however the check ends.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The message of an instruction, then the offer of the product's page.
void ShowInstruction(QWidget* owner, const std::string& message) {
  // An empty message skips the warning, but the site is still offered.
  auto& dialogs = platform::CurrentDialogs();
  if (!message.empty())
    dialogs.ShowMessage(owner, platform::MessageKind::Warning, message, GetMessageText(13), platform::MessageButtons::Ok);
  const std::string site = GetMessageText(43);
  if (dialogs.ShowMessage(owner, platform::MessageKind::Question, FormatMessage(kOpenSiteQuestion, {site}),
                          GetMessageText(1), platform::MessageButtons::YesNo) == platform::DialogAnswer::Yes)
    OpenOnDesktop(owner, site);
}

}  // namespace

VersionReply ReadVersionReply(std::string_view body) {
  // Only a lower-case "no" prefix gives Nothing here; "No..." goes on to the checks below.
  if (body.empty() || !IsText(body) || body.starts_with("no")) return {};
  // A one-byte body gives a one-byte prefix, which never equals "aa", so it reads as Text.
  if (LowerCase(body.substr(0, 2)) == "aa") {
    const std::string rest = LowerCase(body.substr(2));
    const std::size_t split = rest.find("aa");
    // Without a second "aa" there is no message; the program part is never used.
    if (split == std::string::npos) return {VersionReply::Kind::Instruction, {}};
    // The message is cut from body, not from the lowered rest, so it keeps its case:
    // "AAsetup.exeAAHello" finds split 9 and returns body from offset 13, "Hello".
    return {VersionReply::Kind::Instruction, std::string(body.substr(2 + split + 2))};
  }
  return {VersionReply::Kind::Text, std::string(body)};
}

std::optional<platform::HttpProxy> ProxyFromInternetSettings(platform::RegistryStore& store) {
  // Both values are read before either is checked.
  const auto enable = store.ReadValue(platform::Hive::CurrentUser, kInternetSettingsKey, "ProxyEnable");
  const auto server = store.ReadValue(platform::Hive::CurrentUser, kInternetSettingsKey, "ProxyServer");
  if (!enable || enable->type != platform::ValueType::Dword || enable->dword == 0) return std::nullopt;
  if (!server || server->type != platform::ValueType::String) return std::nullopt;
  const std::string text = Trim(server->text);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  platform::HttpProxy proxy{text.substr(0, colon), 8080};
  const std::string portText = text.substr(colon + 1);
  int port = 0;
  // The whole text after the colon must parse, in 1..65535: "host:3128" gives 3128, while "host:",
  // "host:http" or "a:b:80" (port text "b:80") keep 8080.
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error == std::errc() && end == portText.data() + portText.size() && port > 0 && port <= 65535)
    proxy.port = port;
  return proxy;
}

VersionCheckTarget DefaultVersionCheckTarget() {
  VersionCheckTarget target;
  target.address = GetMessageText(224) + kVersionQuery;
  // An empty variable counts as unset, leaving caFile empty.
  if (const char* caFile = std::getenv("ORVANE_CA_FILE"); caFile && *caFile) target.caFile = caFile;
  return target;
}

platform::HttpRequest VersionCheckRequest(const VersionCheckTarget& target, platform::RegistryStore& store) {
  platform::HttpRequest request;
  request.url = target.address;
  // The proxy is read again on every request, so a change to the settings applies to the next
  // check.
  request.proxy = ProxyFromInternetSettings(store);
  request.headers = {{"User-Agent", "Orvane Version Checker"},
                     {"Accept", "text/html, */*"},
                     {"Content-Type", "text/html"}};
  request.timeoutMs = target.timeoutMs;
  request.caFile = target.caFile;
  return request;
}

bool CheckForNewVersion(QWidget* owner, const VersionCheckTarget& target,
                        std::function<void(const VersionReply&)> done) {
  if (running) return false;
  // Shared with the callback, the mark lives until HttpGet drops its copy, which is what releases
  // running.
  auto mark = std::make_shared<RunningMark>();
  QPointer<QWidget> guardedOwner(owner);
  platform::HttpGet(owner, VersionCheckRequest(target, SettingsStore()),
                    [mark, guardedOwner, done = std::move(done)](platform::HttpResult result) {
                      // A failed transfer becomes Failed without looking at the body.
                      const VersionReply reply = result.ok ? ReadVersionReply(result.body)
                                                           : VersionReply{VersionReply::Kind::Failed, {}};
                      // Shown before done runs, so a caller's Instruction case has nothing left to
                      // show.
                      if (reply.kind == VersionReply::Kind::Instruction) ShowInstruction(guardedOwner, reply.text);
                      if (done) done(reply);
                    });
  return true;
}

void Verificasedisponibileunanuovaversione1Click(QWidget* owner, const VersionCheckTarget& target) {
  // Held only by the callback: when a check is already running, CheckForNewVersion returns false,
  // the callback is destroyed and the hourglass is restored at once.
  auto cursor = std::make_shared<WaitCursor>();
  QPointer<QWidget> guardedOwner(owner);
  CheckForNewVersion(owner, target, [cursor, guardedOwner](const VersionReply& reply) mutable {
    // The hourglass is put back before any dialog appears.
    cursor.reset();
    auto& dialogs = platform::CurrentDialogs();
    switch (reply.kind) {
      case VersionReply::Kind::Text:
        dialogs.ShowMessage(guardedOwner.data(), platform::MessageKind::Information, reply.text, GetMessageText(13), platform::MessageButtons::Ok);
        // For a Text reply, the site opens without the Yes/No question used for instructions.
        OpenOnDesktop(guardedOwner.data(), GetMessageText(43));
        break;
      case VersionReply::Kind::Nothing:
        dialogs.ShowMessage(guardedOwner.data(), platform::MessageKind::Information, GetMessageText(222),
                            GetMessageText(223), platform::MessageButtons::Ok);
        break;
      case VersionReply::Kind::Failed:
        dialogs.ShowMessage(guardedOwner.data(), platform::MessageKind::Warning, kVersionCheckFailed,
                            GetMessageText(13), platform::MessageButtons::Ok);
        break;
      case VersionReply::Kind::Instruction:
        break;  // already shown with its offer
    }
  });
}

}  // namespace orvane
