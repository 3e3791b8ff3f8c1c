// The inspector's model per selection kind, compared with golden files made from one small board
// (tests/golden/inspector/*.json; TARVEL_UPDATE_GOLDEN=1 rewrites them after a deliberate change).
// Beside the goldens: actions are judged by the same dry run as the context menu, and the reset
// patch the model offers is one SetProperties accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <fstream>
#include <sstream>
#include <string>

#include "editing/context_menu.h"
#include "editing/session.h"
#include "editing/tests/editing_fixtures.h"
#include "views/design_check.h"
#include "views/inspector_view.h"

namespace tarvel::views {
namespace {

using editing::Session;

// Parses a JSON literal written in this file and keeps only the parsed value; every command
// argument and selection below goes through it.
Json inspJson(const char* text) { return parseJson(text).value; }

// The board every golden shows.
Session& inspectedSession() {
  // The lambda runs once, on the first call, and the session it builds is kept for the whole test
  // process. Every test that calls this shares one board, the script runs a single time, and the
  // session is never freed.
  static Session* s = [] {
    // English messages, so the labels and refusal reasons in the models match the English goldens
    // word for word.
    auto* session = new Session(editing::testing::englishMessages());
    // Each row is a command name and its JSON arguments, applied top to bottom. Later rows name
    // ids that earlier rows create: qf1 and qf2 from the first two placements, w1 from the first
    // ConnectWire before RouteWire bends it, and kettle-1 from plugging into the line just added.
    // Moving rows changes which ids exist, and every golden changes with them.
    const char* script[][2] = {
        {"SetSourcePhases", R"({"sourceId": "grid", "phases": 3})"},
        {"PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 0})"},
        {"PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 1})"},
        {"PlaceDevice", R"({"slug": "breaker.c25.3p", "railId": "r1", "position": 2})"},
        {"PlaceDevice", R"({"slug": "relay.voltage.40a", "railId": "r1", "position": 5})"},
        {"SetDeviceLabel", R"({"deviceId": "qf1", "text": "Kitchen"})"},
        {"SetProperties", R"({"kind": "device", "id": "qf2", "patch": {"spec.ratedA": 13}})"},
        {"ConnectWire", R"({"from": "grid:L1", "to": "qf1:L.in"})"},
        {"RouteWire", R"({"wireId": "w1", "waypoints": [{"x": 10, "y": 20}]})"},
        {"AddLine", R"({"name": "Kitchen"})"},
        {"PlugAppliance", R"({"slug": "appliance.kettle", "fixtureId": "out1"})"},
        {"SetApplianceProfile", R"({"applianceId": "kettle-1", "patch": {"profile": {"type": "cycle", "onS": 600, "offS": 1800}}})"},
        {"AddSource", R"({"slug": "generator.petrol-3kw"})"},
        {"AddPanel", R"({"kind": "sub", "name": "Garage"})"},
        {"AddLine", R"({"name": "Boiler"})"},
        {"PlugAppliance", R"({"slug": "heating.electric-boiler.9kw.3p", "fixtureId": "out2"})"},
        {"ConnectWire", R"({"from": "grid:L2", "to": "qf2:L.in"})"},
        {"ConnectWire", R"({"from": "qf2:L.out", "to": "l2:L.start"})"},
    };
    // A failing command is reported with its reason, but the loop goes on, so the rest of the
    // board is still built.
    for (const auto& [name, args] : script) {
      const Json r = session->apply(name, inspJson(args));
      EXPECT_EQ(r["ok"], true) << name << ": " << r.value("reason", "");
    }
    return session;
  }();
  return *s;
}

// The design check's findings feed the heating advice's warnings.
Json modelOf(const Json& selection) {
  Session& s = inspectedSession();
  // The design check runs on the same document first. Only its findings array is passed on, as the
  // context argument that the rail test fills with other keys as well.
  const Json check = designCheck(s.store().documentPtr(), editing::testing::englishMessages());
  return inspectorModel(s.store().document(), s.context(), s.catalog(), selection, check["findings"],
                        editing::testing::englishMessages());
}

// TARVEL_SOURCE_ROOT is a path fixed at compile time, so goldens are read from and rewritten in
// the source tree; a case named "device-custom" maps to device-custom.json.
std::string goldenPath(const std::string& name) {
  return std::string(TARVEL_SOURCE_ROOT) + "/core/views/tests/golden/inspector/" + name + ".json";
}

TEST(InspectorModel, MatchesTheGoldenModelOfEachSelectionKind) {
  // The generator's id is looked up by source type rather than written out, since AddSource in the
  // script chose it. With no generator, the case selects an empty id.
  const std::string generator = [] {
    for (const auto& src : inspectedSession().store().document().sources) {
      if (src.type == "generator") return src.id;
    }
    return std::string();
  }();
  // Pairs a golden file name with the selection whose model it records. "gone" selects a device id
  // that no command created, and "nothing" is an empty selection.
  struct Case {
    const char* name;
    Json selection;
  } cases[] = {
      {"nothing", Json::array()},
      {"several", inspJson(R"([{"id": "qf1", "kind": "device"}, {"id": "w1", "kind": "wire"}, {"id": "l1", "kind": "line"}])")},
      {"device", inspJson(R"([{"id": "qf1", "kind": "device"}])")},
      {"device-custom", inspJson(R"([{"id": "qf2", "kind": "device"}])")},
      {"device-three-phase", inspJson(R"([{"id": "qf3", "kind": "device"}])")},
      {"voltage-relay", inspJson(R"([{"id": "kv1", "kind": "device"}])")},
      {"wire", inspJson(R"([{"id": "w1", "kind": "wire"}])")},
      {"line", inspJson(R"([{"id": "l1", "kind": "line"}])")},
      {"appliance", inspJson(R"([{"id": "kettle-1", "kind": "appliance"}])")},
      {"heating-appliance", inspJson(R"([{"id": "electric-boiler-9kw-3p-1", "kind": "appliance"}])")},
      {"panel", inspJson(R"([{"id": "main", "kind": "panel"}])")},
      {"rail", inspJson(R"([{"id": "r1", "kind": "rail"}])")},
      {"terminal-bar", inspJson(R"([{"id": "nbus", "kind": "busbar"}])")},
      {"grid", inspJson(R"([{"id": "grid", "kind": "source"}])")},
      {"generator", Json::array({Json{{"id", generator}, {"kind", "source"}}})},
      {"gone", inspJson(R"([{"id": "qf99", "kind": "device"}])")},
  };
  // Only the variable's presence counts, not its value: even a setting of 0 switches the loop to
  // writing.
  const bool update = std::getenv("TARVEL_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    // Indented by two and ended with a newline, these are the same bytes the write branch stores,
    // so the comparison is exact text equality.
    const std::string text = writeJson(modelOf(c.selection), 2) + "\n";
    if (update) {
      // In write mode each golden is overwritten and not compared, so such a run passes whatever
      // the model now holds.
      std::ofstream(goldenPath(c.name), std::ios::binary) << text;
      continue;
    }
    // Binary mode on both sides keeps line endings untouched. A missing file reads as empty text
    // and fails the comparison, which names its path.
    std::ifstream in(goldenPath(c.name), std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << c.name << " differs from " << goldenPath(c.name);
  }
}

// Every action with a verdict in a model, wherever it sits.
void collectActions(const Json& value, std::vector<Json>& out) {
  // An object counts as an action when it has both command and ok. Its children are still
  // searched, so actions nested anywhere, including inside option lists, are collected.
  if (value.is_object()) {
    if (value.contains("command") && value.contains("ok")) out.push_back(value);
    for (const auto& [key, child] : value.items()) collectActions(child, out);
  } else if (value.is_array()) {
    for (const auto& child : value) collectActions(child, out);
  }
}

TEST(InspectorModel, JudgesEveryActionAsTheSessionWouldRunIt) {
  // The shared board is only passed to check here, so the board the goldens show is left as the
  // script built it.
  Session& s = inspectedSession();
  for (const char* selection : {R"([{"id": "qf1", "kind": "device"}])", R"([{"id": "qf2", "kind": "device"}])",
                                R"([{"id": "l1", "kind": "line"}])", R"([{"id": "kettle-1", "kind": "appliance"}])",
                                R"([{"id": "r1", "kind": "rail"}])", R"([{"id": "grid", "kind": "source"}])"}) {
    std::vector<Json> actions;
    collectActions(modelOf(inspJson(selection)), actions);
    ASSERT_FALSE(actions.empty()) << selection;
    for (const Json& a : actions) {
      // The dry run on the action's own command and args. It must agree on ok, and a refused
      // action must carry the same reason the session gives.
      const Json check = s.check(a["command"].get<std::string>(), a["args"]);
      EXPECT_EQ(check["ok"], a["ok"]) << selection << " " << writeJson(a);
      if (!a["ok"].get<bool>()) {
        EXPECT_EQ(check["reason"], a["reason"]) << writeJson(a);
      }
    }
  }
}

// A fresh session, so applying the reset leaves the shared board alone.
TEST(InspectorModel, TheResetButtonPutsTheCatalogValueBack) {
  Session s(editing::testing::englishMessages());
  ASSERT_EQ(s.apply("PlaceDevice", inspJson(R"({"slug": "breaker.c16.1p"})"))["ok"], true);
  // 13 A against the catalogue's 16 A for this C16 makes one custom field, hence the count of 1 in
  // the reset label.
  ASSERT_EQ(s.apply("SetProperties", inspJson(R"({"kind": "device", "id": "qf1", "patch": {"spec.ratedA": 13}})"))["ok"], true);
  const Json model = inspectorModel(s.store().document(), s.context(), s.catalog(),
                                    inspJson(R"([{"id": "qf1", "kind": "device"}])"), Json(),
                                    editing::testing::englishMessages());
  Json reset;
  Json rating;
  // The reset row is found by its id and the rating row by its property path; a later matching row
  // would replace an earlier one.
  for (const auto& row : model["rows"]) {
    if (row.value("id", "") == "resetProps") reset = row;
    if (row.value("path", "") == "spec.ratedA") rating = row;
  }
  ASSERT_TRUE(reset.is_object()) << "a custom field offers the reset";
  EXPECT_EQ(reset["label"], "Reset to catalogue (1)");
  EXPECT_EQ(rating["custom"], true);
  EXPECT_EQ(rating["inCatalog"], "In the catalogue: 16 A");
  const Json& action = reset["action"];
  // The action is applied exactly as offered. The rebuilt model must then have no reset row, and
  // the rating must no longer be custom.
  ASSERT_EQ(s.apply(action["command"].get<std::string>(), action["args"])["ok"], true);
  const Json after = inspectorModel(s.store().document(), s.context(), s.catalog(),
                                    inspJson(R"([{"id": "qf1", "kind": "device"}])"), Json(),
                                    editing::testing::englishMessages());
  for (const auto& row : after["rows"]) {
    EXPECT_NE(row.value("id", ""), "resetProps") << "nothing left to reset";
    if (row.value("path", "") == "spec.ratedA") {
      EXPECT_EQ(row["custom"], false);
    }
  }
}

// The rows of the plugged kettle's inspector, by id, for a profile set through the session.
std::map<std::string, Json> applianceRows(Session& s) {
  // Selects kettle-1 with no findings. Rows without an id are skipped, and a repeated id keeps the
  // last row.
  const Json model = inspectorModel(s.store().document(), s.context(), s.catalog(),
                                    inspJson(R"([{"id": "kettle-1", "kind": "appliance"}])"), Json(),
                                    editing::testing::englishMessages());
  std::map<std::string, Json> rows;
  for (const auto& row : model["rows"]) {
    if (row.contains("id")) rows[row["id"].get<std::string>()] = row;
  }
  return rows;
}

Session& plugKettle(Session& s) {
  // A fresh session needs a line before an appliance can be plugged. EXPECT is used rather than
  // ASSERT because the helper returns a value.
  EXPECT_EQ(s.apply("AddLine", inspJson(R"({"name": "Kitchen"})"))["ok"], true);
  EXPECT_EQ(s.apply("PlugAppliance", inspJson(R"({"slug": "appliance.kettle", "fixtureId": "out1"})"))["ok"], true);
  EXPECT_EQ(s.store().document().appliances.at(0).id, "kettle-1");
  return s;
}

TEST(InspectorModel, ScheduleWindowsHaveTimesRemoveButtonsAndAnAddButton) {
  Session s(editing::testing::englishMessages());
  plugKettle(s);
  // 65700 s is 18:15 and 86400 s is 24:00; the second window, 21600 s to 28800 s, is 06:00 to
  // 08:00.
  ASSERT_EQ(s.apply("SetApplianceProfile", inspJson(R"({"applianceId": "kettle-1", "patch": {"profile":
      {"type": "schedule", "windows": [{"fromS": 65700, "toS": 86400}, {"fromS": 21600, "toS": 28800}]}}})"))["ok"], true);
  auto rows = applianceRows(s);
  ASSERT_TRUE(rows.count("from-0") && rows.count("to-0") && rows.count("from-1") && rows.count("to-1"));
  EXPECT_EQ(rows["from-0"]["label"], "From");
  EXPECT_EQ(rows["from-0"]["value"], 65700);
  // Half-hour steps from 00:00 to 24:00, and the window's own 18:15 between them.
  std::vector<std::string> labels;
  for (const auto& o : rows["from-0"]["options"]) labels.push_back(o["label"].get<std::string>());
  // 49 half-hour stops from 00:00 to 24:00 inclusive, plus the 18:15 the window already holds,
  // make 50.
  EXPECT_EQ(labels.size(), 50u);
  EXPECT_EQ(labels.front(), "00:00");
  EXPECT_EQ(labels.back(), "24:00");
  EXPECT_NE(std::find(labels.begin(), labels.end(), "18:15"), labels.end());
  ASSERT_TRUE(rows.count("removeWindow-0") && rows.count("removeWindow-1"));
  ASSERT_TRUE(rows.count("addWindow"));

  // Each action is a whole profile the command takes: pick 19:00 as the first window's start.
  Json pick;
  // Each option carries its own action; choosing 19:00 must set fromS to 68400.
  for (const auto& o : rows["from-0"]["options"]) {
    if (o["label"] == "19:00") pick = o["action"];
  }
  ASSERT_EQ(pick["ok"], true);
  ASSERT_EQ(s.apply(pick["command"].get<std::string>(), pick["args"])["ok"], true);
  EXPECT_EQ(s.store().document().appliances[0].profile->windows->at(0).fromS, 19 * 3600);
  // The rows are rebuilt after each change so the actions match the current window list. The added
  // third window comes out as 06:00 to 08:00.
  const Json add = applianceRows(s)["addWindow"]["action"];
  ASSERT_EQ(s.apply(add["command"].get<std::string>(), add["args"])["ok"], true);
  const auto& windows = *s.store().document().appliances[0].profile->windows;
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[2].fromS, 6 * 3600);
  EXPECT_EQ(windows[2].toS, 8 * 3600);
  // Removing the window at index 1 leaves two of the three.
  const Json remove = applianceRows(s)["removeWindow-1"]["action"];
  ASSERT_EQ(s.apply(remove["command"].get<std::string>(), remove["args"])["ok"], true);
  EXPECT_EQ(s.store().document().appliances[0].profile->windows->size(), 2u);

  // One window left: no remove button.
  ASSERT_EQ(s.apply("SetApplianceProfile", inspJson(R"({"applianceId": "kettle-1", "patch": {"profile":
      {"type": "schedule", "windows": [{"fromS": 0, "toS": 3600}]}}})"))["ok"], true);
  EXPECT_EQ(applianceRows(s).count("removeWindow-0"), 0u);
}

TEST(InspectorModel, RampShowsPeakAndItsMinutesAndTheIconPickerSetsTheIcon) {
  Session s(editing::testing::englishMessages());
  plugKettle(s);
  ASSERT_EQ(s.apply("SetApplianceProfile", inspJson(R"({"applianceId": "kettle-1", "patch": {"profile":
      {"type": "ramp", "peakW": 4000, "peakS": 600}}})"))["ok"], true);
  auto rows = applianceRows(s);
  EXPECT_EQ(rows["peakW"]["value"], 4000);
  // peakS 600 shows as 10 minutes; the action's scale of 60 is the number of seconds per displayed
  // minute.
  EXPECT_EQ(rows["peakMinutes"]["value"], 10);
  EXPECT_EQ(rows["peakMinutes"]["action"]["scale"], 60);

  EXPECT_EQ(rows["icon"]["value"], "cooking");  // guessed from the catalog slug
  Json fridge;
  for (const auto& o : rows["icon"]["options"]) {
    if (o["value"] == "fridge") fridge = o;
  }
  EXPECT_EQ(fridge["label"], "Fridge");
  // Applying the fridge option's action sets the icon; the rebuilt rows then show it and offer
  // iconReset.
  ASSERT_EQ(s.apply(fridge["action"]["command"].get<std::string>(), fridge["action"]["args"])["ok"], true);
  rows = applianceRows(s);
  EXPECT_EQ(rows["icon"]["value"], "fridge");
  EXPECT_TRUE(rows.count("iconReset"));
}

TEST(InspectorModel, ARailOffersToFillItsFreeModulesWithThePickedBlank) {
  Session s(editing::testing::englishMessages());
  // Six modules; the two-pole C40 at position 1 takes modules 1 and 2, leaving 0, 3, 4 and 5 free.
  ASSERT_EQ(s.apply("UpdateRail", inspJson(R"({"railId": "r1", "patch": {"modules": 6}})"))["ok"], true);
  ASSERT_EQ(s.apply("PlaceDevice", inspJson(R"({"slug": "breaker.c40.2p", "railId": "r1", "position": 1})"))["ok"], true);
  // Builds the rail's model with the given context and returns its fill row, or null when there is
  // none. The context carries the picked blank's slug next to the findings.
  auto fillRow = [&](const Json& context) {
    const Json model = inspectorModel(s.store().document(), s.context(), s.catalog(),
                                      inspJson(R"([{"id": "r1", "kind": "rail"}])"), context,
                                      editing::testing::englishMessages());
    for (const auto& row : model["rows"]) {
      if (row.value("id", "") == "fill") return row;
    }
    return Json();
  };
  // With no pick, or with a pick that is not a blanking plate, there is no fill row.
  EXPECT_TRUE(fillRow(Json()).is_null()) << "nothing picked";
  EXPECT_TRUE(fillRow(inspJson(R"({"findings": [], "blank": "breaker.c16.1p"})")).is_null()) << "not a blank";
  const Json fill = fillRow(inspJson(R"({"findings": [], "blank": "blank.1m"})"));
  ASSERT_TRUE(fill.is_object());
  EXPECT_EQ(fill["label"], "Fill the free modules with blanking plates (4)");  // modules 0, 3, 4, 5
  ASSERT_EQ(s.apply(fill["action"]["command"].get<std::string>(), fill["action"]["args"])["ok"], true);
  // Four blanks plus the breaker make five devices, and with no free module left the row
  // disappears.
  EXPECT_EQ(s.store().document().panel.rails[0].devices.size(), 5u);
  EXPECT_TRUE(fillRow(inspJson(R"({"findings": [], "blank": "blank.1m"})")).is_null()) << "the rail is full";
}

}  // namespace
}  // namespace tarvel::views
