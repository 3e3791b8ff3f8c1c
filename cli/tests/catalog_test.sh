#!/usr/bin/env bash
# tarvel catalog as a user runs it: listing, search, languages, JSON output, exit codes.
set -u
bin="${TARVEL_BIN:?TARVEL_BIN names the tarvel binary}"
root="${TARVEL_SOURCE_ROOT:?TARVEL_SOURCE_ROOT names the source tree}"
export TARVEL_LOCALES_DIR="$root/assets/locales"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME EXPECTED_CODE ARGS...: stdout in $work/out, stderr in $work/err.
run() {
  local name="$1" expected="$2"
  shift 2
  "$bin" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq "$expected" ] || fail "$name: exit $code, expected $expected ($(head -c 300 "$work/err"))"
}

json() { node -e "$1" "$work/out" || fail "$2"; }

# Every built-in entry, in catalog order, with its names in the four languages.
run "all as JSON" 0 catalog --all --json
json '
  const list = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const assert = require("assert");
  assert.strictEqual(list.length, 350);
  assert.strictEqual(list[0].slug, "breaker.b6.1p");
  assert.strictEqual(list[349].slug, "thermal.17-25a");
  for (const e of list) {
    assert.deepStrictEqual(Object.keys(e).slice(0, 5), ["kind", "slug", "name", "names", "spec"], e.slug);
    for (const l of ["uk", "en", "de", "pl"]) assert.ok(e.names[l], e.slug + " " + l);
    assert.strictEqual(e.names.uk, e.name);
  }
  const counts = {};
  for (const e of list) counts[e.kind] = (counts[e.kind] || 0) + 1;
  assert.strictEqual(counts.breaker, 100);
  assert.strictEqual(counts.appliance, 40);
' "--all --json is not the full catalog"

# The sidebar listing: families collapsed, groups titled in the language asked for.
run "listing in English" 0 catalog --lang en
grep -q '^Protection (' "$work/out" || fail "no Protection group in: $(head -3 "$work/out")"
grep -q 'MCB  MCB 1P C16 — 1P · 1 mod  \[breaker.c16.1p\]  +23 more of this family' "$work/out" ||
  fail "the single-pole family is not collapsed onto C16"
grep -q 'breaker.b16.1p' "$work/out" && fail "a collapsed family member is listed"

run "search" 0 catalog --search C25 --lang en --json
json '
  const groups = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const slugs = groups.flatMap(g => g.items.map(i => i.slug)).sort();
  require("assert").deepStrictEqual(slugs, ["breaker.c25.1p", "breaker.c25.1pn", "breaker.c25.1pn.1m",
    "breaker.c25.2p", "breaker.c25.3p", "breaker.c25.4p", "rcbo.4p.c25.30ma", "rcbo.c25.30ma",
    "rcbo.c25.30ma.1m", "rcbo.em.c25.30ma"]);
' "searching C25 does not list exactly the C25 variants"

run "German names" 0 catalog --search "b6" --lang de --category protection
grep -q 'LS 1P B6' "$work/out" || fail "German name missing: $(cat "$work/out")"

run "apostrophes" 0 catalog --search "комп’ютер" --json
grep -q '"appliance.pc"' "$work/out" || fail "apostrophe variant does not find the computer"

run "category" 0 catalog --category sources --lang en --json
json '
  const groups = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  require("assert").deepStrictEqual(groups.map(g => g.id), ["sources"]);
  require("assert").strictEqual(groups[0].items.length, 36);
' "category filter"

run "no match" 0 catalog --search "zzzz-nothing" --lang en
grep -q 'Nothing in the catalog matches' "$work/out" || fail "no-match message missing"

run "unknown language" 2 catalog --lang fr
grep -q 'Unknown language' "$work/err" || fail "unknown language not reported"
run "unknown category" 2 catalog --category lamps
run "unknown option" 2 catalog --colour
run "--all with a search" 2 catalog --all --search x
run "stray argument" 2 catalog breaker

if [ "$failures" -ne 0 ]; then
  echo "$failures catalog CLI check(s) failed" >&2
  exit 1
fi
echo "catalog CLI: all checks passed"
