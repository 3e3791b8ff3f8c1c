#!/usr/bin/env bash
# tarvel apply as a user meets it: commands and scripts on real files, refusals on stderr with exit
# code 1, nothing written when a command is refused.
source "$(dirname "$0")/test_lib.sh"
root="${TARVEL_SOURCE_ROOT:?}"
here="$root/cli/tests/apply"

# expect NAME CONDITION...: a plain assertion on files.
expect() {
  local name="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}

"$bin" new Garage -o "$tmp/empty.json"
no_room="No room: the device overlaps another or goes past the end of the rail"

check "one command" 0 "" "" -- \
  "$bin" apply "$tmp/empty.json" PlaceDevice '{"slug": "breaker.c16.2p", "railId": "r1", "position": 16}' -o "$tmp/one.json"
check "its result is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/one.json"
expect "the breaker is on the rail" grep -q '"id": "qf1"' "$tmp/one.json"

check "a refused command" 1 "" "$no_room" -- \
  "$bin" apply "$tmp/one.json" PlaceDevice '{"slug": "breaker.c16.2p", "railId": "r1", "position": 17}' -o "$tmp/refused.json"
expect "a refused command writes nothing" test ! -e "$tmp/refused.json"
check "refusals speak the chosen language" 1 "" "Рейку не знайдено" -- \
  "$bin" apply "$tmp/one.json" RemoveRail '{"railId": "r9"}' --lang uk
check "in German" 1 "" "Hutschiene nicht gefunden" -- "$bin" apply "$tmp/one.json" RemoveRail '{"railId": "r9"}' --lang de
check "an unknown command" 1 "" "Unknown command: Explode" -- "$bin" apply "$tmp/one.json" Explode
check "a misspelt argument" 1 "" "Invalid argument “railid” of RemoveRail" -- \
  "$bin" apply "$tmp/one.json" RemoveRail '{"railid": "r1"}'
check "arguments that are not an object" 2 "" "JSON_ARGS must be a JSON object, e.g. '{\"railId\": \"r1\"}'" -- \
  "$bin" apply "$tmp/one.json" RemoveRail '["r1"]'
check "a command without arguments" 0 "" "" -- "$bin" apply "$tmp/one.json" AddRail -o "$tmp/two-rails.json"
expect "the rail was added" grep -q '"id": "r2"' "$tmp/two-rails.json"
check "an unknown language" 2 "" "Unknown language: fr (uk, en, de or pl)" -- "$bin" apply "$tmp/one.json" AddRail --lang fr
check "no command" 2 "" "Usage: tarvel apply FILE COMMAND [JSON_ARGS] [-o OUT] [--lang uk|en|de|pl] [--locales DIR]
       tarvel apply FILE --script SCRIPT [-o OUT] [--lang uk|en|de|pl] [--locales DIR]" -- "$bin" apply "$tmp/one.json"
check "missing catalogues" 2 "" \
  "Cannot read the message catalogue $tmp/none/uk.json: No such file: $tmp/none/uk.json (--locales DIR names the folder)" -- \
  "$bin" apply "$tmp/one.json" AddRail --locales "$tmp/none"
check "a missing project" 1 "" "No such file: $tmp/none.json" -- "$bin" apply "$tmp/none.json" AddRail

# Without -o the document goes to stdout, exactly as it is written to a file.
"$bin" apply "$tmp/one.json" AddRail >"$tmp/stdout.json"
expect "stdout holds the same text as -o" cmp -s "$tmp/stdout.json" "$tmp/two-rails.json"

# A script builds a whole board; the result is compared with the expected file.
check "a script" 0 "" "" -- "$bin" apply "$tmp/empty.json" --script "$here/board.script" -o "$tmp/board.json"
expect "the script builds the expected board" cmp -s "$tmp/board.json" "$here/board.tarvel.json"

# A refusal stops the script; the target keeps its old content.
cp "$tmp/one.json" "$tmp/target.json"
printf '%s\n' '{"command": "AddRail", "args": {"modules": 12}}' '' \
  '{"command": "PlaceDevice", "args": {"slug": "breaker.c16.2p", "railId": "r1", "position": 17}}' \
  '{"command": "AddRail"}' >"$tmp/stops.script"
check "a refusal in a script" 1 "" "$tmp/stops.script:3: PlaceDevice: $no_room" -- \
  "$bin" apply "$tmp/one.json" --script "$tmp/stops.script" -o "$tmp/target.json"
expect "the target is untouched" cmp -s "$tmp/target.json" "$tmp/one.json"
printf '%s\n' '{"command": "AddRail"}' 'AddRail' >"$tmp/bad.script"
check "a line that is not a command" 1 "" \
  "$tmp/bad.script:2: a line holds one JSON object: {\"command\": NAME, \"args\": {...}}" -- \
  "$bin" apply "$tmp/one.json" --script "$tmp/bad.script"
check "a script and a command at once" 2 "" "Usage: tarvel apply FILE COMMAND [JSON_ARGS] [-o OUT] [--lang uk|en|de|pl] [--locales DIR]
       tarvel apply FILE --script SCRIPT [-o OUT] [--lang uk|en|de|pl] [--locales DIR]" -- \
  "$bin" apply "$tmp/one.json" AddRail --script "$tmp/bad.script"

# Wiring and supply commands: a script wires a small board; refusals of the connection rules reach
# the user in their words.
check "a wired board" 0 "" "" -- "$bin" apply "$tmp/empty.json" --script "$here/wired.script" -o "$tmp/wired.json"
expect "the wired board is the expected one" cmp -s "$tmp/wired.json" "$here/wired.tarvel.json"
check "the wired board is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/wired.json"
check "phase to neutral is refused" 1 "" "Incompatible conductors: L and N" -- \
  "$bin" apply "$tmp/wired.json" ConnectWire '{"from": "qf2:L.out", "to": "nbus:N.5"}'
check "a line end takes one wire" 1 "" "Terminal l1:L.start is full (max. 1)" -- \
  "$bin" apply "$tmp/wired.json" ConnectWire '{"from": "qf3:L.out", "to": "l1:L.start"}'
check "in Ukrainian too" 1 "" "Провід не знайдено" -- \
  "$bin" apply "$tmp/wired.json" RemoveWire '{"wireId": "w99"}' --lang uk
check "three phases move the grid's wire to L1" 0 "" "" -- \
  "$bin" apply "$tmp/wired.json" SetSourcePhases '{"sourceId": "grid", "phases": 3}' -o "$tmp/three.json"
expect "the wire is on L1" grep -q '"from": "grid:L1"' "$tmp/three.json"
expect "the project is three-phase" grep -q '"phaseSystem": "three"' "$tmp/three.json"
check "deleting the circuit takes its wires and the kettle" 0 "" "" -- \
  "$bin" apply "$tmp/wired.json" RemoveLine '{"lineId": "l1"}' -o "$tmp/no-kitchen.json"
expect "no kettle left" bash -c "! grep -q 'kettle' '$tmp/no-kitchen.json'"
expect "no wire on l1" bash -c "! grep -q 'l1:' '$tmp/no-kitchen.json'"
check "an unknown block" 1 "" "Not in the catalogue: intro-9f" -- \
  "$bin" apply "$tmp/wired.json" PlaceBlock '{"blockId": "intro-9f"}'

# Marks, settings, variants, scenarios, a paste and a group removal: a script with its expected board.
check "marks and settings" 0 "" "" -- "$bin" apply "$tmp/empty.json" --script "$here/marks.script" -o "$tmp/marks.json"
expect "the marked board is the expected one" cmp -s "$tmp/marks.json" "$here/marks.tarvel.json"
check "the marked board is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/marks.json"
check "a caption over 40 characters" 1 "" "Caption up to 40 characters" -- \
  "$bin" apply "$tmp/marks.json" SetDeviceLabel '{"deviceId": "qf1", "text": "12345678901234567890123456789012345678901"}'
check "a tampered scenario event" 1 "" "Invalid argument “events” of SaveScenario" -- \
  "$bin" apply "$tmp/marks.json" SaveScenario '{"name": "A", "events": [{"atS": 0, "type": "solar.clouds", "target": "pv1", "value": 300}]}'
check "deleting nothing that exists" 1 "" "Device not found" -- \
  "$bin" apply "$tmp/marks.json" RemoveSelection '{"items": [{"id": "qf9", "kind": "device"}]}'

# Editable parameters: a breaker re-pointed to its catalog entry, a PLC output, a meter set back to
# its catalog rating outside the choices, a generator, the grid, an appliance and a terminal bar.
check "parameters" 0 "" "" -- "$bin" apply "$tmp/empty.json" --script "$here/properties.script" -o "$tmp/props.json"
expect "the board with its parameters is the expected one" cmp -s "$tmp/props.json" "$here/properties.tarvel.json"
check "the board with its parameters is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/props.json"
check "a rating outside the choices" 1 "" "Rating: invalid value" -- \
  "$bin" apply "$tmp/props.json" SetProperties '{"kind": "device", "id": "qf1", "patch": {"spec.ratedA": 14}}'
check "a path outside the table" 1 "" "Setting spec.poles cannot be edited" -- \
  "$bin" apply "$tmp/props.json" SetProperties '{"kind": "device", "id": "qf1", "patch": {"spec.poles": "2P"}}'
check "rated above the peak" 1 "" "Peak power cannot be lower than rated power" -- \
  "$bin" apply "$tmp/props.json" SetProperties '{"kind": "source", "id": "gen1", "patch": {"spec.ratedOutputW": 4500}}'
check "a range in Ukrainian" 1 "" "Напруга: від 180 до 280 В" -- \
  "$bin" apply "$tmp/props.json" SetProperties '{"kind": "source", "id": "grid", "patch": {"voltageV": 300}}' --lang uk
check "a fraction of a terminal" 1 "" "Number of terminals: a whole number is needed" -- \
  "$bin" apply "$tmp/props.json" SetProperties '{"kind": "busbar", "id": "pebus", "patch": {"pins": 7.5}}'
# The floor plan: two storeys, rooms, a door, points and the board, built by commands.
check "a floor plan" 0 "" "" -- "$bin" apply "$tmp/empty.json" --script "$here/plan.script" -o "$tmp/plan.json"
expect "the plan is the expected one" cmp -s "$tmp/plan.json" "$here/plan.tarvel.json"
check "the plan is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/plan.json"
check "rooms do not overlap" 1 "" "Rooms cannot overlap: place them flush, wall to wall" -- \
  "$bin" apply "$tmp/plan.json" AddRoom '{"a": {"x": 300, "y": 0}, "b": {"x": 600, "y": 300}}'
printf '%s\n' '{"command": "AddPanel"}' '{"command": "SetLineFeeds", "args": {"lineId": "l3", "panelId": "pn1"}}' \
  '{"command": "AddPoint", "args": {"lineId": "l3", "kind": "outlet", "position": {"x": 2, "y": 50}}}' >"$tmp/feeder.script"
check "a feeder has no sockets" 1 "" "$tmp/feeder.script:3: AddPoint: Лінія живлення щита не має розеток і світильників" -- \
  "$bin" apply "$tmp/plan.json" --script "$tmp/feeder.script" --lang uk
check "the last storey stays" 1 "" "The last storey cannot be deleted" -- \
  "$bin" apply "$tmp/empty.json" RemoveFloor '{"floorId": "f1"}'

# tarvel copy prints the entry Paste takes back: a copy of qf1 lands right after it.
"$bin" copy "$tmp/marks.json" device qf1 >"$tmp/entry.json"
expect "the entry names its rail" grep -q '"railId":"r1"' "$tmp/entry.json"
check "the entry pastes" 0 "" "" -- \
  "$bin" apply "$tmp/marks.json" Paste "{\"entry\": $(cat "$tmp/entry.json")}" -o "$tmp/pasted.json"
expect "the copy is qf2 at module 1" grep -q '"id": "qf2"' "$tmp/pasted.json"
check "the pasted board is a valid project" 0 "ok" "" -- "$bin" validate "$tmp/pasted.json"
check "a rail is not copied" 1 "" "This cannot be copied." -- "$bin" copy "$tmp/marks.json" rail r1
check "nor a device that is not there" 1 "" "Це не можна скопіювати." -- "$bin" copy "$tmp/marks.json" device qf9 --lang uk
check "copy without an id" 2 "" \
  "Usage: tarvel copy FILE device|appliance|fixture ID [--lang uk|en|de|pl] [--locales DIR]" -- \
  "$bin" copy "$tmp/marks.json" device

# Writing over the file that was read replaces it whole.
cp "$tmp/one.json" "$tmp/inplace.json"
check "in place" 0 "" "" -- "$bin" apply "$tmp/inplace.json" RemoveDevice '{"deviceId": "qf1"}' -o "$tmp/inplace.json"
expect "the device is gone" bash -c "! grep -q '\"id\": \"qf1\"' '$tmp/inplace.json'"
check "the file is still a project" 0 "ok" "" -- "$bin" validate "$tmp/inplace.json"

finish apply
