// Which boards count as made by someone (a guest's projects worth taking along), and the draft
// check report of a board whose circuits are partly dead.
#include "views/draft_check.h"

#include <gtest/gtest.h>

#include "document/new_document.h"
#include "document/read_document.h"
#include "editing/tests/editing_fixtures.h"

namespace tarvel::views {
namespace {

using editing::testing::englishMessages;

// A failed read is only recorded as a failed expectation with its error, and the test goes on with
// whatever document the read returned.
std::shared_ptr<const Document> draftBoard(const std::string& text) {
  ReadResult read = readDocument(std::string_view(text));
  EXPECT_TRUE(read.ok) << read.error;
  return std::make_shared<const Document>(std::move(read.document));
}

// Each case starts from a fresh newDocument("Flat") and adds one thing; content must count things
// a person placed, not the defaults a new project brings.
TEST(HasContent, OnlyWhatAPersonPutOnTheBoardCounts) {
  struct Case {
    const char* what;
    void (*add)(Document&);
    bool content;
  };
  const std::vector<Case> cases = {
      {"a new project: its default rail and bars", [](Document&) {}, false},
      {"a device on a rail",
       [](Document& d) {
         Device device;
         device.id = "qf1";
         // The device goes onto the default rail that newDocument creates.
         d.panel.rails.front().devices.push_back(device);
       },
       true},
      {"a second empty rail", [](Document& d) { d.panel.rails.push_back(Rail{.id = "r2"}); }, false},
      {"a wire", [](Document& d) { d.wires.push_back(Wire{.id = "w1"}); }, true},
      {"a line", [](Document& d) { d.lines.push_back(Line{.id = "l1"}); }, true},
      {"a fixture", [](Document& d) { d.fixtures.push_back(Fixture{.id = "f1"}); }, true},
      {"an appliance", [](Document& d) { d.appliances.push_back(Appliance{.id = "a1"}); }, true},
      {"a room", [](Document& d) { d.rooms.push_back(Room{.id = "room1"}); }, true},
  };
  for (const Case& c : cases) {
    Document document = newDocument("Flat");
    // Guards the device case, which writes into rails.front().
    ASSERT_FALSE(document.panel.rails.empty());
    c.add(document);
    // `what` names the failing case in the message.
    EXPECT_EQ(hasContent(document), c.content) << c.what;
  }
}

// A grid, a breaker on and one off, each feeding a line; a third line is not wired at all.
constexpr const char* kDraftBoard = R"({
  "schemaVersion": 1,
  "meta": {"name": "Draft", "nominalVoltageV": 230, "phaseSystem": "single"},
  "sources": [{"id": "grid", "type": "grid", "voltageV": 230, "frequencyHz": 50, "impedanceOhm": 0.4, "available": true}],
  "panel": {"rails": [{"id": "r1", "name": "Rail 1", "modules": 18, "devices": [
    {"id": "qf1", "catalogRef": "breaker.b10.1pn", "spec": {"kind": "breaker", "ratedA": 10, "poles": "1P+N", "curve": "B"}, "position": 0, "state": "on"},
    {"id": "qf2", "catalogRef": "breaker.b10.1pn", "spec": {"kind": "breaker", "ratedA": 10, "poles": "1P+N", "curve": "B"}, "position": 2, "state": "off"}]}],
    "busbars": []},
  "wires": [
    {"id": "w1", "from": "grid:L", "to": "qf1:L.in", "crossSectionMm2": 6, "color": "brown"},
    {"id": "w2", "from": "grid:N", "to": "qf1:N.in", "crossSectionMm2": 6, "color": "blue"},
    {"id": "w3", "from": "qf1:L.in", "to": "qf2:L.in", "crossSectionMm2": 6, "color": "brown"},
    {"id": "w4", "from": "qf1:N.in", "to": "qf2:N.in", "crossSectionMm2": 6, "color": "blue"},
    {"id": "w5", "from": "qf1:L.out", "to": "l1:L.start", "crossSectionMm2": 1.5, "color": "brown"},
    {"id": "w6", "from": "qf1:N.out", "to": "l1:N.start", "crossSectionMm2": 1.5, "color": "blue"},
    {"id": "w7", "from": "qf2:L.out", "to": "l2:L.start", "crossSectionMm2": 1.5, "color": "brown"},
    {"id": "w8", "from": "qf2:N.out", "to": "l2:N.start", "crossSectionMm2": 1.5, "color": "blue"}],
  "lines": [
    {"id": "l1", "name": "Lights", "cable": {"cores": 3, "crossSectionMm2": 1.5, "lengthM": 10}},
    {"id": "l2", "name": "Hall", "cable": {"cores": 3, "crossSectionMm2": 1.5, "lengthM": 10}},
    {"id": "l3", "name": "Garage", "cable": {"cores": 3, "crossSectionMm2": 1.5, "lengthM": 10}}],
  "fixtures": [], "appliances": [], "rooms": [], "scenarios": []
})";

// Line l1 is fed through qf1, which is on. l2 hangs off qf2, which is off, and l3 has no wires, so
// exactly l2 and l3 must be reported dead.
TEST(DraftCheckReport, NamesTheDeadLinesAndKeepsFindingsToCodeLevelAndText) {
  const Json answer = draftCheckReport(draftBoard(kDraftBoard), englishMessages());
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  const Json& report = answer["report"];
  // Compared as one array, so both entries must be present and in document order: l2, then l3.
  EXPECT_EQ(report["dead_lines"], Json::parse(R"([{"id": "l2", "name": "Hall"}, {"id": "l3", "name": "Garage"}])"));
  for (const Json& finding : report["diagnostics"]) {
    // Each finding must have exactly code, level and message, with no further keys. An empty
    // diagnostics list passes this loop without checks.
    ASSERT_EQ(finding.size(), 3u) << finding.dump();
    EXPECT_TRUE(finding["code"].is_string() && finding["level"].is_string() && finding["message"].is_string());
  }
}

}  // namespace
}  // namespace tarvel::views
