#include "app/reading/ReaderProtocol.h"

#include <QChar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"

namespace orvane {

namespace reader {
namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsLetterOrDigit(char c) { return QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))).isLetterOrNumber(); }

int SizeOf(std::string_view text) {
  return static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max() - 1));
}

}  // namespace

bool NextMemoParagraph(std::string_view text, int& start, int& end, std::string& paragraph) {
  const int n = SizeOf(text);
  // at(k) is the character at 1-based position k.
  auto at = [&](int k) { return text[static_cast<std::size_t>(k - 1)]; };
  for (;;) {
    paragraph.clear();
    if (end >= n) return false;
    if (end < 0) end = 0;
    start = end + 1;
    ++end;
    while (end < n && IsLineBreak(at(end))) ++end;
    while (end < n && !IsLineBreak(at(end))) ++end;
    const std::string_view line = text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1));
    if (std::any_of(line.begin(), line.end(), [](char c) { return !IsBlankOrControl(c); })) {
      paragraph.assign(line);
      return true;
    }
  }
}

int PreviousMemoParagraphStart(std::string_view text, int paragraphStart) {
  if (paragraphStart <= 20) return 1;
  const int n = SizeOf(text);
  int i = std::min(paragraphStart - 1, n);
  if (i < 1) return 1;
  auto at = [&](int k) { return text[static_cast<std::size_t>(k - 1)]; };
  while (i > 1 && at(i) != '\r') --i;
  while (i > 1 && (IsLineBreak(at(i)) || at(i) == ' ')) --i;
  while (i > 1 && at(i) != '\r') --i;
  while (i < n && IsLineBreak(at(i))) ++i;
  return std::max(i, 1);
}

int ReadingStartEnd(int selStart, int textLength) {
  return (selStart >= 1 && selStart + 1 < textLength) ? selStart : 0;
}

int WordSelectionLength(std::string_view paragraph, int offset) {
  const int length = SizeOf(paragraph);
  if (offset < 0 || offset >= length) return 0;
  auto at = [&](int k) { return paragraph[static_cast<std::size_t>(k - 1)]; };
  int i = offset + 1;
  while (i < length && IsWordBreak(at(i))) ++i;
  while (i < length && !IsWordBreak(at(i))) ++i;
  if (IsWordBreak(at(i))) --i;
  return i - offset;
}

bool LastWordReported(std::string_view paragraph, int lastOffset) {
  const int n = SizeOf(paragraph);
  int i = std::clamp(lastOffset, 0, n);
  auto at = [&](int k) { return paragraph[static_cast<std::size_t>(k)]; };
  // The reported word (an offset may point at the blanks before it), then what follows.
  while (i < n && IsBlankOrControl(at(i))) ++i;
  while (i < n && !IsBlankOrControl(at(i))) ++i;
  for (; i < n; ++i) {
    if (IsLetterOrDigit(at(i))) return false;
  }
  return true;
}

}  // namespace reader

// ---------------------------------------------------------------------------------------

MemoReaderText::MemoReaderText(QPlainTextEdit* memo) : adapter_(memo) {
  if (memo) {
    watch_ = QObject::connect(memo->document(), &QTextDocument::contentsChanged, memo, [this] { stale_ = true; });
  }
}

MemoReaderText::~MemoReaderText() { QObject::disconnect(watch_); }

std::string_view MemoReaderText::Text() {
  if (!adapter_.Memo()) return {};
  if (stale_) {
    text_ = adapter_.Text();
    stale_ = false;
  }
  return text_;
}

int MemoReaderText::Length() { return adapter_.TextLength(); }

bool MemoReaderText::IsEmpty() { return adapter_.IsEmpty(); }

int MemoReaderText::SelStart() { return adapter_.SelStart(); }

void MemoReaderText::Select(int start, int length) {
  adapter_.Select(start, length);
  adapter_.ScrollSelectionIntoView();
}

void MemoReaderText::SetReading(bool reading) {
  QPlainTextEdit* memo = adapter_.Memo();
  if (!memo) return;
  if (reading) {
    memo->setFocus();
    adapter_.SetReadOnly(true);
  } else {
    adapter_.SetReadOnly(false);
    adapter_.SetSelLength(0);
  }
}

