# Shared by the command-line tests (sourced): a temporary folder, pass and fail counts, and the
# checks the tests make on a run of the tool.
set -uo pipefail
bin="${TARVEL_BIN:?}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

fail() {
  failed=$((failed + 1))
  printf 'FAIL %s\n%s\n' "$1" "$2"
}

# check NAME EXPECTED_CODE EXPECTED_STDOUT EXPECTED_STDERR -- COMMAND...
check() {
  local name="$1" code="$2" want_out="$3" want_err="$4"
  shift 5
  local out err rc
  out="$("$@" 2>"$tmp/err")"
  rc=$?
  err="$(cat "$tmp/err")"
  if [ "$rc" = "$code" ] && [ "$out" = "$want_out" ] && [ "$err" = "$want_err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  exit %s (want %s)\n  stdout: %q\n  want:   %q\n  stderr: %q\n  want:   %q\n' \
      "$name" "$rc" "$code" "$out" "$want_out" "$err" "$want_err"
  fi
}

# runs NAME CODE STDERR -- COMMAND...: checks the exit code and stderr, keeps stdout in $tmp/out.
runs() {
  local name="$1" code="$2" want_err="$3"
  shift 4
  "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  if [ "$rc" = "$code" ] && [ "$(cat "$tmp/err")" = "$want_err" ]; then
    passed=$((passed + 1))
  else
    fail "$name" "  exit $rc (want $code)\n  stderr: $(cat "$tmp/err")\n  want:   $want_err"
  fi
}

# value NAME EXPRESSION WANT: a JavaScript expression over the JSON `s` the last run printed.
value() {
  local got
  got="$(node -e 'const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); console.log(JSON.stringify(eval(process.argv[2])))' "$tmp/out" "$2" 2>&1)"
  if [ "$got" = "$3" ]; then passed=$((passed + 1)); else fail "$1" "  $2 = $got (want $3)"; fi
}

# contains NAME TEXT: the last run printed TEXT.
contains() {
  if grep -qF -- "$2" "$tmp/out"; then passed=$((passed + 1)); else fail "$1" "  no \"$2\" in:\n$(cat "$tmp/out")"; fi
}

# finish NAME: the summary line and the exit status of the whole test.
finish() {
  printf '%s: %d passed, %d failed\n' "$1" "$passed" "$failed"
  [ "$failed" = 0 ]
}
