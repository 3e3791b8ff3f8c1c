#!/usr/bin/env bash
# tarvel layout: the board drawing's geometry as JSON, as the canvas lays it out.
root="${TARVEL_SOURCE_ROOT:?}"
source "$root/cli/tests/test_lib.sh"
ok() { passed=$((passed + 1)); }
bad() { fail "$*" ""; }

"$bin" layout "$root/web/e2e/fixtures/two-rails.tarvel.json" >"$tmp/two.json" 2>"$tmp/two.err"
[ $? = 0 ] && [ ! -s "$tmp/two.err" ] && ok || bad "a board lays out and exits 0"
node - "$tmp/two.json" <<'JS' && ok || bad "rails, bars, terminals, wires and the scene size"
const l = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const fail = (m) => { console.error(m); process.exit(1); };
const [r1, r2] = l.rails;
if (r1.id !== 'r1' || r1.x !== 40 || r1.y !== 174 || r1.height !== 90) fail('r1 ' + JSON.stringify(r1));
if (r2.y < r1.y + 182) fail('r2 ' + JSON.stringify(r2));
if (l.frames.length !== 0) fail('one panel has no frames');
const nbus = l.buses.find((b) => b.id === 'nbus');
if (!nbus || nbus.y !== r2.y + 90 + 34) fail('nbus under the last rail ' + JSON.stringify(nbus));
const pin = l.terminals['nbus:N.1'];
if (!pin || pin.twoSided !== true || pin.x !== nbus.x + 26.5) fail('bar pin ' + JSON.stringify(pin));
if (l.terminals['grid:N'].side !== 'bottom') fail('source terminals leave downwards');
for (const w of l.wires) {
  if (!w.d.startsWith('M') || w.points.length < 2) fail('wire ' + JSON.stringify(w));
}
if (!(l.sceneSize.width >= 404 && l.sceneSize.height >= 340)) fail('scene ' + JSON.stringify(l.sceneSize));
JS

"$bin" layout "$root/web/e2e/fixtures/two-rails.tarvel.json" --cabinets >"$tmp/cab.json"
[ $? = 0 ] && ok || bad "--cabinets lays out too"

check "usage" 2 "" "Usage: tarvel layout FILE [--cabinets]" -- "$bin" layout
printf '{"schemaVersion": 3}' >"$tmp/v3.json"
check "a refused document" 1 "" "Unsupported format version: 3 (expected 1)" -- "$bin" layout "$tmp/v3.json"

finish layout
