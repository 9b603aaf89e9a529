#include "speech/SpeechEngine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/text/Cp1252.h"
#include "speech/AudioSink.h"
#include "speech/LanguageIds.h"
#include "speech/PulseOutput.h"

namespace orvane::speech {
namespace {

using namespace std::chrono_literals;

// How far synthesis may run ahead of playback, in seconds of audio: enough to ride out a
// busy machine, small enough that a long paragraph is not held in memory whole.
constexpr int kAheadSeconds = 2;
// How often the player looks at the playback position while a paragraph plays.
constexpr std::chrono::microseconds kPlayerTick = 3ms;
constexpr std::chrono::microseconds kShortestWait = 200us;
// Chunk length the synthesiser hands over, in milliseconds: short, so the first samples
// of a paragraph reach the sound server quickly.
constexpr int kSynthChunkMs = 20;

std::string LocaleLanguageTag() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string tag;
    for (const char* c = value; *c && *c != '.' && *c != '@'; ++c) {
      tag.push_back(*c == '_' ? '-' : (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c);
    }
    return tag;
  }
  return {};
}

// The voice the engine starts with: the one of the user's language when there is one,
// otherwise the synthesiser's own default, English.
int DefaultVoiceIndex(const std::vector<Voice>& voices) {
  const std::string locale = LocaleLanguageTag();
  const std::string language = locale.substr(0, locale.find('-'));
  auto find = [&](auto match) -> int {
    for (std::size_t i = 0; i < voices.size(); ++i) {
      if (match(voices[i])) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  int index = 0;
  if (!locale.empty() && locale != "c" && locale != "posix") {
    index = find([&](const Voice& v) { return v.language == locale; });
    if (!index) index = find([&](const Voice& v) { return v.language == language; });
  }
  if (!index) index = find([](const Voice& v) { return v.identifier == "gmw/en"; });
  if (!index) index = find([](const Voice& v) { return v.language.rfind("en", 0) == 0; });
  if (!index && !voices.empty()) index = 1;
  return index;
}

std::vector<Voice> ListVoices() {
  std::vector<Voice> list;
  const espeak_VOICE** voices = espeak_ListVoices(nullptr);
  for (int i = 0; voices && voices[i]; ++i) {
    const espeak_VOICE* v = voices[i];
    Voice voice;
    voice.name = Utf8ToCp1252(v->name ? v->name : "");
    voice.identifier = v->identifier ? v->identifier : "";
    // languages: a priority byte, a zero-terminated tag, repeated; the first is the main one.
    if (v->languages && v->languages[0]) voice.language = v->languages + 1;
    voice.language_id = LanguageIdOfTag(voice.language);
    if (!voice.identifier.empty()) list.push_back(std::move(voice));
  }
  return list;
}

}  // namespace

SpeechEngine& SpeechEngine::Instance() {
  static SpeechEngine engine;
  return engine;
}

SpeechEngine::~SpeechEngine() { Finalize(); }

int SpeechEngine::RateOfSpeed(int speed) {
  speed = std::clamp(speed, 0, 20);
  if (speed <= 10) return espeakRATE_MINIMUM + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * speed / 10;
  return espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * (speed - 10) / 10;
}

void SpeechEngine::SetVolume(int volume) { volume_.store(std::clamp(volume, 0, 100)); }

void SpeechEngine::SetSpeed(int speed) { speed_.store(std::clamp(speed, 0, 20)); }

// ---- lifecycle ----

void SpeechEngine::Initialize() {
  if (OnPlayerThread()) return;  // the engine is running, or finalising and waiting for this callback
  std::lock_guard life(lifecycle_mutex_);
  if (initialized_) return;

  const char* audio = std::getenv("ORVANE_SPEECH_AUDIO");
  mode_ = audio && std::strcmp(audio, "none") == 0 ? AudioMode::None : AudioMode::Sound;

  bool first_start = false;
  std::vector<Voice> voices;
  int default_voice = 0;
  {
    std::lock_guard synth(synthesizer_mutex_);
    // The synthesiser starts once per process and is never terminated: its termination
    // can hang on its own internal threads. The library stays loaded for the same reason
    // (linked with -z nodelete), so those threads never outlive its code.
    if (!synthesizer_started_) {
      synthesizer_started_ = true;
      first_start = true;
      // DONT_EXIT: without its data the synthesiser would end the whole program.
      const int rate =
          espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kSynthChunkMs, nullptr, espeakINITIALIZE_DONT_EXIT);
      synthesizer_ready_ = rate > 0;
      if (synthesizer_ready_) {
        sample_rate_ = rate;
        espeak_SetSynthCallback(&SpeechEngine::SynthCallback);
        voices = ListVoices();
        default_voice = DefaultVoiceIndex(voices);
        if (default_voice &&
            espeak_SetVoiceByName(voices[static_cast<std::size_t>(default_voice) - 1].identifier.c_str()) == EE_OK) {
          applied_voice_ = default_voice;
        }
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (first_start) {
      voices_ = std::move(voices);
      selected_voice_ = applied_voice_ ? applied_voice_ : default_voice;
    }
    quit_threads_ = false;
    paused_ = false;
    current_.reset();
    initialized_ = true;
  }
  synth_thread_ = std::thread(&SpeechEngine::SynthesisThread, this);
  player_thread_ = std::thread(&SpeechEngine::PlayerThread, this);
  player_id_.store(player_thread_.get_id());
}

bool SpeechEngine::EnsureInitialized() {
  if (OnPlayerThread()) {
    std::lock_guard lock(mutex_);
    return initialized_ && !quit_threads_;
  }
  Initialize();
  return true;
}

void SpeechEngine::Finalize() {
  if (OnPlayerThread()) {
    Stop();
    return;
  }
  std::lock_guard life(lifecycle_mutex_);
  if (!initialized_) return;
  {
    std::unique_lock lock(mutex_);
    CancelLocked(lock, true);
    quit_threads_ = true;
    changed_.notify_all();
  }
  synth_thread_.join();
  player_thread_.join();
  player_id_.store(std::thread::id());
  std::lock_guard lock(mutex_);
  initialized_ = false;
}

// ---- voices ----

int SpeechEngine::VoiceCount() {
  if (!EnsureInitialized()) return 0;
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

bool SpeechEngine::VoiceAt(int index, Voice& voice) {
  if (!EnsureInitialized()) return false;
  std::lock_guard lock(mutex_);
  if (index < 1 || index > static_cast<int>(voices_.size())) return false;
  voice = voices_[static_cast<std::size_t>(index) - 1];
  return true;
}

bool SpeechEngine::SelectVoice(int index) {
  if (!EnsureInitialized()) return false;
  std::string identifier;
  {
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(voices_.size())) return false;
    identifier = voices_[static_cast<std::size_t>(index) - 1].identifier;
  }
  bool accepted = true;
  {
    // While a paragraph is being synthesised the voice changes with the next one.
    std::unique_lock synth(synthesizer_mutex_, std::try_to_lock);
    if (synth.owns_lock()) {
      accepted = synthesizer_ready_ && espeak_SetVoiceByName(identifier.c_str()) == EE_OK;
      if (accepted) applied_voice_ = index;
    }
  }
  if (accepted) {
    std::lock_guard lock(mutex_);
    selected_voice_ = index;
  }
  return accepted;
}

int SpeechEngine::CurrentVoice() {
  if (!EnsureInitialized()) return 0;
  std::lock_guard lock(mutex_);
  return selected_voice_;
}

// ---- speaking ----

void SpeechEngine::WaitForDeliveryLocked(std::unique_lock<std::mutex>& lock) {
  if (OnPlayerThread()) return;
  if (delivering_) delivery_cancelled_ = true;
  changed_.wait(lock, [this] { return !delivering_; });
}

void SpeechEngine::CancelLocked(std::unique_lock<std::mutex>& lock, bool clear_pause) {
  ++generation_;
  current_.reset();
  if (clear_pause) paused_ = false;
  changed_.notify_all();
  WaitForDeliveryLocked(lock);
}

void SpeechEngine::Speak(const char* text, ParagraphEndCallback on_end, std::intptr_t end_context,
                         WordCallback on_word, std::intptr_t word_context) {
  if (!EnsureInitialized()) return;
  auto paragraph = std::make_shared<Paragraph>();
  paragraph->text = text ? text : "";
  paragraph->on_end = on_end;
  paragraph->end_context = end_context;
  paragraph->on_word = on_word;
  paragraph->word_context = word_context;

  std::unique_lock lock(mutex_);
  if (quit_threads_) return;
  if (OnPlayerThread()) {
    // From inside a callback: the next paragraph, unless another thread has stopped the
    // one this callback belongs to. A pause made meanwhile holds the new paragraph too.
    if (delivery_cancelled_) return;
    ++generation_;
  } else {
    CancelLocked(lock, true);
    if (quit_threads_ || !initialized_) return;
    ++generation_;
  }
  paragraph->generation = generation_;
  current_ = std::move(paragraph);
  changed_.notify_all();
}

void SpeechEngine::Stop() {
  std::unique_lock lock(mutex_);
  if (!initialized_) return;
  CancelLocked(lock, true);
}

void SpeechEngine::Pause() {
  std::unique_lock lock(mutex_);
  if (!initialized_) return;
  paused_ = true;
  changed_.notify_all();
  WaitForDeliveryLocked(lock);
}

void SpeechEngine::Resume() {
  std::lock_guard lock(mutex_);
  paused_ = false;
  changed_.notify_all();
}

template <typename Call>
bool SpeechEngine::DeliverLocked(std::unique_lock<std::mutex>& lock, const Paragraph& paragraph, Call call) {
  if (paragraph.generation != generation_ || paused_ || quit_threads_) return false;
  delivering_ = true;
  delivery_cancelled_ = false;
  lock.unlock();
  try {
    call();
  } catch (...) {
    // A callback's exception must not end the player thread (and with it the program).
  }
  lock.lock();
  delivering_ = false;
  changed_.notify_all();
  return true;
}

// ---- synthesis thread ----

void SpeechEngine::SynthesisThread() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_threads_ || (current_ && !current_->synth_started); });
    if (quit_threads_) return;
    std::shared_ptr<Paragraph> paragraph = current_;
    paragraph->synth_started = true;
    const int voice = selected_voice_;
    lock.unlock();
    Synthesize(*paragraph, voice, speed_.load());
    lock.lock();
    paragraph->synth_done = true;
    changed_.notify_all();
  }
}

