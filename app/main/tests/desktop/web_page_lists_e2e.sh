#!/usr/bin/env bash
# A web page with a menu, a list, a heading over a table, prices and a footer of links, read
# aloud converted with F4 and in the voice browser opened with F6 and read with F9, with the
# default settings (formatting on, the browser's noise filter on): each entry, the heading
# and each row are read apart and whole, the prices whole, and in the browser the menu and
# the footer's links thinned out.
#   web_page_lists_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

docs="$(mktemp -d /tmp/orvane-web-lists-XXXXXX)"
trap 'cleanup; rm -rf "$docs"' EXIT
cat >"$docs/musei.html" <<'PAGE'
<html><head><meta charset="utf-8"><title>Musei</title></head><body>
<nav><ul><li><a href="#">Home</a></li><li><a href="#m">Musei</a></li><li><a href="#o">Mostre</a></li>
<li><a href="#c">Contatti</a></li></ul></nav>
<h1>Musei di Perugia</h1>
<p>Ecco le cose da non perdere:</p>
<ul><li>la Fontana Maggiore</li><li>il Palazzo dei Priori</li><li>la Rocca Paolina</li></ul>
<h2>Orari dei musei</h2>
<table><tr><th>museo</th><th>apertura</th></tr><tr><td>Galleria Nazionale</td><td>8.30-19.30</td></tr>
<tr><td>Rocca Paolina</td><td>9.00-19.30</td></tr></table>
<p>Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.</p>
<footer><a href="#s">Chi siamo</a> | <a href="#p">Privacy</a> | <a href="#n">Note legali</a> |
<a href="#t">Mappa del sito</a></footer>
</body></html>
PAGE

# The page's own paragraphs, as the speech log writes them (a TAB between cells as a blank).
page='Musei di Perugia
Ecco le cose da non perdere:
la Fontana Maggiore
il Palazzo dei Priori
la Rocca Paolina
Orari dei musei
museo apertura
Galleria Nazionale 8.30-19.30
Rocca Paolina 9.00-19.30
Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.'

# The paragraphs read, one a line, blanks at their ends and runs of blanks as one.
read_lines() { sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//' -e '/^$/d' "$work/speech.log"; }
# Waits until the last paragraph ($1) is read, then compares all that was read with $2.
check_read() {
  local last="$1" expected="$2" what="$3"
  wait_for 60 spoken "$last" || fail "$what: \"$last\" never reached the speech log"
  if [ "$(read_lines)" != "$expected" ]; then
    diff <(echo "$expected") <(read_lines) >&2 || true
    fail "$what: the page was not read as its entries, rows and paragraphs"
  fi
  echo "$what: read $(read_lines | wc -l) paragraphs as expected"
}
orvane="$1"
footer_links='Chi siamo | Privacy | Note legali | Mappa del sito'

# Converted with F4 (through the browser) and read: the whole page, a paragraph each.
: >"$work/speech.log"
program_start "$orvane"
wait_for 60 shown QToolButton TalButton1 || fail "no free-text window at start"
open_by_key F4 "$docs/musei.html"
wait_for 60 shown_class TTxtReader || fail "the converted page opened no reader window"
: >"$work/speech.log"
read_by_key "Musei di Perugia"
check_read "$footer_links" "Titolo: Musei.
Home
Musei
Mostre
Contatti
$page
$footer_links" "converted with F4"
stop_process "${pids[-1]}"
unset 'pids[-1]'

# In the voice browser, its home page set to the page: the menu and the footer thinned out
# by the noise filter, the rest read as above.
rm -f "$work/widgets.txt"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WebBrwHomePage=file://%s\nend\n' "$docs/musei.html" \
  >"$work/registry/HKCU.txt"
: >"$work/speech.log"
program_start "$orvane"
wait_for 60 shown QToolButton TalButton1 || fail "no free-text window at start"
xdotool key F6
wait_for 60 eval '[[ "$(text_of TWebBrw - 2>/dev/null)" == *Musei* ]]' || fail "F6 did not show the page"
read_by_key "Musei di Perugia"
check_read "Chi siamo |" "Home
$page
Chi siamo | Mappa del sito" "in the browser"
