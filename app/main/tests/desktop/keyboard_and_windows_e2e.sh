#!/usr/bin/env bash
# The program as a user who keeps to the keyboard has it: typed text goes into the window
# that opened, without a click; a window opened from the menus comes to the front with the
# keyboard; the main window's caption names the active maximised window alone; the menus'
# keys work from inside a web page; and a first start under a C locale speaks Italian and
# names its recording file. See README.md here.
#   keyboard_and_windows_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start
orvane="$1"

docs="$(mktemp -d /tmp/orvane-keyboard-XXXXXX)"
trap 'cleanup; rm -rf "$docs"' EXIT

shown_at_least() { [ "$(count_shown "$1")" -ge "$2" ]; }
orvane_active() { [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" == Orvane* ]]; }

stop_program() {
  stop_process "${pids[-1]}"
  unset 'pids[-1]'
  rm -f "$work/widgets.txt"
  : >"$work/speech.log"
}

# 1. No document, no settings, a C locale: the free-text window has the keyboard at once,
#    and so has the one F5 opens; the voice is the Italian one and the recorder panel names
#    the real file.
program_start env LANG=C.UTF-8 LC_ALL=C.UTF-8 "$orvane"
wait_for 60 shown QPlainTextEdit txt || fail "the free-text window was never reported shown"
wait_for 30 orvane_active || fail "the main window never became the active window"
# The report is rewritten as the keyboard moves, so an early one may come before the voice
# list and the recorder panel are filled: their values are waited for.
voice_is_italian() { [[ "$(text_of QComboBox voce_cbx)" == Italiano* ]]; }
recording_named() {
  local r
  r="$(text_of QLabel Label9)"
  [[ -n "$r" && "$r" != /..* ]]
}
wait_for 30 voice_is_italian ||
  fail "the voice chosen at a first start is \"$(text_of QComboBox voce_cbx)\", not an Italian one"
wait_for 30 recording_named || fail "the recorder panel names its file \"$(text_of QLabel Label9)\""
voice="$(text_of QComboBox voce_cbx)"
recording="$(text_of QLabel Label9)"
echo "voice \"$voice\", recording file \"$recording\""

first="Il treno delle nove parte dal binario tre"
xdotool type --delay 15 "$first"
read_by_key "$first"

xdotool key F5
wait_for 30 shown_at_least TTestoLibero 2 || fail "F5 opened no second free-text window"
second="La posta arriva sempre dopo pranzo"
xdotool type --delay 15 "$second"
read_by_key "$second"
stop_program

# 2. Started on a text document, read at once; F4 opens another one over it, and F9 reads
#    that one. From inside a web page of the browser window (F6), F5 still opens a window.
printf 'Prima lettura breve.\n' >"$docs/primo.txt"
printf 'Seconda lettura dal menu.\n' >"$docs/secondo.txt"
# The whole page is a text field, so a click anywhere on it puts the keyboard in the field.
printf '<html><head><title>Prova</title></head><body style="margin:0"><textarea autofocus style="width:100%%;height:100vh">Campo</textarea></body></html>\n' \
  >"$docs/pagina.html"
mkdir -p "$work/registry"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WebBrwHomePage=%s\nend\n' "file://$docs/pagina.html" \
  >"$work/registry/HKCU.txt"
program_start "$orvane" "$docs/primo.txt"
wait_for 60 spoken "Prima lettura breve." || fail "the document given at start was not read"
wait_for 30 orvane_active || fail "the main window never became the active window"

open_by_key F4 "$docs/secondo.txt"
wait_for 60 shown_at_least TTxtReader 2 || fail "the document picked after F4 opened no reader window"
read_by_key "Seconda lettura dal menu."

# Over a maximised window (F3, its open dialog cancelled) the browser opens maximised, and
# the main window's caption follows its caption as the page loads, keeping no older one.
xdotool key F3
wait_for 30 shown_at_least QFileDialog 1 || fail "F3 showed no open dialog"
xdotool key Escape
wait_for 30 eval '! shown_at_least QFileDialog 1' || fail "Escape left F3's open dialog up"
wait_for 30 shown_at_least TTestoLibero 1 || fail "F3 left no free-text window"
wait_for 30 orvane_active || fail "the main window was not active again after F3's dialog"
xdotool key F6
wait_for 60 shown QWebEngineView - || fail "F6 showed no web page"
wait_for 60 grep -q '^TWebBrw .*Prova' "$work/widgets.txt" || fail "the browser window never showed its home page"
caption_settled() { [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" == *Prova\] ]]; }
wait_for 30 caption_settled || fail "the main window's caption never named the page: $(xdotool getactivewindow getwindowname)"
caption="$(xdotool getactivewindow getwindowname)"
[ "$(grep -o ' - \[' <<<"$caption" | wc -l)" -eq 1 ] || fail "the main window's caption keeps older captions: $caption"
echo "main window caption: $caption"

# The page is one text field: a click puts the keyboard into it, where typing goes to the page.
before="$(count_shown TTestoLibero)"
click_on QWebEngineView -
xdotool type --delay 15 "abc"
xdotool key F5
wait_for 30 shown_at_least TTestoLibero $((before + 1)) || fail "F5 pressed inside the web page opened no window"
echo "F5 from inside the web page opened a free-text window"
