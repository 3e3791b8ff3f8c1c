#!/usr/bin/env bash
# tarvel routes as a user meets it, on the two-storey plan the apply test builds (its figures worked
# out by hand: every room's cable loop runs 8 cm inside its walls).
source "$(dirname "$0")/test_lib.sh"
root="${TARVEL_SOURCE_ROOT:?}"
plan="$root/cli/tests/apply/plan.tarvel.json"
nb=$'\xc2\xa0'  # counts keep their number and word together

# Sockets: board stub 8, 284 down the hall wall, 6 in; 6 out, 764 round to the door, 16 through it,
# 488 round the kitchen, 6 in: 1578 cm. Drops 240 × 3 (down, up, down): 120 + 1578 + 720 = 2418 cm,
# (24.18 + 1) × 1.1 = 27.7 → 28 m.
# Lights: the switch first (366), then the ceiling light (6 + 756), then back to the board and up
# the riser to the socket upstairs (192 + 204 + 8 + 300 + 8 + 290): 2138 cm; drops 180 + 180 + 240:
# 2858 cm → 33 m. The spare circuit's socket is not on the plan.
check "the lengths" 0 "l1 «Sockets»: Cable by the plan ≈ 28 m (the circuit has 28 m); breaker 16 A; 2${nb}pts
l2 «Lights»: Cable by the plan ≈ 33 m (the circuit has 15 m); No breaker; 4${nb}pts
l3 «Spare»: No length: no point of the circuit is on the plan; the circuit has 15 m; No breaker; 1${nb}pt" "" -- \
  "$bin" routes "$plan"

runs "as JSON" 0 "" -- "$bin" routes "$plan" --json
value "horizontal runs" 's.lines.map(l => l.runCm)' '[1578,2138,null]'
value "lengths" 's.lines.map(l => [l.lengthM, l.cableLengthM, l.breakerA, l.board])' '[[28,28,16,"main"],[33,15,null,"main"],[null,15,null,"main"]]'
value "through the door" 's.lines[0].runs[0].points.slice(6, 10)' '[{"x":392,"y":392},{"x":392,"y":100},{"x":408,"y":100},{"x":408,"y":8}]'
value "visits" 's.lines[1].hops' '[{"heightCm":90,"roomId":"room1"},{"heightCm":null,"roomId":"room1"},{"heightCm":30,"roomId":"room3"}]'
value "the riser upstairs" 's.lines.map(l => l.risers)' '[[],[{"floor":"f2","x":0,"y":20}],[]]'
value "runs by storey" 's.lines[1].runs.map(r => [r.floor, r.points.length])' '[["f1",12],["f2",4]]'

runs "in Ukrainian" 0 "" -- "$bin" routes "$plan" --lang uk
contains "Ukrainian text" "l3 «Spare»: Довжини немає: жодної точки лінії немає на плані; у лінії 15 м; Немає автомата; 1${nb}точка"

# Without the board on the plan nothing can be measured.
"$bin" apply "$plan" PlaceBoardOnPlan '{"panelId": "main", "position": null}' -o "$tmp/no-board.json"
runs "no board" 0 "" -- "$bin" routes "$tmp/no-board.json"
contains "why there is no length" "l1 «Sockets»: No length: the panel is not on the plan; the circuit has 28 m; breaker 16 A; 2${nb}pts"

check "usage" 2 "" "Usage: tarvel routes FILE [--json] [--lang uk|en|de|pl] [--locales DIR]" -- "$bin" routes
check "a missing file" 1 "" "No such file: $tmp/none.json" -- "$bin" routes "$tmp/none.json"

finish routes
