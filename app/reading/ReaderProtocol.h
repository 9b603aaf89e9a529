#pragma once
// The reader protocol: how a reader window speaks its text paragraph by paragraph through
// the speech binding, shows the word being spoken, pauses, resumes, stops, skips forward
// and back, copes with voices that never report a paragraph's end, and presses the
// recorder's buttons along with it. Every reader window (free text, converted documents,
// web pages, PDF documents) keeps one ReaderProtocol and overrides the few steps where it
// differs: finding paragraphs, moving back, showing the word, and the window's own part of
// beginning and ending a reading.
//
// Reading is one activity for the whole program (app/ReadingState.h). A window takes a
// new ReadingNumber from ReadingCounter when it begins reading and acts on its buttons
// and on speech events only while the counter still holds that number.
//
// Main thread only. Times come from platform::ClockMs(), waits pump through
// platform::PumpFor(), so tests drive both.
#include <QPlainTextEdit>  // MemoAdapter's inline members need the whole class
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/controls/MemoAdapter.h"

class QObject;
class QTimer;

namespace orvane {

class RecorderPanel;

// The steps of the protocol that need no window, on code page 1252 text. Positions named
// "1-based" count the first character as 1, as the protocol's fields do.
namespace reader {

// True for CR and LF.
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// True for the characters a paragraph is split at: blanks, CR and LF.
inline bool IsWordBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The next paragraph of a memo text after 1-based position end that holds more than blanks
// and control characters: one line, from just after end (so it may begin with the line
// breaks before the line) to the line's CR or LF, or to the text's last character.
// Answers false, with paragraph empty, when no such paragraph is left.
bool NextMemoParagraph(std::string_view text, int& start, int& end, std::string& paragraph);

// Where reading goes on after "previous paragraph" in a memo text when the interrupted
// paragraph starts at 1-based paragraphStart: the start of the line before the
// interrupted one, blank lines skipped; the top of the text when paragraphStart is 20 or
// less. 1-based, at least 1.
int PreviousMemoParagraphStart(std::string_view text, int paragraphStart);

// The ParagraphEnd a reading from the caret begins after: the caret's 0-based position,
// except 0 (the top) when the caret is at the very start or at the end of the text.
int ReadingStartEnd(int selStart, int textLength);

// How many characters to select for the word reported at 0-based offset in paragraph:
// the word that begins there, with any blanks and line breaks before it, never its
// trailing blank. 0 for an offset outside the paragraph.
int WordSelectionLength(std::string_view paragraph, int offset);

// Whether the word reported last, at 0-based lastOffset, is the paragraph's last: after it
// nothing is left but blanks, control characters and tokens without a letter or digit
// (punctuation that no engine reports as a word).
bool LastWordReported(std::string_view paragraph, int lastOffset);

}  // namespace reader

// The text a reader speaks from and shows the spoken word in, with the protocol's view of
// positions: 0-based, code page 1252, a CR LF line end counting two.
class ReaderText {
 public:
  virtual ~ReaderText() = default;
  // The whole text; valid until the text changes or the next call.
  virtual std::string_view Text() = 0;
  virtual int Length() = 0;
  virtual bool IsEmpty() = 0;
  // The caret (the selection's start).
  virtual int SelStart() = 0;
  // Selects length characters from start (both within the text) and brings them into view.
  virtual void Select(int start, int length) = 0;
  // While reading the text is read-only and has the focus; after, it is writable again
  // with nothing selected (the caret stays where the reading left it).
  virtual void SetReading(bool reading) = 0;
};

// A memo (QPlainTextEdit) as a ReaderText, through the memo adapter. The text is
// converted once after each change, not on every paragraph.
class MemoReaderText final : public ReaderText {
 public:
  explicit MemoReaderText(QPlainTextEdit* memo);
  ~MemoReaderText() override;

  MemoAdapter& Adapter() { return adapter_; }

  std::string_view Text() override;
  int Length() override;
  bool IsEmpty() override;
  int SelStart() override;
  void Select(int start, int length) override;
  void SetReading(bool reading) override;

 private:
  MemoAdapter adapter_;
  QMetaObject::Connection watch_;
  std::string text_;
  bool stale_ = true;
};

// Which of a reader window's buttons are enabled.
struct ReaderButtonStates {
  bool read = false;
  bool pause = false;
  bool stop = false;
  bool previous = false;
  bool next = false;
  bool previousPage = false;  // page moves during a reading, for windows that have them
  bool nextPage = false;
  bool editing = true;  // the window's editing tools
  bool operator==(const ReaderButtonStates&) const = default;
};

// Where a reader moves its reading when one of the move buttons is pressed.
enum class ReadingMove { PreviousParagraph, NextParagraph, PreviousPage, NextPage };

class ReaderProtocol {
 public:
  // owner is the reader window: the timers are its children, and speech events reach the
  // protocol only while owner lives. The protocol must not outlive owner or text; a window
  // keeps it as a member and calls Abandon() from its destructor.
  ReaderProtocol(QObject* owner, ReaderText& text);
  virtual ~ReaderProtocol();
  ReaderProtocol(const ReaderProtocol&) = delete;
  ReaderProtocol& operator=(const ReaderProtocol&) = delete;

