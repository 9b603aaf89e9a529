#!/usr/bin/env bash
# The user's files kept and failures told, by keyboard alone, followed by the focus line
# of the widget report: the free text saved under the name of another existing file asks
# first, and refused leaves that file byte for byte; saved again under its own name it
# asks nothing; Record with no sound server to record from says so and leaves the
# recorder as it was. See README.md here.
#   files_and_failures_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$1"

# No sound server: nothing listens where the program is sent to look for one.
export PULSE_SERVER="unix:$work/no-sound-server"
mkdir -p "$work/registry" "$work/rec" "$work/docs"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WaveNomeDir=%s/rec/\ns WaveFormatoFile=wav\nend\n' \
    "$work" >"$work/registry/HKCU.txt"
# Someone else's file, with bytes a rewrite would change (no line break at the end).
printf 'Lettera di Anna\r\n\xe8 importante' >"$work/docs/anna.txt"
cp "$work/docs/anna.txt" "$work/anna.orig"
desktop_start

message_says() { awk -v t="$1" '$1 == "QMessageBox" && $8 == 1 && index($0, t) { f = 1 } END { exit !f }' \
    "$work/widgets.txt" 2>/dev/null; }
# Types a file's name into the save dialog, over the name it offers.
save_as() {
  wait_name_box "the save dialog did not take the keyboard"
  type_name "$1"
}

program_start "$orvane"
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"

# 1. A new text saved under a name of its own.
xdotool type --delay 15 "Appunti miei"
xdotool key ctrl+e
save_as "$work/docs/miei.txt"
wait_for 30 test -s "$work/docs/miei.txt" || fail "Ctrl+E saved nothing"
wait_focus QPlainTextEdit txt "the text did not get the keyboard back after the save"

# 2. Saved under the name of Anna's file: asked first; No brings the dialog back and
#    Escape there leaves Anna's file as it was.
xdotool key ctrl+e
save_as "$work/docs/anna.txt"
wait_for 30 message_says "anna.txt" || fail "saving over another existing file asked nothing"
grep -qF 'Sostituirlo' "$work/widgets.txt" || fail "the question does not ask to replace the file"
xdotool key Escape
wait_focus QLineEdit fileNameEdit "after No the save dialog did not come back"
xdotool key Escape
wait_focus QPlainTextEdit txt "the text did not get the keyboard back"
cmp -s "$work/docs/anna.txt" "$work/anna.orig" || fail "a refused replacement changed Anna's file"
echo "save as: asked before replacing another file, which kept its bytes when refused"

# 3. Saved again under its own name: no question.
xdotool type --delay 15 " e altro"
xdotool key ctrl+e
save_as "$work/docs/miei.txt"
wait_for 30 grep -q "e altro" "$work/docs/miei.txt" || fail "saving under the text's own name did not save"
shown_class QMessageBox && fail "saving under the text's own name asked a question"
cmp -s "$work/docs/anna.txt" "$work/anna.orig" || fail "Anna's file changed"
echo "save as: the text's own file saved again without a question"

# 4. Record with no sound server: a message, and the recorder as it was.
wait_for 30 enabled QPushButton BitBtn11 || fail "the recorder's Record button was never shown enabled"
xdotool key ctrl+F6
wait_focus QToolButton BitBtn17 "Ctrl+F6 did not move the keyboard to the tool bar"
tab_to QPushButton BitBtn11 "the Record button"
xdotool key space
wait_for 30 message_says "Impossibile avviare la registrazione" ||
  fail "Record with no sound server told nothing"
answer_message Return
wait_for 30 eval '! shown_class QMessageBox' || fail "Enter did not close the message"
wait_focus QPushButton BitBtn11 "the Record button did not get the keyboard back"
enabled QPushButton BitBtn11 || fail "Record is no longer enabled"
enabled QPushButton BitBtn13 && fail "Stop is enabled with nothing recording"
[ -z "$(ls -A "$work/rec")" ] || fail "a recording file was left: $(ls "$work/rec")"
echo "recorder: Record with no sound server told the user and left the panel as it was"
