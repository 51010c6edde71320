#!/usr/bin/env bash
# with_keyring.sh MODE COMMAND [ARGS...]: runs COMMAND in a private D-Bus session whose keyring
# lives in a temporary HOME, so no test touches the user's own keyring or depends on it.
#   unlocked        GNOME Keyring with a fresh login keyring, unlocked
#   wrong-password  the login keyring exists but the daemon was given another password: locked
#   no-service      a session bus on which no Secret Service exists or can be started
set -euo pipefail
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

home=$(mktemp -d)
# The keyring daemon outlives the session bus when nothing on the bus asked for it; the daemons
# to stop are the ones whose HOME is this run's own folder.
stop_our_daemons() {
  local proc
  for proc in /proc/[0-9]*; do
    [[ $(cat "$proc/comm" 2>/dev/null) == gnome-keyring-d ]] || continue
    # A process may end between the two reads; its vanished environ is no error.
    if { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "HOME=$home"; then
      kill "${proc#/proc/}" 2>/dev/null || true
    fi
  done
}
trap 'stop_our_daemons; rm -rf "$home"' EXIT
export HOME=$home
export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# GLib's slice allocator hides allocations from the sanitizers.
export G_SLICE=always-malloc G_DEBUG=gc-friendly

start_keyring() {  # start_keyring PASSWORD [--replace]
  printf '%s' "$1" | gnome-keyring-daemon "${@:2}" --unlock --components=secrets >/dev/null
}

case $mode in
  unlocked)
    dbus-run-session -- bash -c "$(declare -f start_keyring); start_keyring test-password && exec \"\$@\"" \
      keyring "$@"
    ;;
  wrong-password)
    dbus-run-session -- bash -c "$(declare -f start_keyring); start_keyring test-password &&
      start_keyring another-password --replace && exec \"\$@\"" keyring "$@"
    ;;
  no-service)
    dbus-run-session --config-file="$here/bus_without_services.conf" -- "$@"
    ;;
  *)
    echo "with_keyring.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
