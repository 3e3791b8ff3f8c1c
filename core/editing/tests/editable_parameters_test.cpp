// The editable-parameter table and SetProperties: which fields each element offers, the checks of a
// value, the cross-field rules, catalog re-pointing and the reset of values the catalog itself holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/document_queries.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/command_table.h"
#include "editing/editable_parameters.h"
#include "editing/session.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::englishMessages;
using testing::englishTexts;

// Returns the parsed value without looking at any parse error, so the JSON texts in these tests
// must be well formed.
Json jsonOf(const char* text) { return parseJson(text).value; }

// A board of real catalog items: every id the cases use is placed by the command table.
Document placedBoard() {
  // The board is built through the Session command interface, the same path a client uses, so the
  // devices and sources carry real catalog specs and the ids the commands assign. Any refused step
  // is reported with its name, arguments and reason.
  Session s(englishMessages());
  auto run = [&](const char* name, const char* args) {
    const Json r = s.apply(name, jsonOf(args));
    EXPECT_EQ(r["ok"], true) << name << " " << args << ": " << r.value("reason", "");
  };
  // The two rails become r1 and r2; the PlaceDevice calls below name them by these ids.
  run("AddRail", R"({"modules": 36})");
  run("AddRail", R"({"modules": 36})");
  run("PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 0})");         // qf1
  run("PlaceDevice", R"({"slug": "relay.voltage.40a", "railId": "r1", "position": 1})");      // voltage relay
  run("PlaceDevice", R"({"slug": "changeover.mod.1p.25a", "railId": "r1", "position": 4})");
  run("PlaceDevice", R"({"slug": "meter.1p.45a.1m", "railId": "r1", "position": 5})");
  run("PlaceDevice", R"({"slug": "plc.12di.8do", "railId": "r1", "position": 6})");
  run("PlaceDevice", R"({"slug": "isolator.2p.125a", "railId": "r1", "position": 11})");
  run("PlaceDevice", R"({"slug": "breaker.dc.c63.1p", "railId": "r1", "position": 13})");
  run("PlaceDevice", R"({"slug": "socket.din.16a", "railId": "r1", "position": 14})");
  run("PlaceDevice", R"({"slug": "terminal.dist.4", "railId": "r2", "position": 0})");
  run("PlaceDevice", R"({"slug": "meter.3p.ct", "railId": "r2", "position": 2})");
  run("PlaceDevice", R"({"slug": "indicator.3p", "railId": "r2", "position": 6})");
  run("PlaceDevice", R"({"slug": "breaker.motor.4-6.3a", "railId": "r2", "position": 8})");
  run("PlaceDevice", R"({"slug": "afdd.c16.1pn", "railId": "r2", "position": 11})");
  run("PlaceDevice", R"({"slug": "afdd.rcbo.c16.30ma", "railId": "r2", "position": 13})");
  run("PlaceDevice", R"({"slug": "thermal.2.5-4a", "railId": "r2", "position": 15})");
  run("AddSource", R"({"slug": "generator.petrol-3kw"})");
  run("AddSource", R"({"slug": "inverter.hybrid.hv.6kw"})");
  run("AddSource", R"({"slug": "inverter.hybrid.12v.1kw"})");
  run("AddSource", R"({"slug": "pv_inverter.micro.800w"})");
  run("AddLine", R"({"name": "Kitchen"})");
  // The kettle goes on fixture out1. The fixture choices later list out1 under the Kitchen
  // circuit.
  run("PlugAppliance", R"({"slug": "appliance.kettle", "fixtureId": "out1"})");
  // The wire lands on terminal 8 of nbus. The pin-count cases depend on it: fewer than 8 pins is
  // refused, while exactly 8 is accepted.
  run("ConnectWire", R"({"from": "nbus:N.8", "to": "l1:N.start"})");
  return s.store().document();
}

// Built once per test run through a function-local static. Tests that edit the board take a copy
// (Document d = paramsBoard()), so the shared board stays as placed.
const Document& paramsBoard() {
  static const Document d = placedBoard();
  return d;
}

// The id of the first device of a catalog item.
std::string deviceOf(const Document& d, const std::string& slug) {
  // Rails and devices are walked in order, so the first device of the slug wins. On no match, a
  // non-fatal failure is recorded and an empty id is returned, so the test goes on and its later
  // lookups fail visibly.
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      if (dev.catalogRef == slug) return dev.id;
    }
  }
  ADD_FAILURE() << "no device of " << slug;
  return "";
}

