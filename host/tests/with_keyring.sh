#!/bin/sh
# Runs a test command with a private home and, unless --no-keyring is given, an unlocked
# gnome-keyring providing the Secret Service on the current D-Bus session. With --no-keyring the
# command runs with no reachable session bus, as on a system without a secret store. (Leaving the
# bus address unset is not the same: libdbus would start a bus of its own on the X display.)
set -eu
keyring=yes
if [ "${1:-}" = "--no-keyring" ]; then
  keyring=no
  shift
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-host-test.XXXXXX")
daemon_pid=
cleanup() {
  if [ -n "$daemon_pid" ]; then kill "$daemon_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT INT TERM
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ "$keyring" = yes ]; then
  # A throwaway password creates and unlocks the login keyring in the private home.
  eval "$(printf 'tarvel-test' | gnome-keyring-daemon --daemonize --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  daemon_pid=${GNOME_KEYRING_PID:-}
else
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus"
fi

status=0
"$@" || status=$?
exit "$status"
