# Shared by the desktop tests (sourced): a private X server with a window manager, the
# program started on it with both seams, and ways to find and press its controls.
# Sets $work; the caller starts with desktop_start and ends by exiting.

work="$(mktemp -d /tmp/orvane-desktop-XXXXXX)"
pids=()
# Ends a process of the session: SIGTERM, and SIGKILL when it is still there after 5 s.
# The program takes SIGTERM as a quit, and a quit with unsaved free text waits for the
# user's answer to its question, which no test gives.
stop_process() {
  local pid="$1" i state
  kill "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    # A process that ended stays a zombie until it is waited for.
    state="$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$pid/stat" 2>/dev/null || true)"
    case "$state" in "" | Z | X) break ;; esac
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  for pid in "${pids[@]}"; do stop_process "$pid"; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "--- widget report:" >&2; cat "$work/widgets.txt" >&2 2>/dev/null || true
  echo "--- speech log:" >&2; cat "$work/speech.log" >&2 2>/dev/null || true
  echo "--- program output:" >&2; cat "$work/orvane.out" >&2 2>/dev/null || true
  exit 1
}

# Polls "$@" every 0.1 s for up to $1 seconds.
wait_for() {
  local bound="$1"; shift
  local tries=$((bound * 10))
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a display it picks itself, and openbox on it. The server's key autorepeat
# is off (-r): xdotool presses and lets go of each key it types, and on a busy machine it may
# wait between the two longer than the repeat delay, which typed the letter twice.
desktop_start() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$work/display" 2>"$work/xvfb.out" &
  pids+=($!)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox --sm-disable >"$work/openbox.out" 2>&1 &
  pids+=($!)
}

# Starts the program ($1, then its arguments) with both seams, silent speech and settings
# and temporary files of its own.
program_start() {
  mkdir -p "$work/registry" "$work/tmp"
  env QT_QPA_PLATFORM=xcb ORVANE_SPEECH_AUDIO=none \
      ORVANE_SPEECH_LOG="$work/speech.log" ORVANE_REPORT_WIDGETS="$work/widgets.txt" \
      ORVANE_REGISTRY_DIR="$work/registry" TMPDIR="$work/tmp" \
      "$@" >"$work/orvane.out" 2>&1 &
  pids+=($!)
}

# The centre of the first shown widget of that class and name, as "x y"; nothing when
# there is none.
centre_of() {
  awk -v cls="$1" -v name="$2" '$1 == cls && $2 == name && $8 == 1 && $5 > 0 && $6 > 0 {
    printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2; exit }' "$work/widgets.txt" 2>/dev/null
}
shown() { [ -n "$(centre_of "$1" "$2")" ]; }

click_on() {
  local x y
  read -r x y <<<"$(centre_of "$1" "$2")"
  [ -n "${x:-}" ] || fail "no $1 $2 shown in the report"
  xdotool mousemove "$x" "$y" click 1
}

# The widget with the keyboard, as "<class> <name>", and waits on it.
focus_now() { sed -n 's/^focus //p' "$work/widgets.txt" 2>/dev/null; }
focus_is() { [ "$(focus_now)" == "$1 $2" ]; }
focus_moved_from() { [ "$(focus_now)" != "$1" ]; }
wait_focus() { wait_for 30 focus_is "$1" "$2" || fail "$3 (the keyboard is on \"$(focus_now)\")"; }
# Presses Tab, one control a press, until the keyboard is on the control of that class and
# name ($1 $2; $3 names it for the failure): at most 20 presses.
tab_to() {
  local i before
  for ((i = 0; i < 20; i++)); do
    focus_is "$1" "$2" && return 0
    before="$(focus_now)"
    xdotool key Tab
    wait_for 10 focus_moved_from "$before" || fail "Tab left the keyboard on \"$before\""
  done
  focus_is "$1" "$2" || fail "Tab never reached $3 (the keyboard is on \"$(focus_now)\")"
}
# The active window, which takes the keys, as "<class> <name>".
active_window_now() { sed -n 's/^activewindow //p' "$work/widgets.txt" 2>/dev/null; }
# Waits until the window of that class and name ($1 $2) takes the keys: a new dialog or
# message has the keyboard inside it before the window manager and the program have made it
# active, and keys sent until then are lost.
wait_active() {
  local wanted="$1 $2"
  wait_for 30 eval '[ "$(active_window_now)" == "$wanted" ]' ||
    fail "$3 (the active window is \"$(active_window_now)\")"
}
# Waits until a file dialog's name box has the keyboard and the dialog takes the keys.
wait_name_box() {
  wait_active QFileDialog QFileDialog "$1"
  wait_focus QLineEdit fileNameEdit "$1"
}
# Presses a key ($1) on the message box that is up, once it takes the keys.
answer_message() {
  wait_active QMessageBox - "the message box was never made the active window"
  xdotool key "$1"
}
# The window the keyboard is in, as "<class> <name>", and waits on it.
window_now() { sed -n 's/^focuswindow //p' "$work/widgets.txt" 2>/dev/null; }
window_is() { [ "$(window_now)" == "$1 $2" ]; }
wait_window() { wait_for 30 window_is "$1" "$2" || fail "$3 (the keyboard is in \"$(window_now)\")"; }
# Whether the report shows a widget of that class shown.
shown_class() { awk -v cls="$1" '$1 == cls && $8 == 1 { f = 1 } END { exit !f }' "$work/widgets.txt" 2>/dev/null; }
# How many widgets of that class are shown.
count_shown() { awk -v cls="$1" '$1 == cls && $8 == 1 { n++ } END { print n + 0 }' "$work/widgets.txt" 2>/dev/null; }
# The text the report gives the first shown widget of that class and name, without its quotes.
text_of() { sed -n "s/^$1 $2 [-0-9]* [-0-9]* [0-9]* [0-9]* [01] 1 \"\\(.*\\)\"\$/\\1/p" "$work/widgets.txt" | head -n1; }

