#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (address + undefined sanitizers) and runs each for the
# given number of seconds, seeded with the project's fixtures. Any crash, leak or hang fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
cd "$root"
[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "${FUZZ_JOBS:-$(nproc)}"
for target in build-fuzz/bin/*_fuzz; do
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="core/fuzz/seeds/$name"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=0 -close_fd_mask=1 "$corpus" "$seeds" 2>build-fuzz/$name.log || {
    tail -n 60 "build-fuzz/$name.log"
    echo "fuzz: $name FAILED (log: build-fuzz/$name.log)"
    exit 1
  }
  grep -E '^#[0-9]+ *DONE' "build-fuzz/$name.log" | tail -n 1 || true
done
echo "fuzz: $(ls build-fuzz/bin/*_fuzz | wc -l) passed, 0 failed"
