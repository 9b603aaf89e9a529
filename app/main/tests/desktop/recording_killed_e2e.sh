#!/usr/bin/env bash
# A recording cut short by kill -9 still plays, under a name that says what it holds: the
# program records from a private PulseAudio daemon for 5 s after its Record button is
# pressed, is killed, and sox must find at least 2 s of sound in the WAV file it left
# behind. An MP3 recording is killed before it could be encoded: what it leaves is WAV
# data, under a ".wav" name, and no ".mp3" file that is not MP3.
#   recording_killed_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
command -v soxi >/dev/null || fail "soxi (package sox) is not installed"

# The sound server: a null output, whose monitor the recorder can take, and a null input.
pulse="$work/pulse"
mkdir -p "$pulse"
env XDG_RUNTIME_DIR="$pulse" HOME="$pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes --log-target=file:"$pulse/log" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse/native" \
    --load="module-null-sink sink_name=orvane_test_sink" \
    --load="module-null-source source_name=orvane_test_source" &
pids+=($!)
export PULSE_SERVER="unix:$pulse/native"
wait_for 20 test -S "$pulse/native" || fail "the PulseAudio daemon did not start"

desktop_start

# Records in format $2 (wav or mp3) into a folder of its own for 5 s of sound, kills the
# program with SIGKILL and checks what it left.
record_and_kill() {
  local orvane="$1" format="$2" rec="$work/rec-$2"
  mkdir -p "$work/registry" "$rec"
  printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WaveNomeDir=%s/\ns WaveFormatoFile=%s\nend\n' \
      "$rec" "$format" >"$work/registry/HKCU.txt"
  rm -f "$work/widgets.txt"
  program_start "$orvane"
  local orvane_pid="${pids[-1]}"
  wait_for 60 enabled QPushButton BitBtn11 || fail "$format: the recorder's Record button was never shown enabled"
  # The panel names the recording to be made: an MP3 name only when the encoder is loaded.
  grep -q "^QLabel Label9 .*Orvane1\.$format\"\$" "$work/widgets.txt" ||
      fail "$format: the recorder does not name Orvane1.$format: $(grep '^QLabel Label9 ' "$work/widgets.txt")"
  click_on QPushButton BitBtn11
  # Counted from the first sound written, whatever the file's name, not from the click: on a
  # busy machine the capture can start a second or more after the button is pressed.
  has_sound() { [ -n "$(find "$rec" -maxdepth 1 -type f -size +1k)" ]; }
  wait_for 30 has_sound || fail "$format: the recording never held sound ($(ls "$rec"))"
  sleep 5
  kill -9 "$orvane_pid"
  wait "$orvane_pid" 2>/dev/null || true

  local name
  for name in "$rec"/*; do
    if [[ "$name" == *.mp3 ]] && head -c 4 "$name" | grep -q RIFF; then
      fail "$format: WAV data was left under the MP3 name $(basename "$name")"
    fi
  done
  local wave="$rec/Orvane1.wav"
  [ -f "$wave" ] || fail "$format: no Orvane1.wav was left (the folder holds: $(ls "$rec"))"
  local seconds
  seconds="$(soxi -D "$wave")" || fail "$format: sox cannot read the recording"
  echo "$format: the killed recording $(basename "$wave") plays for $seconds s ($(stat -c %s "$wave") bytes)"
  awk -v s="$seconds" 'BEGIN { exit !(s >= 2) }' || fail "$format: the killed recording plays for $seconds s only"
}

record_and_kill "$1" wav
record_and_kill "$1" mp3
