/*
 * Implements the mixer over a PulseAudio server through the shared capture connection. Each public
 * method gets the connection and holds its lock. It then starts server requests one after another
 * and blocks in Wait until a callback calls Signal on the connection. Callbacks fill small
 * per-request structs (Listing, VolumeReply, OwnStreams), whose connection pointer lets them
 * signal the waiter. Volumes go through the VolumeScale mapping and are written alike on every
 * channel of a device. The own-playback volume lives in a process-wide atomic; once set, a
 * subscription on the connection applies it to each new stream of this process as the server
 * reports it.
 */
#include "platform/mixer/PulseMixer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/audio/CapturePulseConnection.h"
#include "platform/mixer/VolumeScale.h"

namespace orvane::platform {
namespace {

// Only cards 0 and -1 name the server; any other card makes the card-taking methods fail or return
// empty.
bool IsServerCard(int card) { return card == 0 || card == -1; }

// One source as the server listed it, kept so that inputs and monitors can be split and sorted by
// index before they become MixerSources.
struct SourceEntry {
  std::uint32_t index;
  std::string id;
  std::string description;
  std::uint32_t monitor_of;  // sink index, PA_INVALID_INDEX for a real input
};

// Collects the answers of the three requests ListSources makes; one struct serves all of them, so
// each callback only adds its part.
struct Listing {
  explicit Listing(CapturePulseConnection* c) : connection(c) {}
  CapturePulseConnection* connection;
  std::vector<SourceEntry> sources;
  std::map<std::uint32_t, std::pair<std::string, std::string>> sinks;  // index -> name, description
  std::string default_sink;
  std::string default_source;
};

// Called once per source and then once with eol set, which ends the wait; null names and
// descriptions become empty strings.
void OnSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* l = static_cast<Listing*>(data);
  if (eol) {
    l->connection->Signal();
    return;
  }
  if (info) {
    l->sources.push_back({info->index, info->name ? info->name : "",
                          info->description ? info->description : "", info->monitor_of_sink});
  }
}

// Sinks are keyed by index so that a monitor's monitor_of can find its output.
void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* l = static_cast<Listing*>(data);
  if (eol) {
    l->connection->Signal();
    return;
  }
  if (info) l->sinks[info->index] = {info->name ? info->name : "", info->description ? info->description : ""};
}

// Server info arrives in a single call with no eol, so this always signals, even when info is null
// and both defaults stay empty.
void OnServer(pa_context*, const pa_server_info* info, void* data) {
  auto* l = static_cast<Listing*>(data);
  if (info) {
    l->default_sink = info->default_sink_name ? info->default_sink_name : "";
    l->default_source = info->default_source_name ? info->default_source_name : "";
  }
  l->connection->Signal();
}

// Answer of a by-name info request; found stays false when no device of that name answered, which
// the readers report as failure.
struct VolumeReply {
  explicit VolumeReply(CapturePulseConnection* c) : connection(c) {}
  CapturePulseConnection* connection;
  bool found = false;
  pa_cvolume volume{};
};

// Serves both sources and sinks, since both info structs carry a volume field of the same type.
template <typename Info>
void OnVolume(pa_context*, const Info* info, int eol, void* data) {
  auto* r = static_cast<VolumeReply*>(data);
  if (eol) {
    r->connection->Signal();
    return;
  }
  if (info) {
    r->found = true;
    r->volume = info->volume;
  }
}

bool ReadServer(CapturePulseConnection& c, Listing& l) {
  return c.Wait(pa_context_get_server_info(c.Context(), OnServer, &l));
}

// Fails when the request fails or no source of that name answered, leaving volume untouched.
bool ReadSourceVolume(CapturePulseConnection& c, const std::string& id, pa_cvolume& volume) {
  VolumeReply r(&c);
  if (!c.Wait(pa_context_get_source_info_by_name(c.Context(), id.c_str(), OnVolume<pa_source_info>, &r)) ||
      !r.found)
    return false;
  volume = r.volume;
  return true;
}

bool ReadSinkVolume(CapturePulseConnection& c, const std::string& id, pa_cvolume& volume) {
  VolumeReply r(&c);
  if (!c.Wait(pa_context_get_sink_info_by_name(c.Context(), id.c_str(), OnVolume<pa_sink_info>, &r)) ||
      !r.found)
    return false;
  volume = r.volume;
  return true;
}

// Every channel takes the new volume; the channel count stays the device's own.
pa_cvolume Uniform(const pa_cvolume& current, int volume) {
  pa_cvolume v;
  // A device reporting zero channels still gets one, so the volume is valid; e.g. program 32768
  // gives (32768*65536+32767)/65535 = 32769 on each channel.
  pa_cvolume_set(&v, current.channels ? current.channels : 1, ToPulseVolume(volume));
  return v;
}

