#!/usr/bin/env bash
# Writes an A4 page of text at 300 dpi (2480 x 3508) as a raw PBM file, the input the
# two-colour codec benchmarks code.
# Usage: tools/make-text-page.sh <out.pbm>
set -euo pipefail
out="$1"
{
  echo "/Times-Roman findfont 11 scalefont setfont"
  for line in $(seq 0 62); do
    echo "60 $((780 - line * 12)) moveto (Line $line of a page of fax text: the quick brown fox jumps over the lazy dog 0123456789.) show"
  done
  echo "showpage"
} | gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r300 -g2480x3508 -sOutputFile="$out" -
