#!/usr/bin/env bash
# The program as a user has it: on a real X server with a window manager, text typed into
# the free-text window and its Read button pressed with the mouse, found through the
# widget report; what was read is looked for in the speech log, a key held down typing its
# letter once. See README.md here.
#   free_text_read_aloud_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"

desktop_start
program_start "$1"
wait_for 30 shown QPlainTextEdit txt || fail "the free-text window's memo was never reported shown"
text="Buongiorno a tutti, questo testo arriva dalla tastiera"
click_on QPlainTextEdit txt
# A key held down longer than the repeat delay types its letter once: the session's X server
# repeats no key, as a busy machine may hold xdotool between a key's press and its release.
xdotool keydown o
sleep 1.5
xdotool keyup o
xdotool type --delay 15 "ra $text"
read_aloud "ra $text"
said="$(grep -F "ra $text" "$work/speech.log" | head -n1 | sed -e 's/^ *//' -e 's/ *$//')"
[ "$said" == "ora $text" ] || fail "the text typed was read as \"$said\", not \"ora $text\""
