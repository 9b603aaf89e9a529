#pragma once
// The speech engine behind the library's entry points: espeak-ng voices, synthesis on a
// worker thread, playback through the sound server on a player thread.
//
// Threads. The entry points may be called from any thread, one call at a time per thread.
// The word and paragraph-end callbacks are called on the engine's player thread, never on
// the caller's; a program with a user interface posts them on to its own main thread. A
// callback may call any entry point: Speak from inside a callback starts the next
// paragraph, Stop ends the current one. No engine lock is held while a callback runs.
//
// Stopping. When Stop, Speak, Pause or Finalize returns, no callback of the paragraph they
// stopped or paused is running or will start (a callback that was running on the player
// thread has been waited for, so it must not wait for the calling thread itself).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <espeak-ng/speak_lib.h>

#include "speech/SpeechBridgeAbi.h"
#include "speech/SpeechText.h"

namespace orvane::speech {

struct Voice {
  std::string name;        // code page 1252
  std::string identifier;  // the synthesiser's voice file, e.g. "roa/it"
  std::string language;    // its first language tag, e.g. "it"
  std::int32_t language_id = 0;
};

// Hooks for the benchmark that measures the engine's timing. Called on the player thread.
class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  // The first samples of a paragraph have just been handed to the sound output.
  virtual void FirstSamplesWritten(std::chrono::steady_clock::time_point) {}
  // A word event is about to be delivered: the word starts at word_sample of the
  // paragraph's audio; wall_us is the system clock now, in microseconds since the epoch.
  virtual void WordDue(std::int32_t /*offset*/, std::int64_t /*word_sample*/, std::int64_t /*wall_us*/,
                       int /*sample_rate*/) {}
  // The sound server reported that played_sample of the current paragraph was playing at
  // wall_us (system clock). Called on the sound server connection's thread.
  virtual void PlaybackReport(std::int64_t /*wall_us*/, std::int64_t /*played_sample*/) {}
};

class SpeechEngine {
 public:
  static SpeechEngine& Instance();
  ~SpeechEngine();
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  // Starts the synthesiser and the threads and lists the voices. Reads the environment:
  // ORVANE_SPEECH_AUDIO=none plays nothing and delivers the events as fast as synthesis
  // goes. Calling it again does nothing; the other calls initialise on demand.
  void Initialize();
  // Stops speaking and ends the threads; the synthesiser stays loaded for the next
  // Initialize. From inside a callback it only stops speaking (a thread cannot wait for
  // itself to end).
  void Finalize();

  int VoiceCount();
  // Voice index from 1; false out of range.
  bool VoiceAt(int index, Voice& voice);
  // False when index is out of range or the synthesiser cannot load the voice; the
  // voice selected before stays.
  bool SelectVoice(int index);
  // Index from 1 of the voice in use; 0 when there is none.
  int CurrentVoice();

  // Speaks a code page 1252 paragraph and returns at once; a paragraph being spoken is
  // stopped first. Word events carry the 0-based offset of each word's first character
  // when playback reaches it, then -1 after the last sample has played, then the
  // paragraph-end callback. Null callbacks are skipped; a null text is an empty one.
  void Speak(const char* text, ParagraphEndCallback on_end, std::intptr_t end_context, WordCallback on_word,
             std::intptr_t word_context);
  void Stop();
  void Pause();
  void Resume();

  int Volume() const { return volume_.load(); }
  void SetVolume(int volume);  // clamped to 0..100; scales the samples
  int Speed() const { return speed_.load(); }
  void SetSpeed(int speed);  // clamped to 0..20; 10 is the synthesiser's normal rate

  // The synthesiser's rate in words per minute for a speed of 0..20.
  static int RateOfSpeed(int speed);

  void SetObserver(EngineObserver* observer) { observer_.store(observer); }

 private:
  struct WordMark {
    std::int64_t sample;
    std::int32_t offset;
  };
  struct Paragraph {
    std::uint64_t generation = 0;
    std::string text;
    ParagraphEndCallback on_end = nullptr;
    std::intptr_t end_context = 0;
    WordCallback on_word = nullptr;
    std::intptr_t word_context = 0;
    // Filled by the synthesis thread, emptied by the player thread; guarded by mutex_.
    std::vector<std::int16_t> pcm;
    std::size_t pcm_head = 0;
    std::deque<WordMark> words;
    std::int64_t synthesized = 0;
    std::int64_t played = 0;
    bool synth_started = false;
    bool synth_done = false;
    bool end_word_sent = false;
  };
  enum class AudioMode { Sound, None };

  SpeechEngine() = default;
  bool EnsureInitialized();
  bool OnPlayerThread() const { return std::this_thread::get_id() == player_id_.load(); }
  // Ends the current paragraph and, from a thread other than the player, waits for a
  // callback in progress. Needs mutex_ held through lock.
  void CancelLocked(std::unique_lock<std::mutex>& lock, bool clear_pause);
  void WaitForDeliveryLocked(std::unique_lock<std::mutex>& lock);
  template <typename Call>
  bool DeliverLocked(std::unique_lock<std::mutex>& lock, const Paragraph& paragraph, Call call);

  void SynthesisThread();
  void Synthesize(Paragraph& paragraph, int voice, int speed);
  static int SynthCallback(short* wav, int count, espeak_EVENT* events);
  int OnSynthesized(const short* wav, int count, const espeak_EVENT* events);

  void PlayerThread();

  // Lifecycle; lifecycle_mutex_ is never taken on the player thread.
  std::mutex lifecycle_mutex_;
  bool initialized_ = false;  // written under lifecycle_mutex_ and mutex_
  AudioMode mode_ = AudioMode::Sound;
  int sample_rate_ = 22050;
  bool synthesizer_started_ = false;  // guarded by synthesizer_mutex_
  bool synthesizer_ready_ = false;
  std::thread synth_thread_;
  std::thread player_thread_;
  std::atomic<std::thread::id> player_id_{};

  // Speaking state, guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Paragraph> current_;
  bool paused_ = false;
  bool quit_threads_ = false;
  bool delivering_ = false;
  bool delivery_cancelled_ = false;  // another thread stopped the paragraph of the running callback
  std::vector<Voice> voices_;
  int selected_voice_ = 0;

  // The synthesiser is one global object: only one thread uses it at a time.
  std::mutex synthesizer_mutex_;
  int applied_voice_ = 0;
  Paragraph* synthesizing_ = nullptr;  // synthesis thread only
  std::unique_ptr<WordOffsetMapper> mapper_;

  std::atomic<int> volume_{100};
  std::atomic<int> speed_{10};
  std::atomic<EngineObserver*> observer_{nullptr};
};

}  // namespace orvane::speech
