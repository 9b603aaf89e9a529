#!/usr/bin/env bash
# A quit does not wait for LibreOffice. While LibreOffice converts a long Rich Text document
# under "Apertura in corso...", Alt+F4 and SIGTERM each end the program through its normal
# end, with no LibreOffice process and no conversion folder left, within twice the time the
# program takes to end by Alt+F4 while reading a short text and 2 s more. That time sets the
# pace of this machine and build (a sanitized program on a busy machine has taken 2 s to end
# with nothing left to wait for); the short text is closed first and last, and the slower
# sets it. A program killed with kill -9 during a conversion leaves both behind: the next
# start ends that LibreOffice and removes its folder.
#   office_quit_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
command -v soffice >/dev/null || fail "LibreOffice (soffice) is not installed"
/usr/bin/python3 "$(dirname "$0")/../../../../tools/make_slow_documents.py" rtf "$work/lungo.rtf"

# The program's conversion folders lie in its temporary folder, and LibreOffice's command
# line names them (zombies, whose command line is gone, do not count). On a new profile
# LibreOffice's launcher (oosplash) ends its first soffice.bin after a moment and starts
# another: between the two only the launcher is at work.
office_at_work() { pgrep -f "$work/tmp/orvane-office-" >/dev/null; }
converting() { pgrep -f "soffice.bin.*$work/tmp/orvane-office-" >/dev/null; }
office_folders_left() { compgen -G "$work/tmp/orvane-office-*" >/dev/null; }

printf 'Un testo breve da leggere.\r\n' >"$work/breve.txt"
close_ordinary "$orvane" "$work/breve.txt" "Un testo breve"

# Starts a conversion of the long document and waits until LibreOffice works on it.
start_converting() {
  rm -f "$work/widgets.txt"
  program_start "$orvane" "$work/lungo.rtf"
  wait_for 60 shown TApriFile ApriFile || fail "no converting dialog for lungo.rtf"
  wait_for 60 converting || fail "LibreOffice never started on lungo.rtf"
  sleep 2
  running || fail "the program ended by itself on lungo.rtf"
  office_at_work || fail "LibreOffice was over with lungo.rtf before the quit"
}

quit_ms=()
for how in alt+F4 SIGTERM; do
  start_converting
  if [ "$how" = alt+F4 ]; then
    active="$(xdotool getactivewindow getwindowname)"
    [[ "$active" == Apertura* ]] || fail "the converting dialog is not the active window but \"$active\""
    start=$(date +%s%N)
    xdotool key alt+F4
  else
    start=$(date +%s%N)
    kill -TERM "${pids[-1]}"
  fi
  wait_for 60 ended || fail "the program still runs 60 s after $how during the conversion"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  status=0
  wait "${pids[-1]}" 2>/dev/null || status=$?
  unset 'pids[-1]'
  echo "$how: ended $ms ms after it, status $status"
  ((status == 0)) || fail "$how ended the program with status $status, not through its normal end"
  office_at_work && fail "LibreOffice still runs after $how: $(pgrep -af "$work/tmp/orvane-office-")"
  office_folders_left && fail "$how left a conversion folder: $(ls -d "$work"/tmp/orvane-office-*)"
  quit_ms+=("$how during the conversion:$ms")
done
close_ordinary "$orvane" "$work/breve.txt" "Un testo breve"
within_pace "reading a short text" "$ordinary_ms" "${quit_ms[@]}"

start_converting
kill -KILL "${pids[-1]}"
forget_program
office_at_work || fail "kill -9 left no LibreOffice at work to find"
office_folders_left || fail "kill -9 left no conversion folder to find"
rm -f "$work/widgets.txt"
program_start "$orvane"
wait_for 60 shown QPlainTextEdit txt || fail "no free-text window on a start without a document"
# The start's work is done before its window shows; a killed process takes a moment to go.
wait_for 5 eval '! office_at_work' || fail "the start left the killed program's LibreOffice at work"
office_folders_left && fail "the start kept the conversion folder that kill -9 left: $(ls -d "$work"/tmp/orvane-office-*)"
xdotool key alt+F4
wait_for 10 ended || fail "the program still runs 10 s after Alt+F4"
forget_program
echo "kill -9: the next start ended LibreOffice and removed its folder"
