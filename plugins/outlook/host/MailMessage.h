#pragma once
// A mail read from an .eml file (MIME parsed with GMime), and the plain-text form the
// mail program saves it in: the header lines with an Italian mail program's labels
// ("Da:", "Inviato:", "A:", "Cc:", "Oggetto:"), an empty line and the text body, in code
// page 1252 with CR LF line ends.
#include <optional>
#include <string>
#include <vector>

namespace orvane::plugins {

struct MailMessage {
  std::string file;  // where it was read from
  // UTF-8, decoded from their MIME forms.
  std::string from, to, cc, subject, sent;
  std::string body;  // the text body; an HTML-only mail's text without its markup
};

// The mail in bytes; nothing when GMime cannot make a message of them.
std::optional<MailMessage> ParseMail(const std::string& bytes);
// The .eml files of folder (names ending in ".eml", any case), sorted by name; files
// that cannot be read or parsed are left out.
std::vector<MailMessage> ReadMailFolder(const std::string& folder);
// The saved text form (see above). Characters code page 1252 lacks become '?'.
std::string MailPlainText(const MailMessage& mail);

}  // namespace orvane::plugins
