#!/usr/bin/env bash
# An ordinary user (nobody) whose temporary folder cannot be written (another user's, or on
# a disk mounted read-only), or whose temporary folder's disk is full, opens a text, a Word
# document and a web page: each time the message names the temporary folder (text 132) or
# the full disk, never the user's file, and the user's files are left as they were. Needs
# root, to mount small disks (in a mount namespace of the test's own, gone with it) and to
# start the program as that user; exits 77 (skipped) where it cannot.
#   temporary_folder_messages_e2e.sh <path/to/orvane>
set -euo pipefail
if (($(id -u) == 0)) && [ -z "${ORVANE_OWN_MOUNTS:-}" ]; then
  unshare --mount true 2>/dev/null || { echo "skipped: no mount namespace of its own"; exit 77; }
  ORVANE_OWN_MOUNTS=1 exec unshare --mount --propagation private "$0" "$@"
fi
source "$(dirname "$0")/desktop_session.sh"

orvane="$1"
user=65534
if (($(id -u) != 0)); then echo "skipped: root is needed to start the program as another user"; exit 77; fi
command -v setpriv >/dev/null || { echo "skipped: no setpriv"; exit 77; }
desktop_start

# The user's own folders; the session's folder is root's and only to be passed through.
chmod 711 "$work"
home="$work/user" docs="$work/user/documenti"
mkdir -p "$docs"
line='Una riga del documento, spezzata a meta'
awk -v l="$line" 'BEGIN { for (i = 0; i < 6000; i++) printf "%s %d\r\nfrase.\r\n", l, i }' >"$docs/lungo.txt"
printf 'Una lettera breve.\r\n' >"$docs/breve.txt"
printf '{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\f0 Cara Anna,\\par ti scrivo una lettera breve.\\par}' >"$docs/lettera.doc"
printf '<html><head><title>Pagina</title></head><body><p>Una pagina breve.</p></body></html>' >"$docs/pagina.html"
chown -R "$user:$user" "$home"
ln -s "$home/widgets.txt" "$work/widgets.txt"
sums() { (cd "$docs" && find . -printf '%p %s %T@\n' | sort && sha256sum -- *); }
before="$(sums)"

# A folder the user cannot write (root's), a disk mounted read-only, and a small disk of the
# user's own filled up.
mkdir -p "$work/root-only" "$home/read-only" "$home/small"
chmod 755 "$work/root-only"
trap 'umount "$home/small" "$home/read-only" 2>/dev/null || true; cleanup' EXIT
{ mount -t tmpfs -o "size=1m,mode=700,uid=$user,gid=$user" tmpfs "$home/small" &&
  mount -t tmpfs -o "size=1m,mode=700,uid=$user,gid=$user,ro" tmpfs "$home/read-only"; } 2>/dev/null ||
  { echo "skipped: a small disk cannot be mounted here"; exit 77; }

# Starts the program as the user on a document ($2) with its temporary folder $1.
start_as_user() {
  rm -f "$home/widgets.txt"
  program_start setpriv --reuid="$user" --regid="$user" --clear-groups \
    env HOME="$home" TMPDIR="$1" ORVANE_REGISTRY_DIR="$home/registry-${1##*/}" ORVANE_REPORT_WIDGETS="$home/widgets.txt" \
    "$orvane" "$2"
}
message_shown() { awk '$1 == "QMessageBox" && $8 == 1 { f = 1 } END { exit !f }' "$work/widgets.txt" 2>/dev/null; }
message() { sed -n 's/^QMessageBox [^"]*"\(.*\)"$/\1/p' "$work/widgets.txt" 2>/dev/null | head -n1; }

# Expects the first message of a start on $2 with temporary folder $1 to hold $3 ($4 names
# it), answers every message with Return, and ends the program its normal way.
expect_message() {
  local tmp="$1" name="$2" expected="$3" what="$4" text status=0
  start_as_user "$tmp" "$docs/$name"
  wait_for 120 message_shown || fail "$name, $what: no message"
  text="$(message)"
  [[ "$text" == *"$expected"* ]] || fail "$name, $what: the message says \"$text\""
  echo "$name, $what: \"${text%%\\n*}\""
  # Return answers a message once it takes the keys; another may follow it.
  while message_shown; do
    text="$(message)"
    wait_for 10 eval '[[ "$(active_window_now)" == QMessageBox* ]]' || true
    xdotool key Return
    wait_for 10 eval '[ "$(message)" != "$text" ]' || fail "$name, $what: Return did not answer \"$text\""
  done
  kill -TERM "${pids[-1]}"
  wait_for 30 ended || fail "$name, $what: the program still runs 30 s after SIGTERM"
  wait "${pids[-1]}" 2>/dev/null || status=$?
  unset 'pids[-1]'
  ((status == 0)) || fail "$name, $what: SIGTERM ended the program with status $status"
}

not_writable="Impossibile scrivere nella cartella dei file temporanei."
full="il disco della cartella temporanea"
for name in breve.txt lettera.doc pagina.html; do
  expect_message "$work/root-only" "$name" "$not_writable" "a temporary folder of another user"
  expect_message "$home/read-only" "$name" "$not_writable" "a temporary folder on a read-only disk"
done
[ -z "$(ls -A "$work/root-only")" ] || fail "the program wrote into the folder it may not write: $(ls -A "$work/root-only")"

# The disk is filled but for room enough for the program's own folder, its marks and the
# converted text of lungo.txt: not for the formatted copy of it.
fill() {
  setpriv --reuid="$user" --regid="$user" --clear-groups \
    sh -c "head -c $1 /dev/zero >>'$home/small/riempitivo'" 2>/dev/null || true
}
fill $((1024 * 1024 - 2 * $(stat -c %s "$docs/lungo.txt") + 32 * 1024))
expect_message "$home/small" lungo.txt "$full" "a temporary folder that fills up while the text is formatted"
# Then to the last block; the program's own folder is there from the start before.
fill $((1024 * 1024))
for name in lettera.doc pagina.html; do
  expect_message "$home/small" "$name" "$full" "a full temporary folder"
done

[ "$(sums)" == "$before" ] || fail "the user's files changed: $(diff <(echo "$before") <(sums))"
echo "the user's files are as they were"
