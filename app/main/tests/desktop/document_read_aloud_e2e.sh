#!/usr/bin/env bash
# A document given on the command line is opened, shown and read aloud: a UTF-8 Italian
# text file and web page (read through the tag stripper) and a code page 1252 text file,
# each written here, must reach the speech log with their accents whole.
#   document_read_aloud_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

docs="$(mktemp -d /tmp/orvane-documents-XXXXXX)"
trap 'cleanup; rm -rf "$docs"' EXIT
printf 'La citt\xc3\xa0 \xc3\xa8 pi\xc3\xb9 bella d'"'"'estate.\n' >"$docs/utf8.txt"
printf '\xef\xbb\xbfPerch\xc3\xa9 no? Caff\xc3\xa8 per tutti.\n' >"$docs/bom.txt"
printf '<html><head><meta charset="utf-8"><title>Pagina</title></head><body><p>Societ\xc3\xa0 e virt\xc3\xb9.</p></body></html>\n' >"$docs/pagina.html"
printf 'Cos\xec va bene, cio\xe8 cos\xec.\r\n' >"$docs/cp1252.txt"

# Each document with the line that must be read from it (UTF-8, as the log writes it).
check() {
  local document="$1" expected="$2"
  : >"$work/speech.log"
  rm -f "$work/widgets.txt"
  program_start "$orvane" "$document"
  wait_for 60 shown QToolButton TalButton1 || fail "no reader window for $document"
  read_aloud "$expected"
  stop_process "${pids[-1]}"
  unset 'pids[-1]'
}
orvane="$1"
check "$docs/utf8.txt" "La città è più bella d'estate."
check "$docs/bom.txt" "Perché no? Caffè per tutti."
check "$docs/cp1252.txt" "Così va bene, cioè così."
# The web page through the browser, then through the tag stripper (the browser setting off).
check "$docs/pagina.html" "Società e virtù."
mkdir -p "$work/registry"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns UsaWebBrowser=0\nend\n' >"$work/registry/HKCU.txt"
check "$docs/pagina.html" "Società e virtù."
