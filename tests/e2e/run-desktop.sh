#!/usr/bin/env bash
# Runs the desktop program's browser tests under Xvfb. Every test file gets a fresh throw-away
# home (HOME and the XDG folders) and its own X server, so no state leaks between files; the run
# fails when any of them fails. Screenshots are kept in build/e2e/.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/node-env.sh
. scripts/node-env.sh
build_dir=${TESSAK_BUILD_DIR:-build}
if [ ! -x "$build_dir/tessak" ]; then
  echo "run-desktop: $build_dir/tessak is missing (built without the desktop program?)" >&2
  exit 1
fi

# A hung test fails on its own, and a hung file (a lost driver, a program that will not end) is
# ended with everything it started, so a run always finishes. Both limits are far above what a
# slow two-core machine needs.
test_limit=240000
file_limit=900

files=("$@")
[ ${#files[@]} -gt 0 ] || files=(tests/e2e/*.test.mjs)

run_file() {
  local file=$1 sandbox result=0
  sandbox=$(mktemp -d)
  mkdir -p "$sandbox/home" "$sandbox/data" "$sandbox/cache" "$sandbox/config" "$sandbox/runtime"
  chmod 700 "$sandbox/runtime"
  env -i PATH="$PATH" \
    HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" \
    XDG_CONFIG_HOME="$sandbox/config" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox" \
    TESSAK_KEYSTORE=file TESSAK_E2E_HOME="$sandbox" TESSAK_BUILD_DIR="$build_dir" TESSAK_LOOPBACK_ONLY=1 \
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8 \
    timeout --kill-after=15 "$file_limit" xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
    node --test --test-concurrency=1 --test-timeout="$test_limit" --test-reporter=spec "$file" 2>&1 | tee "$log_dir/$(basename "$file").log" || result=1
  rm -rf "$sandbox"
  return $result
}

# Each file's output is kept, so that the reasons of the failures can be repeated at the end,
# where a long run's last lines show them.
log_dir="$build_dir/e2e/logs"
rm -rf "$log_dir"
mkdir -p "$log_dir"
failed=()
status=0
for file in "${files[@]}"; do
  # Keys pressed through the X server can be lost while the window is busy; a file that fails
  # runs once more in a fresh home, and says so, so that a lost key does not hide the rest.
  if ! run_file "$file"; then
    echo "run-desktop: $file failed; running it once more in a fresh home" >&2
    run_file "$file" || { status=1; failed+=("$file"); }
  fi
done
for file in "${failed[@]}"; do
  echo "run-desktop: why $file failed:" >&2
  sed -n '/failing tests:/,$p' "$log_dir/$(basename "$file").log" | grep -v 'WARN webdriver' | head -80 >&2
done
exit $status
