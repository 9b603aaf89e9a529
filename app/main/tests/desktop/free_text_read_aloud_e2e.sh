#!/usr/bin/env bash
# The program as a user has it: on a real X server with a window manager, text typed into
# the free-text window and its Read button pressed with the mouse, found through the
# widget report; what was read is looked for in the speech log. See README.md here.
#   free_text_read_aloud_e2e.sh <path/to/orvane>
set -euo pipefail
orvane="$1"
work="$(mktemp -d /tmp/orvane-desktop-XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- widget report:" >&2; cat "$work/widgets.txt" >&2 2>/dev/null || true
  echo "--- speech log:" >&2; cat "$work/speech.log" >&2 2>/dev/null || true
  echo "--- program output:" >&2; cat "$work/orvane.out" >&2 2>/dev/null || true
  exit 1
}
# Polls "$@" every 0.1 s for up to $bound seconds.
wait_for() {
  local bound="$1"; shift
  local tries=$((bound * 10))
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A display of our own: Xvfb picks a free number and writes it to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.out" &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.out" 2>&1 &
pids+=($!)

mkdir -p "$work/registry" "$work/tmp"
env QT_QPA_PLATFORM=xcb ORVANE_SPEECH_AUDIO=none \
    ORVANE_SPEECH_LOG="$work/speech.log" ORVANE_REPORT_WIDGETS="$work/widgets.txt" \
    ORVANE_REGISTRY_DIR="$work/registry" TMPDIR="$work/tmp" \
    "$orvane" >"$work/orvane.out" 2>&1 &
pids+=($!)

# The centre of the first shown widget of that class and name, as "x y".
centre_of() {
  awk -v cls="$1" -v name="$2" '$1 == cls && $2 == name && $8 == 1 && $5 > 0 && $6 > 0 {
    printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2; exit }' "$work/widgets.txt" 2>/dev/null
}
memo_shown() { [ -n "$(centre_of QPlainTextEdit txt)" ]; }
wait_for 30 memo_shown || fail "the free-text window's memo was never reported shown"

text="Buongiorno a tutti, questo testo arriva dalla tastiera"
read -r x y <<<"$(centre_of QPlainTextEdit txt)"
xdotool mousemove "$x" "$y" click 1
xdotool type --delay 15 "$text"

read -r bx by <<<"$(centre_of QToolButton TalButton1)" || fail "no Read button (TalButton1) in the report"
[ -n "${bx:-}" ] || fail "no Read button (TalButton1) in the report"
read_aloud() { grep -qF "$text" "$work/speech.log" 2>/dev/null; }
# The buttons follow the memo on a timer: a press before it has run finds Read disabled.
for attempt in 1 2 3 4 5; do
  xdotool mousemove "$bx" "$by" click 1
  if wait_for 5 read_aloud; then
    echo "read aloud after $attempt press(es): $(grep -F "$text" "$work/speech.log" | head -n1)"
    exit 0
  fi
done
fail "the typed text never reached the speech log"
