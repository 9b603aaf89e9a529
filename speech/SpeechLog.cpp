#include "speech/SpeechLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text/Cp1252.h"
#include "speech/SpeechText.h"

namespace orvane::speech {

void LogSpokenParagraph(std::string_view cp1252Text) {
  const char* path = std::getenv("ORVANE_SPEECH_LOG");
  if (!path || !*path) return;
  try {
    // What the synthesiser is given: the same bytes, with the blanks it puts in place of
    // control characters (and of the bytes the code page leaves undefined).
    const std::wstring spoken = Cp1252ToSpeechText(cp1252Text);
    std::string blanked(cp1252Text);
    for (std::size_t i = 0; i < blanked.size() && i < spoken.size(); ++i)
      if (spoken[i] == L' ') blanked[i] = ' ';
    std::string line = Cp1252ToUtf8(blanked) + '\n';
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
