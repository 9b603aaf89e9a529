#!/usr/bin/env bash
# A private PulseAudio sound server for tests: one null sink, its own runtime folder, no
# effect on a sound server the user may be running.
#
#   eval "$(tools/pulse-test-daemon.sh start [sink_name])"
#       Starts the server and prints the lines that point a client at it:
#         export XDG_RUNTIME_DIR=...  PULSE_RUNTIME_PATH=...  PULSE_SERVER=...
#         export PULSE_COOKIE=...  ORVANE_PULSE_DIR=...  ORVANE_PULSE_PID=...
#         export ORVANE_PULSE_SINK=...
#       The sink's monitor source, "<sink>.monitor", records what is played to it.
#       Exits 1 with a reason on stderr when the server cannot start.
#   tools/pulse-test-daemon.sh stop <dir>
#       Stops the server started in <dir> (ORVANE_PULSE_DIR) by its pid and removes <dir>.
set -euo pipefail

usage() {
  echo "usage: $0 start [sink_name] | stop <dir>" >&2
  exit 2
}

start() {
  local sink="${1:-orvane_test}"
  if ! [[ "$sink" =~ ^[A-Za-z0-9_]+$ ]]; then
    echo "pulse-test-daemon: bad sink name '$sink'" >&2
    exit 2
  fi
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "pulse-test-daemon: pulseaudio is not installed" >&2
    exit 1
  fi
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/orvane-pulse.XXXXXX")"
  chmod 700 "$dir"
  mkdir -p "$dir/pulse" "$dir/home"
  # The server's home keeps its cookie and state away from the user's own.
  # --system=false and --disallow-exit let it run as root, as in CI containers.
  if ! env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/pulse" \
      XDG_CONFIG_HOME="$dir/home/.config" PULSE_STATE_PATH="$dir/home/state" \
      pulseaudio -n --daemonize=yes --use-pid-file=yes --system=false --disallow-exit \
      --exit-idle-time=-1 --log-target="file:$dir/pulse.log" \
      --load="module-native-protocol-unix socket=$dir/pulse/native" \
      --load="module-null-sink sink_name=$sink rate=44100" >/dev/null 2>"$dir/start.err"; then
    echo "pulse-test-daemon: pulseaudio did not start: $(tail -n 3 "$dir/start.err" "$dir/pulse.log" 2>/dev/null | tr '\n' ' ')" >&2
    rm -rf "$dir"
    exit 1
  fi
  # Wait (at most 5 s) for the socket and the pid file.
  local i pid=""
  for ((i = 0; i < 100; i++)); do
    if [ -S "$dir/pulse/native" ] && [ -s "$dir/pulse/pid" ]; then
      pid="$(tr -dc '0-9' <"$dir/pulse/pid")"
      [ -n "$pid" ] && break
    fi
    sleep 0.05
  done
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "pulse-test-daemon: no server socket in $dir after 5 s: $(tail -n 3 "$dir/pulse.log" 2>/dev/null | tr '\n' ' ')" >&2
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$dir"
    exit 1
  fi
  echo "export XDG_RUNTIME_DIR='$dir'"
  echo "export PULSE_RUNTIME_PATH='$dir/pulse'"
  echo "export PULSE_SERVER='unix:$dir/pulse/native'"
  echo "export PULSE_COOKIE='$dir/home/.config/pulse/cookie'"
  echo "export ORVANE_PULSE_DIR='$dir'"
  echo "export ORVANE_PULSE_PID='$pid'"
  echo "export ORVANE_PULSE_SINK='$sink'"
}

stop() {
  local dir="${1:-}"
  [ -n "$dir" ] || usage
  # Only folders this script made are removed.
  case "$(basename "$dir")" in
    orvane-pulse.*) ;;
    *) echo "pulse-test-daemon: '$dir' is not a test server folder" >&2; exit 2 ;;
  esac
  [ -d "$dir" ] || exit 0
  local pid=""
  [ -s "$dir/pulse/pid" ] && pid="$(tr -dc '0-9' <"$dir/pulse/pid")"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    local i
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) usage ;;
esac
