#!/usr/bin/env bash
# Ctrl+Tab and Ctrl+Shift+Tab by keyboard alone, followed by the widget report's focus
# lines: over a free text, a PDF and a second free text, opened in that order, each press
# brings the next window in that order (Ctrl+Shift+Tab the one before) to the front, once
# round, and the window that comes gives the keyboard to its text or its page; what is
# typed then lands in that window's text and is read by F9. Then a converted text (F4) and a
# web page (F6) open over them, and Ctrl+W closes one window after another: the window that
# comes each time has the keyboard where it was in it, so that a letter typed lands in its
# text. Ctrl+W on a new window brings back the window the user came to it from, not the next
# in the order of opening: with windows of normal size, and maximised over a PDF and a web
# page. See README.md here.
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

printf 'Un testo convertito.\r\n' >"$work/convertito.txt"
printf '<html><head><title>Pagina</title></head><body><p>Una pagina.</p></body></html>\n' >"$work/pagina.html"
mkdir -p "$work/registry"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WebBrwHomePage=%s\nend\n' "file://$work/pagina.html" \
  >"$work/registry/HKCU.txt"

# A free text at start, a PDF by F2 (its name typed into the open dialog, which begins in
# the folder the program was started in), a second free text by F5.
cd "$work"
program_start "$orvane"
cd - >/dev/null
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"
wait_for 30 enabled QPushButton BitBtn11 || fail "the start-up work never ended"
xdotool type --delay 15 "uno"
open_by_key F2 ordinary.pdf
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

# A converted text (F4, its name typed into the open dialog) and the browser on its home
# page (F6) over them.
open_by_key F4 convertito.txt
wait_window TTxtReader TxtReader "the converted text never had the keyboard"
wait_focus QScrollBar sbver "the converted text did not give the keyboard to its page"
xdotool key F6
wait_for 60 grep -q '^TWebBrw .*Pagina' "$work/widgets.txt" || fail "the browser never showed its home page"
wait_window TWebBrw - "the browser window never had the keyboard"

# Back from the browser past the converted text to the second free text, then a new window
# (F5) and Ctrl+W on it: the second free text comes back with the keyboard in its text, the
# letter typed lands there.
ctrl_w_on_new_window() {
  local spoken_as="$1" windows
  windows="$(count_shown TTestoLibero)"
  xdotool key F5
  wait_for 30 eval '[ "$(count_shown TTestoLibero)" -gt "$windows" ]' || fail "F5 opened no free-text window"
  wait_focus QPlainTextEdit txt "the new free-text window did not get the keyboard"
  xdotool key ctrl+w
  wait_for 30 eval '[ "$(count_shown TTestoLibero)" -eq "$windows" ]' || fail "Ctrl+W did not close the new window"
  wait_window TTestoLibero - "Ctrl+W on the new window brought no free text forward"
  wait_focus QPlainTextEdit txt "the free text that came back has no keyboard in its text"
  wait_for 30 enabled QToolButton TalButton1 || fail "Leggi never came back after the reading"
  xdotool type --delay 15 " Y"
  read_by_key "$spoken_as"
}
press_to ctrl+shift+Tab TTxtReader TxtReader QScrollBar sbver
press_to ctrl+shift+Tab TTestoLibero - QPlainTextEdit txt
ctrl_w_on_new_window "cinque sei Y"

# Ctrl+W closes the window in front, whichever the area brings forward then (the window
# the user was in before it) has the keyboard on its main control, and a free text that
# comes takes what is typed next.
main_control() {
  case "$1" in
    TTestoLibero) echo "QPlainTextEdit txt" ;;
    TTxtReader | TPDFReader) echo "QScrollBar sbver" ;;
  esac
}
came_with_keyboard() {
  local w
  w="$(window_now)"
  [ "$w" != "$1" ] && [ -n "$(main_control "${w%% *}")" ] && [ "$(focus_now)" == "$(main_control "${w%% *}")" ]
}
words=(tre quattro sette)
for ((closes = 0; closes < 3; closes++)); do
  # A free text in front would ask whether to keep its text: the next other window comes.
  for ((i = 0; i < 4; i++)); do
    shown_class TTestoLibero || break
    [[ "$(window_now)" == TTestoLibero* ]] || break
    xdotool key ctrl+Tab
    wait_for 10 eval '[[ "$(window_now)" != TTestoLibero* ]]' || true
  done
  front="$(window_now)"
  xdotool key ctrl+w
  wait_for 30 came_with_keyboard "$front" ||
    fail "Ctrl+W on $front brought a window forward with the keyboard on \"$(focus_now)\" in \"$(window_now)\""
  echo "ctrl+w on $front -> $(window_now): $(focus_now)"
  if [[ "$(window_now)" == TTestoLibero* ]]; then
    wait_for 30 enabled QToolButton TalButton1 || fail "Leggi never came back after the reading"
    xdotool type --delay 15 " ${words[closes]}"
    read_by_key "${words[closes]}"
  fi
done
count_shown TWebBrw | grep -qx 0 && count_shown TTxtReader | grep -qx 0 && count_shown TPDFReader | grep -qx 0 ||
  fail "three Ctrl+W left a document window open"

# Maximised: F3's free text opens maximised (its open dialog cancelled), and every window
# opened over it too: a PDF (F2) and the browser (F6). Back to that free text, a new window
# and Ctrl+W on it: the free text comes back, not the first window opened.
xdotool key F3
wait_for 30 shown_class QFileDialog || fail "F3 showed no open dialog"
wait_name_box "the name box of F3's open dialog has no keyboard"
xdotool key Escape
wait_for 30 eval '! shown_class QFileDialog' || fail "Escape did not close F3's open dialog"
wait_focus QPlainTextEdit txt "F3's free text has no keyboard"
xdotool type --delay 15 "otto"
open_by_key F2 ordinary.pdf
wait_window TPDFReader PDFReader "the PDF window never had the keyboard"
xdotool key F6
wait_for 60 grep -q '^TWebBrw .*Pagina' "$work/widgets.txt" || fail "the browser never showed its home page"
wait_window TWebBrw - "the browser window never had the keyboard"
press_to ctrl+shift+Tab TPDFReader PDFReader QScrollBar sbver
press_to ctrl+shift+Tab TTestoLibero - QPlainTextEdit txt
ctrl_w_on_new_window "otto Y"