// ---------------------------------------------------------------------------------------

namespace {

constexpr int kButtonRefreshMs = 400;
constexpr int kWatchdogMs = 500;
constexpr std::int64_t kSilenceAfterLastWordMs = 800;
constexpr int kMoveSettleMs = 150;
constexpr int kCloseSettleMs = 350;

}  // namespace

ReaderProtocol::ReaderProtocol(QObject* owner, ReaderText& text) : text_(text), owner_(owner) {
  Timer1 = new QTimer(owner);
  Timer1->setInterval(kButtonRefreshMs);
  QObject::connect(Timer1, &QTimer::timeout, Timer1, [this] { UpdateButtons(); });
  FineFraseTimer = new QTimer(owner);
  FineFraseTimer->setInterval(kWatchdogMs);
  QObject::connect(FineFraseTimer, &QTimer::timeout, FineFraseTimer, [this] { WatchdogTimer(); });
}

ReaderProtocol::~ReaderProtocol() {
  // The timers belong to the owner, which may outlive the protocol by a moment.
  if (Timer1) Timer1->disconnect();
  if (FineFraseTimer) FineFraseTimer->disconnect();
}

bool ReaderProtocol::OwnsReading() const { return ReadingNumber != 0 && ReadingNumber == ReadingCounter; }

void ReaderProtocol::ShowButtons() {
  if (showButtons) showButtons(Buttons);
}

bool ReaderProtocol::PressRecorder(RecorderButton button) {
  RecorderPanel* panel = recorder ? recorder() : nullptr;
  if (!panel) return false;
  switch (button) {
    case RecorderButton::StartOrResume:
      return RecorderPanel::PressIfEnabled(panel->BitBtn11);
    case RecorderButton::Pause:
      return RecorderPanel::PressIfEnabled(panel->BitBtn16);
    case RecorderButton::Stop:
      return RecorderPanel::PressIfEnabled(panel->BitBtn13);
  }
  return false;
}

void ReaderProtocol::ArmWatchdog() {
  if (ReadingState == kReadingSpeaking && VoiceNotFullyCompatible && OwnsReading()) {
    if (!FineFraseTimer->isActive()) FineFraseTimer->start();
  } else {
    FineFraseTimer->stop();
  }
}

bool ReaderProtocol::GetNextParagraph(int& start, int& end, std::string& text) {
  return reader::NextMemoParagraph(text_.Text(), start, end, text);
}

int ReaderProtocol::PreviousParagraphStart(int paragraphStart) {
  return reader::PreviousMemoParagraphStart(text_.Text(), paragraphStart);
}

bool ReaderProtocol::TakeNextParagraph() { return GetNextParagraph(ParagraphStart, ParagraphEnd, ParagraphText); }

void ReaderProtocol::PlaceReadingStart() {
  ParagraphStart = 0;
  ParagraphEnd = reader::ReadingStartEnd(text_.SelStart(), text_.Length());
}

void ReaderProtocol::SpeakNextParagraph() {
  if (ReadingState != kReadingSpeaking || !OwnsReading()) return;
  const QPointer<QObject> alive(owner_);
  const bool found = TakeNextParagraph();
  if (!alive) return;
  // The reading may have been stopped, or taken by another window, while the paragraph
  // was looked for.
  if (ReadingState != kReadingSpeaking || !OwnsReading()) return;
  if (found) {
    // Offsets of the paragraph before mean nothing in this one.
    LastWordOffset = 0;
    SpeechReceiver receiver;
    receiver.owner = owner_;
    receiver.word = [this](std::int32_t offset) { OnWordSpoken(offset); };
    receiver.paragraphEnd = [this] { SpeakNextParagraph(); };
    if (SpeechBinding::Speak(ParagraphText, std::move(receiver))) return;
    // Without a bridge no paragraph end will ever come: the reading cannot go on.
  }
  EndOfText();
}

void ReaderProtocol::EndOfText() {
  EndReading();
  ReadingState = kReadingIdle;
  ReadingNumber = 0;
  UpdateButtons();
}

