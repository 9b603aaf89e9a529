#!/usr/bin/env bash
# Escape out of the menus by keyboard alone, followed by the widget report's focus lines:
# Escape that closes a menu opened by its Alt key, and Escape on the menu bar that Alt
# alone gives the keyboard, each give the keyboard back to the free text, where typing
# goes on and F9 reads. See README.md here.
#   menu_escape_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
orvane="$1"
desktop_start

menu_shown() { shown_class QMenu; }
no_menu_shown() { ! shown_class QMenu; }

program_start "$orvane"
wait_focus QPlainTextEdit txt "the free-text window never had the keyboard"
wait_for 30 enabled QPushButton BitBtn11 || fail "the start-up work never ended"
xdotool type --delay 15 "Sette otto"

# A menu by its key, closed by Escape; twice, with a different menu.
for menu in alt+f alt+i; do
  xdotool key "$menu"
  wait_for 30 menu_shown || fail "$menu opened no menu"
  xdotool key Escape
  wait_for 30 no_menu_shown || fail "Escape did not close the menu of $menu"
  wait_focus QPlainTextEdit txt "Escape out of the menu of $menu did not give the keyboard back to the text"
  echo "$menu, Escape: the keyboard is back in the text"
done

# Alt alone puts the keyboard on the menu bar; Escape there gives it back.
xdotool key alt
wait_focus QMenuBar - "Alt alone did not give the keyboard to the menu bar"
xdotool key Escape
wait_focus QPlainTextEdit txt "Escape on the menu bar did not give the keyboard back to the text"
echo "Alt, Escape: the keyboard is back in the text"

# More Escapes change nothing; what is typed goes on in the text, and F9 reads it.
xdotool key Escape Escape
xdotool type --delay 15 " nove"
xdotool key F9
wait_for 30 spoken "Sette otto nove" || fail "\"Sette otto nove\" never reached the speech log after F9"
echo "typed after the menus and read by F9: Sette otto nove"