// The current volume is read first so the new one keeps the source's channel count; an unknown
// name fails before any set is sent.
bool ApplySourceVolume(CapturePulseConnection& c, const std::string& id, int volume) {
  pa_cvolume current;
  if (!ReadSourceVolume(c, id, current)) return false;
  pa_cvolume v = Uniform(current, volume);
  return c.Wait(pa_context_set_source_volume_by_name(c.Context(), id.c_str(), &v,
                                                     CapturePulseConnection::SignalSuccess, &c));
}

bool ApplySinkVolume(CapturePulseConnection& c, const std::string& id, int volume) {
  pa_cvolume current;
  if (!ReadSinkVolume(c, id, current)) return false;
  pa_cvolume v = Uniform(current, volume);
  return c.Wait(pa_context_set_sink_volume_by_name(c.Context(), id.c_str(), &v,
                                                   CapturePulseConnection::SignalSuccess, &c));
}

// PulseAudio's special name for the current default sink, so the master volume follows whichever
// output is default at the time.
constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

// Whether a stream belongs to this process: the client library puts the process id in
// the properties of every stream it opens.
bool IsOwnStream(const pa_proplist* properties) {
  // Computed on the first call only and reused for every later check.
  static const std::string pid = std::to_string(::getpid());
  const char* value = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  return value && pid == value;
}

// A stream of this process whose volume may be set, with its volume as listed.
struct OwnStream {
  std::uint32_t index;
  pa_cvolume volume;
};

struct OwnStreams {
  explicit OwnStreams(CapturePulseConnection* c) : connection(c) {}
  CapturePulseConnection* connection;
  std::vector<OwnStream> streams;  // in the server's order
};

// Keeps only streams of this process with a writable volume; other programs' streams on the same
// sink are skipped.
void OnOwnStream(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
  auto* r = static_cast<OwnStreams*>(data);
  if (eol) {
    r->connection->Signal();
    return;
  }
  if (info && info->has_volume && info->volume_writable && IsOwnStream(info->proplist))
    r->streams.push_back({info->index, info->volume});
}

bool ReadOwnStreams(CapturePulseConnection& c, OwnStreams& r) {
  return c.Wait(pa_context_get_sink_input_info_list(c.Context(), OnOwnStream, &r));
}

// The volume the program last set for its own playback, -1 before it set one; read on
// the server connection's thread as new streams appear.
std::atomic<int> wantedOwnVolume{-1};
// The connection that reports new streams to GiveNewStreamTheWantedVolume.
std::weak_ptr<CapturePulseConnection> followingConnection;

// Reads the wanted volume when the server answers, so while it is still -1 a new stream keeps its
// own volume. The set is started but not waited on, and its operation is released at once.
void OnNewOwnStream(pa_context* context, const pa_sink_input_info* info, int eol, void*) {
  const int wanted = wantedOwnVolume.load();
  if (eol || !info || wanted < 0 || !info->has_volume || !info->volume_writable || !IsOwnStream(info->proplist))
    return;
  pa_cvolume v = Uniform(info->volume, wanted);
  if (pa_operation* op = pa_context_set_sink_input_volume(context, info->index, &v, nullptr, nullptr))
    pa_operation_unref(op);
}

// Runs on the connection's thread with its lock held, so it only starts operations.
void GiveNewStreamTheWantedVolume(pa_context* context, pa_subscription_event_type_t event, std::uint32_t index,
                                  void*) {
  // Only new sink inputs matter; changes and removals, and any other facility, are ignored.
  if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT ||
      (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW)
    return;
  // Info is asked for rather than setting at once, because the owner check needs the stream's
  // properties.
  if (pa_operation* op = pa_context_get_sink_input_info(context, index, OnNewOwnStream, nullptr))
    pa_operation_unref(op);
}

// Lock held. Asks the server once per connection to report new streams.
bool FollowNewStreams(const std::shared_ptr<CapturePulseConnection>& c) {
  // Comparing with the weak pointer sets up the subscription once per connection; a connection
  // that replaced a vanished one is subscribed again.
  if (followingConnection.lock() == c) return true;
  // The callback is installed before subscribing so no event arrives without it.
  pa_context_set_subscribe_callback(c->Context(), GiveNewStreamTheWantedVolume, nullptr);
  if (!c->Wait(pa_context_subscribe(c->Context(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
                                    CapturePulseConnection::SignalSuccess, c.get())))
    return false;
  // Recorded only after the server confirmed, so a failed subscribe is tried again on the next
  // set.
  followingConnection = c;
  return true;
}

}  // namespace

