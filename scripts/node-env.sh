# Sourced by the scripts. When scripts/setup installed the project's own Node.js (because the
# system's is too old), it goes first on PATH, so that npm, the build and the browser tests all
# run on it; otherwise nothing changes.
tessak_node_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node
if [ -x "$tessak_node_dir/bin/node" ]; then
  export PATH="$tessak_node_dir/bin:$PATH"
fi
