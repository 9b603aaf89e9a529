#pragma once
// The update check: one HTTPS GET to the product's server, whose short text answer says
// that nothing is new, carries a message about a new version, or is a text to show. It
// runs from the menu and once, silently, when the voice web browser first opens.
//
// The answer never starts a program: a message answer is shown and the product's web
// page is offered (Yes/No), opened with the desktop's handler. The request runs without
// blocking the event loop and ends after a time-out.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpGet.h"

class QWidget;

namespace orvane {

namespace platform {
class RegistryStore;
}

// The server's answer, read by the reply grammar.
struct VersionReply {
  enum class Kind {
    Nothing,      // "no...", or an empty or unusable reply
    Instruction,  // "aa<program>aa<message>" in any case: text is the message
    Text,         // any other reply: text is the whole reply
    Failed,       // no reply: no connection, a time-out, an HTTP error status, a bad certificate
  };
  Kind kind = Kind::Nothing;
  std::string text;
};

// Reads a reply body. A body that is not text (control bytes other than tab, CR and LF)
// reads as Nothing.
VersionReply ReadVersionReply(std::string_view body);

// The proxy of the current user's Internet settings: ProxyEnable not 0 and ProxyServer
// (trimmed) holding ':' give the host before the first ':' and the port after it, or
// 8080 when that is not a number. Missing values mean no proxy.
std::optional<platform::HttpProxy> ProxyFromInternetSettings(platform::RegistryStore& store);

// Where and how the check asks.
struct VersionCheckTarget {
  std::string address;  // the whole address, query included
  std::string caFile;   // see platform::HttpRequest::caFile
  int timeoutMs = 10000;
};

// The product's server (text 224 with "?idprogramma=12&versione=41"), trusting the
// authorities in the PEM file $ORVANE_CA_FILE when it is set, else the system's.
VersionCheckTarget DefaultVersionCheckTarget();

// The request the check sends to target: its headers, and the proxy from store.
platform::HttpRequest VersionCheckRequest(const VersionCheckTarget& target, platform::RegistryStore& store);

// TPri.CheckForNewVersion. Starts the check and returns at once; done receives the reply
// on the main thread unless owner is destroyed first. An Instruction's message (when not
// empty) is shown, then the product's page is offered, before done runs. Answers false,
// starting nothing, while another check runs.
bool CheckForNewVersion(QWidget* owner, const VersionCheckTarget& target,
                        std::function<void(const VersionReply&)> done);

// What the menu command says when the server gave no reply.
inline constexpr const char* kVersionCheckFailed =
    "Non \xE8 stato possibile verificare se \xE8 disponibile una nuova versione.\r"
    "Controllare la connessione a Internet e riprovare pi\xF9 tardi.";

// TPri.Verificasedisponibileunanuovaversione1Click: the hourglass while the check runs;
// then a Text reply is shown (caption 13, information icon) and the product's home page
// opened, Nothing shows text 222 with caption 223, and Failed says that the check could
// not be made (kVersionCheckFailed, caption 13, warning icon): a server that cannot be
// reached is no answer that nothing is new. A click while a check runs does nothing.
void Verificasedisponibileunanuovaversione1Click(QWidget* owner, const VersionCheckTarget& target);

}  // namespace orvane
