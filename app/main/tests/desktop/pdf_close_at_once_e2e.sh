#!/usr/bin/env bash
# A PDF whose one page is a large JPEG 2000 picture of noise is opened from the command line;
# Alt+F4 one second after its window shows takes the window off the screen within 0.5 s, while
# the picture is still being decoded, and ends the program normally within twice the time an
# ordinary PDF takes to close the same way and 2 s more. The ordinary PDF sets the pace of this
# machine and build; it is closed before and after, and the slower of the two sets the bound.
#   pdf_close_at_once_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
/usr/bin/python3 "$(dirname "$0")/../../../../tools/make_slow_documents.py" jpx "$work/rumore.pdf" 4000

windows_shown() { [ -n "$(xdotool search --onlyvisible --pid "${pids[-1]}" 2>/dev/null)" ]; }

make_ordinary_pdf
# Opens ordinary.pdf, presses Alt+F4 one second after its window shows and sets ms to the
# time the program takes to end.
close_ordinary_pdf() {
  rm -f "$work/widgets.txt"
  program_start "$orvane" "$work/ordinary.pdf"
  wait_for 60 test -s "$work/widgets.txt" || fail "the program never showed its window on ordinary.pdf"
  sleep 1
  alt_f4_ms "on ordinary.pdf"
  echo "ordinary.pdf: ended $ms ms after Alt+F4"
}
close_ordinary_pdf
before_ms=$ms

rm -f "$work/widgets.txt"
program_start "$orvane" "$work/rumore.pdf"
wait_for 60 test -s "$work/widgets.txt" || fail "the program never showed its window"
sleep 1
running || fail "the program ended by itself"
start=$(date +%s%N)
xdotool key alt+F4
sleep 0.5
! windows_shown || fail "a window of the program is still on screen 0.5 s after Alt+F4"
wait_for 10 ended || fail "the program still runs 10 s after Alt+F4"
closed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "rumore.pdf: ended $closed_ms ms after Alt+F4"
# The decode left behind goes on while the program ends, which must not break under it.
status=0
wait "${pids[-1]}" || status=$?
unset 'pids[-1]'
((status == 0)) || fail "the program ended with status $status"

close_ordinary_pdf
within_pace "on ordinary.pdf" $((ms > before_ms ? ms : before_ms)) "Alt+F4 while the picture was decoded:$closed_ms"
