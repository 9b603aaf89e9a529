#include "app/documents/TextReflow.h"

#include <algorithm>
#include <vector>

#include "platform/files/Files.h"

namespace orvane {
namespace {

constexpr std::size_t kSinkPiece = 64 * 1024;
constexpr std::size_t kReadBlock = 256 * 1024;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsSign(char c) { return c == '-' || c == '_' || c == '=' || c == '*'; }
bool EndsSentence(char c) { return c == '.' || c == '?' || c == '!'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

TextReflow::TextReflow(ReflowOptions options, std::function<void(std::string_view)> sink)
    : options_(std::move(options)), sink_(std::move(sink)) {
  out_.reserve(kSinkPiece + 256);
}

void TextReflow::Line(std::string_view line) {
  BeginLine(line.find('@') != std::string_view::npos, line.find('.') != std::string_view::npos);
  LineText(line);
  EndLine();
}

void TextReflow::BeginLine(bool lineHoldsAt, bool lineHoldsDot) {
  replaceInLine_ = options_.emailRules && lineHoldsAt && lineHoldsDot;
  lineHasContent_ = false;
  collapseLast_ = 0;
  lineBlanks_.Clear();
  lineLast_ = 0;
}

void TextReflow::LineText(std::string_view piece) {
  for (char c : piece) {
    // A sign repeating the character just passed is dropped, so every run of one sign
    // shrinks to a single sign.
    if (IsSign(c) && c == collapseLast_) continue;
    collapseLast_ = c;
    if (!replaceInLine_) {
      LineChar(c);
    } else if (c == '[' || c == ']') {
      continue;
    } else if (c == '@') {
      for (char r : options_.atText) LineChar(r);
    } else if (c == '.') {
      for (char r : options_.dotText) LineChar(r);
    } else {
      LineChar(c);
    }
  }
}

void TextReflow::LineChar(char c) {
  if (IsBlank(c)) {
    // Blanks at the line's start are trimmed; those at its end wait until something
    // follows them on the same line.
    if (lineHasContent_) lineBlanks_.Add(c);
    return;
  }
  if (!lineHasContent_) {
    lineHasContent_ = true;
    StartParagraphLine(c);
  } else if (!lineBlanks_.Empty()) {
    for (const auto& [b, n] : lineBlanks_.Runs())
      for (std::size_t k = 0; k < n; ++k) AddToParagraph(b);
    lineBlanks_.Clear();
  }
  AddToParagraph(c);
  lineLast_ = c;
}

void TextReflow::StartParagraphLine(char first) {
  if (!IsLowerLetter(first) && (previousLineEmpty_ || options_.emailRules)) Emit();
  if (paragraphOpen_ && (paragraphLast_ == '-' || paragraphLast_ == '_')) {
    // A word broken at the line's end: the sign goes and the line joins directly. Being
    // P's last character, the sign is the one still held back.
    hasHeld_ = false;
  } else {
    AddBlank();
  }
}

void TextReflow::AddToParagraph(char c) {
  paragraphOpen_ = true;
  paragraphLast_ = c;
  if (IsBlank(c)) {
    // Blanks before the paragraph's first character are trimmed; later ones wait.
    if (hasHeld_ || paragraphStarted_) paragraphBlanks_.Add(c);
    return;
  }
  if (hasHeld_) {
    WriteChar(held_);
    paragraphStarted_ = true;
  }
  if (!paragraphBlanks_.Empty()) {
    WriteBlanks(paragraphBlanks_);
    paragraphBlanks_.Clear();
  }
  held_ = c;
  hasHeld_ = true;
}

void TextReflow::AddBlank() { AddToParagraph(' '); }

void TextReflow::EndLine() {
  lineBlanks_.Clear();  // the line is trimmed at its end
  if (!lineHasContent_) {
    if (paragraphOpen_ && !EndsSentence(paragraphLast_)) {
      // An empty line inside an unfinished sentence is a display break: skipped.
    } else {
      AddBlank();
      Emit();
    }
  } else if (EndsSentence(lineLast_)) {
    Emit();
  }
  previousLineEmpty_ = !lineHasContent_;
}

void TextReflow::Emit() {
  paragraphBlanks_.Clear();  // trimmed
  if (hasHeld_) {
    WriteChar(held_);
    paragraphStarted_ = true;
  }
  const bool paragraphEmpty = !paragraphStarted_;
  if (!previousParagraphEmpty_ || !paragraphEmpty) Write("\r\n");
  previousParagraphEmpty_ = paragraphEmpty;
  paragraphOpen_ = false;
  paragraphStarted_ = false;
  hasHeld_ = false;
  paragraphLast_ = 0;
}

void TextReflow::Finish() {
  paragraphBlanks_.Clear();
  if (hasHeld_ || paragraphStarted_) {
    if (hasHeld_) WriteChar(held_);
    Write("\r\n");
  }
  paragraphOpen_ = false;
  paragraphStarted_ = false;
  hasHeld_ = false;
  if (!out_.empty()) {
    sink_(out_);
    out_.clear();
  }
}

void TextReflow::Write(std::string_view s) {
  out_ += s;
  if (out_.size() >= kSinkPiece) {
    sink_(out_);
    out_.clear();
  }
}

void TextReflow::WriteBlanks(const BlankRuns& blanks) {
  for (const auto& [c, n] : blanks.Runs()) {
    std::size_t left = n;
    while (left > 0) {
      const std::size_t take = std::min(left, kSinkPiece);
      out_.append(take, c);
      left -= take;
      if (out_.size() >= kSinkPiece) {
        sink_(out_);
        out_.clear();
      }
    }
  }
}

void TextReflow::WriteChar(char c) {
  out_ += c;
  if (out_.size() >= kSinkPiece) {
    sink_(out_);
    out_.clear();
  }
}

namespace {

// Whether the line starting at offset `from` of the file holds "@" and "."; reads ahead
// without disturbing the caller's buffer. Used only under the e-mail rules, for lines
// longer than what the caller has read.
void ScanRestOfLine(platform::File& file, std::int64_t from, bool& holdsAt, bool& holdsDot) {
  std::vector<char> block(kReadBlock);
  for (;;) {
    const std::int64_t got = file.ReadAt(from, block.data(), block.size());
    if (got <= 0) return;
    for (std::int64_t i = 0; i < got; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\r' || c == '\n') return;
      holdsAt = holdsAt || c == '@';
      holdsDot = holdsDot || c == '.';
    }
    from += got;
  }
}

}  // namespace

ReflowOutcome ReflowFile(const std::string& source, const std::string& destination, const ReflowOptions& options,
                         const std::function<bool(std::int64_t bytesRead)>& afterLine) {
  platform::File in;
  if (!in.Open(source, platform::File::Mode::Read)) return ReflowOutcome::ReadFailed;
  platform::File out;
  if (!out.Open(destination, platform::File::Mode::Create)) return ReflowOutcome::WriteFailed;

  bool writeFailed = false;
  TextReflow reflow(options, [&](std::string_view piece) {
    if (writeFailed) return;
    if (out.Write(piece.data(), piece.size()) != static_cast<std::int64_t>(piece.size())) writeFailed = true;
  });

  std::vector<char> buffer(kReadBlock);
  std::int64_t bufferStart = 0;  // file offset of buffer[0]
  std::size_t length = 0;        // bytes in buffer
  std::size_t i = 0;             // next byte to look at
  bool inLine = false;
  bool skipLf = false;  // the last line ended with a CR at the end of the buffer

  const auto endLine = [&](std::int64_t consumed) {
    reflow.EndLine();
    inLine = false;
    return !afterLine || afterLine(consumed);
  };

  for (;;) {
    if (writeFailed) return ReflowOutcome::WriteFailed;
    if (i == length) {
      bufferStart += static_cast<std::int64_t>(length);
      const std::int64_t got = in.Read(buffer.data(), buffer.size());
      if (got < 0) return ReflowOutcome::ReadFailed;
      if (got == 0) break;
      length = static_cast<std::size_t>(got);
      i = 0;
    }
    if (skipLf) {
      skipLf = false;
      if (buffer[i] == '\n') {
        ++i;
        continue;
      }
    }
    const char* data = buffer.data();
    std::size_t end = i;
    while (end < length && data[end] != '\r' && data[end] != '\n') ++end;
    if (!inLine) {
      bool holdsAt = false, holdsDot = false;
      if (options.emailRules) {
        const std::string_view seen(data + i, end - i);
        holdsAt = seen.find('@') != std::string_view::npos;
        holdsDot = seen.find('.') != std::string_view::npos;
        if (end == length && !(holdsAt && holdsDot))
          ScanRestOfLine(in, bufferStart + static_cast<std::int64_t>(length), holdsAt, holdsDot);
      }
      reflow.BeginLine(holdsAt, holdsDot);
      inLine = true;
    }
    reflow.LineText(std::string_view(data + i, end - i));
    if (end == length) {
      i = length;  // the line goes on in the next block
      continue;
    }
    i = end + 1;
    if (data[end] == '\r') {
      if (i < length) {
        if (data[i] == '\n') ++i;
      } else {
        skipLf = true;
      }
    }
    if (!endLine(bufferStart + static_cast<std::int64_t>(i))) return ReflowOutcome::Cancelled;
  }
  if (inLine && !endLine(bufferStart)) return ReflowOutcome::Cancelled;
  reflow.Finish();
  if (writeFailed) return ReflowOutcome::WriteFailed;
  if (!out.Close()) return ReflowOutcome::WriteFailed;
  return ReflowOutcome::Done;
}

}  // namespace orvane