std::string sourceOf(const Document& d, const std::string& type, const std::string& ref) {
  for (const auto& s : d.sources) {
    // A source matches on both its type and its catalog reference; a source without a reference is
    // compared as "".
    if (s.type == type && s.catalogRef.value_or("") == ref) return s.id;
  }
  ADD_FAILURE() << "no source " << ref;
  return "";
}

// English texts plus the built-in catalog lookups. findSlugWithSpec is what lets SetProperties
// re-point a device to another catalog entry (see the lookup cases).
CommandContext paramsContext() {
  CommandContext c;
  c.texts = englishTexts();
  c.findItem = builtinCatalogLookup();
  c.findSlugWithSpec = builtinSpecLookup();
  return c;
}

// Runs SetProperties through the command table: the refusal's reason, or "" with the result.
std::string setTried(const Document& d, const Json& args, Document* out = nullptr) {
  // A refusal can come from two stages: argument parsing in buildCommand, or validate. Both come
  // back as the plain reason text. The command is applied only when a result is asked for.
  const BuiltCommand built = buildCommand("SetProperties", args, d, paramsContext());
  if (!built.ok()) return built.error.reason;
  const CommandResult r = built.command->validate(d);
  if (!r.ok) return r.reason;
  if (out) *out = built.command->apply(d);
  return "";
}

Json setArgs(const std::string& kind, const std::string& id, Json patch) {
  // Patch keys are dotted paths such as "spec.ratedA", matching the paths of the field table.
  return Json{{"kind", kind}, {"id", id}, {"patch", std::move(patch)}};
}

std::vector<std::string> pathsOf(const Document& d, const std::string& kind, const std::string& id) {
  std::vector<std::string> out;
  // Dereferences the optional table, so it is only for elements that have one.
  const auto fields = editableFields(d, kind, id, englishTexts());
  for (const auto& f : *fields) out.push_back(f.path);
  return out;
}

