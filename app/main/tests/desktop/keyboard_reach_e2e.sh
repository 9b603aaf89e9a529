#!/usr/bin/env bash
# Every control within reach of the keyboard, followed by the focus line of the widget
# report and without a click: a Ctrl+F typed with the text opens the find dialog, which
# comes back after "not found", comes to the front on Ctrl+F and closes on Escape; Ctrl+F6
# moves between a document window and the tool bar; Tab reaches the recorder's buttons,
# Space records, F9 there reads the free text into the recording and Ctrl+S stops the
# reading, and Enter stops the recording; F9 and Ctrl+S in the open speed panel read and
# stop the free text too; the volume panel opens on Space and on Enter with the keyboard,
# and Escape gives it back; Tab and Shift+Tab leave the PDF window's zoom box. See README.md
# here.
#   keyboard_reach_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$1"
tools="$(dirname "$0")/../../../../tools"

# A sound server of its own, so that the recorder has something to record.
pulse="$("$tools/pulse-test-daemon.sh" start)" || fail "the sound server did not start"
eval "$pulse"
trap 'cleanup; "$tools/pulse-test-daemon.sh" stop "$ORVANE_PULSE_DIR"' EXIT
mkdir -p "$work/registry" "$work/rec"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WaveNomeDir=%s/rec/\ns WaveFormatoFile=wav\nend\n' \
    "$work" >"$work/registry/HKCU.txt"
desktop_start

focus_is_not() { ! focus_is "$1" "$2"; }
# Presses key until the keyboard is on that widget, at most n times; each press must move
# the keyboard somewhere.
press_until_focus() {
  local key="$1" cls="$2" name="$3" n="$4" before i
  for ((i = 0; i < n; i++)); do
    before="$(focus_now)"
    xdotool key "$key"
    wait_for 10 focus_moved_from "$before" || fail "$key left the keyboard on \"$before\""
    echo "  $key -> $(focus_now)" >&2
    if focus_is "$cls" "$name"; then return 0; fi
  done
  fail "$n presses of $key never reached $cls $name"
}

# 1. A start without a document: the free-text window, with the keyboard. The voice plays
#    into the sound server, at the pace of speech, for F9 and Ctrl+S to have a reading to stop.
program_start env -u ORVANE_SPEECH_AUDIO "$orvane"
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"
wait_for 30 enabled QPushButton BitBtn11 || fail "the recorder's Record button was never shown enabled"

# 2. The find dialog: Ctrl+F typed in the same instant as the text opens it; a word that
#    is not there, Enter on the message, and the dialog has the keyboard again; Escape
#    closes it.
# Typed fast into a memo that was empty until then: the search button's timer has seen
# no text yet when Ctrl+F comes.
xdotool key --delay 1 I l space g a t t o ctrl+f
wait_focus QLineEdit findText "Ctrl+F right after the text gave the find dialog no keyboard"
xdotool type --delay 15 "zebra"
xdotool key Return
wait_for 30 shown_class QMessageBox || fail "a search for a missing word told nothing"
answer_message Return
wait_for 30 eval '! shown_class QMessageBox' || fail "Enter did not close the message"
wait_focus QLineEdit findText "after the message the find dialog did not get the keyboard back"
# Back in the document, Ctrl+F brings the open dialog to the front.
main_window="$(xdotool search --onlyvisible --name '^Orvane' | head -n1)"
[ -n "$main_window" ] || fail "no main window on the screen"
xdotool windowactivate "$main_window"
wait_focus QPlainTextEdit txt "the main window did not take the keyboard back"
wait_for 10 shown QDialog findDialog || fail "the find dialog went when the main window was activated"
xdotool key ctrl+f
wait_focus QLineEdit findText "Ctrl+F did not bring the open find dialog forward"
xdotool key Escape
wait_for 30 eval '! shown QDialog findDialog' || fail "Escape did not close the find dialog"
wait_focus QPlainTextEdit txt "the document did not get the keyboard after the find dialog"
echo "find dialog: keyboard back after \"not found\", forward on Ctrl+F, closed by Escape"

# The text made a minute long by pasting it onto itself, for F9 and Ctrl+S on the tool bar.
xdotool type --delay 15 " e il cane"
for ((i = 0; i < 6; i++)); do xdotool key ctrl+a ctrl+c End ctrl+v; done

