#pragma once
// A record of what the bridge was asked to say, for tests that drive the whole program and
// cannot listen: with ORVANE_SPEECH_LOG=<file> set, each paragraph handed to the bridge is
// appended to the file as one line of UTF-8 (line ends and other control characters of the
// paragraph become blanks). Unset, nothing is written.
#include <string_view>

namespace orvane::speech {

// Appends the code page 1252 paragraph to the log when there is one; never throws.
void LogSpokenParagraph(std::string_view cp1252Text);

}  // namespace orvane::speech
