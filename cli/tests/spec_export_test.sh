#!/usr/bin/env bash
# tarvel export spec: the parts list of the gallery board as CSV, text, JSON and an XLSX workbook.
# The workbook is opened with Python's zipfile (stored entries, CRCs, part order) and, where
# python3-openpyxl is installed, read as a spreadsheet (sheets, frozen first row, widths, bold
# header, number cells).
root="${TARVEL_SOURCE_ROOT:?}"
source "$root/cli/tests/test_lib.sh"

runs "the empty project" 0 "" -- "$bin" new 'Flat: "A/B"' -o "$tmp/empty.json"
runs "the gallery is built by commands" 0 "" -- "$bin" apply "$tmp/empty.json" --script "$root/cli/tests/draw/gallery.script" -o "$tmp/gallery.json"
cat >"$tmp/overlay.json" <<'JSON'
{"data": [{"kind": "breaker", "slug": "breaker.c16.1p", "offers": [{"price": 150, "currency": "UAH", "shop": "Shop", "url": "https://shop.example/c16"}]}]}
JSON

runs "an XLSX workbook needs -o" 2 "An XLSX workbook is binary: name the file with -o OUT.xlsx" -- \
  "$bin" export spec "$tmp/gallery.json" --format xlsx
runs "an unknown column is bad usage" 2 "--columns: unknown column size (columns: n, group, designation, name, rating, tag, text, bottom, lines, cable, ratedA, phases)" -- \
  "$bin" export spec "$tmp/gallery.json" --format csv --columns n,size
echo '{"schemaVersion": 2}' >"$tmp/refused.json"
"$bin" export spec "$tmp/refused.json" --format csv >"$tmp/out" 2>"$tmp/err"
if [ $? = 1 ] && [ -s "$tmp/err" ]; then passed=$((passed + 1)); else fail "a refused file exits 1 with the reader's message" "$(cat "$tmp/err")"; fi
echo 'not json' >"$tmp/damaged.json"
"$bin" export spec "$tmp/gallery.json" --format json --catalog "$tmp/damaged.json" >"$tmp/out" 2>"$tmp/err"
if [ $? = 0 ] && grep -q "built-in catalog, no catalog prices" "$tmp/err"; then passed=$((passed + 1)); else fail "a damaged overlay warns and goes on" "$(cat "$tmp/err")"; fi
value "without the overlay nothing is priced" 's.totals.priced' '0'

runs "the model with catalog prices" 0 "" -- "$bin" export spec "$tmp/gallery.json" --format json --catalog "$tmp/overlay.json" --lang en
value "the file name loses the characters file systems refuse" 's.fileName' '"Flat   A B  — parts list"'
value "the C16 breaker takes its catalog price" 's.lines.filter(l => l.name === "MCB 1P C16").map(l => [l.unitPrice, l.priceSource, l.offer.shop])' '[[150,"catalog","Shop"]]'
value "sections in order" '[...new Set(s.lines.map(l => l.section))]' '["enclosures","devices","busbars","cables","wires","fixtures","equipment"]'
value "device rows are numbered through the project" 's.devices.flatMap(t => t.rows.map(r => r.n)).every((n, i) => n === i + 1)' 'true'

runs "CSV in English" 0 "" -- "$bin" export spec "$tmp/gallery.json" --format csv --lang en --catalog "$tmp/overlay.json"
python3 - "$tmp/out" <<'PY' || fail "English CSV: BOM, CR LF, commas, a total row" "$(head -c 400 "$tmp/out")"
import sys
data = open(sys.argv[1], 'rb').read()
assert data.startswith(b'\xef\xbb\xbf'), 'BOM'
assert data.endswith(b'\r\n') and b'\n' not in data.replace(b'\r\n', b''), 'CR LF rows'
rows = data[3:].decode().split('\r\n')
assert rows[0] == 'Section,Item,Quantity,Unit,"Price, UAH","Amount, UAH",Note', rows[0]
assert rows[-2].startswith(',Total,,,,150.00,'), rows[-2]
PY
[ $? = 0 ] && passed=$((passed + 1))
runs "CSV by device in Ukrainian" 0 "" -- "$bin" export spec "$tmp/gallery.json" --format csv --tab devices --columns n,designation,ratedA --lang uk
python3 - "$tmp/out" <<'PY' || fail "Ukrainian CSV: semicolons, the rail column first" "$(head -c 400 "$tmp/out")"
import sys
rows = open(sys.argv[1], 'rb').read()[3:].decode().split('\r\n')
head = rows[0].split(';')
assert len(head) == 4, head
assert rows[1].split(';')[1] == '1', rows[1]
PY
[ $? = 0 ] && passed=$((passed + 1))

runs "the workbook" 0 "" -- "$bin" export spec "$tmp/gallery.json" --format xlsx -o "$tmp/parts.xlsx" --lang en --catalog "$tmp/overlay.json"
contains "it says where it wrote" "$tmp/parts.xlsx"
python3 - "$tmp/parts.xlsx" <<'PY' || fail "the workbook's package" ""
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
assert names == ['[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels',
                 'xl/styles.xml', 'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml'], names
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_STORED, i.filename
    assert i.flag_bits & 0x800, i.filename
assert z.testzip() is None, 'a CRC does not match'
PY
[ $? = 0 ] && passed=$((passed + 1))
# Debian's own interpreter, where python3-openpyxl (scripts/apt-packages.txt) installs; a python3
# earlier on PATH may lack it.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if "$py" -c 'import openpyxl' 2>/dev/null; then
  "$py" - "$tmp/parts.xlsx" <<'PY' || fail "the workbook as a spreadsheet" ""
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
assert wb.sheetnames == ['Shopping list', 'By device'], wb.sheetnames
buy, dev = wb['Shopping list'], wb['By device']
for ws in (buy, dev):
    assert ws.freeze_panes == 'A2', ws.freeze_panes
    assert all(c.font.b for c in ws[1] if c.value is not None), 'bold header'
widths = [buy.column_dimensions[c].width for c in 'ABCDEFG']
assert widths == [22, 48, 11, 6, 12, 14, 30], widths
assert [dev.column_dimensions[c].width for c in 'ABC'] == [16, 5, 8]
rows = list(buy.iter_rows(min_row=2, values_only=True))
c16 = [r for r in rows if r[1] == 'MCB 1P C16'][0]
assert isinstance(c16[2], (int, float)) and c16[4] == 150 and c16[5] == 150 * c16[2], c16
assert rows[-1][1] == 'Total' and rows[-1][5] == 150 * c16[2], rows[-1]
assert isinstance(dev['B2'].value, int) and dev['B2'].value == 1
PY
  [ $? = 0 ] && passed=$((passed + 1))
else
  echo "note: python3-openpyxl is not installed: the workbook was checked as a ZIP package only"
fi

runs "the clipboard text" 0 "" -- "$bin" export spec "$tmp/gallery.json" --format text --lang en
contains "it is titled by the project" 'Parts list: Flat: "A/B"'
contains "groups are titled" "Modular devices"

finish spec_export_tests
