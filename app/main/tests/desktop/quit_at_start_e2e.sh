#!/usr/bin/env bash
# A quit signal that comes while the program starts is kept and carried out: the program ends
# through its normal end (status 0, its temporary texts, owner mark and conversion folders
# deleted, no LibreOffice left) instead of being killed half way or running on without a
# window.
# - Just after it made its temporary folder, long before its window shows: a text and a PDF,
#   SIGTERM and SIGHUP.
# - On a slow processor: the program pinned to one core beside four busy loops, so that its
#   window shows seconds after the start; a text and a Word document, SIGTERM, SIGHUP and
#   SIGINT at a random moment 0.3-2.5 s after the start (every other time after the program
#   has its handlers in place), each ending within 10 s. A signal that comes before the
#   program has its handlers (the loader alone may take a second there) ends it by the
#   signal's own action, which is right as nothing is made yet: then too nothing is left.
# - While a web page whose script never ends is read: within twice an ordinary end and 2 s.
# - Started by nohup as a background job: SIGHUP and SIGINT leave it running, SIGTERM ends it.
#   quit_at_start_e2e.sh <path/to/orvane>
set -euo pipefail
source "$(dirname "$0")/desktop_session.sh"
desktop_start

orvane="$1"
printf 'Un testo breve da leggere.\r\n' >"$work/breve.txt"
make_ordinary_pdf
# Read by LibreOffice, as a Word document is.
printf '{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\f0 Cara Anna,\\par ti scrivo una lettera breve.\\par}' \
  >"$work/lettera.doc"
# Loads, then keeps its renderer busy for good: the page never answers the reading of its text.
printf '%s' '<html><head><title>Ferma</title></head><body><p>Testo fermo</p><script>window.onload = function () {' \
  ' setTimeout(function () { for (;;) {} }, 0); };</script></body></html>' >"$work/ferma.html"

# The program's own temporary folder, made when its settings are loaded at start.
started() { compgen -G "$work/tmp/orvanedr*" >/dev/null; }
left() { find "$work/tmp" \( -name '*.vtm*' -o -name '*.owner*' -o -name 'orvane-office-*' \) -printf '%f ' 2>/dev/null; }
office_left() { pgrep -f "$work/tmp/" | tr '\n' ' '; }

