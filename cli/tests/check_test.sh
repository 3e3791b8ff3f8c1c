#!/usr/bin/env bash
# tarvel check as a user meets it: an undersized cable behind a breaker left off is still found, a
# bathroom socket without an RCD is a warning, a circuit without any breaker is an error (exit 1).
source "$(dirname "$0")/test_lib.sh"

# A grid and a 32 A breaker, switched off, feeding 5 m of 1.5 mm² to a bathroom socket (short enough
# for the breaker to clear a fault there in time).
cat >"$tmp/board.json" <<'JSON'
{
  "schemaVersion": 1,
  "meta": {"name": "Bathroom", "nominalVoltageV": 230, "phaseSystem": "single"},
  "sources": [{"id": "grid", "type": "grid", "voltageV": 230, "frequencyHz": 50, "impedanceOhm": 0.4, "available": true}],
  "panel": {"rails": [{"id": "r1", "name": "Rail 1", "modules": 18, "devices": [
    {"id": "qf1", "catalogRef": "breaker.c32.1pn", "spec": {"kind": "breaker", "ratedA": 32, "poles": "1P+N", "curve": "C"},
     "position": 0, "state": "off"}]}], "busbars": []},
  "wires": [
    {"id": "w1", "from": "grid:L", "to": "qf1:L.in", "crossSectionMm2": 6, "color": "brown"},
    {"id": "w2", "from": "grid:N", "to": "qf1:N.in", "crossSectionMm2": 6, "color": "blue"},
    {"id": "w3", "from": "qf1:L.out", "to": "l1:L.start", "crossSectionMm2": 1.5, "color": "brown"},
    {"id": "w4", "from": "qf1:N.out", "to": "l1:N.start", "crossSectionMm2": 1.5, "color": "blue"}],
  "lines": [{"id": "l1", "name": "Bath", "cable": {"cores": 3, "crossSectionMm2": 1.5, "lengthM": 5}}],
  "fixtures": [{"id": "out1", "kind": "outlet", "lineId": "l1", "ratedA": 16, "roomId": "room1"}],
  "appliances": [],
  "rooms": [{"id": "room1", "name": "Bathroom", "kind": "bathroom"}],
  "scenarios": []
}
JSON

runs "warnings only" 0 "" -- "$bin" check "$tmp/board.json" --json
value "from the all-on pass" 's.map(d => d.code)' '["WIRE_UNDERSIZED","WET_ROOM_NO_RCD"]'
value "the cable against its breaker" 's[0].params' '{"line":"l1","crossSectionMm2":1.5,"breaker":"qf1","ratedA":32,"maxA":10}'
value "line named in the text" 's[0].message.includes("“Bath”")' 'true'
value "targets" 's[1].targets' '["l1","out1"]'

runs "in Ukrainian" 0 "" -- "$bin" check "$tmp/board.json" --lang uk
if grep -q "warning WIRE_UNDERSIZED: .*Bath" "$tmp/out" && ! grep -q "cable will overheat" "$tmp/out"; then
  passed=$((passed + 1))
else
  fail "Ukrainian text" "$(cat "$tmp/out")"
fi

# The same line wired straight from the grid: no breaker at all.
sed -e 's/"qf1:L.out", "to": "l1:L.start"/"grid:L", "to": "l1:L.start"/' -e 's/"qf1:N.out", "to": "l1:N.start"/"grid:N", "to": "l1:N.start"/' \
  "$tmp/board.json" >"$tmp/unprotected.json"
runs "an error" 1 "" -- "$bin" check "$tmp/unprotected.json"
if grep -q "^error UNPROTECTED_LINE: Circuit “Bath” is fed from grid with no circuit breaker on the way$" "$tmp/out"; then
  passed=$((passed + 1))
else
  fail "unprotected line text" "$(cat "$tmp/out")"
fi

# 50 m of the same cable: 0.95·230 / (0.4 + 1.2·2·0.5833) = 121.4 A, below the C32's 320 A; the
# drop at 32 A is 2·32·0.5833 = 37.33 V, 16.23 %.
sed -e 's/"lengthM": 5}/"lengthM": 50}/' "$tmp/board.json" >"$tmp/long.json"
runs "a fault that may not be cleared" 1 "" -- "$bin" check "$tmp/long.json" --json
value "the calculation's findings" 's.slice(2).map(d => d.level + " " + d.code)' '["error DISCONNECTION_NOT_GUARANTEED","warning VOLTAGE_DROP_HIGH"]'
value "the figures" 's.slice(2).map(d => d.params)' \
  '[{"line":"l1","device":"qf1","ikMinA":121.4,"releaseA":320},{"line":"l1","dropPercent":16.23,"dropV":37.33,"designA":32,"limitPercent":5}]'

# A solar hybrid whose battery is wired the wrong way round: positive to the inverter's negative.
hybrid="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/solar-hybrid.tarvel.json"
runs "a good hybrid" 0 "" -- "$bin" check "$hybrid" --json
value "nothing to say" 's' '[]'
sed -e 's/"b1:DC-", "to": "inv:dc.DC-"/"b1:DC-", "to": "inv:dc.DC+"/' -e 's/"fu1:DC+.out", "to": "inv:dc.DC+"/"fu1:DC+.out", "to": "inv:dc.DC-"/' \
  "$hybrid" >"$tmp/reversed.json"
runs "a reversed battery" 1 "" -- "$bin" check "$tmp/reversed.json" --json
value "the bank refused" 's.map(d => d.code)' '["DC_REVERSED"]'
value "who is involved" 's[0].params' '{"inverter":"inv","batteries":["b1"]}'

# The report the editor sends the service for an assistant's draft: each finding as its code, level
# and text, and the circuit behind the breaker left off as dead; switched on, none is dead.
runs "the draft report" 0 "" -- "$bin" check "$tmp/board.json" --report
value "findings as code, level, text" 's.diagnostics.map(d => Object.keys(d).join(",") + " " + d.code)' \
  '["code,level,message WIRE_UNDERSIZED","code,level,message WET_ROOM_NO_RCD"]'
value "the line behind the breaker left off" 's.dead_lines' '[{"id":"l1","name":"Bath"}]'
sed -e 's/"state": "off"/"state": "on"/' "$tmp/board.json" >"$tmp/on.json"
runs "the draft report, switched on" 0 "" -- "$bin" check "$tmp/on.json" --report
value "no dead line" 's.dead_lines' '[]'
# The neutral left unwired: the circuit cannot work although its phase is live.
sed -e '/"id": "w3"/s/},$/}],/' -e '/"id": "w4"/d' "$tmp/on.json" >"$tmp/no-neutral.json"
runs "the draft report, no neutral" 0 "" -- "$bin" check "$tmp/no-neutral.json" --report
value "the line without its neutral" 's.dead_lines.map(l => l.id)' '["l1"]'

runs "a missing file" 1 "No such file: $tmp/none.json" -- "$bin" check "$tmp/none.json"
runs "a bad language" 2 "Unknown language: xx (uk, en, de or pl)" -- "$bin" check "$tmp/board.json" --lang xx

finish check
