#!/usr/bin/env bash
# tarvel export single-line: the diagram as the SVG file the dialog saves, its print page and its
# model. Every diagram must be well-formed XML that an SVG renderer reads, whatever the project's
# texts hold.
root="${TARVEL_SOURCE_ROOT:?}"
source "$root/cli/tests/test_lib.sh"

# wellformed NAME SVG: xmllint reads it and an SVG renderer draws it.
wellformed() {
  if xmllint --noout "$2" 2>"$tmp/xml.err" && rsvg-convert -w 800 -o "$tmp/$1.png" "$2" 2>"$tmp/rsvg.err"; then
    passed=$((passed + 1))
  else
    fail "$1 reads as SVG" "$(cat "$tmp/xml.err" "$tmp/rsvg.err")"
  fi
}

runs "the empty project" 0 "" -- "$bin" new Gallery -o "$tmp/empty.json"
runs "the gallery is built by commands" 0 "" -- "$bin" apply "$tmp/empty.json" --script "$root/cli/tests/draw/gallery.script" -o "$tmp/gallery.json"

# Every symbol the gallery holds, black on white with its heading.
runs "the gallery as SVG" 0 "" -- "$bin" export single-line "$tmp/gallery.json" --format svg -o "$tmp/gallery.svg" --lang en
contains "it says where it wrote" "$tmp/gallery.svg"
wellformed gallery "$tmp/gallery.svg"
if grep -q 'var(--' "$tmp/gallery.svg"; then fail "the saved copy has no theme variables" ""; else passed=$((passed + 1)); fi
runs "the gallery to stdout" 0 "" -- "$bin" export single-line "$tmp/gallery.json" --format svg --lang en
contains "headed with the project's name" "Single-line diagram: Gallery"
contains "the copy starts 30 above the diagram" 'viewBox="0 -30 '

runs "a hybrid board" 0 "" -- "$bin" export single-line "$root/cli/tests/fixtures/solar-hybrid.tarvel.json" --format svg -o "$tmp/hybrid.svg" --lang uk
wellformed hybrid "$tmp/hybrid.svg"

# Markup and control characters in the project's own texts stay text.
node - "$tmp/gallery.json" "$tmp/hostile.json" <<'JS'
const fs = require('fs');
const d = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
d.meta.name = 'A&B <svg onload="x()"> ]]>';
for (const l of d.lines || []) l.name = '<b>&amp;</b>\u0007';
const dev = d.panel.rails[0].devices.find((x) => x.id);
dev.label = '"quoted" & \'single\' <tag>';
fs.writeFileSync(process.argv[3], JSON.stringify(d));
JS
runs "hostile texts" 0 "" -- "$bin" export single-line "$tmp/hostile.json" --format svg -o "$tmp/hostile.svg" --lang en
wellformed hostile "$tmp/hostile.svg"
if grep -q '<svg onload\|<b>' "$tmp/hostile.svg"; then fail "user text is escaped" "$(grep -o '<svg onload.*\|<b>.*' "$tmp/hostile.svg" | head -3)"; else passed=$((passed + 1)); fi

runs "the print page" 0 "" -- "$bin" export single-line "$tmp/gallery.json" --format html --lang en
contains "A4 landscape with 10 mm margins" "@page{size:A4 landscape;margin:10mm}"
contains "titled by the file name" "<title>Gallery — single-line diagram</title>"
contains "the copy inside" "Single-line diagram: Gallery"

runs "the model" 0 "" -- "$bin" export single-line "$tmp/gallery.json" --format json
value "not empty" 's.empty' 'false'
value "sizes follow the pitch" '[s.width > 56, (s.height - 176) % 124]' '[true,0]'
value "nodes carry their place" 'Object.keys(s.nodes[0]).sort().join()' '"id,kind,leaf,loose,mirrored,phases,row,type,x,y"'
value "every edge is a polyline of 4 or 6 points" 's.edges.every((e) => e.points.length === 4 || e.points.length === 6)' 'true'
value "loose nodes stand in row 0 from the loose column" 's.nodes.filter((n) => n.loose).every((n) => n.row === 0 && n.x > s.looseX)' 'true'

runs "the empty project's model" 0 "" -- "$bin" export single-line "$tmp/empty.json" --format json
value "empty" '[s.empty, s.nodes.length, s.edges.length]' '[true,1,0]'

check "usage" 2 "" "Usage: tarvel export single-line FILE --format svg|html|json [-o OUT] [--lang L]" -- "$bin" export single-line "$tmp/gallery.json"
check "an unknown format" 2 "" "Usage: tarvel export single-line FILE --format svg|html|json [-o OUT] [--lang L]" -- "$bin" export single-line "$tmp/gallery.json" --format png
check "an unknown output" 2 "" "Usage: tarvel export WHAT FILE ..., WHAT one of: single-line spec" -- "$bin" export labels "$tmp/gallery.json"
printf '{"schemaVersion": 3}' >"$tmp/v3.json"
check "a refused document" 1 "" "Unsupported format version: 3 (expected 1)" -- "$bin" export single-line "$tmp/v3.json" --format svg

finish export-single-line
