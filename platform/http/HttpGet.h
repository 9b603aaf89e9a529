#pragma once
// The http layer: one GET over Qt Network, started from the main thread and answered on
// it, so the event loop keeps running while the server takes its time. HTTPS always
// checks the server's certificate; a certificate error ends the request, it is never
// ignored. The whole request, connection included, is bounded by a time-out and the
// body by a size: a silent or endless server cannot hold the program.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace orvane::platform {

struct HttpProxy {
  std::string host;
  int port = 0;
};

struct HttpRequest {
  std::string url;
  std::optional<HttpProxy> proxy;  // none: a direct connection, whatever the environment says
  std::vector<std::pair<std::string, std::string>> headers;
  int timeoutMs = 10000;             // from the start to the last byte
  std::size_t maxBodyBytes = 65536;  // a longer body ends the request as failed
  // A PEM file whose certificates are the only authorities trusted for HTTPS; empty:
  // the system's authorities.
  std::string caFile;
};

struct HttpResult {
  bool ok = false;  // a whole body came with a 2xx status
  int status = 0;   // the HTTP status, 0 when none came
  std::string body;
  std::string error;  // why it failed, for diagnostics
};

// Starts the GET and returns at once. done runs once on the calling thread's event loop
// with the outcome, unless owner is destroyed first: then the request is aborted and
// done is destroyed without running. owner must live on the calling thread.
void HttpGet(QObject* owner, const HttpRequest& request, std::function<void(HttpResult)> done);

}  // namespace orvane::platform