void SpeechEngine::Synthesize(Paragraph& paragraph, int voice, int speed) {
  std::lock_guard synth(synthesizer_mutex_);
  if (!synthesizer_ready_) return;
  if (voice != applied_voice_ && voice > 0) {
    std::string identifier;
    {
      std::lock_guard lock(mutex_);
      if (voice <= static_cast<int>(voices_.size())) identifier = voices_[static_cast<std::size_t>(voice) - 1].identifier;
    }
    if (!identifier.empty() && espeak_SetVoiceByName(identifier.c_str()) == EE_OK) applied_voice_ = voice;
  }
  espeak_SetParameter(espeakRATE, RateOfSpeed(speed), 0);
  const std::wstring text = Cp1252ToSpeechText(paragraph.text);
  if (text.find_first_not_of(L' ') == std::wstring::npos) return;
  synthesizing_ = &paragraph;
  mapper_ = std::make_unique<WordOffsetMapper>(paragraph.text);
  espeak_Synth(text.c_str(), (text.size() + 1) * sizeof(wchar_t), 0, POS_CHARACTER, 0,
               espeakCHARS_WCHAR | espeakENDPAUSE, nullptr, nullptr);
  synthesizing_ = nullptr;
  mapper_.reset();
}

int SpeechEngine::SynthCallback(short* wav, int count, espeak_EVENT* events) {
  return Instance().OnSynthesized(wav, count, events);
}

