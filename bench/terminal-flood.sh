#!/usr/bin/env bash
# Terminal output end to end: 200 MB of base64 text printed in the real program's terminal pane
# under Xvfb, against the same command under Python's pty module in the same run; the program's
# resident memory while it prints; and how long output goes on after Ctrl+C.
# Usage: bench/terminal-flood.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TESSAK_BUILD_DIR:-build}
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/cache" "$sandbox/config" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
printf "PS1='\$ '\nunset PROMPT_COMMAND\nHISTFILE=/dev/null\n" > "$sandbox/home/.bashrc"
# 150 MB of random bytes become 200 MB of base64 lines.
head -c "${TESSAK_FLOOD_RANDOM_BYTES:-150000000}" /dev/urandom | base64 > "$sandbox/flood.txt"
env -i PATH="$PATH" HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" \
  XDG_CONFIG_HOME="$sandbox/config" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox" SHELL=/bin/bash \
  TESSAK_KEYSTORE=file TESSAK_E2E_HOME="$sandbox" TESSAK_BUILD_DIR="$build_dir" TESSAK_LOOPBACK_ONLY=1 \
  TESSAK_FLOOD_FILE="$sandbox/flood.txt" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" node bench/terminal-flood.mjs