void ReaderProtocol::ShowWord(int start, int length) { text_.Select(start, length); }

void ReaderProtocol::OnWordSpoken(std::int32_t offset) {
  if (ReadingState == kReadingIdle || !OwnsReading()) return;
  WordSpoken(offset);
}

void ReaderProtocol::WordSpoken(std::int32_t offset) {
  int a = offset;
  if (a < 0) {
    // The paragraph's end: the caret goes after its last character, or before the line
    // break it ends with, so that what the user types next follows what was read.
    a = ParagraphEnd - ParagraphStart;
    if (!ParagraphText.empty() && !reader::IsLineBreak(ParagraphText.back())) ++a;
  }
  // The text may have changed while the reading was paused: keep the selection inside it.
  const int length = text_.Length();
  const long long wanted = static_cast<long long>(a) + ParagraphStart - 1;
  const int start = static_cast<int>(std::clamp<long long>(wanted, 0, length));
  // At the paragraph's end nothing is selected, also when the text's last line has no
  // line break for the caret to stop before.
  const int word = offset < 0 ? 0 : reader::WordSelectionLength(ParagraphText, a);
  const int selection = std::clamp(word, 0, length - start);
  ShowWord(start, selection);
  LastWordTime = platform::ClockMs();
  LastWordOffset = a;
}

void ReaderProtocol::BeginReading() {
  text_.SetReading(true);
  if (DrivesRecorder() && RegistrazioneAvvioAutomatico && !RecordingActive) PressRecorder(RecorderButton::StartOrResume);
}

void ReaderProtocol::EndReading() {
  text_.SetReading(false);
  if (DrivesRecorder() && RegistrazioneStopAutomatico && RecordingActive) PressRecorder(RecorderButton::Stop);
}

void ReaderProtocol::UpdateButtons() {
  const bool own = OwnsReading();
  const bool speaking = ReadingState == kReadingSpeaking;
  const bool paused = ReadingState == kReadingPaused;
  // Read starts a reading when nothing is read and resumes this window's own paused one;
  // it never lets a window start while another reads or is paused.
  Buttons.read = HasTextToRead() && (ReadingState == kReadingIdle || (paused && own));
  Buttons.pause = speaking && own;
  Buttons.stop = (speaking || paused) && own;
  Buttons.previous = speaking && own;
  Buttons.next = speaking && own;
  Buttons.previousPage = speaking && own;
  Buttons.nextPage = speaking && own;
  Buttons.editing = ReadingState == kReadingIdle || !own;
  ShowButtons();
}

void ReaderProtocol::Read() {
  if (!Buttons.read || text_.IsEmpty()) return;
  LastWordTime = platform::ClockMs();
  if (ReadingState == kReadingIdle) {
    BeginReading();
    // 0 means "not reading", so the counter skips it when it wraps.
    ReadingCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadingCounter) + 1u);
    if (ReadingCounter == 0) ReadingCounter = 1;
    ReadingNumber = ReadingCounter;
    ReadingState = kReadingSpeaking;
    UpdateButtons();
    ParagraphText.clear();
    const QPointer<QObject> alive(owner_);
    PlaceReadingStart();
    if (!alive) return;
    SpeakNextParagraph();
    if (!alive) return;
  } else if (ReadingState == kReadingPaused && OwnsReading()) {
    const QPointer<QObject> alive(owner_);
    ShowReadingPosition();
    if (!alive || ReadingState != kReadingPaused || !OwnsReading()) return;
    ReadingState = kReadingSpeaking;
    UpdateButtons();
    SpeechBinding::Resume();
    if (DrivesRecorder() && RegistrazionePausaAutomatica) PressRecorder(RecorderButton::StartOrResume);
  }
  LastWordTime = platform::ClockMs();
  ArmWatchdog();
}

void ReaderProtocol::Pause() {
  if (!Buttons.pause || ReadingState != kReadingSpeaking || !OwnsReading()) return;
  ReadingState = kReadingPaused;
  UpdateButtons();
  SpeechBinding::Pause();
  if (DrivesRecorder() && RegistrazionePausaAutomatica) PressRecorder(RecorderButton::Pause);
}

