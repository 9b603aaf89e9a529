#!/usr/bin/env bash
# Writes the benchmarks' 1,000-page Letter document with ghostscript: 41 lines of Helvetica
# text on every page.
#   make_bench_pages.sh <out.pdf>
set -euo pipefail
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sPAPERSIZE=letter -o "$1" -c \
  '/Helvetica findfont 12 scalefont setfont
   1 1 1000 { /n exch def
     0 1 40 { /line exch def 72 720 line 16 mul sub moveto
       (Page ) show n 8 string cvs show ( line ) show line 8 string cvs show
       ( of the benchmark document, read aloud word by word.) show } for
     showpage } for'
