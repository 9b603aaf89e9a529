#!/usr/bin/env bash
# Ctrl+Tab and Ctrl+Shift+Tab by keyboard alone, followed by the widget report's focus
# lines: over a free text, a PDF and a second free text, opened in that order, each press
# brings the next window in that order (Ctrl+Shift+Tab the one before) to the front, once
# round, and the window that comes gives the keyboard to its text or its page; what is
# typed then lands in that window's text and is read by F9. See README.md here.
#   document_window_cycle_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$(readlink -f "$1")"

make_ordinary_pdf
desktop_start

# Presses key once; the keyboard must come to that control ($4 $5) of that window ($2 $3).
press_to() {
  local key="$1"
  shift
  in_control() { window_is "$1" "$2" && focus_is "$3" "$4"; }
  xdotool key "$key"
  wait_for 30 in_control "$@" ||
    fail "$key did not bring $1 forward with the keyboard on $3 $4" \
         "(the keyboard is on \"$(focus_now)\" in \"$(window_now)\")"
  echo "$key -> $(window_now): $(focus_now)"
}

# A free text at start, a PDF by F2 (its name typed into the open dialog, which begins in
# the folder the program was started in), a second free text by F5.
cd "$work"
program_start "$orvane"
cd - >/dev/null
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"
wait_for 30 enabled QPushButton BitBtn11 || fail "the start-up work never ended"
xdotool type --delay 15 "uno"
open_pdf_by_f2 ordinary.pdf
wait_window TPDFReader PDFReader "the PDF window never had the keyboard"
wait_focus QScrollBar sbver "the PDF window did not give the keyboard to its page"
xdotool key F5
wait_for 30 eval '[ "$(count_shown TTestoLibero)" -ge 2 ]' || fail "F5 opened no second free-text window"
wait_focus QPlainTextEdit txt "the second free-text window did not get the keyboard"
xdotool type --delay 15 "cinque"

# Round once forward: the first free text, the PDF, the second free text.
press_to ctrl+Tab TTestoLibero - QPlainTextEdit txt
xdotool type --delay 15 " due"
press_to ctrl+Tab TPDFReader PDFReader QScrollBar sbver
press_to ctrl+Tab TTestoLibero - QPlainTextEdit txt
xdotool type --delay 15 " sei"
read_by_key "cinque sei"

# And back: the PDF, the first free text.
press_to ctrl+shift+Tab TPDFReader PDFReader QScrollBar sbver
press_to ctrl+shift+Tab TTestoLibero - QPlainTextEdit txt
wait_for 30 enabled QToolButton TalButton1 || fail "Leggi never came back after the reading"
read_by_key "uno due"
