#!/bin/sh
# Runs the keychain round trip: first with no session bus (the store must report an error), then
# inside a private D-Bus session with a freshly unlocked gnome-keyring in a throw-away home.
# The keyring daemon ends with the session bus. Exits 77 (skipped) when dbus-run-session or gnome-keyring-daemon is not installed.
set -u
test_bin=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"

env -u DBUS_SESSION_BUS_ADDRESS HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-such-bus" PELKO_KEYCHAIN_MODE=unavailable \
    "$test_bin" || exit 1

if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "skipped: dbus-run-session or gnome-keyring-daemon is not installed"
    exit 77
fi

HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share" \
PELKO_KEYCHAIN_MODE=session timeout 120 dbus-run-session -- sh -c '
    printf "pelko-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    exec "$0"
' "$test_bin"
