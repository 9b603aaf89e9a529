#!/usr/bin/env bash
# A PDF whose one page is a large JPEG 2000 picture of noise is opened from the command line;
# Alt+F4 one second after its window shows takes the window off the screen within 0.5 s, while
# the picture is still being decoded, and ends the program normally within 2 s (4 s when the
# build is sanitized).
#   pdf_close_at_once_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
/usr/bin/python3 "$(dirname "$0")/../../../../tools/make_slow_documents.py" jpx "$work/rumore.pdf" 4000

windows_shown() { [ -n "$(xdotool search --onlyvisible --pid "${pids[-1]}" 2>/dev/null)" ]; }

program_start "$orvane" "$work/rumore.pdf"
wait_for 60 test -s "$work/widgets.txt" || fail "the program never showed its window"
sleep 1
running || fail "the program ended by itself"
start=$(date +%s%N)
xdotool key alt+F4
sleep 0.5
! windows_shown || fail "a window of the program is still on screen 0.5 s after Alt+F4"
wait_for 10 ended || fail "the program still runs 10 s after Alt+F4"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "ended $ms ms after Alt+F4"
# A sanitized build does everything two to three times slower; on a busy machine its end alone
# has taken 1.2-2.0 s, with nothing left to wait for.
bound=2000
# Read all of ldd's answer first: grep -q leaving early would end ldd by SIGPIPE, which
# pipefail takes as no match.
if [[ "$(ldd "$orvane")" == *libasan* ]]; then bound=4000; fi
((ms <= bound)) || fail "the program took $ms ms to end after Alt+F4 (bound $bound ms)"
# The decode left behind goes on while the program ends, which must not break under it.
status=0
wait "${pids[-1]}" || status=$?
((status == 0)) || fail "the program ended with status $status"
