#!/usr/bin/env bash
# The command-line tool as a user meets it: real files, exit codes, stdout and stderr.
source "$(dirname "$0")/test_lib.sh"
root="${TARVEL_SOURCE_ROOT:?}"
fixtures="$root/web/e2e/fixtures"

check "validate a good file" 0 "ok" "" -- "$bin" validate "$fixtures/two-rails.tarvel.json"
check "validate another version" 1 "" "Unsupported format version: 2 (expected 1)" -- \
  "$bin" validate "$fixtures/version-2.tarvel.json"
check "validate names the field path" 1 "" "panel.rails[0].devices[0].spec.ratedA: a number expected" -- \
  "$bin" validate "$fixtures/bad-rating.tarvel.json"

printf '{"schemaVersion": 1' >"$tmp/cut.json"
check "validate text that is not JSON" 1 "" "The file is not JSON" -- "$bin" validate "$tmp/cut.json"
check "validate in Ukrainian" 1 "" "Файл не у форматі JSON" -- "$bin" validate "$tmp/cut.json" --lang uk
check "validate with an unknown language" 2 "" "Unknown language: fr (en or uk)" -- \
  "$bin" validate "$tmp/cut.json" --lang fr
check "validate a missing file" 1 "" "No such file: $tmp/none.json" -- "$bin" validate "$tmp/none.json"

# One byte over 5 MB is refused by its size; the content (not JSON at all) is never looked at.
head -c 5242881 /dev/zero >"$tmp/big.json"
check "validate a file over 5 MB" 1 "" "The file is larger than 5 MB" -- "$bin" validate "$tmp/big.json"

check "new writes the empty project" 0 "" "" -- "$bin" new "Щит гаража" -o "$tmp/new.tarvel.json"
check "the new project is valid" 0 "ok" "" -- "$bin" validate "$tmp/new.tarvel.json"
if [ "$(tail -c 1 "$tmp/new.tarvel.json" | od -An -c | tr -d ' ')" = '\n' ] &&
   grep -q '^  "schemaVersion": 1,$' "$tmp/new.tarvel.json" &&
   grep -q '"name": "Щит гаража"' "$tmp/new.tarvel.json"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL new: two-space indentation, the name and a final newline"
fi
check "new without a name" 2 "" "Usage: tarvel new NAME [-o FILE]" -- "$bin" new

# format is idempotent and keeps fields the editor does not know.
sed 's/"name": "Rail 2",/"name": "Rail 2", "vendorNote": {"x": [1, 2.5]},/' "$fixtures/two-rails.tarvel.json" >"$tmp/extra.json"
check "format writes a file" 0 "" "" -- "$bin" format "$tmp/extra.json" -o "$tmp/f1.json"
check "format of a formatted file" 0 "" "" -- "$bin" format "$tmp/f1.json" -o "$tmp/f2.json"
if cmp -s "$tmp/f1.json" "$tmp/f2.json" && grep -q '"vendorNote"' "$tmp/f1.json"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL format: idempotent and keeps unknown fields"
fi
"$bin" format "$fixtures/two-rails.tarvel.json" >"$tmp/stdout.json" 2>/dev/null
"$bin" format "$fixtures/two-rails.tarvel.json" -o "$tmp/file.json"
if [ -s "$tmp/stdout.json" ] && cmp -s "$tmp/stdout.json" "$tmp/file.json"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL format without -o prints the document"
fi
cp "$fixtures/version-2.tarvel.json" "$tmp/keep.json"
check "format refuses a bad file" 1 "" "Unsupported format version: 2 (expected 1)" -- \
  "$bin" format "$tmp/keep.json" -o "$tmp/keep.json"
if cmp -s "$tmp/keep.json" "$fixtures/version-2.tarvel.json"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL a refused format leaves the output file untouched"
fi

check "an unknown command" 2 "" "Unknown command: frobnicate (tarvel --help lists the commands)" -- "$bin" frobnicate
check "an unknown option" 2 "" "Unknown option: --colour" -- "$bin" validate x --colour

finish cli
