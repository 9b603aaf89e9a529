#!/usr/bin/env bash
# The voice browser closed while it waits for the text of a page whose script keeps it busy
# (F9, then the close at once): by Ctrl+W and by its close button the window goes and the
# program runs on with its main window; by Alt+F4 and by SIGTERM the program ends its normal
# way. Each time no sanitizer report (in a sanitized build) and nothing read. First, F9 alone
# reads the page once its script is done, so that the keys are known to reach the page.
#   browser_closed_while_read_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start
orvane="$1"

docs="$(mktemp -d /tmp/orvane-browser-closed-XXXXXX)"
trap 'cleanup; rm -rf "$docs"' EXIT
# The page's script keeps it busy for 8 s once it has loaded: the reading of its text
# waits for that, up to its own bound of 10 s.
cat >"$docs/occupata.html" <<'PAGE'
<html><head><meta charset="utf-8"><title>Occupata</title></head><body>
<p>Una pagina che pensa a lungo prima di rispondere.</p>
<script>window.onload = function () {
  setTimeout(function () { var end = Date.now() + 8000; while (Date.now() < end) {} }, 0);
};</script>
</body></html>
PAGE
text="Una pagina che pensa a lungo"
mkdir -p "$work/registry"
printf 'OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns WebBrwHomePage=file://%s\nend\n' "$docs/occupata.html" \
  >"$work/registry/HKCU.txt"

# A sanitizer's report, or nothing.
sanitizer_report() { grep -m1 -E 'ERROR: AddressSanitizer|runtime error:' "$work/orvane.out" 2>/dev/null || true; }

# Starts the program and opens the browser on the page with F6.
open_browser() {
  rm -f "$work/widgets.txt"
  : >"$work/speech.log"
  program_start "$orvane"
  wait_for 60 shown QToolButton TalButton1 || fail "no free-text window at start"
  xdotool key F6
  wait_for 60 eval '[[ "$(text_of TWebBrw - 2>/dev/null)" == *Occupata* ]]' || fail "F6 did not show the page"
}

# Ends the program by SIGTERM, and fails unless it ended its normal way ($1 says after what).
end_normally() {
  local status=0
  kill -TERM "${pids[-1]}" 2>/dev/null || true
  wait_for 60 ended || fail "$1: the program still runs 60 s after SIGTERM"
  wait "${pids[-1]}" 2>/dev/null || status=$?
  unset 'pids[-1]'
  [ -z "$(sanitizer_report)" ] || fail "$1: $(sanitizer_report)"
  ((status == 0)) || fail "$1: the program ended with status $status, not its normal end"
}

open_browser
xdotool key F9
wait_for 60 spoken "$text" || fail "F9 never read the page once its script was done"
echo "F9 alone: the page was read once its script was done"
end_normally "reading the page"

for how in ctrl+w button alt+F4 SIGTERM; do
  open_browser
  case "$how" in
    ctrl+w) xdotool key F9 ctrl+w ;;
    button)
      # The close button at the right end of the window's title bar.
      read -r x y w <<<"$(awk '$1 == "TWebBrw" && $8 == 1 { print $3, $4, $5; exit }' "$work/widgets.txt")"
      xdotool key F9 mousemove $((x + w - 12)) $((y + 12)) click 1
      ;;
    alt+F4) xdotool key F9 alt+F4 ;;
    SIGTERM)
      xdotool key F9
      # The signal goes its own way, not after the key: the key is given a moment first.
      sleep 1
      kill -TERM "${pids[-1]}"
      ;;
  esac
  case "$how" in
    ctrl+w | button)
      wait_for 30 eval '! shown_class TWebBrw' || fail "$how while the page's text was awaited left the browser open"
      # The page answers, or the wait gives up, within 10 s of F9: a window freed in the
      # wait would be written to then.
      sleep 10
      running || fail "$how while the page's text was awaited ended the program: $(sanitizer_report)"
      shown_class TPri || fail "$how while the page's text was awaited: no main window"
      ! spoken "$text" || fail "$how: the page answered before the close, which did not come during the wait"
      end_normally "$how while the page's text was awaited"
      echo "$how while the page's text was awaited: the browser closed, the program ran on"
      ;;
    *)
      wait_for 60 ended || fail "$how while the page's text was awaited: the program still runs 60 s later"
      status=0
      wait "${pids[-1]}" 2>/dev/null || status=$?
      unset 'pids[-1]'
      [ -z "$(sanitizer_report)" ] || fail "$how while the page's text was awaited: $(sanitizer_report)"
      ((status == 0)) || fail "$how while the page's text was awaited ended the program with status $status"
      ! spoken "$text" || fail "$how: the page answered before the close, which did not come during the wait"
      echo "$how while the page's text was awaited: a normal end"
      ;;
  esac
done
