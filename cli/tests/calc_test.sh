#!/usr/bin/env bash
# tarvel calc as a user meets it: the kettle board's row worked out by hand, the JSON model with each
# figure's inputs, CSV in a decimal-comma language, a cable without a length skipped with its reason.
source "$(dirname "$0")/test_lib.sh"

kettle="${TARVEL_SOURCE_ROOT:?}/cli/tests/fixtures/kettle.tarvel.json"

# 230 V grid of 0.4 Ω, C16, 20 m of 2.5 mm² (0.14 Ω a core): drop 2·16·0.14 = 4.48 V = 1.95 %;
# Ik min 0.95·230 / (0.4 + 1.2·0.28) = 296.9 A ≥ 10·16 = 160 A; Ik max 1.05·230 / 0.4 = 603.8 A;
# the kettle draws 2000 / 230 = 8.7 A.
check "the kettle's table" 0 "$(cat <<'TABLE'
Circuit  Device  In, A  Cable              Iz, A  Ib, A  Load, A  ΔU, V  ΔU, %  Ik min, A  Trips from, A  Disconnects  Ik max, A  Upstream  Selective up to, A  Note
Kitchen  QF1 C   16     3 × 2.5 mm², 20 m  16     16     8.7      4.48   1.95   296.9      160            yes          603.8
TABLE
)" "" -- "$bin" calc "$kettle" --lang en

runs "as JSON" 0 "" -- "$bin" calc "$kettle" --json --lang en
value "one row per circuit" 's.rows.map(r => [r.line, r.name, r.status, r.device, r.curve, r.ratedA])' '[["l1","Kitchen","ok","qf1","C",16]]'
value "the drop and where it comes from" 's.rows[0].values.dropPercent' \
  '{"value":1.95,"formula":"ΔU% = Σ 2 × Ib × R / U × 100 per single-phase cable, Σ √3 × Ib × R / (√3 × U) × 100 per three-phase cable","inputs":{"nominalV":230,"segments":[{"line":"l1","phases":1,"designA":16,"coreOhm":0.14,"dropPercent":1.95}],"limitPercent":5}}'
value "the smallest fault current's inputs" 's.rows[0].values.ikMinA.inputs' \
  '{"U0":230,"Zs":0.4,"loopNOhm":0.28,"loopPeOhm":0.28,"ikMinNA":296.9,"ikMinPeA":296.9}'
value "disconnects" 's.rows[0].values.disconnects.value' 'true'
value "the load's appliances" 's.rows[0].values.loadA.inputs.appliances' '[{"appliance":"kettle-1","powerW":2000,"powerFactor":1,"phases":1,"currentA":8.7}]'
value "no findings" 's.findings' '[]'

# In Polish the decimal mark is a comma, so the CSV separates its fields with semicolons.
runs "as CSV" 0 "" -- "$bin" calc "$kettle" --csv --lang pl
if [ "$(head -c 3 "$tmp/out" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] && grep -q $'\r$' "$tmp/out"; then
  passed=$((passed + 1))
else
  fail "byte-order mark and CR LF" "$(od -c "$tmp/out" | head -3)"
fi
contains "a row with decimal commas" 'Kitchen;QF1 C;16;3 × 2,5 mm², 20 m;16;16;8,7;4,48;1,95;296,9;160;tak;603,8;;;'
contains "Polish headers" 'Obwód;Aparat;In, A;Kabel;'

# 50 m of 1.5 mm² (0.5833 Ω a core): 0.95·230 / (0.4 + 1.2·1.1667) = 121.4 A, below 160 A.
sed -e 's/"crossSectionMm2": 2.5, "lengthM": 20/"crossSectionMm2": 1.5, "lengthM": 50/' "$kettle" >"$tmp/long.json"
runs "a long thin cable" 0 "" -- "$bin" calc "$tmp/long.json" --json --lang en
value "not disconnected in time" '[s.rows[0].values.ikMinA.value, s.rows[0].values.disconnects.value, s.rows[0].findings]' \
  '[121.4,false,["DISCONNECTION_NOT_GUARANTEED","VOLTAGE_DROP_HIGH"]]'
value "worded findings" 's.findings.map(f => f.level + " " + f.code)' '["error DISCONNECTION_NOT_GUARANTEED","warning VOLTAGE_DROP_HIGH"]'

sed -e 's/"lengthM": 20/"lengthM": 0/' "$kettle" >"$tmp/nolength.json"
runs "a cable without a length" 0 "" -- "$bin" calc "$tmp/nolength.json" --json --lang en
value "skipped with its reason" '[s.rows[0].status, s.rows[0].gaps.map(g => g.message), s.rows[0].values.dropV.value]' \
  '["skipped",["The cable of “Kitchen” has no length"],null]'

runs "a missing file" 1 "No such file: $tmp/none.json" -- "$bin" calc "$tmp/none.json"
runs "JSON or CSV, not both" 2 "Usage: tarvel calc FILE [--json | --csv] [--lang uk|en|de|pl] [--locales DIR]" -- \
  "$bin" calc "$kettle" --json --csv

finish calc
