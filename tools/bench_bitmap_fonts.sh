#!/usr/bin/env bash
# Times the PDF window's page work (orvane-pdf-pages: every page's picture, text and word boxes)
# beside mutool draw writing PNG files, at 72 dpi, on pages set in TeX's bitmap fonts and on
# pages whose pictures or fonts cost far more than they draw; the two tools alternate, best of
# N runs each (default 3), and each line gives wall seconds, CPU seconds (user + system) and
# peak memory of both, and ours ÷ mutool.
#
#   bench_bitmap_fonts.sh [--build DIR] [--runs N] [--no-download]
#
# The files:
#   letter        a one-page Italian letter that pdflatex sets with \usepackage[T1]{fontenc}
#                 and no outline fonts (cm-super absent), so that its EC fonts come out as bitmap
#                 Type 3 fonts made by mktexpk (needs texlive-latex-base; skipped without it)
#   grace FAQ     the 24-page FAQ of the Debian package grace, written by pdfTeX in bitmap
#                 Type 3 fonts (fetched with apt-get download; --no-download skips it)
#   direct-font   a font written into the page's resources, selected 1,000 times
#   picture       one 2048 x 2048 RGB picture drawn 3,000 times (make_hostile_pdfs.py)
# Goals: the first two within 1.0 x mutool's time; the last two within 3 x its time (at least
# 0.3 s) and 3 x its memory (at least 64 MB).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build"
runs=3
download=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --no-download) download=0; shift ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--no-download]" >&2; exit 2 ;;
  esac
done
tool="$build/bin/orvane-pdf-pages"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 2; }
command -v mutool >/dev/null || { echo "mutool is not installed (apt-get install mupdf-tools)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

names=()
files=()
if command -v pdflatex >/dev/null; then
  mkdir -p "$work/letter"
  cat > "$work/letter/lettera.tex" <<'TEX'
\documentclass[11pt,a4paper]{letter}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\signature{Mario Rossi}
\address{Via Garibaldi 12\\ 20121 Milano}
\begin{document}
\begin{letter}{Spett.le Ditta Bianchi S.r.l.\\ Corso Vittorio Emanuele 45\\ 10121 Torino}
\opening{Egregi signori,}
con la presente vorrei sottoporre alla vostra cortese attenzione la mia candidatura per la
posizione di impiegato amministrativo, così come pubblicata sul vostro sito nel mese scorso. Ho
maturato un'esperienza pluriennale nella gestione della contabilità, nella redazione di
documenti e nella cura dei rapporti con i fornitori, attività che ho svolto con precisione.

Nel corso degli anni ho avuto modo di collaborare con gruppi di lavoro eterogenei, imparando a
organizzare le priorità e a rispettare le scadenze anche nei periodi più intensi. Sono abituato
a utilizzare i principali strumenti informatici e a tenere in ordine gli archivi, sia cartacei
sia elettronici; so inoltre redigere lettere, verbali e relazioni in modo chiaro e corretto.

Ritengo che le mie competenze possano essere utili alla vostra azienda, e sarei lieto di potervi
illustrare di persona il mio percorso professionale. Resto a vostra disposizione per un
eventuale colloquio, nei giorni e negli orari che riterrete più opportuni. Allego il mio
curriculum vitae, con l'autorizzazione al trattamento dei dati personali.

Perché la mia domanda sia valutata con la massima serenità, vi informo che potrò prendere
servizio già dal mese prossimo. È per me un'occasione importante.

Ringraziandovi anticipatamente per l'attenzione che vorrete dedicarmi, porgo distinti saluti.
\closing{Cordiali saluti,}
\end{letter}
\end{document}
TEX
  if (cd "$work/letter" && timeout 600 pdflatex -interaction=nonstopmode lettera.tex >/dev/null 2>&1) &&
     [ -f "$work/letter/lettera.pdf" ]; then
    names+=("letter (pdflatex, T1 bitmap)")
    files+=("$work/letter/lettera.pdf")
  else
    echo "pdflatex could not set the letter: skipped" >&2
  fi
else
  echo "pdflatex is not installed (apt-get install texlive-latex-base): the letter is skipped" >&2
fi
if [ "$download" = 1 ]; then
  if (cd "$work" && apt-get download grace >/dev/null 2>&1); then
    dpkg-deb -x "$work"/grace_*.deb "$work/grace"
    faq="$(find "$work/grace" -name 'FAQ.pdf*' | head -1)"
    case "$faq" in *.gz) gunzip "$faq"; faq="${faq%.gz}" ;; esac
    names+=("grace FAQ (pdfTeX, bitmap)")
    files+=("$faq")
  else
    echo "apt-get download grace failed: the FAQ is skipped" >&2
  fi
fi
python3 "$here/make_hostile_pdfs.py" direct-font "$work/direct-font.pdf" 1000
python3 "$here/make_hostile_pdfs.py" repeated-picture "$work/picture.pdf" 3000
names+=("direct font selected 1,000 times" "2k picture drawn 3,000 times")
files+=("$work/direct-font.pdf" "$work/picture.pdf")

# "<wall> <cpu> <peak KiB>" of one run of the command, to the millisecond (time(1) counts
# hundredths, too coarse for a one-page file).
measure() {
  python3 -c '
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, _, used = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
print("%.4f %.4f %d" % (wall, used.ru_utime + used.ru_stime, used.ru_maxrss))' "$@"
}
# The smaller of two numbers.
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

printf '%-34s %5s  %23s  %23s  %s\n' "file" "pages" "ours: wall  cpu  peak" "mutool: wall  cpu  peak" "ours/mutool: wall cpu peak"
for i in "${!files[@]}"; do
  file="${files[$i]}"
  pages="$(mutool info "$file" 2>/dev/null | sed -n 's/^Pages: //p')"
  ow=999 oc=999 om=0 mw=999 mc=999 mm=0
  for run in $(seq 1 "$runs"); do
    read -r w c m < <(measure "$tool" "$file" 72)
    ow=$(least "$ow" "$w"); oc=$(least "$oc" "$c"); [ "$m" -gt "$om" ] && om=$m
    read -r w c m < <(measure mutool draw -q -r 72 -o "$work/m%d.png" "$file")
    mw=$(least "$mw" "$w"); mc=$(least "$mc" "$c"); [ "$m" -gt "$mm" ] && mm=$m
  done
  awk -v n="${names[$i]}" -v p="$pages" -v ow="$ow" -v oc="$oc" -v om="$om" -v mw="$mw" -v mc="$mc" -v mm="$mm" 'BEGIN {
    printf "%-34s %5s  %7.4f s %6.4f s %4d MB  %7.4f s %6.4f s %4d MB  %5.2f %5.2f %5.2f\n", n, p, ow, oc, om / 1024,
           mw, mc, mm / 1024, (mw > 0 ? ow / mw : 0), (mc > 0 ? oc / mc : 0), (mm > 0 ? om / mm : 0) }'
done
