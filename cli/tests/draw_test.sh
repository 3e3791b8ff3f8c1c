#!/usr/bin/env bash
# tarvel draw: the panel drawing as SVG, in edit and after a scripted Live run. Every kind of device
# and source is drawn from the gallery script; each drawing must be well-formed XML that an SVG
# renderer reads. The PNGs are kept in $TARVEL_DRAW_OUT for a person to look at.
root="${TARVEL_SOURCE_ROOT:?}"
source "$root/cli/tests/test_lib.sh"
keep="${TARVEL_DRAW_OUT:-$tmp/drawings}"
mkdir -p "$keep"

runs "the empty project" 0 "" -- "$bin" new Gallery -o "$tmp/empty.json"
runs "the gallery is built by commands" 0 "" -- "$bin" apply "$tmp/empty.json" --script "$root/cli/tests/draw/gallery.script" -o "$tmp/gallery.json"

# readable NAME SVG: well-formed, and rendered by an SVG renderer into the kept folder.
readable() {
  if xmllint --noout "$2" 2>"$tmp/xml.err" && rsvg-convert -w 1600 -o "$keep/$1.png" "$2" 2>"$tmp/rsvg.err"; then
    passed=$((passed + 1))
  else
    fail "$1 reads as SVG" "$(cat "$tmp/xml.err" "$tmp/rsvg.err")"
  fi
}

runs "the gallery in edit" 0 "" -- "$bin" draw "$tmp/gallery.json" -o "$tmp/gallery-edit.svg" --lang en
contains "it says where it wrote" "$tmp/gallery-edit.svg"
readable gallery-edit "$tmp/gallery-edit.svg"
# A drawing for paper: no page-only parts, no data attributes, no theme variables.
if grep -qE 'data-|var\(--|term-hit|sel-outline' "$tmp/gallery-edit.svg"; then
  fail "the drawing holds no page-only parts" "$(grep -oE 'data-[a-z-]*|var\(--[a-z-]*|term-hit|sel-outline' "$tmp/gallery-edit.svg" | sort -u | head)"
else
  passed=$((passed + 1))
fi
for kind in C16 RCD 40A kWh PLC "VR 40A" "KL 2CO" "24V DC" "Grid supply" "Generator gen1" "Battery bat1" \
  "PV string pv1" "PV inverter mi1" "Stabilizer avr1" "Power station eco1" "Inverter inv1" "Kitchen sock"; do
  if grep -qF -- "$kind" "$tmp/gallery-edit.svg"; then passed=$((passed + 1)); else fail "the gallery shows $kind" ""; fi
done

# Live: the breaker fed by the grid carries voltage; switching it off at 1 s leaves its wire live
# (it is on the supply side) and the drawing still reads.
runs "the gallery in Live" 0 "" -- "$bin" draw "$tmp/gallery.json" -o "$tmp/gallery-live.svg" --live 2 --lang en \
  --dispatch '1:{"type": "device.toggle", "target": "qf1"}'
readable gallery-live "$tmp/gallery-live.svg"
if grep -q 'class="live"' "$tmp/gallery-live.svg"; then passed=$((passed + 1)); else fail "Live draws the energised wire" ""; fi
runs "the gallery in Ukrainian" 0 "" -- "$bin" draw "$tmp/gallery.json" -o "$tmp/gallery-uk.svg" --lang uk
if grep -qF "Ввід від мережі" "$tmp/gallery-uk.svg"; then passed=$((passed + 1)); else fail "the grid box speaks Ukrainian" ""; fi

# A document label that looks like markup stays text.
node -e '
const fs = require("fs");
const d = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
d.panel.rails[0].devices[0].label = "</text><script>alert(1)</script>";
fs.writeFileSync(process.argv[2], JSON.stringify(d));' "$tmp/gallery.json" "$tmp/hostile.json"
runs "drawn" 0 "" -- "$bin" draw "$tmp/hostile.json" -o "$tmp/hostile.svg"
if grep -q '<script' "$tmp/hostile.svg"; then fail "the label is escaped" "$(grep -o '.\{20\}<script.\{20\}' "$tmp/hostile.svg")"; else passed=$((passed + 1)); fi
readable hostile "$tmp/hostile.svg"

check "usage" 2 "" "Usage: tarvel draw FILE -o OUT.svg [--live S] [--dispatch T:JSON]... [--lang L] [--curves]" -- "$bin" draw "$tmp/gallery.json"
check "commands need Live" 2 "" "--dispatch needs --live: commands act on the running engine" -- \
  "$bin" draw "$tmp/gallery.json" -o "$tmp/x.svg" --dispatch '0:{"type": "device.toggle", "target": "qf1"}'
printf '{"schemaVersion": 3}' >"$tmp/v3.json"
check "a refused document" 1 "" "Unsupported format version: 3 (expected 1)" -- "$bin" draw "$tmp/v3.json" -o "$tmp/x.svg"
check "an unwritable output" 1 "" "Cannot write $tmp/missing/x.svg: No such file or directory" -- \
  "$bin" draw "$tmp/gallery.json" -o "$tmp/missing/x.svg"

finish draw
