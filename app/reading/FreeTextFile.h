#pragma once
// The text files of the free-text window: code page 1252 with CR LF line ends on disk.
// A file that is UTF-8 text is converted when it is read, so that a text saved by another
// editor is not shown garbled. No Qt widgets; file names are UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The largest file the free-text window opens. The editor needs seconds for every few
// megabytes it lays out; a larger text belongs in the document reader, which pages it.
inline constexpr std::int64_t kLargestTextFile = std::int64_t{4} << 20;

struct TextFileRead {
  bool ok = false;
  int error = 0;     // errno when !ok
  std::string text;  // code page 1252, lines ended by CR LF, without a line end after the last line
};

// The memo text of a file: its lines (ended by CR LF, LF or CR) joined with CR LF. The
// line end of the last line is not part of the memo's text, as the memo shows no line
// after it. A file of more than maxBytes is not read: its error is EFBIG.
TextFileRead ReadTextFile(const std::string& fileName, std::int64_t maxBytes = kLargestTextFile);

// The file's bytes for a memo text: each of its lines (the last one too, even when empty)
// followed by CR LF; nothing for an empty text. So ReadTextFile gives the text back.
std::string TextFileBytes(std::string_view memoText);

// Writes the memo text to fileName (TextFileBytes). An existing file is replaced only once
// the new one is completely on disk: the text goes to a temporary file in the same folder,
// which is then renamed over the old one, keeping its permissions. On failure the old file
// is untouched, the temporary file is removed and *error (when given) receives errno.
bool WriteTextFile(const std::string& fileName, std::string_view memoText, int* error = nullptr);

}  // namespace orvane
