#!/usr/bin/env bash
# Files whose names are not UTF-8 (Latin-1 names from an old archive, which Qt's own folder
# listing leaves out) are listed in the open dialogs of F2 (PDF), F3 (a text for a new
# free-text window) and F4 (any document), and the one picked from the list by keyboard
# opens: Shift+Tab from the name box to the list, the start of the name typed there (or End
# for the last row), then Enter or the Open button. See README.md here.
#   names_not_utf8_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$(readlink -f "$1")"
tools="$(dirname "$0")/../../../../tools"

docs="$work/vecchi"
mkdir -p "$docs"
e8=$'\xe8'
/usr/bin/python3 "$tools/make_hostile_pdfs.py" flate "$work/ordinary.pdf" 1
cp "$work/ordinary.pdf" "$docs/normale.pdf"
cp "$work/ordinary.pdf" "$docs/lettera $e8.pdf"
printf 'Nota scritta su un vecchio computer.\n' >"$docs/nota$e8.txt"
printf 'x' >"$docs/$e8.doc"
printf '<html><head><title>Vecchia</title></head><body><p>Pagina salvata da un vecchio archivio.</p></body></html>\n' \
  >"$docs/$e8.html"

desktop_start
# Started in the folder of the files, where its open dialogs begin.
cd "$docs"
program_start "$orvane"
cd - >/dev/null
wait_for 60 shown QPlainTextEdit txt || fail "the free-text window was never reported shown"

# The centre of the dialog's Open button when it is shown and enabled, as "x y".
open_button() {
  awk '$1 == "QPushButton" && $7 == 1 && $8 == 1 && $9 == "\"&Apri\"" { printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2; exit }' \
      "$work/widgets.txt" 2>/dev/null
}

# Opens the dialog by key $1, moves from its name box to its list, presses the keys that
# follow there ("type <text>" or "key <key>"), and opens the row they reach by $2: Enter, or
# a click on the dialog's Open button.
pick() {
  local key="$1" how="$2" x y; shift 2
  xdotool key "$key"
  wait_for 30 shown_class QFileDialog || fail "$key showed no open dialog"
  wait_name_box "the name box of $key's dialog has no keyboard"
  xdotool key shift+Tab
  wait_for 10 eval 'focus_now | grep -Eq " (treeView|listView)$"' ||
    fail "Shift+Tab from the name box of $key's dialog reached \"$(focus_now)\", not its list"
  xdotool "$@"
  if [ "$how" == Enter ]; then
    xdotool key Return
  else
    wait_for 10 eval 'test -n "$(open_button)"' || fail "$key's dialog shows no Open button"
    read -r x y <<<"$(open_button)"
    xdotool mousemove "$x" "$y" click 1
  fi
  wait_for 30 eval '! shown_class QFileDialog' || fail "$key's dialog stayed open: the name picked was refused"
}

# F2: the PDF "lettera \xe8.pdf" opens in a PDF window, which the main window names.
pick F2 Enter type --delay 30 lettera
wait_for 60 shown_class TPDFReader || fail "the PDF picked after F2 opened no PDF window"
wait_for 30 eval 'grep -q "^TPri .*lettera" "$work/widgets.txt"' ||
  fail "the main window does not name the PDF: $(grep '^TPri ' "$work/widgets.txt")"
echo "F2: $(grep '^TPri ' "$work/widgets.txt" | sed 's/^\([^ ]* \)\{8\}//')"

# F3: the text of "nota\xe8.txt", opened by the Open button, goes into a new free-text window,
# which F9 reads.
pick F3 Open type --delay 30 nota
xdotool key F9
wait_for 30 spoken "Nota scritta su un vecchio computer." || fail "the text picked after F3 was not read after F9"
echo "F3: read aloud \"$(grep -F 'Nota scritta' "$work/speech.log" | head -n1)\""

# F4 lists every file: the last row is "\xe8.html" (the added names follow Qt's own, in
# order), converted and read.
pick F4 Enter key End
wait_for 60 shown_class TTxtReader || fail "the document picked after F4 opened no reader window"
xdotool key F9
wait_for 60 spoken "Pagina salvata da un vecchio archivio." || fail "the web page picked after F4 was not read"
echo "F4: read aloud \"$(grep -F 'Pagina salvata' "$work/speech.log" | head -n1)\""
