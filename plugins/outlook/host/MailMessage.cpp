/*
 * Turns .eml bytes into MailMessage values through GMime and renders them back as the saved
 * plain-text form. ParseMail builds a GMime message, copies the address lists, subject and date,
 * then walks the MIME parts with VisitPart to pick out a plain and an HTML body. Plain text is
 * preferred, and HTML is used only as a fallback after Qt strips its markup. ReadMailFolder
 * collects and sorts the folder's .eml paths before parsing each one, so mail indexes follow
 * file-name order. MailPlainText assembles the labelled header block and the body, then normalises
 * line ends and converts the result to code page 1252.
 */
#include "plugins/outlook/host/MailMessage.h"

#include <gmime/gmime.h>

#include <QString>
#include <QTextDocumentFragment>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"

namespace orvane::plugins {
namespace {

// GMime must be initialised before any parser is made; call_once runs g_mime_init a single time
// even if the first parses race.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Copies a GLib-allocated string and frees it, turning a null result into an empty string, so any
// g_malloc'd GMime or GLib result can be wrapped in one call.
std::string Take(char* text) {
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// A missing header list gives an empty string; encoding is off, so names come out as readable text
// rather than MIME-encoded words.
std::string Addresses(InternetAddressList* list) {
  return list ? Take(internet_address_list_to_string(list, nullptr, FALSE)) : std::string();
}

struct BodySearch {
  std::string plain, html;
};

// Skips non-text parts and attachments, and fills plain and html only while they are still empty.
// The first matching part therefore wins, and visiting the same part again changes nothing.
void VisitPart(GMimeObject*, GMimeObject* part, gpointer data) {
  auto* found = static_cast<BodySearch*>(data);
  if (!GMIME_IS_TEXT_PART(part)) return;
  if (const char* disposition = g_mime_object_get_disposition(part);
      disposition && g_ascii_strcasecmp(disposition, "attachment") == 0)
    return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  if (!type) return;
  if (found->plain.empty() && g_mime_content_type_is_type(type, "text", "plain"))
    found->plain = Take(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
  else if (found->html.empty() && g_mime_content_type_is_type(type, "text", "html"))
    found->html = Take(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
}

// LF or CR LF or CR line ends as CR LF.
std::string WithCrLf(const std::string& text) {
  // Reserves room for about one added CR per 32 input bytes.
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // For example, "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n": a CR followed by an LF consumes the
    // LF, so the pair is not doubled.
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<MailMessage> ParseMail(const std::string& bytes) {
  InitGMime();
  GMimeStream* stream =
      g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  // The local stream and parser references are dropped as soon as they are handed on, following
  // GObject reference counting.
  g_object_unref(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  // Bytes GMime cannot turn into a message give nullopt, and ReadMailFolder drops such files.
  if (!message) return std::nullopt;
  MailMessage mail;
  mail.from = Addresses(g_mime_message_get_from(message));
  mail.to = Addresses(g_mime_message_get_to(message));
  mail.cc = Addresses(g_mime_message_get_cc(message));
  if (const char* subject = g_mime_message_get_subject(message)) mail.subject = subject;
  if (GDateTime* date = g_mime_message_get_date(message)) mail.sent = Take(g_date_time_format(date, "%d/%m/%Y %H:%M"));
  BodySearch found;
  g_mime_message_foreach(message, VisitPart, &found);
  // In a single-part mail the body is the top part itself, so it is visited directly as well.
  if (GMimeObject* top = g_mime_message_get_mime_part(message); top && GMIME_IS_PART(top)) VisitPart(nullptr, top, &found);
  g_object_unref(message);
  // When neither a plain nor an HTML text part was found, body stays empty.
  if (!found.plain.empty()) {
    mail.body = found.plain;
  } else if (!found.html.empty()) {
    mail.body = QTextDocumentFragment::fromHtml(QString::fromUtf8(found.html)).toPlainText().trimmed().toStdString();
  }
  return mail;
}

std::vector<MailMessage> ReadMailFolder(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With an error code, a missing or unreadable folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".eml" && entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  // Sorting by path makes the mail indexes follow file-name order; OpenInspector and Select rely
  // on those indexes.
  std::sort(files.begin(), files.end());
  std::vector<MailMessage> mails;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that failed to open leaves the stream failed without eof and is skipped.
    if (!in && !in.eof()) continue;
    if (auto mail = ParseMail(bytes.str())) {
      mail->file = path.string();
      mails.push_back(std::move(*mail));
    }
  }
  return mails;
}

std::string MailPlainText(const MailMessage& mail) {
  // The labels an Italian mail program writes, since they are read aloud with the mail.
  std::string text = "Da:\t" + mail.from + "\n";
  if (!mail.sent.empty()) text += "Inviato:\t" + mail.sent + "\n";
  text += "A:\t" + mail.to + "\n";
  if (!mail.cc.empty()) text += "Cc:\t" + mail.cc + "\n";
  text += "Oggetto:\t" + mail.subject + "\n\n" + mail.body;
  // Ends a body such as "Ciao" with a line end; an empty body leaves the text ending at the blank
  // line after the subject.
  if (!mail.body.empty() && mail.body.back() != '\n') text += "\n";
  // Line ends become CR LF before the conversion to code page 1252.
  return orvane::Utf8ToCp1252BestFit(WithCrLf(text));
}

}  // namespace orvane::plugins
