#include "speech/SpeechLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "speech/SpeechText.h"

namespace orvane::speech {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void LogSpokenParagraph(std::string_view cp1252Text) {
  const char* path = std::getenv("ORVANE_SPEECH_LOG");
  if (!path || !*path) return;
  try {
    std::string line;
    line.reserve(cp1252Text.size() + 1);
    // The synthesiser's own text: one character per byte, control characters made blanks.
    for (wchar_t c : Cp1252ToSpeechText(cp1252Text)) AppendUtf8(line, static_cast<char32_t>(c));
    line += '\n';
    // One write of the whole line to a file opened for appending: lines of two speakers
    // never interleave.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
  } catch (...) {
    // The log is an aid for tests; speech goes on without it.
  }
}

}  // namespace orvane::speech
