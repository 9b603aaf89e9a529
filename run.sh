#!/usr/bin/env bash
# Installs what is missing, builds Orvane and starts it, on the document when one is given.
#   ./run.sh [document]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program, the libraries it loads at run time from its folder and the PDF helper it runs;
# the plug-ins with their hosts; the PDF tools.
cmake --build "$here/build" -j"$(nproc)" --target orvane Orvane1 orvane-pdftotext Orvane2 Orvane4 OrvaneBrowser \
    lame_enc Orvane3 orvane-open-with OVForOutlook orvane-mail-host OVForIEBand orvane-browser-host \
    orvane-pdf-render orvane-pdf-text orvane-pdf-images orvane-pdf-pages
exec "$here/build/bin/orvane" "$@"
