#!/usr/bin/env bash
# A PDF whose few kilobytes of page content decode to a gigabyte (Flate inside Flate) or to
# hundreds of megabytes (an LZW table that fills up) is opened from the command line; Alt+F4
# 1.5 s later must end the program within 2 s, however far its first page has got.
#   pdf_close_hostile_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
maker="$(dirname "$0")/../../../../tools/make_hostile_pdfs.py"
python3 "$maker" flate "$work/flate.pdf" 1024
python3 "$maker" lzw "$work/lzw.pdf" 240

running() { kill -0 "${pids[-1]}" 2>/dev/null; }
reported() { [ -s "$work/widgets.txt" ]; }

for name in flate lzw; do
  rm -f "$work/widgets.txt"
  program_start "$orvane" "$work/$name.pdf"
  wait_for 60 reported || fail "the program never showed a window for $name.pdf"
  sleep 1.5
  running || fail "the program ended by itself on $name.pdf"
  start=$(date +%s%N)
  xdotool key alt+F4
  if ! wait_for 2 eval '! running'; then
    fail "the program still runs 2 s after Alt+F4 on $name.pdf"
  fi
  echo "$name.pdf: ended $(( ($(date +%s%N) - start) / 1000000 )) ms after Alt+F4"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
done