# 3. Ctrl+F6 moves between the document window and the tool bar, and back.
xdotool key ctrl+F6
wait_focus QToolButton BitBtn17 "Ctrl+F6 did not move the keyboard to the tool bar"
xdotool key ctrl+F6
wait_focus QPlainTextEdit txt "Ctrl+F6 did not move the keyboard back to the document"
xdotool key ctrl+F6
wait_focus QToolButton BitBtn17 "Ctrl+F6 did not move the keyboard to the tool bar again"
echo "Ctrl+F6: document -> tool bar -> document -> tool bar"

# F9 where the keyboard is on the tool bar reads the free text, and Ctrl+S stops it long
# before its end; the keyboard stays where it was.
readings() { cat "$work/speech.log" 2>/dev/null | grep -c "il cane" || true; }
read_and_stop_here() {
  local place before
  place="$(focus_now)"
  before="$(readings)"
  xdotool key F9
  wait_for 30 eval '[ "$(readings)" -gt "$before" ]' || fail "F9 on $place did not read the free text"
  wait_for 10 enabled QToolButton TalButton3 || fail "the Stop button is off while the free text is read"
  xdotool key ctrl+s
  wait_for 10 eval '! enabled QToolButton TalButton3' || fail "Ctrl+S on $place did not stop the reading"
  [ "$(focus_now)" == "$place" ] || fail "F9 and Ctrl+S took the keyboard from $place to \"$(focus_now)\""
  echo "F9 and Ctrl+S on $place read and stopped the free text"
}

# 4. Tab reaches the recorder: Space on Record records, F9 then reads into the recording
#    and Ctrl+S stops the reading, Enter on Stop stops the recording.
press_until_focus Tab QPushButton BitBtn11 20
xdotool key space
has_sound() { [ "$(stat -c %s "$work/rec/Orvane1.wav" 2>/dev/null || echo 0)" -gt 44 ]; }
wait_for 30 has_sound || fail "Space on the Record button recorded nothing"
read_and_stop_here
press_until_focus Tab QPushButton BitBtn13 5
xdotool key Return
# Stop goes grey as the recording ends, and the keyboard moves on from it.
wait_for 30 focus_is_not QPushButton BitBtn13 || fail "Enter on the Stop button did not stop the recording"
wait_for 30 enabled QPushButton BitBtn11 || fail "Record was not enabled again after Stop"
echo "recorder: recorded $(stat -c %s "$work/rec/Orvane1.wav") bytes by Space, stopped by Enter"

# 5. F9 and Ctrl+S in the open speed panel read and stop the free text, the panel staying
#    open; the volume panel takes the keyboard as it opens, and Escape gives it back.
press_until_focus shift+Tab QToolButton BitBtn3 12
xdotool key space
wait_focus QSlider tb_vel "the speed panel opened without the keyboard"
read_and_stop_here
shown TAntiPan ImpoVoce || fail "the speed panel closed as F9 and Ctrl+S read from it"
xdotool key Escape
wait_focus QToolButton BitBtn3 "Escape did not give the keyboard back to the speed button"
press_until_focus shift+Tab QToolButton BitBtn4 3
xdotool key space
wait_focus QSlider tb_master "the volume panel opened without the keyboard"
shown TAntiPan ImpoVol || fail "the volume panel is not shown"
xdotool key Escape
wait_focus QToolButton BitBtn4 "Escape did not give the keyboard back to the volume button"
wait_for 10 eval '! shown TAntiPan ImpoVol' || fail "Escape did not close the volume panel"
# Enter presses the button as Space does.
xdotool key Return
wait_focus QSlider tb_master "Enter on the volume button did not open the volume panel"
xdotool key Escape
wait_focus QToolButton BitBtn4 "Escape did not give the keyboard back to the volume button"
echo "volume panel: opened with the keyboard by Space and by Enter, closed by Escape"

stop_process "${pids[-1]}"
unset 'pids[-1]'
rm -f "$work/widgets.txt"

# 6. A PDF window: Tab reaches the zoom box and leaves it again, and so does Shift+Tab.
make_ordinary_pdf
program_start "$orvane" "$work/ordinary.pdf"
wait_focus QScrollBar sbver "the PDF window never had the keyboard"
press_until_focus Tab QLineEdit Edit1 15
xdotool key Tab
wait_for 10 focus_is_not QLineEdit Edit1 || fail "Tab did not leave the zoom box"
press_until_focus shift+Tab QLineEdit Edit1 3
xdotool key shift+Tab
wait_for 10 focus_is_not QLineEdit Edit1 || fail "Shift+Tab did not leave the zoom box"
echo "PDF window: Tab and Shift+Tab leave the zoom box"
