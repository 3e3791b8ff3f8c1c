#!/usr/bin/env bash
# The benchmarks: native (Google Benchmark, Release build), the WebAssembly core under Node, and the
# board canvas in Debian's Chromium (canvas.bench.mjs: the built client served by the service).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export TARVEL_BENCH_DOCUMENT="$root/build-release/bench-document.tarvel.json"
# canvas_bench writes the large board here; the browser benchmark opens it.
export TARVEL_BENCH_BOARD="$root/build-release/bench-large.tarvel.json"
for b in build-release/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -d web/bench ]; then
  for b in web/bench/*.bench.mjs; do
    [ -f "$b" ] || continue
    case "$b" in
      *canvas.bench.mjs) echo "== $(basename "$b") (Chromium)" ;;
      *) echo "== $(basename "$b") (WebAssembly)" ;;
    esac
    node "$b"
  done
fi
