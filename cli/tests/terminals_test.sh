#!/usr/bin/env bash
# tarvel terminals: terminal lists with their limits, and each faulty wire end with its reason.
set -uo pipefail
bin="${TARVEL_BIN:?}"
root="${TARVEL_SOURCE_ROOT:?}"
fixtures="$root/cli/tests/fixtures"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL $*"; }

"$bin" terminals "$root/web/e2e/fixtures/two-rails.tarvel.json" >"$tmp/good.txt" 2>"$tmp/good.err"
[ $? = 0 ] && [ ! -s "$tmp/good.err" ] && ok || bad "a well-wired board exits 0"
# Source terminals take four wires, device terminals two (with the device's rating), bus pins one.
grep -qx '  L  L  max 4 wires  \[1 wired\]' "$tmp/good.txt" && ok || bad "grid L: four wires, one used"
grep -qx '  L.in  L  max 2 wires, 16 A' "$tmp/good.txt" && ok || bad "qf1 L.in: two wires, 16 A"
grep -qx '  N.12  N  max 1 wire' "$tmp/good.txt" && ok || bad "the N bar has 12 single-wire pins"
grep -qx 'qs1 (device)' "$tmp/good.txt" && ok || bad "owners are named with their kind"

"$bin" terminals "$fixtures/wiring-faults.tarvel.json" --json >"$tmp/faults.json"
[ $? = 1 ] && ok || bad "a board with faulty wires exits 1"
node - "$tmp/faults.json" <<'JS' && ok || bad "each faulty wire carries its reason"
const r = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const by = Object.fromEntries(r.wires.map((w) => [w.id, w.problems.map((p) => (p.end ? p.end + ': ' : '') + p.text)]));
const want = {
  w1: [],
  w2: ['Incompatible conductors: N and L'],
  w3: ['from: Terminal not found'],
  w4: ['These terminals are already connected'],
  w5: [],
  w6: [],
  w7: ['Terminal qs1:L.out is full (max. 2)'],
  w8: [],
};
const got = JSON.stringify(by), exp = JSON.stringify(want);
if (r.ok !== false || got !== exp) { console.error('got', got, '\nwant', exp); process.exit(1); }
JS

"$bin" terminals "$fixtures/wiring-faults.tarvel.json" >"$tmp/faults.txt"
grep -qx '  w3  ghost:L -> qf1:L.in  FAIL (from): Terminal not found' "$tmp/faults.txt" && ok || bad "text output marks the end"

printf '{"schemaVersion": 3}' >"$tmp/v3.json"
out="$("$bin" terminals "$tmp/v3.json" 2>&1)"; rc=$?
[ $rc = 1 ] && [ "$out" = "Unsupported format version: 3 (expected 1)" ] && ok || bad "a refused document: $out"

echo "terminals: $passed passed, $failed failed"
[ "$failed" = 0 ]
