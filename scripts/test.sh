#!/usr/bin/env bash
# `make test`: builds everything and runs every test in stages. Stages that do not wait for each
# other run side by side where one of them leaves a core idle (the web build and the WebAssembly
# link are single-threaded; the fuzz run uses one core). Each stage's output goes to a log under
# build-logs/ and is printed when the stage ends; the run ends with one line per stage and its time.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-30}"
logs="$root/build-logs"
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.end

summary=()
failed=0
run_start=$(date +%s)

minutes() {
  local s=$1
  printf '%dm %02ds' $((s / 60)) $((s % 60))
}

# run_group NAME:COMMAND... runs the stages of one group side by side and waits for all of them.
# A stage is a shell function; its output goes to build-logs/NAME.log.
run_group() {
  local -A pid_of=() start_of=()
  local spec name fn
  for spec in "$@"; do
    name="${spec%%:*}"
    fn="${spec#*:}"
    echo "== $name (started $(date +%H:%M:%S))"
    start_of[$name]=$(date +%s)
    ( "$fn"; status=$?; date +%s >"$logs/$name.end"; exit "$status" ) >"$logs/$name.log" 2>&1 &
    pid_of[$name]=$!
  done
  for spec in "$@"; do
    name="${spec%%:*}"
    local status=ok
    wait "${pid_of[$name]}" || status=FAILED
    local end
    end=$(cat "$logs/$name.end" 2>/dev/null || date +%s)
    local took=$(( end - ${start_of[$name]} ))
    echo "== $name: $status in $(minutes "$took")"
    if [ "$status" = ok ]; then
      tail -n 15 "$logs/$name.log"
    else
      tail -n 200 "$logs/$name.log"
      failed=1
    fi
    summary+=("$(printf '%-14s %-7s %s' "$name" "$status" "$(minutes "$took")")")
  done
  [ "$failed" -eq 0 ]
}

finish() {
  echo
  echo "Stages:"
  local line
  for line in "${summary[@]}"; do echo "  $line"; done
  echo "  $(printf '%-14s %-7s %s' total "$([ "$failed" -eq 0 ] && echo ok || echo FAILED)" "$(minutes $(( $(date +%s) - run_start )))")"
  echo "(logs: build-logs/)"
  exit "$failed"
}

stage_setup() { ./scripts/setup.sh; }
stage_wasm() {
  [ -f build-wasm/build.ninja ] || cmake --preset wasm >/dev/null || return 1
  cmake --build build-wasm -j "$jobs"
}
stage_web() { cd web && npm run --silent build; }
# Everything native but the desktop host, which embeds the built web client.
stage_native_core() {
  [ -f build/build.ninja ] || cmake --preset native >/dev/null || return 1
  local dirs=(core/all) d
  for d in cli tools server; do [ -d "build/$d" ] && dirs+=("$d/all"); done
  cmake --build build -j "$jobs" --target "${dirs[@]}"
}
stage_native() { cmake --build build -j "$jobs"; }
stage_ctest() { ctest --test-dir build --output-on-failure -j "$jobs"; }
stage_vitest() { cd web && npm run --silent test; }
stage_e2e() { cd web && npm run --silent e2e; }
# One compiler job: the fuzz tree builds beside the tests and the fuzzers run on one core each.
stage_fuzz() { FUZZ_JOBS=1 ./scripts/fuzz.sh "$fuzz_seconds"; }

run_group setup:stage_setup || finish
run_group wasm:stage_wasm || finish
run_group web:stage_web native-core:stage_native_core || finish
run_group native:stage_native || finish
run_group ctest:stage_ctest vitest:stage_vitest fuzz:stage_fuzz || finish
run_group e2e:stage_e2e || finish
finish
