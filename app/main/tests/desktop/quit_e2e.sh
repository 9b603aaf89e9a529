#!/usr/bin/env bash
# Every way out of the program ends it through its normal end, and keeps nothing behind.
# 1. Alt+F4 while "Apertura in corso..." converts a document that takes long (a page whose
#    script never ends, a page of 200,000 nested elements, an Open eBook package whose
#    spine lists one page 20,000 times, a 4 GB Flate bomb under a name of no known kind)
#    calls the conversion off and ends the program, with nothing read aloud, within twice
#    the time the program takes to end the same way reading a short page and 2 s more (the
#    short page sets the pace of this machine and build; it is closed before and after each
#    slow document, and the slower of the two sets the bound for it).
# 2. kill -TERM of a program holding a text copy of a large .txt ends it through its normal
#    end: the copy is deleted and the settings are saved.
# 3. A copy left by kill -9 is deleted by the next start.
#   quit_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
tools="$(dirname "$0")/../../../../tools"
/usr/bin/python3 "$tools/make_slow_documents.py" script "$work/ciclo.html"
/usr/bin/python3 "$tools/make_slow_documents.py" nested "$work/annidata.html"
/usr/bin/python3 "$tools/make_slow_documents.py" spine "$work/libro.opf"
/usr/bin/python3 "$tools/make_hostile_pdfs.py" flate "$work/bomba.xyz" 4096

texts_left() { find "$work/tmp" -name '*.vtm*' 2>/dev/null | grep -q .; }
# A message box (the question whether to read what can be read) is shown.
asked() { awk '$1 == "QMessageBox" && $8 == 1 { found = 1 } END { exit !found }' "$work/widgets.txt" 2>/dev/null; }

printf '<html><head><title>Breve</title></head><body><p>Una pagina breve.</p></body></html>' >"$work/breve.html"
close_ordinary "$orvane" "$work/breve.html" "Una pagina breve"
before_ms=$ms

for name in ciclo.html annidata.html libro.opf bomba.xyz; do
  rm -f "$work/widgets.txt" "$work/speech.log"
  program_start "$orvane" "$work/$name"
  if [ "$name" = bomba.xyz ]; then
    # No converter knows the name: the program asks whether to read what can be read.
    wait_for 60 asked || fail "no question for $name"
    answer_message Return
  fi
  wait_for 60 shown TApriFile ApriFile || fail "no converting dialog for $name"
  sleep 3
  running || fail "the program ended by itself on $name"
  shown TApriFile ApriFile || fail "the conversion of $name was over before the close"
  active="$(xdotool getactivewindow getwindowname)"
  [[ "$active" == Apertura* ]] || fail "the converting dialog of $name is not the active window but \"$active\""
  alt_f4_ms "during the conversion of $name"
  echo "$name: ended $ms ms after Alt+F4"
  slow="Alt+F4 during the conversion of $name:$ms"
  [ ! -s "$work/speech.log" ] || fail "something of $name was read aloud: $(head -c 200 "$work/speech.log")"
  texts_left && fail "a text copy of $name was left: $(find "$work/tmp" -name '*.vtm*')"
  close_ordinary "$orvane" "$work/breve.html" "Una pagina breve"
  within_pace "reading a short page" $((ms > before_ms ? ms : before_ms)) "$slow"
  before_ms=$ms
done

# A text of 30 MB, copied into the temporary folder when opened.
/usr/bin/python3 -c '
import sys
line = b"Una riga di testo da leggere ad alta voce, ripetuta per fare un file grande.\n"
with open(sys.argv[1], "wb") as f:
    f.write(line * (30 * 1024 * 1024 // len(line)))' "$work/grande.txt"
reading() { shown QToolButton TalButton1; }

rm -f "$work/widgets.txt"
program_start "$orvane" "$work/grande.txt"
wait_for 60 reading || fail "no reader window for grande.txt"
texts_left || fail "no text copy of grande.txt in the temporary folder"
kill -TERM "${pids[-1]}"
wait_for 10 ended || fail "the program still runs 10 s after SIGTERM"
# The normal end answers 0; a death by the signal would answer 143.
status=0
wait "${pids[-1]}" 2>/dev/null || status=$?
unset 'pids[-1]'
((status == 0)) || fail "SIGTERM ended the program with status $status, not through its normal end"
texts_left && fail "SIGTERM left a text copy: $(find "$work/tmp" -name '*.vtm*')"
echo "SIGTERM: normal end, no text copy left"

rm -f "$work/widgets.txt"
program_start "$orvane" "$work/grande.txt"
wait_for 60 reading || fail "no reader window for grande.txt"
kill -KILL "${pids[-1]}"
forget_program
texts_left || fail "kill -9 left no text copy to find"
rm -f "$work/widgets.txt"
program_start "$orvane"
wait_for 60 shown QPlainTextEdit txt || fail "no free-text window on a start without a document"
texts_left && fail "the start kept the copy that kill -9 left: $(find "$work/tmp" -name '*.vtm*')"
xdotool key alt+F4
wait_for 10 ended || fail "the program still runs 10 s after Alt+F4"
forget_program
echo "kill -9: the copy left was deleted by the next start"
