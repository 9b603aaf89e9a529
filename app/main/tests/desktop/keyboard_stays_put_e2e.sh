#!/usr/bin/env bash
# The keyboard stays where the user sends it, followed by the widget report's focus lines:
# Tab in the free text goes to the window's next control and types no tab; six Tabs from the
# speed panel's last button stay on the tool bar and its panel; the speed panel closes once
# Ctrl+F6 takes the keyboard from it to the document; F1 in the settings dialog shows its
# help page; a zoom button of the PDF window pressed with Space keeps the keyboard. See
# README.md here.
#   keyboard_stays_put_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$(readlink -f "$1")"

make_ordinary_pdf
desktop_start

# Presses key until the keyboard is on that control, at most n times.
key_until() {
  local key="$1" n="$2" cls="$3" name="$4" before i
  for ((i = 0; i < n; i++)); do
    focus_is "$cls" "$name" && return 0
    before="$(focus_now)"
    xdotool key "$key"
    wait_for 10 focus_moved_from "$before" || fail "$key left the keyboard on \"$before\""
  done
  focus_is "$cls" "$name" || fail "$n presses of $key never reached $cls $name"
}

# Started in the folder of the PDF, where the open dialog begins: the name typed there is short.
cd "$work"
program_start "$orvane"
cd - >/dev/null

# 1. The free text: Tab leaves the text for the window's next control, Shift+Tab comes back,
#    and the text read aloud holds no tab (a tab would be read as a gap between the words).
wait_focus QPlainTextEdit txt "the free text never had the keyboard"
xdotool type --delay 15 "uno"
# The buttons follow the text on a timer: once Read is on, Tab and Shift+Tab have their places.
wait_for 20 enabled QToolButton TalButton1 || fail "the Read button never became enabled"
xdotool key Tab
wait_for 10 focus_moved_from "QPlainTextEdit txt" || fail "Tab left the keyboard in the text"
window_is TTestoLibero - || fail "Tab took the keyboard out of the free-text window"
echo "free text: Tab moved the keyboard to $(focus_now)"
xdotool key shift+Tab
wait_focus QPlainTextEdit txt "Shift+Tab did not bring the keyboard back to the text"
xdotool type --delay 15 "due"
xdotool key F9
wait_for 30 spoken "unodue" || fail "the text read aloud is not \"unodue\": $(cat "$work/speech.log" 2>/dev/null)"
echo "free text: read aloud \"$(grep -F unodue "$work/speech.log" | head -n1)\""

# 2. The speed panel opened by keyboard from the tool bar.
xdotool key ctrl+F6
wait_for 30 window_is TPri - || fail "Ctrl+F6 did not move the keyboard to the tool bar"
key_until Tab 20 QToolButton BitBtn3
xdotool key space
wait_focus QSlider tb_vel "the speed panel did not open with the keyboard on its bar"

# 3. Six Tabs from the speed panel's last button go on along the tool bar, never into the
#    document window.
key_until Tab 5 QPushButton BitBtn1
for ((i = 0; i < 6; i++)); do
  before="$(focus_now)"
  xdotool key Tab
  wait_for 10 focus_moved_from "$before" || fail "Tab left the keyboard on \"$before\""
  window_is TPri - || fail "Tab number $((i + 1)) from the speed panel went to \"$(focus_now)\" in \"$(window_now)\""
done
echo "speed panel: six Tabs from its last button stayed on the tool bar, at $(focus_now)"

# 4. The speed panel, opened from the tool bar by keyboard, closes when Ctrl+F6 takes the
#    keyboard back to the document.
key_until Tab 20 QToolButton BitBtn3
xdotool key space
wait_focus QSlider tb_vel "the speed panel did not open with the keyboard on its bar"
shown TAntiPan ImpoVoce || fail "the speed panel is not shown"
xdotool key ctrl+F6
wait_focus QPlainTextEdit txt "Ctrl+F6 did not take the keyboard from the speed panel to the text"
wait_for 10 eval '! shown TAntiPan ImpoVoce' || fail "the speed panel stayed open with the keyboard gone from it"
echo "speed panel: closed as Ctrl+F6 took the keyboard to the text"

# 5. F1 in the settings dialog, opened from the tool bar by keyboard, shows its own help page.
xdotool key ctrl+F6
wait_for 30 window_is TPri - || fail "Ctrl+F6 did not move the keyboard to the tool bar"
key_until Tab 20 QToolButton BitBtn12
xdotool key space
wait_for 30 shown_class TImpostazioni || fail "Space on the settings button opened no settings dialog"
wait_for 30 window_is TImpostazioni Impostazioni || fail "the settings dialog has no keyboard"
xdotool key F1
wait_for 30 window_is HelpWindow HelpWindow || fail "F1 in the settings dialog showed no help window with the keyboard"
wait_for 30 eval '[ "$(text_of HelpWindow HelpWindow)" == "Impostazioni - Orvane" ]' ||
  fail "the help shows \"$(text_of HelpWindow HelpWindow)\", not the settings' page"
echo "settings dialog: F1 showed \"$(text_of HelpWindow HelpWindow)\""
xdotool key Escape
wait_for 30 eval '! shown_class HelpWindow' || fail "Escape did not close the help"
wait_for 30 window_is TImpostazioni Impostazioni || fail "the keyboard did not come back to the settings dialog"
xdotool key Escape
wait_for 30 eval '! shown_class TImpostazioni' || fail "Escape did not close the settings dialog"

# 6. A PDF (F2, its name typed into the open dialog): Space on the zoom button zooms and the
#    keyboard stays there, so that Tab then goes on to the next button, not from the page bar.
open_by_key F2 ordinary.pdf
wait_for 30 window_is TPDFReader PDFReader || fail "the PDF window never had the keyboard"
wait_focus QScrollBar sbver "the PDF window did not start on its page bar"
zoom="$(text_of QLineEdit Edit1)"
key_until Tab 20 QToolButton BitBtn2
xdotool key space Tab
wait_focus QToolButton BitBtn5 "Tab after Space on the zoom button did not go on to the next button"
[ "$(text_of QLineEdit Edit1)" != "$zoom" ] || fail "Space on the zoom button left the zoom at $zoom"
echo "PDF window: zoom $zoom -> $(text_of QLineEdit Edit1), the keyboard stayed on the buttons"
