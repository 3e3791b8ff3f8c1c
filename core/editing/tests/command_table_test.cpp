// Building commands by name from JSON arguments: what each argument means, what is a mistake.
#include <gtest/gtest.h>

#include <set>

#include "document/document_queries.h"
#include "editing/command_table.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;
using testing::widthSpec;

CommandContext context() {
  CommandContext c;
  c.texts = englishTexts();
  c.findItem = builtinCatalogLookup();
  return c;
}

Json args(const char* text) { return parseJson(text).value; }

// Builds, validates and applies; the refusal's reason, or "" with the result in `out`.
std::string run(const char* name, const char* json, const Document& d, Document* out = nullptr) {
  const BuiltCommand built = buildCommand(name, args(json), d, context());
  if (!built.ok()) return built.error.reason;
  const CommandResult r = built.command->validate(d);
  if (!r.ok) return r.reason;
  if (out) *out = built.command->apply(d);
  return "";
}

TEST(CommandTable, MistakesInNamesAndArguments) {
  const Document d = board().rail("r1").doc();
  struct Case {
    const char* name;
    const char* args;
    const char* reason;
  } cases[] = {
      {"Explode", "{}", "Unknown command: Explode"},
      {"RemoveDevice", "{}", "Invalid argument “deviceId” of RemoveDevice"},
      {"RemoveDevice", R"({"deviceId": 7})", "Invalid argument “deviceId” of RemoveDevice"},
      {"RemoveDevice", R"({"deviceId": "qf1", "railid": "r1"})", "Invalid argument “railid” of RemoveDevice"},
      {"RemoveDevice", "[1]", "Invalid argument “args” of RemoveDevice"},
      {"MoveDevice", R"({"deviceId": "qf1", "railId": "r1", "position": "2"})",
       "Invalid argument “position” of MoveDevice"},
      {"UpdateRail", R"({"railId": "r1", "patch": {"title": "x"}})", "Invalid argument “patch.title” of UpdateRail"},
      {"MoveGroup", R"({"move": {"devices": {"qf1": {"railId": "r1"}}}})",
       "Invalid argument “move.devices.qf1.position” of MoveGroup"},
      {"MoveGroup", R"({"move": {"lines": {"l1": {"x": 1}}}})", "Invalid argument “move.lines.l1.y” of MoveGroup"},
      {"AddPanel", R"({"kind": "cabinet"})", "Invalid argument “kind” of AddPanel"},
      {"PlaceDevice", R"({"slug": "breaker.x99", "railId": "r1"})", "Not in the catalogue: breaker.x99"},
      {"PlaceDevice", R"({"railId": "r1"})", "Invalid argument “slug” of PlaceDevice"},
      // A device given whole must be one a saved project can be read back with.
      {"PlaceDevice", R"({"item": {"slug": "x", "kind": "breaker", "spec": {"kind": "breaker"}}, "railId": "r1"})",
       "Invalid argument “item” of PlaceDevice"},
      {"PlaceDevice", R"({"item": {"slug": "x", "kind": "breaker"}, "railId": "r1", "position": 0})",
       "Invalid argument “item” of PlaceDevice"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.name, c.args, d), c.reason) << c.name << " " << c.args;
}

TEST(CommandTable, PlaceDeviceWithoutPositionTakesTheFirstFreePlace) {
  const Document d = board().rail("r1", 4).device("x1", widthSpec(4), 0).rail("r2", 6).device("x2", widthSpec(2), 0).doc();
  Document next;
  ASSERT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p"})", d, &next), "");
  EXPECT_EQ(testing::deviceIds(next, "r2"), (std::vector<std::string>{"x2", "qf1"}));
  EXPECT_EQ(testing::devicePositions(next, "r2"), (std::vector<double>{0, 2}));
  ASSERT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r2"})", d, &next), "");
  EXPECT_EQ(testing::devicePositions(next, "r2"), (std::vector<double>{0, 2}));
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1"})", d),
            "No room: the device overlaps another or goes past the end of the rail");
  // A position without a rail is on the first rail, even when another rail has room there.
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "position": 3})", d),
            "No room: the device overlaps another or goes past the end of the rail");
  const Document full = board().rail("r1", 4).device("x1", widthSpec(4), 0).doc();
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p"})", full),
            "No room: the device overlaps another or goes past the end of the rail");
}