void ReaderProtocol::Stop() {
  if (!Buttons.stop || ReadingState == kReadingIdle || !OwnsReading()) return;
  StopReading();
}

void ReaderProtocol::StopReading() {
  // The engine is never stopped while paused.
  if (ReadingState == kReadingPaused) {
    ReadingState = kReadingSpeaking;
    SpeechBinding::Resume();
  }
  EndReading();
  ReadingNumber = 0;
  ReadingState = kReadingIdle;
  UpdateButtons();
  // Errors of the engine's stop are swallowed by the binding.
  SpeechBinding::Stop();
}

void ReaderProtocol::NextParagraph() { Move(ReadingMove::NextParagraph, Buttons.next); }

void ReaderProtocol::PreviousParagraph() { Move(ReadingMove::PreviousParagraph, Buttons.previous); }

void ReaderProtocol::NextPage() { Move(ReadingMove::NextPage, Buttons.nextPage); }

void ReaderProtocol::PreviousPage() { Move(ReadingMove::PreviousPage, Buttons.previousPage); }

void ReaderProtocol::MoveReadingPosition(ReadingMove move) {
  if (move == ReadingMove::PreviousParagraph || move == ReadingMove::PreviousPage) {
    ParagraphStart = PreviousParagraphStart(ParagraphStart);
    ParagraphEnd = ParagraphStart - 1;
  } else {
    ParagraphStart = ParagraphEnd + 1;
  }
}

void ReaderProtocol::Move(ReadingMove move, bool& button) {
  if (!button) return;
  button = false;
  ShowButtons();
  if (ReadingState == kReadingIdle || !OwnsReading()) return;
  Timer1->stop();
  FineFraseTimer->stop();
  if (ReadingState == kReadingPaused) {
    ReadingState = kReadingSpeaking;
    SpeechBinding::Resume();
  }
  // Idle while the engine settles, so that events of the interrupted paragraph are ignored.
  ReadingState = kReadingIdle;
  SpeechBinding::Stop();
  const QPointer<QObject> alive(owner_);
  platform::PumpFor(kMoveSettleMs);
  if (!alive) return;
  if (!OwnsReading()) {
    // Another window began reading during the wait: this reading is over, and the state
    // now belongs to the other one.
    ReadingNumber = 0;
    text_.SetReading(false);
    UpdateButtons();
    Timer1->start();
    return;
  }
  MoveReadingPosition(move);
  if (!alive) return;
  LastWordOffset = 0;
  ParagraphText.clear();
  ReadingState = kReadingSpeaking;
  SpeakNextParagraph();
  if (!alive) return;
  LastWordTime = platform::ClockMs();
  UpdateButtons();
  Timer1->start();
  ArmWatchdog();
}

void ReaderProtocol::WatchdogTimer() {
  if (ReadingState != kReadingSpeaking || !VoiceNotFullyCompatible || !OwnsReading()) {
    FineFraseTimer->stop();
    return;
  }
  const std::int64_t now = platform::ClockMs();
  if (now - LastWordTime <= kSilenceAfterLastWordMs) return;
  // Judged on what is left after the last reported word: trailing blanks and punctuation
  // that no engine reports as a word must not keep the reading waiting for good.
  if (reader::LastWordReported(ParagraphText, LastWordOffset)) SpeakNextParagraph();
  // A paragraph with words left gets another 800 ms.
  LastWordTime = now;
}

void ReaderProtocol::CloseQuery() {
  if (ReadingState == kReadingIdle || !OwnsReading()) return;
  StopReading();
  platform::PumpFor(kCloseSettleMs);
}

void ReaderProtocol::Abandon() {
  if (Timer1) Timer1->stop();
  if (FineFraseTimer) FineFraseTimer->stop();
  if (ReadingState == kReadingIdle || !OwnsReading()) {
    ReadingNumber = 0;
    return;
  }
  if (ReadingState == kReadingPaused) SpeechBinding::Resume();
  ReadingNumber = 0;
  ReadingState = kReadingIdle;
  SpeechBinding::Stop();
}

}  // namespace orvane
