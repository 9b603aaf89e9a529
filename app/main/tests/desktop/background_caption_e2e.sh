#!/usr/bin/env bash
# The program waits still behind another program's window: with a document window maximised
# (a PDF, then a free text that F5 opens over it) and another program in front for 10 s, the
# main window's caption keeps naming the maximised window and changes at most a few times,
# the program takes under 0.1 s of processor time, and its caption is the same again once it
# is back in front.
#   background_caption_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start
orvane="$1"
ticks_per_second="$(getconf CLK_TCK)"

# The processor time the program ($1) has taken, user and system, in clock ticks.
processor_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
caption_of() { xdotool getwindowname "$1" 2>/dev/null; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]; }

make_ordinary_pdf
program_start "$orvane" "$work/ordinary.pdf"
program="${pids[-1]}"
wait_for 60 shown_class TPDFReader || fail "the PDF opened no window"
main="$(xdotool search --sync --onlyvisible --pid "$program" --name '^Orvane' | head -n1)"
[ -n "$main" ] || fail "no main window of the program found"

xmessage -geometry 500x200+200+200 "Un altro programma" &
pids+=($!)
other="$(xdotool search --sync --onlyvisible --class xmessage | head -n1)"
[ -n "$other" ] || fail "the other program's window was never shown"

# $1 says which window is maximised; $2 is part of its caption.
background_round() {
  local what="$1" part="$2" expected before after lines spy
  wait_for 60 eval '[[ "$(caption_of "$main")" == "Orvane - ["*"$part"*"]" ]]' ||
    fail "$what: the caption \"$(caption_of "$main")\" does not name the maximised window"
  expected="$(caption_of "$main")"
  xdotool windowactivate --sync "$other" 2>/dev/null || true
  wait_for 30 active_is "$other" || fail "$what: the other program's window never came in front"
  # Settled in the background before it is watched.
  sleep 1
  before="$(processor_ticks "$program")"
  xprop -spy -id "$main" _NET_WM_NAME >"$work/captions.txt" 2>/dev/null &
  spy=$!
  sleep 10
  after="$(processor_ticks "$program")"
  kill "$spy" 2>/dev/null || true
  wait "$spy" 2>/dev/null || true
  active_is "$other" || fail "$what: the other program's window left the front during the 10 s"
  # The first line is the caption as it was when the spy began.
  lines="$(wc -l <"$work/captions.txt")"
  echo "$what in the background for 10 s: $((lines - 1)) caption changes," \
       "$(( (after - before) * 1000 / ticks_per_second )) ms of processor time"
  ((lines <= 5)) || fail "$what: the caption changed $((lines - 1)) times in 10 s in the background: $(sort "$work/captions.txt" | uniq -c | head -n4)"
  ! grep -qv -F "\"$expected\"" "$work/captions.txt" ||
    fail "$what: the caption did not name the maximised window in the background: $(grep -v -F "\"$expected\"" "$work/captions.txt" | head -n1)"
  (( (after - before) * 10 < ticks_per_second )) ||
    fail "$what: the program took $(( (after - before) * 1000 / ticks_per_second )) ms of processor time in 10 s in the background"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  wait_for 30 active_is "$main" || fail "$what: the main window never came back in front"
  wait_for 30 eval '[ "$(caption_of "$main")" == "$expected" ]' ||
    fail "$what: back in front, the caption is \"$(caption_of "$main")\", not \"$expected\""
  echo "$what: back in front, the caption is \"$expected\""
}

background_round "a maximised PDF" ordinary.pdf
xdotool key F5
wait_for 30 eval '[ "$(count_shown TTestoLibero)" -ge 1 ]' || fail "F5 opened no free-text window"
background_round "a free text maximised over it" "$(text_of TTestoLibero -)"
