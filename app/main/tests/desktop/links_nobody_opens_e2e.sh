#!/usr/bin/env bash
# With no program to open addresses (a stand-in xdg-open that answers "no method available",
# exit 3, as xdg-open does on a system without a browser), by keyboard alone: each link of
# the help menu, the new voices' page after Sì and the other products reached by Tab say
# that no program could open them, naming the address. Then Ctrl+Tab turns the recorder
# settings' pages from a drop-down list and from Annulla. See README.md here.
#   links_nobody_opens_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$1"
desktop_start

mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'TOOL'
#!/bin/sh
echo "$1" >>"${0%/*}/opened"
echo "xdg-open: no method available for opening '$1'" >&2
exit 3
TOOL
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

message() { sed -n 's/^QMessageBox [^"]*"\(.*\)"$/\1/p' "$work/widgets.txt" 2>/dev/null | head -n1; }
message_shown() { [ -n "$(message)" ]; }
no_message() { ! message_shown; }
# Waits for the message that names an address ($1) no program opened ($2 says what was
# pressed), and answers it with Return.
expect_not_opened() {
  local address="$1" what="$2" text
  wait_for 30 message_shown || fail "$what: no message"
  text="$(message)"
  [[ "$text" == "Impossibile aprire:\\n$address\\nNessun programma del sistema è riuscito ad aprirlo." ]] ||
    fail "$what: the message says \"$text\""
  grep -qxF "$address" "$work/bin/opened" || fail "$what: xdg-open was not asked to open $address"
  echo "$what: \"$text\""
  answer_message Return
  wait_for 30 no_message || fail "$what: Return did not answer the message"
}
menu_item() {
  xdotool key "$1"
  wait_for 30 shown_class QMenu || fail "$1 opened no menu"
  shift
  xdotool key "$@"
}

program_start "$orvane"
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"
wait_for 30 enabled QPushButton BitBtn11 || fail "the start-up work never ended"

# The help menu's links, by their letters.
menu_item alt+g o
expect_not_opened "https://www.orvane.it/" "Guida in linea, Orvane Home Page"
menu_item alt+g e
expect_not_opened "mailto:info@orvane.it" "Guida in linea, Orvane E-Mail"
menu_item alt+g b
expect_not_opened "https://www.brenwick.it/" "Guida in linea, Brenwick Home Page"

# The new voices' page, after Sì.
menu_item alt+i Down Down Down Return
wait_for 30 message_shown || fail "Scarica nuove voci asked nothing"
[[ "$(message)" == *"scaricare nuove voci"* ]] || fail "Scarica nuove voci asked \"$(message)\""
answer_message Return
expect_not_opened "https://www.orvane.it/nuove_voci/" "Scarica nuove voci, Sì"

# The other products: the dialog opens on OK, Tab reaches the products in turn, Space and
# Enter open the one with the keyboard.
menu_item alt+f Up Up Return
wait_active TAltriSoftware - "Altri software was never shown"
wait_focus QPushButton OK "Altri software did not open with the keyboard on OK"
xdotool key Tab
wait_focus QLabel Image1 "Tab did not reach the first product"
xdotool key space
expect_not_opened "https://www.orvane.it/" "Altri software, first product, Space"
wait_active TAltriSoftware - "the keyboard did not come back to Altri software"
xdotool key Tab
wait_focus QLabel Image4 "Tab did not reach the second product"
xdotool key Return
expect_not_opened "https://www.brenwick.it/prodotti/registratore/" "Altri software, second product, Enter"
wait_active TAltriSoftware - "the keyboard did not come back to Altri software"
xdotool key Escape
wait_for 30 eval '! shown_class TAltriSoftware' || fail "Escape did not close Altri software"

# The recorder settings: Ctrl+Tab from a drop-down list and from Annulla.
menu_item alt+i r
wait_active TImpoRegistratore ImpoRegistratore "the recorder settings were never shown"
xdotool key Tab
wait_focus QComboBox SchedeAudio "Tab from the page tabs did not reach the sound card list"
xdotool key ctrl+Tab
wait_for 30 shown QComboBox ComboBox1 || fail "Ctrl+Tab on the sound card list did not show the format page"
echo "Ctrl+Tab on the sound card list: the format page"
tab_to QPushButton Button10 "Annulla"
xdotool key ctrl+Tab
wait_for 30 shown QLineEdit Edit2 || fail "Ctrl+Tab on Annulla did not show the recording file page"
focus_is QPushButton Button10 || fail "Ctrl+Tab took the keyboard from Annulla to \"$(focus_now)\""
echo "Ctrl+Tab on Annulla: the recording file page, the keyboard still on Annulla"
xdotool key ctrl+shift+Tab
wait_for 30 shown QComboBox ComboBox1 || fail "Ctrl+Shift+Tab on Annulla did not go back to the format page"
echo "Ctrl+Shift+Tab on Annulla: back to the format page"
xdotool key Escape
wait_for 30 eval '! shown_class TImpoRegistratore' || fail "Escape did not close the recorder settings"
