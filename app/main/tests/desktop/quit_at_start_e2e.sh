#!/usr/bin/env bash
# A quit signal that comes while the program starts (here: just after it made its temporary
# folder, long before its window shows) is kept and carried out once the window is there:
# the program ends through its normal end (status 0, its temporary texts and owner mark
# deleted) instead of being killed half way. A text and a PDF, SIGTERM and SIGHUP.
#   quit_at_start_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
printf 'Un testo breve da leggere.\r\n' >"$work/breve.txt"
make_ordinary_pdf

# The program's own temporary folder, made when its settings are loaded at start.
started() { compgen -G "$work/tmp/orvanedr*" >/dev/null; }
left() { find "$work/tmp" \( -name '*.vtm*' -o -name '*.owner*' \) -printf '%f ' 2>/dev/null; }

for entry in breve.txt:TERM ordinary.pdf:HUP; do
  name="${entry%:*}" signal="${entry#*:}"
  rm -rf "$work/tmp" "$work/widgets.txt"
  program_start "$orvane" "$work/$name"
  wait_for 60 started || fail "$name: the program made no temporary folder"
  kill -"$signal" "${pids[-1]}"
  wait_for 30 ended || fail "$name: the program still runs 30 s after SIG$signal at start"
  status=0
  wait "${pids[-1]}" 2>/dev/null || status=$?
  unset 'pids[-1]'
  ((status == 0)) || fail "$name: SIG$signal at start ended the program with status $status, not its normal end"
  [ -z "$(left)" ] || fail "$name: SIG$signal at start left $(left)"
  echo "$name: SIG$signal at start, normal end"
done
