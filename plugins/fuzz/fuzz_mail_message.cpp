// A mail as the mail host reads it from an .eml file, and its plain-text form.
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/outlook/host/MailMessage.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // HTML-only mails are turned into text through Qt's text document.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto mail = orvane::plugins::ParseMail(std::string(reinterpret_cast<const char*>(data), size));
  if (!mail) return 0;
  const std::string text = orvane::plugins::MailPlainText(*mail);
  if (text.rfind("Da:\t", 0) != 0) std::abort();
  return 0;
}
