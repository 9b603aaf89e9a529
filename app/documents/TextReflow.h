#pragma once
// The formatting dialog's reflow: lines broken for display are joined into paragraphs
// that end with ".", "?" or "!", one paragraph a line with CR LF after it. Runs of "-",
// "_", "=" and "*" shrink to one sign; with the e-mail rules on, a line that holds "@"
// and "." loses its square brackets and has every "@" and "." spelled out, and every
// line that begins with anything but a lower-case letter starts a new paragraph.
//
// TextReflow works on a stream: a line may be handed over in pieces and the output
// leaves through the sink as soon as it is known, so neither a line nor a paragraph is
// ever held whole (only the last character of the paragraph and a run of trailing
// blanks wait for what follows). Memory stays bounded whatever the input.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

struct ReflowOptions {
  bool emailRules = false;         // the "/da" rules
  std::string atText = "@";        // what "@" becomes under the e-mail rules
  std::string dotText = ".";       // what "." becomes under the e-mail rules
};

// Blanks held back, as runs of one character, so that a long run costs no memory.
class BlankRuns {
 public:
  void Add(char c) {
    if (runs_.empty() || runs_.back().first != c) runs_.emplace_back(c, 0);
    ++runs_.back().second;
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

  // One line in pieces: BeginLine, any number of LineText, EndLine. lineHoldsAt and
  // lineHoldsDot tell whether the whole line holds "@" and "." (only the e-mail rules
  // look at them).
  void BeginLine(bool lineHoldsAt, bool lineHoldsDot);
  void LineText(std::string_view piece);
  void EndLine();

  // Writes the paragraph still open. Call once, after the last line.
  void Finish();

 private:
  void LineChar(char c);       // after collapsing and the e-mail rules
  void LineContentChar(char c);  // after trimming the line's start
  void StartParagraphLine(char first);  // at the line's first character that is not blank
  void AddToParagraph(char c);
  void AddBlank();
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
  char collapseLast_ = 0;     // last character that passed the collapsing
  BlankRuns lineBlanks_;      // trailing blanks of the line, held until more follows
  char lineLast_ = 0;         // last character of the line that is not blank
  bool previousLineEmpty_ = false;  // L empty (L starts as "-")

  // The paragraph P: written as it grows, but for its last character (it may still be
  // taken off by a following "-" join) and its trailing blanks (trimmed at the end).
  bool paragraphOpen_ = false;     // P is not empty (something was added since the last emit)
  bool paragraphStarted_ = false;  // P holds a character that is not blank, already passed on
  bool hasHeld_ = false;
  char held_ = 0;                  // P's last character that is not blank
  BlankRuns paragraphBlanks_;      // blanks after held_
  char paragraphLast_ = 0;         // P's very last character
  bool previousParagraphEmpty_ = false;  // Q empty (Q starts as "-")
};

enum class ReflowOutcome { Done, Cancelled, ReadFailed, WriteFailed };

// Reflows the file source into destination (created or emptied), reading it line by
// line: a line ends at CR LF, CR or LF. afterLine is called after every line with the
// number of bytes read so far; when it answers false the work stops (Cancelled) and
// destination is left as far as it got. Never throws for file errors.
ReflowOutcome ReflowFile(const std::string& source, const std::string& destination, const ReflowOptions& options,
                         const std::function<bool(std::int64_t bytesRead)>& afterLine);

}  // namespace orvane
