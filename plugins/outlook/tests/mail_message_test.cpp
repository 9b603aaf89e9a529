/*
 * Checks the mail reader of the outlook host: ParseMail turns raw message bytes into a decoded
 * subject, sender, copy list and one text body, MailPlainText renders a parsed mail as labelled
 * header lines plus body in code page 1252 with CRLF line ends, and ReadMailFolder loads every
 * mail of a folder. The byte-string fixtures below feed the tests, and each fixture tests a
 * different encoding path.
 */
#include "plugins/outlook/host/MailMessage.h"

#include <gtest/gtest.h>

#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::plugins {
namespace {

using platform::testing::TempFolder;
using platform::testing::WriteWholeFile;

// The subject is a Q-encoded word, so its expected value tests header decoding, and the Date
// header feeds the sent line of the plain text.
const char* kUtf8Mail =
    "From: Anna Rossi <anna@example.it>\r\n"
    "To: bruno@example.it\r\n"
    "Subject: =?UTF-8?Q?Perch=C3=A9_no?=\r\n"
    "Date: Tue, 01 Dec 2026 10:30:00 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n"
    "Caff\xc3\xa8 alle cinque, pi\xc3\xb9 tardi.\r\n";

// The "=\r\n" at the end of a body line is a soft line break, so the two lines must come out
// joined, and the ISO-8859-1 bytes must come out as UTF-8.
const char* kQuotedPrintableMail =
    "From: carla@example.it\r\n"
    "To: bruno@example.it\r\n"
    "Cc: dario@example.it\r\n"
    "Subject: Prova\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Citt=E0 e universit=E0: una riga molto lunga che continua =\r\n"
    "qui.\r\n";

// The expected body comes from the base64 text/plain alternative inside the inner boundary, not
// from the HTML alternative and not from the attachment under the outer boundary.
const char* kAlternativeMail =
    "From: e@example.it\r\nTo: f@example.it\r\nSubject: Alt\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"out\"\r\n\r\n"
    "--out\r\nContent-Type: multipart/alternative; boundary=\"in\"\r\n\r\n"
    "--in\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>Solo <b>HTML</b></p>\r\n"
    "--in\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "VGVzdG8gc2VtcGxpY2U=\r\n"
    "--in--\r\n"
    "--out\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\nallegato\r\n"
    "--out--\r\n";

// With HTML alone, the expected body drops the tags, puts each paragraph on its own line and turns
// the entity into a plain ampersand.
const char* kHtmlOnlyMail =
    "From: g@example.it\r\nTo: h@example.it\r\nSubject: Html\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n\r\n<html><body><p>Primo</p><p>Secondo &amp; ultimo</p></body></html>\r\n";

TEST(ParseMail, DecodesHeadersAndChoosesTheTextBody) {
  const struct {
    const char* bytes;
    std::string subject, from, cc, body;
  } cases[] = {
      {kUtf8Mail, "Perch\xc3\xa9 no", "Anna Rossi <anna@example.it>", "", "Caff\xc3\xa8 alle cinque, pi\xc3\xb9 tardi."},
      {kQuotedPrintableMail, "Prova", "carla@example.it", "dario@example.it",
       "Citt\xc3\xa0 e universit\xc3\xa0: una riga molto lunga che continua qui."},
      {kAlternativeMail, "Alt", "e@example.it", "", "Testo semplice"},
      {kHtmlOnlyMail, "Html", "g@example.it", "", "Primo\nSecondo & ultimo"},
  };
  for (const auto& c : cases) {
    const auto mail = ParseMail(c.bytes);
    ASSERT_TRUE(mail.has_value()) << c.subject;
    EXPECT_EQ(mail->subject, c.subject);
    EXPECT_EQ(mail->from, c.from);
    EXPECT_EQ(mail->cc, c.cc);
    std::string body = mail->body;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    EXPECT_EQ(body, c.body) << c.subject;
  }
}

TEST(MailPlainText, IsTheHeaderLinesAndTheBodyInCodePage1252WithCrLf) {
  const auto mail = ParseMail(kUtf8Mail);
  ASSERT_TRUE(mail.has_value());
  // The sent line is rebuilt from the Date header as day/month/year and hours:minutes, and the
  // UTF-8 accented letters become single code page 1252 bytes.
  EXPECT_EQ(MailPlainText(*mail),
            "Da:\tAnna Rossi <anna@example.it>\r\n"
            "Inviato:\t01/12/2026 10:30\r\n"
            "A:\tbruno@example.it\r\n"
            "Oggetto:\tPerch\xe9 no\r\n"
            "\r\n"
            "Caff\xe8 alle cinque, pi\xf9 tardi.\r\n");
}

TEST(ParseMail, DamagedInputGivesWhatCanBeReadAndNeverMore) {
  const std::string truncated = std::string(kAlternativeMail).substr(0, 300);
  // The inputs are empty, NULs only, headers only, multipart cut at 300 bytes, an empty boundary,
  // and an undecodable encoded word with an unknown charset. Parsing may fail, but it must not
  // crash.
  for (const std::string& bytes :
       {std::string(), std::string("\0\0\0", 3), std::string("From: x\r\n"), truncated,
        std::string("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n"),
        std::string("Subject: =?UTF-8?B?////?=\r\nContent-Type: text/plain; charset=x-unknown\r\n\r\n\xff\xfe")}) {
    const auto mail = ParseMail(bytes);
    if (mail) {
      // Whatever is parsed stays bounded: for example, the 300-byte truncated mail may yield at
      // most 1200 body bytes.
      EXPECT_LE(mail->body.size(), bytes.size() * 4);
    }
  }
}

TEST(ReadMailFolder, ReadsEmlFilesInNameOrder) {
  TempFolder folder;
  // Upper-case .EML counts as a mail and c.txt does not, and a.eml comes first although it is
  // written after b.EML.
  WriteWholeFile(folder.File("b.EML"), kQuotedPrintableMail);
  WriteWholeFile(folder.File("a.eml"), kUtf8Mail);
  WriteWholeFile(folder.File("c.txt"), kUtf8Mail);
  const auto mails = ReadMailFolder(folder.Path());
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].file, folder.File("a.eml"));
  EXPECT_EQ(mails[1].subject, "Prova");
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(ReadMailFolder(folder.File("missing")).empty());
}

}  // namespace
}  // namespace orvane::plugins
