#!/usr/bin/env bash
# Installs every Debian package Orvane needs to build, run and test. Idempotent: the
# package lists are refreshed once, and only when something is missing.
set -euo pipefail

packages=(
  # build and test
  build-essential cmake pkg-config
  # a fast linker for the test programs
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  # the benchmark scripts under tools/ do their arithmetic with bc
  bc
  # the update check's tests make their own certificates and run a local HTTPS server
  openssl python3
  # fuzzing and locale checks
  clang libclang-rt-14-dev locales
  # main program
  qt6-base-dev qt6-qpa-plugins libgl-dev xdg-utils
  # Qt's own Italian texts (message box buttons)
  qt6-translations-l10n
  # end-to-end tests: a real X server, a window manager and a driver for mouse and keys;
  # sox reads back what the recorder left; pgrep (procps) finds the program's processes
  xvfb openbox xdotool sox procps
  # converters: LibreOffice for office documents, Qt WebEngine for web pages, poppler for PDF text
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  qt6-webengine-dev poppler-utils libpoppler-private-dev qpdf
  # the mail host reads .eml files with GMime
  libgmime-3.0-dev
  # PDF library
  zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core libcairo2-dev liblcms2-dev
  # image codec fixtures and reference tools (netpbm, libtiff, OpenJPEG and libjpeg tools, PIL)
  pngcheck netpbm libtiff-tools libopenjp2-tools libjpeg-turbo-progs python3-pil python3-fonttools img2pdf ghostscript
  # JBIG2 tests: the reference decoder is the oracle
  jbig2dec
  # a man page set by groff for the word-parting fixtures
  groff-base
  # page pictures are compared with mutool's as well as pdftoppm's
  mupdf-tools
  # installed fonts that stand in for the fonts documents name
  fonts-liberation fonts-urw-base35 fonts-ipafont-gothic
  # Debian's reading font whole, condensed faces too: the font dialog must open on its "Book" style
  fonts-dejavu-extra
  # speech engine bridge
  espeak-ng libespeak-ng-dev libpulse-dev pulseaudio
  # what the voice installers install: they answer at once when it is there
  espeak-ng-data libespeak-ng1 pavucontrol
  # MP3 encoder
  libmp3lame-dev
  # text read aloud in code page 1252: ICU's transliterator gives the nearest form of what it lacks
  libicu-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Number formatting is tested under an Italian locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf8$'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo sed -i 's/^# *\(it_IT.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^it_IT.UTF-8 UTF-8' /etc/locale.gen || echo 'it_IT.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
