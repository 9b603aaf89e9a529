#!/usr/bin/env bash
# Document windows by keyboard alone, followed by the widget report's focus lines: Tab goes
# round a converted document's own controls and never leaves its window; Tab from the tool
# bar never activates a document window behind the active PDF; the voice web browser
# opened by F6 over a maximised PDF fills the document area in front; F1 shows the help in
# a window of the program's own, whose links Tab and Enter follow, and starts no program.
# See README.md here.
#   document_windows_keys_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$(readlink -f "$1")"

# A desktop handler that notes being started: help must never reach it.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/bin/started"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

printf 'Primo paragrafo del documento.\n\nSecondo paragrafo, un poco pi\xc3\xb9 lungo del primo.\n' >"$work/documento.txt"
make_ordinary_pdf
desktop_start

# The caption of the first shown widget of that class, or nothing.
caption_of() {
  awk -v cls="$1" '$1 == cls && $8 == 1 { for (i = 0; i < 8; i++) sub(/^[^ ]+ /, ""); print; exit }' "$work/widgets.txt" 2>/dev/null
}
caption_is() { [ "$(caption_of "$1")" == "$2" ]; }
# "x y w h" of the first shown widget of that class.
bounds_of() { awk -v cls="$1" '$1 == cls && $8 == 1 { print $3, $4, $5, $6; exit }' "$work/widgets.txt" 2>/dev/null; }
same_bounds() { [ -n "$(bounds_of "$1")" ] && [ "$(bounds_of "$1")" == "$(bounds_of "$2")" ]; }
# Presses key n times; each press must move the keyboard, and it must stay in the window
# ($3 $4). Prints the controls reached, one a line.
press_within() {
  local key="$1" n="$2" cls="$3" name="$4" before i
  for ((i = 0; i < n; i++)); do
    before="$(focus_now)"
    xdotool key "$key"
    wait_for 10 focus_moved_from "$before" || fail "$key left the keyboard on \"$before\""
    window_is "$cls" "$name" || fail "$key took the keyboard out of $cls to \"$(window_now)\""
    focus_now
  done
}

# 1. A converted document: Tab goes round its own controls, never out of its window.
# Started in the folder of the files, where its open dialog begins: the name typed there is
# short and lower case, which xdotool types reliably on a busy machine (a shifted letter of the
# folder's random name has come out in the wrong case, naming no file).
cd "$work"
program_start "$orvane" "$work/documento.txt"
cd - >/dev/null
wait_window TTxtReader TxtReader "the document window never had the keyboard"
wait_for 30 focus_is QScrollBar sbver || fail "the document did not start on its scroll bar"
# The document is read aloud as it opens; the keys come once its reading has ended.
wait_for 60 spoken "un poco più lungo del primo" || fail "the document was not read aloud as it opened"
wait_for 30 enabled QToolButton TalButton1 || fail "Leggi never came back after the reading"
reached="$(press_within Tab 8 TTxtReader TxtReader)"
distinct="$(sort -u <<<"$reached" | wc -l)"
((distinct >= 3)) || fail "8 presses of Tab reached only: $(tr '\n' ',' <<<"$reached")"
echo "document window: Tab reached $distinct controls: $(sort -u <<<"$reached" | tr '\n' ',')"
reached="$(press_within shift+Tab 8 TTxtReader TxtReader)"
echo "document window: Shift+Tab stays in it too"

# 2. A PDF opened over it (F2, the name typed into the open dialog) is the active window;
#    from the tool bar Tab goes round the tool bar and never activates the document behind.
open_by_key F2 ordinary.pdf
wait_window TPDFReader PDFReader "the PDF window never had the keyboard"
pdf_caption="$(caption_of TPri)"
[[ "$pdf_caption" == *ordinary.pdf* ]] || fail "the main window does not name the maximised PDF: $pdf_caption"
xdotool key ctrl+F6
wait_window TPri - "Ctrl+F6 did not move the keyboard to the tool bar"
reached="$(press_within Tab 14 TPri -)"
caption_is TPri "$pdf_caption" || fail "Tab from the tool bar activated another window: $(caption_of TPri)"
echo "tool bar: Tab went round $(sort -u <<<"$reached" | wc -l) controls, the PDF still active"

# 3. F6 over the maximised PDF: the browser fills the document area, in front, with the keyboard.
xdotool key F6
wait_for 60 shown TWebBrw - || fail "F6 opened no browser"
wait_window TWebBrw - "the browser did not get the keyboard"
wait_for 30 same_bounds TWebBrw QMdiArea ||
  fail "the browser over a maximised window is at \"$(bounds_of TWebBrw)\", not over the area \"$(bounds_of QMdiArea)\""
[[ "$(caption_of TPri)" == *"Browser Vocale"* ]] || fail "the main window does not name the browser: $(caption_of TPri)"
echo "browser over a maximised PDF: at $(bounds_of TWebBrw), the whole document area"

# 4. F1: the help in the program's own window; Tab reaches a link at the foot and Enter
#    follows it there; Escape closes it; no other program was started.
xdotool key F1
wait_window HelpWindow HelpWindow "F1 showed no help window with the keyboard"
wait_for 30 caption_is HelpWindow "\"Introduzione - Orvane\"" || fail "the help is not on its first page"
# The first page's links are at its foot: Introduzione, then Impostazioni.
xdotool key Tab Tab Return
wait_for 30 caption_is HelpWindow "\"Impostazioni - Orvane\"" ||
  fail "Tab, Tab and Enter did not follow the second link (the help shows $(caption_of HelpWindow))"
window_is HelpWindow HelpWindow || fail "following a link took the keyboard to \"$(window_now)\""
xdotool key Escape
wait_for 30 eval '! shown_class HelpWindow' || fail "Escape did not close the help"
[ ! -e "$work/bin/started" ] || fail "help started another program: $(cat "$work/bin/started")"
# Programs on this session's display: other tests may run theirs beside this one.
on_this_display() {
  local pid
  for pid in $(pgrep -f "^$orvane"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
}
[ "$(on_this_display | wc -l)" -eq 1 ] || fail "a second program runs: $(on_this_display | tr '\n' ' ')"
echo "help: shown in the program's own window, its link followed by Tab and Enter, closed by Escape"
