#!/usr/bin/env bash
# Installs what is missing, builds Orvane and starts it, on the document when one is given.
#   ./run.sh [document]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and the libraries it loads at run time from its folder.
cmake --build "$here/build" -j"$(nproc)" --target orvane Orvane1 Orvane2 OrvaneBrowser lame_enc
exec "$here/build/bin/orvane" "$@"
