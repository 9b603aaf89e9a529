#!/usr/bin/env bash
# PDF files whose one page costs far more than the file suggests are opened from the command
# line: content of a few kilobytes that decodes to a gigabyte (Flate inside Flate) or to
# hundreds of megabytes (an LZW table that fills up), and a page of a quarter of a million
# filled triangles that takes half a minute to draw. Alt+F4 1.5 s after the window shows must
# end the program within twice the time an ordinary PDF takes to close the same way and 2 s
# more, however far its first page has got. The ordinary file sets the pace of this machine
# and build (a sanitized program on a busy machine closes slowly by itself); it is closed
# first and last, and the slower of the two sets the bound, so that one quick moment does not.
#   pdf_close_hostile_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
maker="$(dirname "$0")/../../../../tools/make_hostile_pdfs.py"
/usr/bin/python3 "$maker" flate "$work/ordinary.pdf" 1
/usr/bin/python3 "$maker" flate "$work/flate.pdf" 1024
/usr/bin/python3 "$maker" lzw "$work/lzw.pdf" 240
/usr/bin/python3 "$maker" paths "$work/paths.pdf" 250

reported() { [ -s "$work/widgets.txt" ]; }

# Opens <name>.pdf, presses Alt+F4 1.5 s after the window shows, and sets closed_ms to the
# time from the key to the end of the program.
open_and_close() {
  local name="$1" start
  rm -f "$work/widgets.txt"
  program_start "$orvane" "$work/$name.pdf"
  wait_for 60 reported || fail "the program never showed a window for $name.pdf"
  sleep 1.5
  running || fail "the program ended by itself on $name.pdf"
  start=$(date +%s%N)
  xdotool key alt+F4
  wait_for 120 eval '! running' || fail "the program still runs 120 s after Alt+F4 on $name.pdf"
  closed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
  echo "$name.pdf: ended $closed_ms ms after Alt+F4"
}

open_and_close ordinary
ordinary_ms=$closed_ms
hostile_ms=()
for name in flate lzw paths; do
  open_and_close "$name"
  hostile_ms+=("Alt+F4 on $name.pdf:$closed_ms")
done
open_and_close ordinary
((closed_ms > ordinary_ms)) && ordinary_ms=$closed_ms
within_pace "on an ordinary PDF" "$ordinary_ms" "${hostile_ms[@]}"
