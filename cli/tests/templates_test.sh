#!/usr/bin/env bash
# tarvel templates and tarvel template as a user meets them: the list as the new-project dialog
# orders it, a template built into a project file that the other commands take as it is, and an
# unknown id refused.
source "$(dirname "$0")/test_lib.sh"

runs "the list" 0 "" -- "$bin" templates --json --lang de
value "27 templates, the empty panel first" 's.length + " " + s[0].id' '"27 blank"'
value "21 listed, then the six by id" 's.filter(t => t.listed).length + " " + s.slice(21).every(t => !t.listed)' '"21 true"'
value "texts in the asked language" 's.find(t => t.id === "apartment").name' '"Wohnung"'

runs "the flat built" 0 "" -- "$bin" template apartment --lang en -o "$tmp/a.json"
runs "checked as any project" 0 "" -- "$bin" check "$tmp/a.json" --json --lang en
value "no error among the findings" 's.filter(d => d.level === "error").length' '0'
runs "run in Live" 0 "" -- "$bin" simulate "$tmp/a.json" --seconds 5 \
  --dispatch '1:{"type":"appliance.set","target":"kettle-1","value":"on"}'
value "the kettle boils" 's.appliances["kettle-1"].powered' 'true'
value "through its kitchen breaker" "s.devices.qf3.currentA > 8" "true"

runs "a template with its stories" 0 "" -- "$bin" template voltage-relay --lang en -o "$tmp/v.json"
runs "its scenario plays" 0 "" -- "$bin" simulate "$tmp/v.json" --scenario sag --seconds 10
value "the sag cuts the flat off" 's.appliances["fridge-1"].powered' 'false'

value_blank="$("$bin" template blank --lang en | node -e 'const s = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log(s.meta.projectType, s.panel.rails.length)')"
[ "$value_blank" = "blank 1" ] && passed=$((passed + 1)) || fail "the empty panel" "  got $value_blank"

check "an unknown id" 1 "" "There is no template “nope”." -- "$bin" template nope --lang en
check "one id only" 2 "" "Usage: tarvel template ID [-o FILE] [--lang uk|en|de|pl]" -- "$bin" template

finish templates