# Writes $work/ordinary.pdf, a PDF of one plain page, which opens and draws at once.
make_ordinary_pdf() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../../../tools/make_hostile_pdfs.py" flate "$work/ordinary.pdf" 1
}
# Types a name ($1) into the name box of the file dialog that has the keyboard, over what it
# holds, and presses Return once the box holds the whole name (the report follows the typing).
type_name() {
  local name="$1"
  xdotool key ctrl+a
  xdotool type --delay 10 "$name"
  wait_for 30 eval '[ "$(text_of QLineEdit fileNameEdit)" == "$name" ]' ||
    fail "the name box holds \"$(text_of QLineEdit fileNameEdit)\", not the name typed: $name"
  xdotool key Return
}
# Presses a key that opens a file dialog ($1: F2 for a PDF, F4 for another document) and
# types a name ($2) into it, as a user does once the dialog has come up. The dialog begins in
# the folder the program was started in.
open_by_key() {
  xdotool key "$1"
  wait_for 30 shown_class QFileDialog || fail "$1 showed no open dialog"
  wait_name_box "the name box of $1's open dialog has no keyboard"
  type_name "$2"
}

# Whether the program, the last process started, still runs.
running() { kill -0 "${pids[-1]}" 2>/dev/null; }
ended() { ! running; }
# Waits for the program, the last process started, to be gone, and forgets it.
forget_program() {
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}
# Presses Alt+F4 and sets ms to the time from the key to the end of the program ($1 says
# what it was doing).
alt_f4_ms() {
  local start
  start=$(date +%s%N)
  xdotool key alt+F4
  wait_for 30 ended || fail "the program still runs 30 s after Alt+F4 $1"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  forget_program
}
# Starts the program ($1) on a short document ($2), waits for its text ($3) to be read
# aloud, ends it by Alt+F4 and raises ordinary_ms to the time that took: the time the
# program takes to end in an ordinary way, for within_pace.
ordinary_ms=0
close_ordinary() {
  local name
  name="$(basename "$2")"
  rm -f "$work/widgets.txt" "$work/speech.log"
  program_start "$1" "$2"
  wait_for 60 spoken "$3" || fail "$name was never read aloud"
  alt_f4_ms "while reading $name"
  echo "$name: ended $ms ms after Alt+F4"
  ((ms > ordinary_ms)) && ordinary_ms=$ms
  return 0
}

# Fails unless each "<what was done>:<ms>" entry after the first two arguments took at most
# twice $2 ms, the time the program took to end in an ordinary way ($1 says how), and 2 s
# more: the ordinary end sets the pace of this machine and build, and a busy moment slows
# every end alike, by a factor rather than by a fixed time.
within_pace() {
  local ordinary="$1" ordinary_ms="$2" entry what ms
  shift 2
  for entry in "$@"; do
    what="${entry%:*}" ms="${entry##*:}"
    ((ms <= 2 * ordinary_ms + 2000)) ||
      fail "the program took $ms ms to end after $what, up to $ordinary_ms ms $ordinary"
  done
}

spoken() { grep -qF "$1" "$work/speech.log" 2>/dev/null; }
# Presses F9 once, with no click: the window reads the text it holds when the key comes.
read_by_key() {
  xdotool key F9
  wait_for 30 spoken "$1" || fail "\"$1\" never reached the speech log after F9"
  echo "read aloud after F9: $1"
}

# Whether the report shows a widget of that class and name shown and enabled.
enabled() {
  awk -v cls="$1" -v name="$2" '$1 == cls && $2 == name && $7 == 1 && $8 == 1 { f = 1 } END { exit !f }' \
      "$work/widgets.txt" 2>/dev/null
}

# Presses the Read button once, when it is enabled (the buttons follow the text on a timer),
# and waits for the text to be spoken.
read_aloud() {
  local text="$1"
  wait_for 20 enabled QToolButton TalButton1 || fail "the Read button never became enabled"
  click_on QToolButton TalButton1
  wait_for 20 spoken "$text" || fail "\"$text\" never reached the speech log"
  echo "read aloud: $(grep -F "$text" "$work/speech.log" | head -n1)"
}
