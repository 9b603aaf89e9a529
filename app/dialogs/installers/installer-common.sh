# shellcheck shell=sh disable=SC2154,SC2086
# (what and packages come from the installer that reads this file; packages is split
# into its names on purpose.)
# Shared by the voice installers, which set `what` (what is installed, for the messages)
# and `packages` (a fixed list, never taken from the command line or the environment)
# and then read this file. Answers at once when every package is installed; otherwise
# installs them with apt-get, as root directly, else through pkexec (the desktop's
# password prompt), else through sudo, and reports the outcome.
# Exit code: 0 when every package is installed at the end, 1 otherwise.

all_installed() {
  for p in $packages; do
    case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" in
      "install ok installed") ;;
      *) return 1 ;;
    esac
  done
  return 0
}

if all_installed; then
  echo "$what: già installato."
  exit 0
fi

# The installer runs with no terminal to answer apt-get's questions.
if [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y $packages
elif command -v pkexec >/dev/null 2>&1; then
  pkexec env DEBIAN_FRONTEND=noninteractive apt-get install -y $packages
elif command -v sudo >/dev/null 2>&1; then
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $packages
else
  echo "$what: per installare servono i diritti di amministratore (pkexec o sudo)." >&2
  exit 1
fi

# apt-get's own answer is not trusted alone: what counts is what is installed now.
if all_installed; then
  echo "$what: installazione riuscita."
  exit 0
fi
echo "$what: installazione non riuscita ($packages)." >&2
exit 1
