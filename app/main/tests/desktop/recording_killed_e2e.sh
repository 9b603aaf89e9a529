#!/usr/bin/env bash
# A recording cut short by kill -9 still plays: the program records from a private
# PulseAudio daemon for 5 s after its Record button is pressed, is killed, and sox must
# find at least 2 s of sound in the WAV file it left behind.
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

mkdir -p "$work/registry" "$work/rec"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WaveNomeDir=%s/rec/\ns WaveFormatoFile=wav\nend\n' \
    "$work" >"$work/registry/HKCU.txt"

desktop_start
program_start "$1"
orvane_pid="${pids[-1]}"
wait_for 60 enabled QPushButton BitBtn11 || fail "the recorder's Record button was never shown enabled"
click_on QPushButton BitBtn11
wait_for 10 test -s "$work/rec/Orvane1.wav" || fail "no recording file appeared"
# Counted from the first sound written, not from the click: on a busy machine the capture
# can start a second or more after the button is pressed.
has_sound() { [ "$(stat -c %s "$work/rec/Orvane1.wav" 2>/dev/null || echo 0)" -gt 44 ]; }
wait_for 30 has_sound || fail "the recording never held sound"
sleep 5
kill -9 "$orvane_pid"
wait "$orvane_pid" 2>/dev/null || true

seconds="$(soxi -D "$work/rec/Orvane1.wav")" || fail "sox cannot read the recording"
echo "the killed recording plays for $seconds s ($(stat -c %s "$work/rec/Orvane1.wav") bytes)"
awk -v s="$seconds" 'BEGIN { exit !(s >= 2) }' || fail "the killed recording plays for $seconds s only"
