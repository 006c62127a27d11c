#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, under a temporary
# home, so tests use a real Secret Service without touching the user's own keyring or session.
#   with-keyring.sh COMMAND [ARGS...]
# The command's exit code is passed through; the bus, the keyring and the home are removed after.
set -uo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvane-keyring.XXXXXX") || exit 1
bus_pid=""
keyring_pid=""
cleanup() {
  [[ -n $keyring_pid ]] && kill "$keyring_pid" 2>/dev/null
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$tmp/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY

bus_info=$(dbus-daemon --session --fork --address="unix:path=$tmp/bus" --print-address=1 --print-pid=1) || {
  echo "with-keyring: dbus-daemon did not start" >&2
  exit 1
}
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
bus_pid=$(sed -n 2p <<<"$bus_info")

# --unlock creates the login keyring with this password on first use and makes it the default.
printf 'corvane-test' | gnome-keyring-daemon --unlock --components=secrets >"$tmp/keyring.env" 2>"$tmp/keyring.err" || {
  echo "with-keyring: gnome-keyring-daemon did not start: $(cat "$tmp/keyring.err")" >&2
  exit 1
}
# The daemon forks away; find it as the owner of the Secret Service name on our private bus.
for _ in $(seq 50); do
  keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '{print $2}')
  [[ -n $keyring_pid ]] && break
  sleep 0.1
done
if [[ -z $keyring_pid ]]; then
  echo "with-keyring: the Secret Service did not appear on the bus" >&2
  exit 1
fi

# Tells tests that touch the Secret Service that it is a throwaway one.
export CORVANE_PRIVATE_KEYRING=1
"$@"
