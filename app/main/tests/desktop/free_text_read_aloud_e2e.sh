#!/usr/bin/env bash
# The program as a user has it: on a real X server with a window manager, text typed into
# the free-text window and its Read button pressed with the mouse, found through the
# widget report; what was read is looked for in the speech log. See README.md here.
#   free_text_read_aloud_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"

desktop_start
program_start "$1"
wait_for 30 shown QPlainTextEdit txt || fail "the free-text window's memo was never reported shown"
text="Buongiorno a tutti, questo testo arriva dalla tastiera"
click_on QPlainTextEdit txt
xdotool type --delay 15 "$text"
read_aloud "$text"
