#!/usr/bin/env bash
# tarvel simulate as a user meets it: a small board on disk, the final snapshot on stdout, events
# on stderr, refusals with their exit codes.
source "$(dirname "$0")/test_lib.sh"

# A grid, a C16 breaker, 20 m of 2.5 mm² and a 2 kW kettle; scenarios with an outage at 1 s and
# rolling outages.
board="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/kettle.tarvel.json"

runs "initial snapshot" 0 "" -- "$bin" simulate "$board"
value "initial time" 's.timeS' '0'
value "kettle current" 's.appliances["kettle-1"].currentA' '8.7'
value "kettle voltage after the line" 's.appliances["kettle-1"].voltageV' '227.57'
value "line drop" 's.lines.l1.voltageDropV' '2.43'
value "terminal nets" 's.terminals["qf1:L.in"]' '"grid:L"'
value "no events yet" 's.events' '[]'

runs "a command at 1 s" 0 "" -- "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"device.toggle","target":"qf1"}'
value "run time" 's.timeS' '2'
value "breaker off" 's.devices.qf1.state' '"off"'
value "kettle without power" 's.appliances["kettle-1"].powered' 'false'
value "events of the whole run" 's.events' '[{"type":"device.changed","timeS":1,"target":"qf1","from":"on","to":"off"}]'

runs "events on stderr" 0 '{"type":"device.changed","timeS":0.5,"target":"qf1","from":"on","to":"off"}
{"type":"device.changed","timeS":1.5,"target":"qf1","from":"off","to":"on"}' -- \
  "$bin" simulate "$board" --seconds 3 --events --dispatch '1.5:{"type":"device.toggle","target":"qf1"}' \
  --dispatch '0.5:{"type":"device.toggle","target":"qf1"}'
value "back on" 's.appliances["kettle-1"].powered' 'true'
value "both events" 's.events.length' '2'

runs "a scenario" 0 "" -- "$bin" simulate "$board" --scenario sc1 --seconds 3
value "outage event" 's.events.map(e => e.type + "@" + e.timeS)' '["source.availability@1"]'
value "grid off" 's.sources.grid.available' 'false'

runs "a short trips the breaker" 0 "" -- "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"fault.short","target":"l1"}'
value "breaker tripped" 's.devices.qf1.state' '"tripped"'
# The loop is the grid's 0.4 Ω and two 20 m cores of 2.5 mm² (0.14 Ω each): 230 / 0.68 = 338.2 A,
# above the C16's 160 A magnetic release.
value "trip cause and current" '[s.events[0].type, s.events[0].cause, s.events[0].measured.currentA]' '["device.tripped","short_circuit",338.2]'
value "kettle cut off" 's.appliances["kettle-1"].powered' 'false'

runs "an outage schedule" 0 "" -- "$bin" simulate "$board" --scenario sc2 --seconds 7
# Off for 2 s from 1 s, on for 3 s, and again: off at 1, back at 3, off at 6.
value "outages" 's.events.map(e => e.timeS + ":" + e.value)' '["1:false","3:true","6:false"]'

runs "leakage trips nothing without a residual device" 0 "" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '1:{"type":"fault.leakage","target":"kettle-1","value":30}'
value "still on" 's.devices.qf1.state' '"on"'

runs "an unknown scenario" 1 'Scenario "sc9" not found' -- "$bin" simulate "$board" --scenario sc9
runs "a step too small" 1 "tickS must be a finite number ≥ 0.01 s, got 0.001" -- "$bin" simulate "$board" --tick 0.001
runs "a step that is not a number" 1 "tickS must be a finite number ≥ 0.01 s, got fast" -- "$bin" simulate "$board" --tick fast

sed 's/"schemaVersion": 1/"schemaVersion": 2/' "$board" >"$tmp/v2.json"
runs "a document of another version" 1 "Unsupported format version: 2 (expected 1)" -- "$bin" simulate "$tmp/v2.json"
runs "a missing file" 1 "No such file: $tmp/none.json" -- "$bin" simulate "$tmp/none.json"
runs "a command that is not JSON" 2 "--dispatch takes a command as a JSON object with a \"type\", got {oops" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '1:{oops'
# Off the grid at noon: 420.1 W of sun (430 W × sin(π × 21750 / 50400)) through a 90 % inverter.
# The 200 W lamp takes 222.2 W of it; the other 197.9 W charge the 12.8 V battery (15.46 A).
hybrid="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/solar-hybrid.tarvel.json"
runs "a solar hybrid at noon" 0 "" -- "$bin" simulate "$hybrid" --seconds 60 --dispatch '0:{"type":"solar.time","value":43200}'
value "sun on the panel" 's.sources.pv1.availableW' '420.1'
value "all of it used" 's.sources.inv.pvW' '420.1'
value "the rest charges" 's.sources.b1.outputW' '-197.87'
value "battery current" 's.sources.b1.currentA' '-15.46'
value "the bank" 's.sources.inv.bank' '{"voltageV":12.8,"batteries":1,"series":1,"parallel":1}'
value "the lamp runs" 's.appliances["lamp-1"].powered' 'true'
value "charge after a minute" 's.sources.b1.socPercent' '80.26'

runs "a command after the end" 2 "--dispatch at 5 s: the run ends at 2 s, so the command would never be applied" -- \
  "$bin" simulate "$board" --seconds 2 --dispatch '5:{"type":"device.toggle","target":"qf1"}'
runs "negative seconds" 2 "--seconds takes a number of seconds ≥ 0, got -1" -- "$bin" simulate "$board" --seconds -1

finish simulate
