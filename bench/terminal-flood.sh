#!/usr/bin/env bash
# Terminal output end to end: 100 MB of base64 text printed in the real program's terminal pane
# under Xvfb, in paired rounds against the same command under Python's pty module; the resident
# memory of the program and its web process over the rounds; and, over several tries, how long
# the terminal's rows go on changing after Ctrl+C.
# Usage: bench/terminal-flood.sh (TESSAK_FLOOD_ROUNDS, default 5; TESSAK_FLOOD_STOPS, the Ctrl+C
# tries, default 12; TESSAK_FLOOD_RANDOM_BYTES)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TESSAK_BUILD_DIR:-build}
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/cache" "$sandbox/config" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
printf "PS1='\$ '\nunset PROMPT_COMMAND\nHISTFILE=/dev/null\n" > "$sandbox/home/.bashrc"
# 75 MB of random bytes become 100 MB of base64 lines.
head -c "${TESSAK_FLOOD_RANDOM_BYTES:-75000000}" /dev/urandom | base64 > "$sandbox/flood.txt"
env -i PATH="$PATH" HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" \
  XDG_CONFIG_HOME="$sandbox/config" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox" SHELL=/bin/bash \
  TESSAK_KEYSTORE=file TESSAK_E2E_HOME="$sandbox" TESSAK_BUILD_DIR="$build_dir" TESSAK_LOOPBACK_ONLY=1 \
  TESSAK_FLOOD_FILE="$sandbox/flood.txt" TESSAK_FLOOD_ROUNDS="${TESSAK_FLOOD_ROUNDS:-5}" \
  TESSAK_FLOOD_STOPS="${TESSAK_FLOOD_STOPS:-12}" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" node bench/terminal-flood.mjs
