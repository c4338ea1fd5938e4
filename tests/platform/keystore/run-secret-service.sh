#!/usr/bin/env bash
# Runs the key-store tests against a real Secret Service: a private session bus with an
# unlocked gnome-keyring, and a throw-away home folder. Needs dbus and gnome-keyring.
set -euo pipefail
tests_binary=${1:-build/tessak_tests}
if [ -z "${TESSAK_SECRET_SERVICE_INNER:-}" ]; then
  export TESSAK_SECRET_SERVICE_INNER=1
  exec dbus-run-session -- "$0" "$tests_binary"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data TESSAK_TEST_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY
eval "$(printf 'test-keyring\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
"$tests_binary" --gtest_filter='KeyStore.*'
