#!/usr/bin/env bash
# The benchmarks: native (Google Benchmark, Release build) and the WebAssembly core under Node.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export TARVEL_BENCH_DOCUMENT="$root/build-release/bench-document.tarvel.json"
for b in build-release/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -d web/bench ]; then
  for b in web/bench/*.bench.mjs; do
    [ -f "$b" ] || continue
    echo "== $(basename "$b") (WebAssembly)"
    node "$b"
  done
fi
