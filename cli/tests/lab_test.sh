#!/usr/bin/env bash
# tarvel lab as a user meets it: a small board on disk run for an hour with and without an outage,
# the comparison with a saved variant, refusals with their exit codes.
source "$(dirname "$0")/test_lib.sh"

# A grid, a C16 breaker, 20 m of 2.5 mm² and a 2 kW kettle marked critical; grid energy at 4 UAH;
# scenario sc3 switches the breaker off at 30 minutes.
board="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/kettle.tarvel.json"
# The same board with a saved variant whose kettle draws half as much.
node -e '
  const fs = require("fs");
  const d = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  const v = JSON.parse(JSON.stringify(d));
  v.appliances[0].powerW = 1000;
  d.variants = [{id: "v1", name: "Smaller kettle", savedAt: "2026-12-15T10:00:00.000Z", document: v}];
  fs.writeFileSync(process.argv[2], JSON.stringify(d));
' "$board" "$tmp/variants.json"

runs "an hour" 0 "" -- "$bin" lab "$board" --duration 1h --json
value "one run" 's.runs.length' '1'
value "to the end of the hour" 's.runs[0].toS' '3600'
value "a sample every 10 s" 's.runs[0].samples' '361'
value "skipping the steady hour" 's.runs[0].ticks < 3600' 'true'
value "no critical time without power" 's.runs[0].summary.unpoweredS' '0'
value "no outage unless asked" 's.config.outage' 'null'
value "cost is the grid energy at 4 UAH" 'Math.abs(s.runs[0].summary.cost.total - 4 * s.runs[0].summary.gridKwh) < 1e-9' 'true'

runs "an outage" 0 "" -- "$bin" lab "$board" --duration 1h --outage grid,600,900,3600 --json
value "15 minutes without power" 'Math.round(s.runs[0].summary.unpoweredS)' '900'
value "grid off then on" 's.runs[0].events' '2'

runs "a scenario on top" 0 "" -- "$bin" lab "$board" --duration 1h --scenario sc3 --json
value "the breaker opened at half an hour" 'Math.round(s.runs[0].summary.unpoweredS)' '1800'

runs "variants side by side" 0 "" -- "$bin" lab "$tmp/variants.json" --duration 1h --variants
contains "current scheme column" "Current scheme"
contains "variant column" "Smaller kettle"
contains "consumed row" "Consumed"
contains "cost row" "UAH"
contains "ticks line" "steps instead of 36000"
contains "the cheaper variant marked best" "4 UAH *"

runs "variants in Ukrainian" 0 "" -- "$bin" lab "$tmp/variants.json" --duration 1h --variants --lang uk --json
value "two runs" 's.runs.map(r => r.label)[1]' '"Smaller kettle"'
value "half the energy" 'Math.abs(s.runs[1].summary.kwh * 2 - s.runs[0].summary.kwh) < 0.05' 'true'

runs "a bad duration" 2 "--duration takes 1h, 6h, day or week, got 2h" -- "$bin" lab "$board" --duration 2h
runs "a bad outage" 2 "--outage takes GRID,FIRST_S,OFF_S,ON_S with seconds ≥ 0 and OFF_S above 0, got grid,600" -- \
  "$bin" lab "$board" --outage grid,600
runs "an outage on no grid" 1 "--outage: the project has no grid “mains”" -- "$bin" lab "$board" --outage mains,0,60,60
runs "an unknown scenario" 1 'Scenario "sc9" not found' -- "$bin" lab "$board" --scenario sc9
runs "a missing file" 1 "No such file: $tmp/none.json" -- "$bin" lab "$tmp/none.json"

finish lab
