#!/usr/bin/env bash
# Start-up of the desktop program to its first interactive screen, next to the bare HTML
# document of the same page, and the Brotli size of every interface bundle. Each run starts in a
# fresh throw-away home under its own X server. Usage: bench/ui-startup.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TESSAK_BUILD_DIR:-build}
runs=${1:-5}
for i in $(seq 1 "$runs"); do
  sandbox=$(mktemp -d)
  mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/cache" "$sandbox/config" "$sandbox/runtime"
  chmod 700 "$sandbox/runtime"
  env -i PATH="$PATH" HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" \
    XDG_CONFIG_HOME="$sandbox/config" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox" \
    TESSAK_KEYSTORE=file TESSAK_BUILD_DIR="$build_dir" TESSAK_LOOPBACK_ONLY=1 TESSAK_RELEASE_API_URL=http://127.0.0.1:9 \
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" node bench/ui-startup.mjs run >> "$build_dir/ui-startup.jsonl"
  rm -rf "$sandbox"
done
node bench/ui-startup.mjs report "$build_dir/ui-startup.jsonl" "$build_dir/ui-dist"
rm -f "$build_dir/ui-startup.jsonl"