int SpeechEngine::OnSynthesized(const short* wav, int count, const espeak_EVENT* events) {
  Paragraph* paragraph = synthesizing_;
  if (!paragraph) return 1;
  std::unique_lock lock(mutex_);
  auto stopped = [&] { return paragraph->generation != generation_ || quit_threads_; };
  if (stopped()) return 1;
  for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_WORD) continue;
    const std::int32_t offset = mapper_->Map(e->text_position);
    if (offset < 0) continue;
    const std::int64_t sample = static_cast<std::int64_t>(e->audio_position) * sample_rate_ / 1000;
    paragraph->words.push_back({sample, offset});
  }
  if (wav && count > 0) {
    paragraph->pcm.insert(paragraph->pcm.end(), wav, wav + count);
    paragraph->synthesized += count;
  }
  changed_.notify_all();
  const std::int64_t ahead_limit = static_cast<std::int64_t>(sample_rate_) * kAheadSeconds;
  changed_.wait(lock, [&] { return stopped() || paragraph->synthesized - paragraph->played <= ahead_limit; });
  return stopped() ? 1 : 0;
}

// ---- player thread ----

void SpeechEngine::PlayerThread() {
  SpeechPulseConnection pulse;
  std::shared_ptr<Paragraph> playing;
  std::unique_ptr<AudioSink> sink;
  bool sink_paused = false;
  bool finish_sent = false;
  bool first_write = true;
  std::int64_t handed = 0;
  std::vector<std::int16_t> chunk;

  std::unique_lock lock(mutex_);
  auto unlocked = [&](auto work) {
    lock.unlock();
    work();
    lock.lock();
  };
  for (;;) {
    if (quit_threads_) break;
    if (playing && playing != current_) {
      // Stopped or replaced: silence it now (the sink flushes as it closes).
      playing.reset();
      unlocked([&] { sink.reset(); });
      continue;
    }
    if (!playing) {
      if (!current_) {
        changed_.wait(lock);
        continue;
      }
      playing = current_;
      handed = 0;
      sink_paused = false;
      finish_sent = false;
      first_write = true;
      unlocked([&] {
        if (mode_ == AudioMode::None) {
          sink = std::make_unique<ImmediateSink>();
        } else {
          TimingTap tap;
          if (EngineObserver* observer = observer_.load()) {
            tap = [observer](std::int64_t wall_us, std::int64_t sample) { observer->PlaybackReport(wall_us, sample); };
          }
          sink = pulse.OpenStream(sample_rate_, std::move(tap));
          if (!sink) sink = std::make_unique<RealtimeSink>(sample_rate_);
        }
      });
      continue;
    }
    if (paused_ != sink_paused) {
      const bool want = paused_;
      unlocked([&] { sink->SetPaused(want); });
      sink_paused = want;
      continue;
    }
    if (paused_) {
      changed_.wait_for(lock, 50ms);
      continue;
    }

    Paragraph& p = *playing;
    const std::size_t waiting = p.pcm.size() - p.pcm_head;
    if (waiting > 0) {
      std::size_t room = 0;
      unlocked([&] { room = sink->Writable(); });
      if (playing != current_) continue;
      const std::size_t n = std::min(room, p.pcm.size() - p.pcm_head);
      if (n > 0) {
        const int volume = volume_.load();
        chunk.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
          chunk[i] = static_cast<std::int16_t>(static_cast<int>(p.pcm[p.pcm_head + i]) * volume / 100);
        }
        p.pcm_head += n;
        if (p.pcm_head >= 65536 && p.pcm_head * 2 >= p.pcm.size()) {
          p.pcm.erase(p.pcm.begin(), p.pcm.begin() + static_cast<std::ptrdiff_t>(p.pcm_head));
          p.pcm_head = 0;
        }
        handed += static_cast<std::int64_t>(n);
        const bool report_first = first_write;
        first_write = false;
        unlocked([&] {
          sink->Write(chunk.data(), n);
          if (report_first) {
            if (EngineObserver* observer = observer_.load()) observer->FirstSamplesWritten(std::chrono::steady_clock::now());
          }
        });
        if (playing != current_) continue;
      }
    }
    const bool all_handed = p.synth_done && p.pcm_head == p.pcm.size();
    if (all_handed && !finish_sent) {
      unlocked([&] { sink->Finish(); });
      finish_sent = true;
      if (playing != current_) continue;
    }
    std::int64_t played = 0;
    bool failed = false;
    bool drained = false;
    const bool check_drain = finish_sent;
    unlocked([&] {
      played = sink->Played();
      failed = sink->Failed();
      drained = check_drain && sink->Drained();
    });
    if (playing != current_) continue;
    if (failed) {
      // The sound server went away mid-paragraph: go on in real time from where it was.
      auto replacement = std::make_unique<RealtimeSink>(sample_rate_, played, handed);
      replacement->SetPaused(paused_);
      sink_paused = paused_;
      if (finish_sent) replacement->Finish();
      unlocked([&] { sink = std::move(replacement); });
      continue;
    }
    if (played > p.played) {
      p.played = played;
      changed_.notify_all();
    }

    bool delivered_any = false;
    // A word is due once its first sample has played, not when playback merely stands at
    // it: a stream holds at sample 0 until the server really starts playing it, which can
    // take a while after the first samples were handed over.
    while (!p.words.empty() && (p.words.front().sample < played || drained) && playing == current_ && !paused_) {
      const WordMark mark = p.words.front();
      p.words.pop_front();
      if (EngineObserver* observer = observer_.load()) {
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        observer->WordDue(mark.offset, mark.sample,
                          std::chrono::duration_cast<std::chrono::microseconds>(wall).count(), sample_rate_);
      }
      if (p.on_word) {
        DeliverLocked(lock, p, [&] { p.on_word(p.word_context, mark.offset); });
      }
      delivered_any = true;
    }
    if (playing != current_) continue;

    if (drained && p.words.empty() && !paused_) {
      if (!p.end_word_sent) {
        p.end_word_sent = true;
        if (p.on_word) DeliverLocked(lock, p, [&] { p.on_word(p.word_context, -1); });
        continue;  // the callback may have stopped, paused or replaced the paragraph
      }
      // Done: the paragraph stops being current before its end callback runs, so a Speak
      // from inside the callback starts the next one cleanly.
      std::shared_ptr<Paragraph> done = playing;
      current_.reset();
      if (done->on_end) DeliverLocked(lock, *done, [&] { done->on_end(done->end_context); });
      continue;
    }
    if (delivered_any) continue;
    if (mode_ == AudioMode::None) {
      changed_.wait_for(lock, 50ms);
    } else {
      // Wake when the next word is due rather than on the next tick, so its event is not
      // held back by up to a tick.
      std::chrono::microseconds wait = kPlayerTick;
      if (!p.words.empty() && !drained) {
        const std::int64_t ahead = p.words.front().sample + 1 - played;
        wait = std::clamp(std::chrono::microseconds(ahead * 1000000 / sample_rate_), kShortestWait, wait);
      }
      changed_.wait_for(lock, wait);
    }
  }
  playing.reset();
  lock.unlock();
  sink.reset();
}

}  // namespace orvane::speech
