#include "app/documents/TextReflow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/files/Files.h"

namespace orvane {
namespace {

constexpr std::size_t kSinkPiece = 64 * 1024;
constexpr std::size_t kReadBlock = 256 * 1024;

// What LineText stops at, by byte: the signs whose runs shrink, and the characters the
// e-mail rules take out or spell out. Everything else passes in spans.
enum : unsigned char { kSign = 1, kSpelled = 2 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes {};
  for (char c : std::string_view("-_=*")) classes[static_cast<unsigned char>(c)] = kSign;
  for (char c : std::string_view("[]@.")) classes[static_cast<unsigned char>(c)] = kSpelled;
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsBrokenWordSign(char c) { return c == '-' || c == '_'; }
bool EndsSentence(char c) { return c == '.' || c == '?' || c == '!'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string_view Between(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

TextReflow::TextReflow(ReflowOptions options, std::function<void(std::string_view)> sink)
    : options_(std::move(options)), sink_(std::move(sink)) {
  out_.reserve(kSinkPiece);
}

TextReflow::LineFacts TextReflow::FactsOf(std::string_view line) {
  return {line.find('@') != std::string_view::npos, line.find('.') != std::string_view::npos, ShapeOf(line)};
}

void TextReflow::Line(std::string_view line) {
  BeginLine(FactsOf(line));
  LineText(line);
  EndLine();
}

void TextReflow::BeginLine(const LineFacts& facts) {
  facts_ = facts;
  replaceInLine_ = options_.emailRules && facts.holdsAt && facts.holdsDot;
  lineHasContent_ = false;
  collapseLast_ = 0;
  lineBlanks_.Clear();
}

void TextReflow::LineText(std::string_view piece) {
  const unsigned char stops = replaceInLine_ ? kSign | kSpelled : kSign;
  const char* const begin = piece.data();
  const char* const end = begin + piece.size();
  const char* span = begin;  // first character not yet passed on
  for (const char* p = begin; p < end; ++p) {
    const unsigned char what = kClasses[static_cast<unsigned char>(*p)] & stops;
    if (what == 0) continue;
    if (what == kSign) {
      // A sign repeating the character before it is dropped, so every run of one sign
      // shrinks to a single sign. The comparison is with the line as it came in.
      if (*p != (p == begin ? collapseLast_ : p[-1])) continue;
      LineContent(Between(span, p));
    } else {
      LineContent(Between(span, p));
      if (*p == '@') LineContent(options_.atText);
      if (*p == '.') LineContent(options_.dotText);
      // Square brackets are dropped.
    }
    span = p + 1;
  }
  LineContent(Between(span, end));
  if (!piece.empty()) collapseLast_ = piece.back();
}

void TextReflow::LineContent(std::string_view text) {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  if (!lineHasContent_) {
    // Blanks at the line's start are trimmed.
    while (begin < end && IsBlank(*begin)) ++begin;
    if (begin == end) return;
    lineHasContent_ = true;
    StartParagraphLine(*begin);
  }
  // Blanks at the end wait until something follows them on the same line.
  const char* last = end;  // just after the last character that is not blank
  while (last > begin && IsBlank(last[-1])) --last;
  if (last == begin) {
    lineBlanks_.Add(text);
    return;
  }
  if (heldSign_ != 0) {
    WriteChar(heldSign_);
    heldSign_ = 0;
  }
  if (!lineBlanks_.Empty()) {
    WriteBlanks(lineBlanks_);
    lineBlanks_.Clear();
  }
  paragraphOpen_ = true;
  paragraphLast_ = last[-1];
  if (IsBrokenWordSign(paragraphLast_)) {
    heldSign_ = paragraphLast_;
    Write(Between(begin, last - 1));
  } else {
    Write(Between(begin, last));
  }
  if (last != end) lineBlanks_.Add(Between(last, end));
}

void TextReflow::StartParagraphLine(char first) {
  if (!IsLowerLetter(first) && (previousLineEmpty_ || options_.emailRules)) {
    Emit();
  } else if (options_.lineWidths && paragraphOpen_ && previousLine_.length > 0) {
    // The rules look at the lines as they came in, but for the characters around the
    // break, which are P's last and the line's first after the e-mail rules.
    LineBreak lineBreak{previousLine_, previousLineEmpty_, facts_.shape};
    lineBreak.line.last = paragraphLast_;
    lineBreak.next.first = first;
    if (LineBreakEndsParagraph(lineBreak, *options_.lineWidths)) Emit();
  }
  if (heldSign_ != 0) {
    // A word broken at the line's end: the sign goes and the line joins directly.
    heldSign_ = 0;
  } else if (paragraphOpen_) {
    WriteChar(' ');
  }
}

void TextReflow::EndLine() {
  lineBlanks_.Clear();  // the line is trimmed at its end
  // A line with content ends in P's last character.
  if (lineHasContent_ ? EndsSentence(paragraphLast_) : !paragraphOpen_ || EndsSentence(paragraphLast_)) {
    Emit();
  }
  // Otherwise an empty line inside an unfinished sentence is a display break: skipped.
  previousLineEmpty_ = !lineHasContent_;
  // The rules of the line widths look across empty lines to the last one with content.
  if (lineHasContent_) previousLine_ = facts_.shape;
}

void TextReflow::Emit() {
  if (heldSign_ != 0) WriteChar(heldSign_);
  const bool paragraphEmpty = !paragraphOpen_;
  if (!previousParagraphEmpty_ || !paragraphEmpty) Write("\r\n");
  previousParagraphEmpty_ = paragraphEmpty;
  paragraphOpen_ = false;
  paragraphLast_ = 0;
  heldSign_ = 0;
}

void TextReflow::Finish() {
  if (paragraphOpen_) {
    if (heldSign_ != 0) WriteChar(heldSign_);
    Write("\r\n");
  }
  paragraphOpen_ = false;
  paragraphLast_ = 0;
  heldSign_ = 0;
  if (!out_.empty()) {
    sink_(out_);
    out_.clear();
  }
}

void TextReflow::Write(std::string_view s) {
  if (out_.size() + s.size() < kSinkPiece) {
    out_ += s;
    return;
  }
  // A large piece goes to the sink as it is rather than through out_.
  if (!out_.empty()) {
    sink_(out_);
    out_.clear();
  }
  if (s.size() >= kSinkPiece) {
    sink_(s);
  } else {
    out_ += s;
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

// What BeginLine is told of a line, gathered from its bytes as they are seen. "@" and
// "." are looked for only under the e-mail rules.
class LineFactsFinder {
 public:
  explicit LineFactsFinder(bool emailRules) : emailRules_(emailRules) {}

  void See(std::string_view bytes) {
    LineShape& shape = facts_.shape;
    if (emailRules_) {
      facts_.holdsAt = facts_.holdsAt || bytes.find('@') != std::string_view::npos;
      facts_.holdsDot = facts_.holdsDot || bytes.find('.') != std::string_view::npos;
    }
    std::size_t first = 0;  // the first byte of content in bytes
    if (!contentSeen_) {
      while (first < bytes.size() && IsBlank(bytes[first])) ++first;
      if (first == bytes.size()) {
        seen_ += bytes.size();
        return;
      }
      contentSeen_ = true;
      contentBegin_ = seen_ + first;
      shape.first = bytes[first];
    }
    for (std::size_t i = first; i < bytes.size() && !wordEnded_; ++i) {
      // Longer words need not be measured: no line has room for them.
      wordEnded_ = IsBlank(bytes[i]) || ++shape.firstWord >= LineWidths::kLongestCounted;
    }
    std::size_t end = bytes.size();
    while (end > first && IsBlank(bytes[end - 1])) --end;
    if (end > first) {
      // A TAB counts when content stands on both sides of it.
      const std::string_view content = bytes.substr(first, end - first);
      if (tabAfterContent_ || content.find('\t') != std::string_view::npos) shape.holdsTab = true;
      shape.last = bytes[end - 1];
      shape.length = seen_ + end - contentBegin_;
    }
    if (bytes.find('\t', end) != std::string_view::npos) tabAfterContent_ = true;
    seen_ += bytes.size();
  }
  const TextReflow::LineFacts& Facts() const { return facts_; }

 private:
  bool emailRules_;
  TextReflow::LineFacts facts_;
  std::size_t seen_ = 0, contentBegin_ = 0;
  bool contentSeen_ = false, wordEnded_ = false, tabAfterContent_ = false;
};

// Sees the rest of the line that goes on at offset `from` of the file; reads ahead
// without disturbing the caller's buffer. For lines longer than what the caller has read.
void ScanRestOfLine(platform::File& file, std::int64_t from, LineFactsFinder& finder) {
  std::vector<char> block(kReadBlock);
  for (;;) {
    const std::int64_t got = file.ReadAt(from, block.data(), block.size());
    if (got <= 0) return;
    const std::string_view seen(block.data(), static_cast<std::size_t>(got));
    const std::size_t lineEnd = seen.find_first_of("\r\n");
    finder.See(seen.substr(0, lineEnd));
    if (lineEnd != std::string_view::npos) return;
    from += got;
  }
}

// Next CR or LF of a block, found with memchr. The position of each is kept until the
// line start passes it, so a block with many lines but no CR (or no LF) is still
// searched once for it.
class LineEndFinder {
 public:
  void NewBlock(const char* data, std::size_t length) {
    data_ = data;
    length_ = length;
    nextCr_ = Find('\r', 0);
    nextLf_ = Find('\n', 0);
  }
  // The first line end at or after from, or the block's length.
  std::size_t From(std::size_t from) {
    if (nextCr_ < from) nextCr_ = Find('\r', from);
    if (nextLf_ < from) nextLf_ = Find('\n', from);
    return std::min(nextCr_, nextLf_);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    const void* at = std::memchr(data_ + from, c, length_ - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data_) : length_;
  }

  const char* data_ = nullptr;
  std::size_t length_ = 0, nextCr_ = 0, nextLf_ = 0;
};

// Measures the shape of every line of the file that is not empty (lines end at CR or
// LF), calling afterLine(0) after every block. False when reading failed or afterLine
// answered false (cancelled set).
bool MeasureLines(platform::File& file, LineWidths& widths, const std::function<bool(std::int64_t)>& afterLine,
                  bool& cancelled) {
  std::vector<char> block(kReadBlock);
  std::int64_t offset = 0;
  std::size_t lineLength = 0;   // bytes of the line so far
  std::size_t contentEnd = 0;   // just after its last byte that is not blank
  bool hasContent = false;
  std::size_t contentBegin = 0;
  bool firstWordEnded = false;
  LineShape shape;
  const auto endLine = [&] {
    if (hasContent) {
      shape.length = contentEnd - contentBegin;
      widths.Add(shape);
    }
    lineLength = contentEnd = contentBegin = 0;
    hasContent = firstWordEnded = false;
    shape = LineShape();
  };
  for (;;) {
    const std::int64_t got = file.ReadAt(offset, block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) break;
    offset += got;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      const char c = block[i];
      if (c == '\r' || c == '\n') {
        endLine();
      } else {
        if (!IsBlank(c)) {
          if (!hasContent) {
            contentBegin = lineLength;
            hasContent = true;
            shape.first = c;
          }
          contentEnd = lineLength + 1;
          shape.last = c;
          // Longer words need not be measured: no line has room for them.
          if (!firstWordEnded && shape.firstWord < LineWidths::kLongestCounted) ++shape.firstWord;
        } else if (hasContent) {
          firstWordEnded = true;
        }
        ++lineLength;
      }
    }
    if (afterLine && !afterLine(0)) {
      cancelled = true;
      return false;
    }
  }
  endLine();
  return true;
}

}  // namespace

ReflowOutcome ReflowFile(const std::string& source, const std::string& destination, const ReflowOptions& options,
                         const std::function<bool(std::int64_t bytesRead)>& afterLine) {
  platform::File in;
  if (!in.Open(source, platform::File::Mode::Read)) return ReflowOutcome::ReadFailed;
  LineWidths widths;
  bool cancelled = false;
  if (!MeasureLines(in, widths, afterLine, cancelled)) {
    return cancelled ? ReflowOutcome::Cancelled : ReflowOutcome::ReadFailed;
  }
  ReflowOptions measured = options;
  measured.lineWidths = &widths;
  platform::File out;
  if (!out.Open(destination, platform::File::Mode::Create)) return ReflowOutcome::WriteFailed;

  bool writeFailed = false;
  TextReflow reflow(measured, [&](std::string_view piece) {
    if (writeFailed) return;
    if (out.Write(piece.data(), piece.size()) != static_cast<std::int64_t>(piece.size())) writeFailed = true;
  });

  std::vector<char> buffer(kReadBlock);
  std::int64_t bufferStart = 0;  // file offset of buffer[0]
  std::size_t length = 0;        // bytes in buffer
  std::size_t i = 0;             // next byte to look at
  bool inLine = false;
  bool skipLf = false;  // the last line ended with a CR at the end of the buffer
  LineEndFinder lineEnds;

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
      lineEnds.NewBlock(buffer.data(), length);
    }
    if (skipLf) {
      skipLf = false;
      if (buffer[i] == '\n') {
        ++i;
        continue;
      }
    }
    const char* data = buffer.data();
    const std::size_t end = lineEnds.From(i);
    if (!inLine) {
      LineFactsFinder finder(options.emailRules);
      finder.See(std::string_view(data + i, end - i));
      if (end == length) ScanRestOfLine(in, bufferStart + static_cast<std::int64_t>(length), finder);
      reflow.BeginLine(finder.Facts());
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