// Lists real inputs by index, then monitors of outputs by index with the default output's monitor
// last. Each monitor is named after its output's description, falling back to the monitor's own
// id.
bool PulseMixerSystem::ListSources(int card, std::vector<MixerSource>& out) {
  // Cleared first, so any failure leaves out empty.
  out.clear();
  if (!IsServerCard(card)) return false;
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  Listing l(c.get());
  if (!c->Wait(pa_context_get_source_info_list(c->Context(), OnSource, &l)) ||
      !c->Wait(pa_context_get_sink_info_list(c->Context(), OnSink, &l)) || !ReadServer(*c, l))
    return false;

  std::vector<SourceEntry> inputs, monitors;
  // A source with a sink index is a monitor; PA_INVALID_INDEX marks a real input.
  for (const SourceEntry& s : l.sources) (s.monitor_of == PA_INVALID_INDEX ? inputs : monitors).push_back(s);
  auto by_index = [](const SourceEntry& a, const SourceEntry& b) { return a.index < b.index; };
  std::sort(inputs.begin(), inputs.end(), by_index);
  std::sort(monitors.begin(), monitors.end(), by_index);
  // Moves the default sink's monitor behind the others while keeping index order within each
  // group; a monitor whose sink was not listed counts as non-default. E.g. monitors of sinks 1, 2
  // (default) and 3 end as 1, 3, 2.
  std::stable_partition(monitors.begin(), monitors.end(), [&](const SourceEntry& m) {
    auto sink = l.sinks.find(m.monitor_of);
    return sink == l.sinks.end() || sink->second.first != l.default_sink;
  });

  // An input with no description is shown by its id.
  for (const SourceEntry& s : inputs) out.push_back({s.id, s.description.empty() ? s.id : s.description, true});
  for (const SourceEntry& m : monitors) {
    auto sink = l.sinks.find(m.monitor_of);
    std::string output = sink != l.sinks.end() && !sink->second.second.empty() ? sink->second.second : m.id;
    out.push_back({m.id, "Mix wave (" + output + ")", true});
  }
  return true;
}

std::string PulseMixerSystem::DefaultSource(int card) {
  if (!IsServerCard(card)) return {};
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return {};
  PulseLock lock(*c);
  Listing l(c.get());
  // Empty on failure, the same as a server reporting no default source.
  return ReadServer(*c, l) ? l.default_source : std::string();
}

bool PulseMixerSystem::GetSourceVolume(int card, const std::string& id, int& volume) {
  if (!IsServerCard(card) || id.empty()) return false;
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  pa_cvolume v;
  if (!ReadSourceVolume(*c, id, v)) return false;
  // The loudest channel is reported; volumes above full read as 65535.
  volume = FromPulseVolume(pa_cvolume_max(&v));
  return true;
}

bool PulseMixerSystem::SetSourceVolume(int card, const std::string& id, int volume) {
  if (!IsServerCard(card) || id.empty()) return false;
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  return ApplySourceVolume(*c, id, volume);
}

// The master volume is the default sink's; no card is involved.
bool PulseMixerSystem::GetMasterVolume(int& volume) {
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  pa_cvolume v;
  if (!ReadSinkVolume(*c, kDefaultSink, v)) return false;
  volume = FromPulseVolume(pa_cvolume_max(&v));
  return true;
}

bool PulseMixerSystem::SetMasterVolume(int volume) {
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  return ApplySinkVolume(*c, kDefaultSink, volume);
}

bool PulseMixerSystem::GetOwnPlaybackVolume(int& left, int& right) {
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  OwnStreams r(c.get());
  if (!ReadOwnStreams(*c, r)) return false;
  // With no stream of ours playing, the last wanted volume is reported, or failure if none was set
  // yet.
  if (r.streams.empty()) {
    const int wanted = wantedOwnVolume.load();
    if (wanted < 0) return false;
    left = right = wanted;
    return true;
  }
  // The first two channels are left and right in every layout of two or more.
  const pa_cvolume& v = r.streams.front().volume;
  // Only the first stream in the server's order is read; a mono stream gives the same value on
  // both sides.
  left = FromPulseVolume(v.values[0]);
  right = FromPulseVolume(v.values[v.channels > 1 ? 1 : 0]);
  return true;
}

bool PulseMixerSystem::SetOwnPlaybackVolume(int volume) {
  std::string error;
  std::shared_ptr<CapturePulseConnection> c = CapturePulseConnection::Get(error);
  if (!c) return false;
  PulseLock lock(*c);
  // Stored first and clamped to the program's range, so GetOwnPlaybackVolume can report it with no
  // stream open and the subscription callback applies it to streams that open from now on.
  wantedOwnVolume = std::clamp(volume, 0, 65535);
  // Followed before the streams are listed, so one that opens in between is not missed.
  if (!FollowNewStreams(c)) return false;
  OwnStreams r(c.get());
  if (!ReadOwnStreams(*c, r)) return false;
  bool all = true;
  // Every stream is set even after one failed; placing all after the call keeps && from skipping
  // it, and the result is false if any set failed.
  for (const OwnStream& s : r.streams) {
    pa_cvolume v = Uniform(s.volume, volume);
    all = c->Wait(pa_context_set_sink_input_volume(c->Context(), s.index, &v, CapturePulseConnection::SignalSuccess,
                                                   c.get())) &&
          all;
  }
  return all;
}

}  // namespace orvane::platform
