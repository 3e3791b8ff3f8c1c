#!/usr/bin/env bash
# tarvel inspect as a user meets it: the inspector's model of a selection as JSON, in the chosen
# language, with the editable parameters, their catalog markers and the actions' verdicts.
source "$(dirname "$0")/test_lib.sh"
root="${TARVEL_SOURCE_ROOT:?}"

"$bin" new Garage -o "$tmp/empty.json"
printf '%s\n' \
  '{"command": "PlaceDevice", "args": {"slug": "breaker.c16.1p", "railId": "r1", "position": 0}}' \
  '{"command": "PlaceDevice", "args": {"slug": "breaker.c16.1p", "railId": "r1", "position": 1}}' \
  '{"command": "SetProperties", "args": {"kind": "device", "id": "qf1", "patch": {"spec.ratedA": 13}}}' \
  '{"command": "ConnectWire", "args": {"from": "grid:L", "to": "qf1:L.in"}}' >"$tmp/board.script"
"$bin" apply "$tmp/empty.json" --script "$tmp/board.script" -o "$tmp/board.json"

runs "one device" 0 "" -- "$bin" inspect "$tmp/board.json" device:qf1
value "its kind and catalog name" '[s.kind, s.title, s.id]' '["device","MCB 1P C16","qf1"]'
value "the rating is marked custom with the catalog value" \
  'const f = s.rows.find(r => r.path === "spec.ratedA"); [f.value, f.custom, f.inCatalog, f.options.length]' \
  '[13,true,"In the catalogue: 16 A",13]'
value "the reset writes the catalog value back without the lookup" \
  'const b = s.rows.find(r => r.id === "resetProps"); [b.label, b.action.args, b.action.ok]' \
  '["Reset to catalogue (1)",{"kind":"device","id":"qf1","patch":{"spec.ratedA":16},"lookup":false},true]'
value "a change is a SetProperties of that path" \
  'const f = s.rows.find(r => r.path === "spec.curve"); [f.action.command, f.action.bind]' \
  '["SetProperties",["patch","spec.curve"]]'
value "the side already chosen is refused as no change" \
  's.rows.find(r => r.id === "feed").options.map(o => [o.value, o.action.ok])' '[["top",false],["bottom",true]]'

runs "the same in Ukrainian" 0 "" -- "$bin" inspect "$tmp/board.json" device:qf1 --lang uk
value "its field labels" 's.rows.filter(r => r.type === "field").map(r => r.label)' '["Номінал","Характеристика"]'

runs "several items" 0 "" -- "$bin" inspect "$tmp/board.json" device:qf1 device:qf2 wire:w1
value "counts per kind and the wire fields" \
  '[s.title, s.rows.filter(r => r.type === "text").map(r => [r.label, r.value]), s.rows.filter(r => r.type === "choice").map(r => r.id)]' \
  '["3 selected",[["Devices",2],["Wires",1]],["wireSection","wireColour"]]'

runs "nothing selected" 0 "" -- "$bin" inspect "$tmp/board.json"
value "the empty inspector" '[s.kind, s.rows[0].type]' '["nothing","note"]'

check "not KIND:ID" 2 "" "Not KIND:ID: qf1
Usage: tarvel inspect FILE KIND:ID... [--lang uk|en|de|pl] [--locales DIR]" -- "$bin" inspect "$tmp/board.json" qf1
check "a missing project" 1 "" "No such file: $tmp/none.json" -- "$bin" inspect "$tmp/none.json" device:qf1

finish inspect