# Whether the process $1 has its handler for signal $2 (TERM, HUP, INT) in place: the kernel
# lists the signals a process catches as a mask (SigCgt), the program's own word on it.
catches() {
  local mask
  mask="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)"
  [ -n "$mask" ] && (( (16#$mask >> ($(kill -l "$2") - 1)) & 1 ))
}

# Waits for the program to end by itself within $1 s of a signal ($2 says which), checks that
# it ended its normal way with nothing left, and sets ms to the time it took. With $4, the
# signal's number, a signal sent before the program had its handlers may also have ended it
# by its own action (status 128 + the number).
normal_end() {
  local bound="$1" what="$2" start="$3" default="${4:-}" status=0
  wait_for "$bound" ended || fail "$what: the program still runs $bound s later"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  wait "${pids[-1]}" 2>/dev/null || status=$?
  unset 'pids[-1]'
  ((status == 0)) || [[ -n "$default" && $status -eq $((128 + default)) ]] ||
    fail "$what ended the program with status $status, not its normal end"
  [ -z "$(left)" ] || fail "$what left $(left)"
  [ -z "$(office_left)" ] || fail "$what left LibreOffice running: $(office_left)"
  return 0
}

# A shell starts a background job with SIGINT ignored, and one run by nohup ignores SIGHUP
# too; env gives the program the default handling of a start in the foreground of a
# terminal, so that Ctrl+C and the terminal's end can reach it.
foreground=(env --default-signal=HUP,INT)

for entry in breve.txt:TERM ordinary.pdf:HUP; do
  name="${entry%:*}" signal="${entry#*:}"
  rm -rf "$work/tmp" "$work/widgets.txt"
  program_start "${foreground[@]}" "$orvane" "$work/$name"
  wait_for 60 started || fail "$name: the program made no temporary folder"
  kill -"$signal" "${pids[-1]}"
  normal_end 30 "$name: SIG$signal at start" "$(date +%s%N)"
  echo "$name: SIG$signal at start, normal end"
done

# The slow processor: the last core this test may use, shared with four loops that never
# rest.
core="$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n1 | sed 's/.*-//')"
# The loops are ended with the session should the test fail.
session=${#pids[@]}
busy=()
for _ in 1 2 3 4; do
  taskset -c "$core" sh -c 'while :; do :; done' &
  busy+=($!)
  pids+=($!)
done
signals=(TERM HUP INT)
for ((n = 0; n < 6; n++)); do
  name=$( ((n % 2 == 0)) && echo breve.txt || echo lettera.doc ) signal="${signals[n % 3]}"
  delay_ms=$((300 + RANDOM % 2201))
  rm -rf "$work/tmp" "$work/widgets.txt"
  program_start "${foreground[@]}" taskset -c "$core" "$orvane" "$work/$name"
  after="the start"
  if ((n % 2 == 1)); then
    wait_for 60 catches "${pids[-1]}" "$signal" || fail "$name: the program never caught SIG$signal"
    after="its handlers were in place"
  fi
  sleep "$((delay_ms / 1000)).$(printf '%03d' $((delay_ms % 1000)))"
  start=$(date +%s%N)
  # Looked at before the signal: a program that catches it now still does when it comes.
  if catches "${pids[-1]}" "$signal"; then
    kill -"$signal" "${pids[-1]}"
    normal_end 10 "$name on a slow processor: SIG$signal ${delay_ms} ms after $after" "$start"
    echo "$name on a slow processor: SIG$signal ${delay_ms} ms after $after, normal end $ms ms later"
  else
    kill -"$signal" "${pids[-1]}"
    normal_end 10 "$name on a slow processor: SIG$signal ${delay_ms} ms after the start, before the handlers" \
      "$start" "$(kill -l "$signal")"
    echo "$name on a slow processor: SIG$signal ${delay_ms} ms after the start, before the handlers: nothing left"
  fi
done
for pid in "${busy[@]}"; do stop_process "$pid"; done
pids=("${pids[@]:0:session}")

close_ordinary "$orvane" "$work/breve.txt" "Un testo breve"
rm -rf "$work/tmp" "$work/widgets.txt"
program_start "$orvane" "$work/ferma.html"
wait_for 60 shown_class TApriFile || fail "no converting dialog for ferma.html"
# The page loads within a second or two; then the reading of its text waits on it.
sleep 4
running || fail "the program ended by itself on ferma.html"
start=$(date +%s%N)
kill -TERM "${pids[-1]}"
normal_end 30 "ferma.html: SIGTERM while the page was read" "$start"
echo "ferma.html: SIGTERM while the page was read, normal end $ms ms later"
within_pace "after Alt+F4 while reading breve.txt" "$ordinary_ms" "SIGTERM while ferma.html was read:$ms"

rm -rf "$work/tmp" "$work/widgets.txt" "$work/speech.log"
# As a background job of a shell without job control: SIGINT ignored, whoever runs the test.
program_start sh -c 'trap "" INT; exec nohup "$0" "$@"' "$orvane" "$work/breve.txt"
wait_for 60 spoken "Un testo breve" || fail "breve.txt was never read aloud under nohup"
kill -HUP "${pids[-1]}"
kill -INT "${pids[-1]}"
# A HUP taken as a quit ends the program within a moment.
sleep 3
running || fail "nohup and a background job: SIGHUP or SIGINT ended the program"
start=$(date +%s%N)
kill -TERM "${pids[-1]}"
normal_end 30 "nohup: SIGTERM" "$start"
echo "nohup, a background job: SIGHUP and SIGINT ignored, SIGTERM a normal end $ms ms later"