TEST(CommandTable, ItemsGivenWholeAndTheDefaultBlank) {
  const Document d = board().rail("r1", 4).doc();
  Document next;
  ASSERT_EQ(run("PlaceDevice",
                R"({"item": {"slug": "rcd.40a.30ma", "name": "RCD", "kind": "rcd",
                             "spec": {"kind": "rcd", "ratedA": 40, "residualMa": 30}}, "railId": "r1", "position": 1})",
                d, &next),
            "");
  EXPECT_EQ(findDevice(next, "rcd1")->device->position, 1);
  ASSERT_EQ(run("FillBlanks", R"({"railId": "r1"})", next, &next), "");
  EXPECT_EQ(testing::deviceIds(next, "r1"), (std::vector<std::string>{"zg1", "rcd1", "zg2"}));
}

TEST(CommandTable, EveryCommandBuildsFromItsArguments) {
  Document d = board()
                   .panel("pn1", "Garage")
                   .rail("r1")
                   .device("qf1", widthSpec(1), 0)
                   .rail("r3")
                   .rail("r2", 12, "pn1")
                   .line("l1")
                   .doc();
  d.lines[0].position = Point{1, 1, Json()};
  d.sources[0].position = Point{1, 1, Json()};
  d.panels[1].position = Point{1, 1, Json()};
  struct Case {
    const char* name;
    const char* args;
  } cases[] = {
      {"PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 3})"},
      {"FillBlanks", R"({"slug": "blank.1m", "railId": "r1"})"},
      {"RemoveDevice", R"({"deviceId": "qf1"})"},
      {"MoveDevice", R"({"deviceId": "qf1", "railId": "r2", "position": 0})"},
      {"MoveGroup", R"({"move": {"devices": {"qf1": {"railId": "r1", "position": 4}}, "buses": {"nbus": {"x": 1, "y": 2}},
                                 "lines": {"l1": {"x": 1, "y": 2}}, "sources": {"grid": {"x": 1, "y": 2}},
                                 "panels": {"pn1": {"x": 1, "y": 2}}}})"},
      {"ResetPanelPosition", R"({"panelId": "pn1"})"},
      {"ResetLinePosition", R"({"lineId": "l1"})"},
      {"ResetSourcePosition", R"({"sourceId": "grid"})"},
      {"AddRail", R"({})"},
      {"AddRail", R"({"modules": 24, "panelId": "pn1"})"},
      {"UpdateRail", R"({"railId": "r1", "patch": {"name": "Lights", "modules": 24, "schemeGap": 10}})"},
      {"ClearRail", R"({"railId": "r1"})"},
      {"RemoveRail", R"({"railId": "r1"})"},
      {"SetRailStickers", R"({"railId": "r1", "look": {"heightMm": 20, "font": "mono", "textScale": 1, "iconScale": 1}})"},
      {"AddPanel", R"({"kind": "facade", "name": "Street", "modules": 8})"},
      {"RenamePanel", R"({"panelId": "pn1", "patch": {"name": "Shed"}})"},
      {"RemovePanel", R"({"panelId": "pn1"})"},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    Document next;
    EXPECT_EQ(run(c.name, c.args, d, &next), "") << c.name;
    EXPECT_NE(next, d) << c.name << " changed nothing";
    covered.insert(c.name);
  }
  for (const auto& info : commandTable()) EXPECT_EQ(covered.count(std::string(info.name)), 1u) << info.name;
}

}  // namespace
}  // namespace tarvel::editing
