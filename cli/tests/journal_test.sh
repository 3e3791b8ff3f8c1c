#!/usr/bin/env bash
# The live journal on the command line: tarvel simulate --journal [--explain] prints the journal of
# a run (and why switched-on appliances have no supply) instead of the snapshot; tarvel journal
# words events given in a file.
source "$(dirname "$0")/test_lib.sh"

# A grid, a C16 breaker, 20 m of 2.5 mm² and a 2 kW kettle; sc1 cuts the grid at 1 s.
board="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/kettle.tarvel.json"

check "a short trips the breaker, worded" 0 "00:01 error QF1 tripped: short circuit
  Short-circuit current of 338.2 A (instantaneous release threshold 160 A). Voltage 230 V. Source: Grid." "" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"fault.short","target":"l1"}' --journal

check "and why the kettle has no supply" 0 "00:01 error QF1 tripped: short circuit
  Short-circuit current of 338.2 A (instantaneous release threshold 160 A). Voltage 230 V. Source: Grid.
l1: ⚠ QF1 tripped
  No supply: QF1 has tripped" "" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"fault.short","target":"l1"}' --journal --explain

check "an outage in Ukrainian" 0 "00:01 warning Мережа: напруга зникла
l1: ⚠ немає напруги
  Немає живлення: Джерело Мережа не дає напруги" "" -- \
  "$bin" simulate "$board" --scenario sc1 --seconds 2 --journal --explain --lang uk

check "a switch changes nothing the journal tells" 0 "" "" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"appliance.set","target":"kettle-1","value":"off"}' --journal

check "explain only with the journal" 2 "" "--explain goes with --journal" -- "$bin" simulate "$board" --explain
check "an unknown language" 2 "" "Unknown language: xx (uk, en, de or pl)" -- \
  "$bin" simulate "$board" --journal --lang xx

# tarvel journal: a snapshot (as tarvel simulate prints it) or a list of events.
"$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"fault.short","target":"l1"}' >"$tmp/snapshot.json"
check "the events of a snapshot" 0 "00:01 error QF1 tripped: short circuit
  Short-circuit current of 338.2 A (instantaneous release threshold 160 A). Voltage 230 V. Source: Grid." "" -- \
  "$bin" journal "$board" "$tmp/snapshot.json"

cat >"$tmp/events.json" <<'JSON'
[
  {"type": "device.changed", "timeS": 1, "target": "qf1", "from": "on", "to": "off"},
  {"type": "comet.impact", "timeS": 2, "target": "qf1"},
  {"type": "generator.mode", "timeS": 3, "target": "grid", "from": "stopped", "to": "starting", "reason": "hiccup"},
  {"type": "device.tripped", "timeS": 61.5, "target": "qf1", "cause": "overload",
   "measured": {"currentA": 32.5, "ratedA": 16, "ratio": 2.03, "voltageV": 229.4, "durationS": 59.6},
   "sourceId": "grid", "contributors": [{"applianceId": "kettle-1", "powerW": 7475, "currentA": 32.5, "inrush": false}]},
  {"type": "source.availability", "target": "grid"}
]
JSON
runs "as JSON" 0 "" -- "$bin" journal "$board" "$tmp/events.json" --json
value "entries with a rule only" 's.map(e => e.title)' \
  '["Grid: starting","QF1 tripped: overload","Grid: voltage lost"]'
value "an unknown reason shows its code" 's[0].detail' '"stopped → starting (hiccup)"'
value "level and time" '[s[1].level, s[1].timeS, s[1].target]' '["error",61.5,"qf1"]'
value "a missing value drops nothing else" 's[2].detail' '""'

runs "in German" 0 "" -- "$bin" journal "$board" "$tmp/events.json" --json --lang de
value "the locale's numbers" 's[1].detail.startsWith("Strom von 32,5 A (2,03×In")' 'true'

printf '{"events": 5}' >"$tmp/bad.json"
check "not a list of events" 1 "" "$tmp/bad.json: not a list of events (a JSON array, or a snapshot with \"events\")" -- \
  "$bin" journal "$board" "$tmp/bad.json"
check "no events file" 1 "" "No such file: $tmp/none.json" -- \
  "$bin" journal "$board" "$tmp/none.json"
check "usage" 2 "" "Usage: tarvel journal FILE EVENTS.json [--lang uk|en|de|pl] [--json] [--locales DIR]" -- \
  "$bin" journal "$board"

finish journal
