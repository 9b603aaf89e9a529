#pragma once
// The formatting dialog's reflow: lines broken for display are joined into paragraphs
// that end with ".", "?" or "!", one paragraph a line with CR LF after it. Runs of "-",
// "_", "=" and "*" shrink to one sign; with the e-mail rules on, a line that holds "@"
// and "." loses its square brackets and has every "@" and "." spelled out, and every
// line that begins with anything but a lower-case letter starts a new paragraph. Given
// the text's line widths, a short line (a heading, a title, a list entry) ends its
// paragraph unless the line after it was wrapped there for want of room, and a row of
// cells (a line with a TAB inside) always does (LineBreakEndsParagraph).
//
// TextReflow works on a stream: a line may be handed over in pieces and the output
// leaves through the sink as soon as it is known, so neither a line nor a paragraph is
// ever held whole (only a "-" or "_" ending the paragraph and a run of trailing blanks
// wait for what follows). Memory stays bounded whatever the input.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TextRoutines.h"

namespace orvane {

struct ReflowOptions {
  bool emailRules = false;         // the "/da" rules
  std::string atText = "@";        // what "@" becomes under the e-mail rules
  std::string dotText = ".";       // what "." becomes under the e-mail rules
  // The widths of the text's lines, measured by trimmed length before any rule applies;
  // without them every line without a sentence end goes on in the next. Not owned.
  const LineWidths* lineWidths = nullptr;
};

// Blanks held back, as runs of one character, so that a long run costs no memory.
class BlankRuns {
 public:
  // blanks may mix characters; each change of character starts a run.
  void Add(std::string_view blanks) {
    for (std::size_t i = 0; i < blanks.size();) {
      const char c = blanks[i];
      std::size_t n = 1;
      while (i + n < blanks.size() && blanks[i + n] == c) ++n;
      if (runs_.empty() || runs_.back().first != c) runs_.emplace_back(c, 0);
      runs_.back().second += n;
      i += n;
    }
  }
  bool Empty() const { return runs_.empty(); }
  void Clear() { runs_.clear(); }
  const std::vector<std::pair<char, std::size_t>>& Runs() const { return runs_; }

 private:
  std::vector<std::pair<char, std::size_t>> runs_;
};

class TextReflow {
 public:
  // sink receives the output in order, in pieces of any size.
  TextReflow(ReflowOptions options, std::function<void(std::string_view)> sink);

  // One line (without its line end) in one piece.
  void Line(std::string_view line);

  // What the reflow is told of a whole line before its text comes.
  struct LineFacts {
    bool holdsAt = false, holdsDot = false;  // "@" and "." (only the e-mail rules look at them)
    // The line's shape as it came in (only the rules of the line widths look at it). A
    // first word longer than LineWidths::kLongestCounted need not be measured to its end.
    LineShape shape;
  };
  static LineFacts FactsOf(std::string_view line);

  // One line in pieces: BeginLine, any number of LineText, EndLine.
  void BeginLine(const LineFacts& facts);
  void LineText(std::string_view piece);
  void EndLine();

  // Writes the paragraph still open. Call once, after the last line.
  void Finish();

 private:
  void LineContent(std::string_view text);  // after collapsing and the e-mail rules
  void StartParagraphLine(char first);       // at the line's first character that is not blank
  void Emit();
  void Write(std::string_view s);
  void WriteChar(char c);
  void WriteBlanks(const BlankRuns& blanks);

  ReflowOptions options_;
  std::function<void(std::string_view)> sink_;
  std::string out_;  // output waiting for the sink

  // The line being read.
  bool replaceInLine_ = false;
  bool lineHasContent_ = false;
  char collapseLast_ = 0;     // last character of the line as it came in
  BlankRuns lineBlanks_;      // trailing blanks of the line, held until more follows
  bool previousLineEmpty_ = false;  // L empty (L starts as "-")
  LineFacts facts_;
  LineShape previousLine_;  // the last line with content

  // The paragraph P, written as it grows. A blank between lines is written only when
  // text follows it, and blanks inside a line only when the line goes on after them, so
  // P never ends in a written blank. Only a final "-" or "_" waits, as the next line
  // may join the broken word and take it off.
  bool paragraphOpen_ = false;     // P holds a character that is not blank
  char paragraphLast_ = 0;         // P's last character that is not blank
  char heldSign_ = 0;              // that character when it is a "-" or "_" not yet written
  bool previousParagraphEmpty_ = false;  // Q empty (Q starts as "-")
};

enum class ReflowOutcome { Done, Cancelled, ReadFailed, WriteFailed };

// Reflows the file source into destination (created or emptied), reading it line by
// line: a line ends at CR LF, CR or LF. afterLine is called after every line with the
// number of bytes read so far; when it answers false the work stops (Cancelled) and
// destination is left as far as it got. The lines' widths are measured first, in a pass
// over the file during which afterLine is called after every block with 0. Never throws
// for file errors.
ReflowOutcome ReflowFile(const std::string& source, const std::string& destination, const ReflowOptions& options,
                         const std::function<bool(std::int64_t bytesRead)>& afterLine);

}  // namespace orvane