// Each list is checked exactly, order included. Elements with nothing to edit give an empty list,
// whereas an unknown id or a wire gives no table at all (the optional is empty). Indexed paths
// such as spec.outputsOn.N give one field per PLC output.
TEST(EditableFields, ListTheFieldsOfEachKind) {
  const Document& d = paramsBoard();
  using Paths = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string kind;
    std::string id;
    Paths paths;
  } cases[] = {
      {"breaker: rating and curve", "device", deviceOf(d, "breaker.c16.1p"), {"spec.ratedA", "spec.curve"}},
      {"motor breaker: its setting only", "device", deviceOf(d, "breaker.motor.4-6.3a"), {"spec.ratedA"}},
      {"AFDD without residual current", "device", deviceOf(d, "afdd.c16.1pn"), {"spec.ratedA", "spec.curve"}},
      {"AFDD with an RCBO", "device", deviceOf(d, "afdd.rcbo.c16.30ma"), {"spec.ratedA", "spec.curve", "spec.residualMa"}},
      {"voltage relay", "device", deviceOf(d, "relay.voltage.40a"),
       {"spec.ratedA", "spec.uMinV", "spec.uMaxV", "spec.restoreDelayS"}},
      {"single-phase meter", "device", deviceOf(d, "meter.1p.45a.1m"), {"spec.ratedA"}},
      {"CT-connected meter: none", "device", deviceOf(d, "meter.3p.ct"), {}},
      {"three-phase lamp: none", "device", deviceOf(d, "indicator.3p"), {}},
      {"distribution block: its conductor", "device", deviceOf(d, "terminal.dist.4"), {"spec.conductors.0"}},
      {"thermal relay", "device", deviceOf(d, "thermal.2.5-4a"), {"spec.settingA"}},
      {"PLC: supply and one field per output", "device", deviceOf(d, "plc.12di.8do"),
       {"spec.minV", "spec.outputsOn.0", "spec.outputsOn.1", "spec.outputsOn.2", "spec.outputsOn.3",
        "spec.outputsOn.4", "spec.outputsOn.5", "spec.outputsOn.6", "spec.outputsOn.7"}},
      {"grid", "source", "grid", {"voltageV", "impedanceOhm", "frequencyHz"}},
      {"generator", "source", sourceOf(d, "generator", "generator.petrol-3kw"),
       {"spec.ratedOutputW", "spec.surgeW", "spec.startDelayS", "spec.tankL", "state.fuelL", "spec.idleLPerH",
        "spec.fullLPerH", "spec.neutralBonded"}},
      {"inverter with a battery range and solar", "source", sourceOf(d, "inverter", "inverter.hybrid.hv.6kw"),
       {"spec.dcMinV", "spec.dcMaxV", "spec.ratedOutputW", "spec.surgeW", "spec.acChargeMaxW",
        "spec.inverterEfficiency", "spec.pvMaxW", "spec.mode", "spec.exportLimitW"}},
      {"inverter of one battery voltage", "source", sourceOf(d, "inverter", "inverter.hybrid.12v.1kw"),
       {"spec.dcVoltageV", "spec.ratedOutputW", "spec.surgeW", "spec.acChargeMaxW", "spec.inverterEfficiency"}},
      {"appliance", "appliance", d.appliances.front().id, {"powerW", "powerFactor", "inrush.multiplier", "inrush.ms"}},
      {"terminal bar", "busbar", "nbus", {"pins"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pathsOf(d, c.kind, c.id), c.paths) << c.name;
  EXPECT_FALSE(editableFields(d, "device", "qf99", englishTexts())) << "unknown element";
  EXPECT_FALSE(editableFields(d, "wire", "w1", englishTexts())) << "wires have no parameter table";
}

// The choices of a field as "value=label" texts.
std::vector<std::string> optionTexts(const Document& d, const std::string& kind, const std::string& id,
                                     const std::string& path) {
  // Each value is written as JSON text, so strings keep their quotes ("\"out1\"") and booleans
  // read true or false; an empty string shows as "\"\"".
  std::vector<std::string> out;
  const auto fields = editableFields(d, kind, id, englishTexts());
  for (const auto& f : *fields) {
    if (f.path != path) continue;
    for (const auto& o : f.options) out.push_back(writeJson(o.value) + "=" + o.label);
  }
  return out;
}

TEST(EditableFields, ChoicesFollowTheDevice) {
  const Document& d = paramsBoard();
  using Texts = std::vector<std::string>;
  EXPECT_EQ(optionTexts(d, "device", deviceOf(d, "breaker.dc.c63.1p"), "spec.ratedA"),
            (Texts{"16=16 A", "32=32 A", "63=63 A", "80=80 A", "100=100 A", "125=125 A"}))
      << "a DC breaker has the DC ratings";
  EXPECT_EQ(optionTexts(d, "device", deviceOf(d, "meter.1p.45a.1m"), "spec.ratedA"),
            (Texts{"40=40 A", "63=63 A", "80=80 A", "100=100 A"}));
  EXPECT_EQ(optionTexts(d, "device", deviceOf(d, "plc.12di.8do"), "spec.outputsOn.0"),
            (Texts{"false=Open", "true=Closed by the program"}));
  const auto plcFields = *editableFields(d, "device", deviceOf(d, "plc.12di.8do"), englishTexts());
  // Index 1 is the first output because spec.minV holds index 0; eight outputs take indices 1 to
  // 8.
  EXPECT_EQ(plcFields[1].label, "Output Q0.0") << "outputs are named by their terminal label";
  EXPECT_EQ(plcFields[8].label, "Output Q0.7");
  const std::string pv = sourceOf(d, "pv_inverter", "pv_inverter.micro.800w");
  // The micro inverter's fixture choices are, in order: empty for not plugged in, the outlet out1
  // labelled with its circuit, and the DIN socket device, which is labelled by its bare id.
  EXPECT_EQ(optionTexts(d, "source", pv, "fixtureId"),
            (Texts{"\"\"=not plugged in (AC terminals)", "\"out1\"=Kitchen · out1",
                   "\"" + deviceOf(d, "socket.din.16a") + "\"=" + deviceOf(d, "socket.din.16a")}));
  // The motor breaker's setting field is bounded from 4 to 6.3 A, the range its catalog slug
  // carries, instead of offering a list of ratings.
  const auto motor = *editableFields(d, "device", deviceOf(d, "breaker.motor.4-6.3a"), englishTexts());
  EXPECT_EQ(motor[0].min, 4);
  EXPECT_EQ(motor[0].max, 6.3);
  EXPECT_EQ(motor[0].label, "Setting");
  EXPECT_EQ(motor[0].unit, "A");
}

// Every case runs on the shared placed board; an empty expected reason means the edit is accepted.
// Refusals name the field by its label. Checks stop at the first bad path, a value equal to the
// current one counts as no change, and a range check is reported before a cross-field rule.
TEST(SetProperties, ChecksEveryValueAndNamesTheField) {
  const Document& d = paramsBoard();
  const std::string qf = deviceOf(d, "breaker.c16.1p");
  const std::string kv = deviceOf(d, "relay.voltage.40a");
  const std::string gen = sourceOf(d, "generator", "generator.petrol-3kw");
  const std::string kettle = d.appliances.front().id;
  struct Case {
    const char* name;
    std::string kind;
    std::string id;
    const char* patch;
    std::string reason;
  } cases[] = {
      {"13 A is a rating", "device", qf, R"({"spec.ratedA": 13})", ""},
      {"14 A is none", "device", qf, R"({"spec.ratedA": 14})", "Rating: invalid value"},
      {"a number's text is not the number", "device", qf, R"({"spec.ratedA": "16"})", "Rating: invalid value"},
      {"a curve", "device", qf, R"({"spec.curve": "B"})", ""},
      {"a path outside the table", "device", qf, R"({"spec.poles": "2P"})", "Setting spec.poles cannot be edited"},
      {"paths are checked in order", "device", qf, R"({"spec.ratedA": 14, "spec.poles": "2P"})", "Rating: invalid value"},
      {"an empty patch", "device", qf, R"({})", "Nothing changed"},
      {"the current value", "device", qf, R"({"spec.ratedA": 16})", "Nothing changed"},
      {"an unknown element", "device", "qf99", R"({"spec.ratedA": 16})", "Item not found"},
      {"a setpoint at its limit", "device", kv, R"({"spec.uMinV": 229, "spec.uMaxV": 231})", ""},
      {"the range speaks before the setpoint rule", "device", kv, R"({"spec.uMinV": 231})",
       "Switch off below: from 100 to 229 V"},
      {"text for a number", "device", kv, R"({"spec.restoreDelayS": "ten"})", "Restore delay: a number is needed"},
      {"rated above the peak", "source", gen, R"({"spec.ratedOutputW": 3300})",
       "Peak power cannot be lower than rated power"},
      {"rated and peak together", "source", gen, R"({"spec.ratedOutputW": 3300, "spec.surgeW": 4000})", ""},
      {"a fraction within range", "source", gen, R"({"spec.tankL": 12.5})", ""},
      {"a choice of true and false", "source", gen, R"({"spec.neutralBonded": true})", ""},
      {"grid voltage out of range", "source", "grid", R"({"voltageV": 300})", "Voltage: from 180 to 280 V"},
      {"appliance power", "appliance", kettle, R"({"powerW": 0})", "Power: from 1 to 50000 W"},
      {"a nested path", "appliance", kettle, R"({"inrush.multiplier": 2.5})", ""},
      {"a range without a unit", "appliance", kettle, R"({"powerFactor": 0.2})", "cos φ: from 0.3 to 1"},
      {"pins below a wired pin", "busbar", "nbus", R"({"pins": 6})", "Terminal 8 is in use: move its wire first"},
      {"pins down to the wired pin", "busbar", "nbus", R"({"pins": 8})", ""},
      {"pins are whole", "busbar", "nbus", R"({"pins": 7.5})", "Number of terminals: a whole number is needed"},
      {"pins out of range", "busbar", "nbus", R"({"pins": 30})", "Number of terminals: from 2 to 24"},
      {"only terminal bars", "busbar", "pebus", R"({"pins": 6})", ""},
  };
  // A fresh Document per case receives the result, so an accepted case never sees an earlier
  // case's edit.
  for (const auto& c : cases) {
    Document next;
    EXPECT_EQ(setTried(d, setArgs(c.kind, c.id, jsonOf(c.patch)), &next), c.reason) << c.name;
    if (!c.reason.empty()) continue;
    // Accepted edits read back exactly as written.
    const ReadResult back = readDocument(writeDocument(next));
    ASSERT_TRUE(back.ok) << c.name << ": " << back.error;
    EXPECT_TRUE(back.document == next) << c.name;
  }
  // NaN cannot be written as JSON text, so it goes straight into the Json value; it is refused as
  // not a number.
  Json nan = setArgs("appliance", kettle, Json{{"powerW", std::nan("")}});
  EXPECT_EQ(setTried(d, nan), "Power: a number is needed");
  // Both refusals happen while the arguments are built: a kind that has no table, and a patch that
  // is not an object.
  EXPECT_EQ(setTried(d, jsonOf(R"({"kind": "wire", "id": "w1", "patch": {}})")),
            "Invalid argument “kind” of SetProperties");
  EXPECT_EQ(setTried(d, jsonOf(R"({"kind": "device", "id": "qf1", "patch": 5})")),
            "Invalid argument “patch” of SetProperties");
}

TEST(SetProperties, TheSetpointRuleHoldsOnThePatchedCopy) {
  // A file may hold an upper setpoint below the range the inspector offers: lifting the lower one
  // past it is refused by the cross-field rule, not by the range.
  Document d = paramsBoard();
  const std::string kv = deviceOf(d, "relay.voltage.40a");
  const auto at = findDevice(d, kv);
  // uMaxV is set to 200 directly on the copy, below what the inspector would allow. A lower
  // setpoint of 210 is inside its own range of 100 to 229 V, but above 200, so only the
  // cross-field rule can refuse it; 190 passes.
  d.panel.rails[at->railIndex].devices[at->deviceIndex].spec.uMaxV = 200;
  EXPECT_EQ(setTried(d, setArgs("device", kv, jsonOf(R"({"spec.uMinV": 210})"))),
            "The lower setpoint must be below the upper one");
  EXPECT_EQ(setTried(d, setArgs("device", kv, jsonOf(R"({"spec.uMinV": 190})"))), "");
}

std::string refAfter(const Document& d, const std::string& id) { return findDevice(d, id)->device->catalogRef; }

// With lookup on, a changed rating or curve re-points the device to the catalog entry matching the
// new spec, for example 20 A gives breaker.c20.1p. With no matching entry (13 A single-pole), or
// with lookup off, the original slug stays.
TEST(SetProperties, RepointsTheCatalogReference) {
  const Document& d = paramsBoard();
  const std::string qf = deviceOf(d, "breaker.c16.1p");
  struct Case {
    const char* name;
    const char* patch;
    bool lookup;
    std::string ref;
  } cases[] = {
      {"20 A has its own entry", R"({"spec.ratedA": 20})", true, "breaker.c20.1p"},
      {"curve B likewise", R"({"spec.curve": "B"})", true, "breaker.b16.1p"},
      {"no 13 A single-pole entry: the slug stays", R"({"spec.ratedA": 13})", true, "breaker.c16.1p"},
      {"without the lookup the slug stays", R"({"spec.ratedA": 20})", false, "breaker.c16.1p"},
  };
  for (const auto& c : cases) {
    Json args = setArgs("device", qf, jsonOf(c.patch));
    // The lookup flag rides in the SetProperties arguments beside kind, id and patch.
    args["lookup"] = c.lookup;
    Document next;
    ASSERT_EQ(setTried(d, args, &next), "") << c.name;
    EXPECT_EQ(refAfter(next, qf), c.ref) << c.name;
  }
}

TEST(SetProperties, CatalogValuesOutsideTheChoicesStillReset) {
  // Built-in 25 A changeovers, 125 A AC isolators and 45 A meters are rated outside their choices:
  // once changed, their reset writes the catalog value back, which must pass.
  const Document& d = paramsBoard();
  struct Case {
    const char* name;
    std::string slug;
    double changed;
    double catalog;
    std::string invalid;  // the refusal of another value outside the choices
  } cases[] = {
      {"changeover", "changeover.mod.1p.25a", 40, 25, "Rating: invalid value"},
      {"AC isolator", "isolator.2p.125a", 100, 125, "Rating: invalid value"},
      {"meter", "meter.1p.45a.1m", 63, 45, "Maximum current: invalid value"},
  };
  for (const auto& c : cases) {
    // Each case first moves the rating to a value among the choices, with lookup off so the
    // catalog slug stays. It then builds the reset patch from that slug's entry and applies it.
    // The whole document must equal the placed board again. Finally, catalog value + 1 must still
    // be refused, so only the catalog's own value is let through outside the choices.
    const std::string id = deviceOf(d, c.slug);
    Json change = setArgs("device", id, Json{{"spec.ratedA", c.changed}});
    change["lookup"] = false;  // stay with the original entry, as an edit with no matching entry does
    Document changed;
    ASSERT_EQ(setTried(d, change, &changed), "") << c.name;
    // The element and field table are taken from the changed document, so the reset is computed
    // against the edited value.
    const auto element = *editableElement(changed, "device", id);
    const auto fields = *editableFields(changed, "device", id, englishTexts());
    const Json reset = catalogResetPatch("device", element, fields, builtinCatalogLookup());
    EXPECT_EQ(reset, (Json{{"spec.ratedA", c.catalog}})) << c.name;
    Json resetArgs = setArgs("device", id, reset);
    resetArgs["lookup"] = false;
    Document back;
    EXPECT_EQ(setTried(changed, resetArgs, &back), "") << c.name;
    EXPECT_TRUE(back == d) << c.name << ": the reset gives back the placed device";
    // These arguments carry no lookup flag, so they check refusal under the default.
    EXPECT_EQ(setTried(changed, setArgs("device", id, Json{{"spec.ratedA", c.catalog + 1}})), c.invalid)
        << c.name << ": other values outside the choices stay refused";
  }
}

TEST(SetProperties, CreatesAMissingOutputListOfOpenOutputs) {
  Document d = paramsBoard();
  const std::string plc = deviceOf(d, "plc.12di.8do");
  const auto at = findDevice(d, plc);
  // Clearing outputsOn simulates a file without the list. Field 3 is spec.outputsOn.2, since
  // spec.minV holds index 0. Writing false equals the absent-means-open reading and is refused as
  // no change. Writing true creates the whole list, eight entries for the eight outputs listed,
  // all open except index 2.
  d.panel.rails[at->railIndex].devices[at->deviceIndex].spec.outputsOn.reset();
  const auto fields = *editableFields(d, "device", plc, englishTexts());
  EXPECT_EQ(currentFieldValue(*editableElement(d, "device", plc), fields[3]), false) << "absent reads as open";
  EXPECT_EQ(setTried(d, setArgs("device", plc, jsonOf(R"({"spec.outputsOn.2": false})"))), "Nothing changed");
  Document next;
  ASSERT_EQ(setTried(d, setArgs("device", plc, jsonOf(R"({"spec.outputsOn.2": true})")), &next), "");
  EXPECT_EQ(findDevice(next, plc)->device->spec.outputsOn,
            (std::vector<bool>{false, false, true, false, false, false, false, false}));
  // The newly created list must also survive a write and a read of the file.
  const ReadResult back = readDocument(writeDocument(next));
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_TRUE(back.document == next);
}

// Through the Session, PlaceDevice with only a slug yields qf1. A 25 A patch re-points it to
// breaker.c25.1p even with no lookup flag given, and makes one undo step labelled "Settings of
// QF1". Undo restores 16 A. A refused patch reports the key properties.invalid with changed false.
TEST(SetProperties, RunsInTheSessionAsOneUndoStep) {
  Session s(englishMessages());
  ASSERT_EQ(s.apply("PlaceDevice", jsonOf(R"({"slug": "breaker.c16.1p"})"))["ok"], true);
  const Json r = s.apply("SetProperties", jsonOf(R"({"kind": "device", "id": "qf1", "patch": {"spec.ratedA": 25}})"));
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(findDevice(s.store().document(), "qf1")->device->catalogRef, "breaker.c25.1p");
  EXPECT_EQ(s.state()["undoLabel"], "Settings of QF1");
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(findDevice(s.store().document(), "qf1")->device->spec.ratedA, 16);
  const Json refused = s.apply("SetProperties", jsonOf(R"({"kind": "device", "id": "qf1", "patch": {"spec.ratedA": 14}})"));
  EXPECT_EQ(refused["key"], "properties.invalid");
  EXPECT_EQ(refused["changed"], false);
}

}  // namespace
}  // namespace tarvel::editing
