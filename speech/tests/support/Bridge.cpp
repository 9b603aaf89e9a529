/*
 * Loads the speech bridge library from a path fixed at build time, fills each Bridge function
 * pointer with the symbol of the same name, and gathers the callbacks it delivers into an
 * EventLog. Speak hands the library two static callbacks with the log's own address as context,
 * and those callbacks cast it back and append a stamped event. Callback threads and test threads
 * meet at one mutex and condition variable: each Add wakes the waiters, and a wait is satisfied
 * only while no hook is running.
 */
#include "Bridge.h"

#include <dlfcn.h>

#ifndef ORVANE2_LIBRARY_PATH
#error "ORVANE2_LIBRARY_PATH must name the built libOrvane2.so"
#endif

namespace orvane::speech::testing {

bool Bridge::Load(std::string& error) {
  // RTLD_NOW binds every undefined symbol at load, so an unresolved dependency fails here rather
  // than at a later call; RTLD_LOCAL keeps the library's symbols out of lookups made for other
  // libraries.
  handle = dlopen(ORVANE2_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
    return false;
  }
  // Casts to the field's own pointer type, and records each missing name instead of stopping, so
  // one message lists them all.
  auto resolve = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(handle, name));
    if (!pointer) error += std::string(" missing ") + name;
  };
  resolve(f0, "f0");
  resolve(f1, "f1");
  resolve(f2, "f2");
  resolve(f3, "f3");
  resolve(f4, "f4");
  resolve(f5, "f5");
  resolve(f6, "f6");
  resolve(f7, "f7");
  resolve(f8, "f8");
  resolve(f9, "f9");
  resolve(fa, "fa");
  resolve(fb, "fb");
  resolve(fc, "fc");
  resolve(fd, "fd");
  resolve(fe, "fe");
  // Success also needs error to be empty on entry.
  return error.empty();
}

void Bridge::Unload() {
  if (handle) dlclose(handle);
  handle = nullptr;
}

int Bridge::VoiceWithLanguage(int32_t language_id) {
  const int count = f0();
  for (int i = 1; i <= count; ++i) {
    // Starting at -1 means an index whose language id is not written cannot match a real id.
    int32_t lang = -1;
    char info[512] = {}, name[512] = {};
    f1(i, &lang, info, name);
    if (lang == language_id) return i;
  }
  return 0;
}

void EventLog::OnWord(intptr_t context, int32_t offset) {
  // context is the address Context() gave Speak, so the log must still exist when the callback
  // arrives.
  reinterpret_cast<EventLog*>(context)->Add(
      {SpeechEvent::kWord, offset, std::this_thread::get_id(), std::chrono::steady_clock::now()});
}

void EventLog::OnEnd(intptr_t context) {
  reinterpret_cast<EventLog*>(context)->Add(
      {SpeechEvent::kEnd, 0, std::this_thread::get_id(), std::chrono::steady_clock::now()});
}

void EventLog::SetHook(std::function<void(const SpeechEvent&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

EventLog::~EventLog() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return hooksRunning_ == 0; });
}

void EventLog::Add(SpeechEvent event) {
  std::function<void(const SpeechEvent&)> hook;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    hook = hook_;
    ++hooksRunning_;
  }
  // The hook runs without the lock, so it may call Ends or Speak on this log; hooksRunning_ keeps
  // the waits from returning while it runs.
  if (hook) hook(event);
  {
    std::lock_guard lock(mutex_);
    --hooksRunning_;
  }
  changed_.notify_all();
}

std::vector<SpeechEvent> EventLog::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t EventLog::Count() {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<int32_t> EventLog::Offsets() {
  std::lock_guard lock(mutex_);
  std::vector<int32_t> offsets;
  for (const SpeechEvent& e : events_) {
    if (e.kind == SpeechEvent::kWord) offsets.push_back(e.offset);
  }
  return offsets;
}

int EventLog::Ends() {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const SpeechEvent& e : events_) n += e.kind == SpeechEvent::kEnd;
  return n;
}

bool EventLog::WaitForCount(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return hooksRunning_ == 0 && events_.size() >= n; });
}

bool EventLog::WaitForEnds(int n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    int ends = 0;
    for (const SpeechEvent& e : events_) ends += e.kind == SpeechEvent::kEnd;
    return hooksRunning_ == 0 && ends >= n;
  });
}

void Speak(const Bridge& bridge, const std::string& text, EventLog& log) {
  bridge.f6(text.c_str(), &EventLog::OnEnd, log.Context(), &EventLog::OnWord, log.Context());
}

std::string ItalianWords(int n) {
  static const char* const kWords[] = {"la",      "casa",   "del",   "vecchio", "pescatore", "era",
                                       "vicina",  "al",     "porto", "dove",    "ogni",      "mattina",
                                       "partiva", "con",    "la",    "barca",   "verso",     "il",
                                       "mare",    "aperto", "e",     "tornava", "la",        "sera"};
  std::string text;
  for (int i = 0; i < n; ++i) {
    // The 24 words repeat: n = 26 gives all 24, then "la casa ".
    text += kWords[i % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  return text;
}

}  // namespace orvane::speech::testing