  // The fields every reader window keeps.
  std::int32_t ReadingNumber = 0;  // 0 while the window does not read
  int ParagraphStart = 0;          // 1-based, first character of the paragraph spoken
  int ParagraphEnd = 0;            // 1-based, its last character; the next search begins after it
  std::string ParagraphText;       // what the engine got; word offsets are 0-based in it
  int LastWordOffset = 0;
  std::int64_t LastWordTime = 0;   // ClockMs() at the last word, Read, previous or next

  // The window's buttons as the protocol last set them; the handlers act only on enabled ones.
  ReaderButtonStates Buttons;
  QTimer* Timer1 = nullptr;          // every 400 ms: UpdateButtons
  QTimer* FineFraseTimer = nullptr;  // every 500 ms while armed: WatchdogTimer

  // Shows Buttons on the window's widgets; called whenever they may have changed.
  std::function<void(const ReaderButtonStates&)> showButtons;
  // The recorder panel whose buttons the reading presses; empty or nullptr: none.
  std::function<RecorderPanel*()> recorder;

  // The window owns the reading: it began it and no other window began one since.
  bool OwnsReading() const;

  // Button handlers. Each does nothing unless its button is enabled.
  void Read();
  void Pause();
  void Stop();
  void PreviousParagraph();
  void NextParagraph();
  // Page moves share the paragraph moves' way of stopping and restarting; where they land
  // is the window's (MoveReadingPosition).
  void PreviousPage();
  void NextPage();
  // The end-of-paragraph watchdog, for voices that never report a paragraph's end: when
  // more than 800 ms passed since the last word and that word was the paragraph's last,
  // it speaks the next paragraph itself.
  void WatchdogTimer();
  // Closing the window: when it owns a reading, stop it and let 350 ms of events run.
  void CloseQuery();
  // The window is going away without closing: it lets go of a reading it owns, so that
  // the other windows can read again. Touches neither the text nor the recorder.
  void Abandon();

  // The protocol itself.
  virtual bool GetNextParagraph(int& start, int& end, std::string& text);
  // Speaks the next paragraph, or ends the reading when there is none; also the paragraph
  // end callback. Acts only while speaking and owning the reading, so events of a stopped
  // or foreign reading are ignored.
  void SpeakNextParagraph();
  // The word callback: offset is 0-based in ParagraphText, below 0 the paragraph's end.
  // Acts only while reading and owning the reading; the word itself is WordSpoken's.
  void OnWordSpoken(std::int32_t offset);
  virtual void BeginReading();
  virtual void EndReading();
  virtual void UpdateButtons();

 protected:
  // The hooks below may let events run; the protocol checks after each that the window
  // still lives before it goes on.

  // Takes the next paragraph into the window's position fields and ParagraphText; false at
  // the end of the text. By default GetNextParagraph over ParagraphStart and ParagraphEnd;
  // a window that keeps its position otherwise (a page and a paragraph index) passes its own.
  virtual bool TakeNextParagraph();
  // Read pressed while nothing is read: where the reading begins. By default at the caret.
  virtual void PlaceReadingStart();
  // Read pressed in the window's own paused reading, just before the engine resumes.
  virtual void ShowReadingPosition() {}
  // After a move button, with the engine stopped: the position SpeakNextParagraph goes on
  // from. By default the memo's paragraphs; a page move moves like a paragraph move.
  virtual void MoveReadingPosition(ReadingMove move);
  // The word reported at offset (below 0: the paragraph's end): shows it and keeps
  // LastWordOffset and LastWordTime. By default selects it in the text.
  virtual void WordSpoken(std::int32_t offset);
  // 1-based position reading goes back to for "previous paragraph".
  virtual int PreviousParagraphStart(int paragraphStart);
  // Shows the word at 0-based text position start; the protocol has kept both within the text.
  virtual void ShowWord(int start, int length);
  // False for a window that must leave the recorder alone.
  virtual bool DrivesRecorder() const { return true; }
  // Whether there is something for Read to read: by default the text; a window that takes
  // its text when Read is pressed always has.
  virtual bool HasTextToRead() { return !text_.IsEmpty(); }

  enum class RecorderButton { StartOrResume, Pause, Stop };
  // Presses the recorder's button when there is a recorder and the button is enabled.
  bool PressRecorder(RecorderButton button);

  ReaderText& text_;

 private:
  void StopReading();
  void Move(ReadingMove move, bool& button);
  void ArmWatchdog();
  void EndOfText();
  void ShowButtons();

  QPointer<QObject> owner_;
};

}  // namespace orvane
