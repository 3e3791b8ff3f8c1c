// The user's own blocks: which service records become blocks (and what of them is left out), a
// selection saved as a record, and a saved record placed back onto a board.
#include <gtest/gtest.h>

#include "editing/own_blocks.h"
#include "editing/session.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishMessages;
using testing::englishTexts;

// A text that fails to parse fails the test but still returns the parse result's value, so the
// case goes on.
Json js(const char* text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.ok) << text;
  return r.value;
}

// A record holds id, name and spec.parts; each part has a slug in ref, its settings in spec, and
// an optional feed and phase order. Wires and combs name their ends as [part index, terminal]. A
// bad part, no parts or no id drops the whole record. A wire or comb whose index is fractional or
// outside the parts, or that lacks an end or a conductor, is dropped alone. In the
// fourth-from-last case 2 of 4 wires fail, leaving the N wire.
TEST(OwnBlockRecord, BadPartsDropTheRecordStrayWiresAndCombsDropAlone) {
  struct Case {
    const char* what;
    const char* record;
    bool kept;
    std::size_t wires = 0;
    std::size_t combs = 0;
  } cases[] = {
      {"two parts, a wire and a comb",
       R"({"id":7,"name":"Pair","spec":{"parts":[{"ref":"breaker.c16.1p","spec":{"kind":"breaker"}},{"ref":"breaker.c16.1p","spec":{"kind":"breaker"},"feed":"bottom"}],
          "wires":[{"from":[0,"L.out"],"to":[1,"L.in"],"crossSectionMm2":2.5,"color":"brown"}],
          "combs":[{"conductor":"L","terminals":[[0,"L.in"],[1,"L.in"]],"group":0}]}})",
       true, 1, 1},
      {"a part without a slug", R"({"id":1,"name":"x","spec":{"parts":[{"spec":{"kind":"breaker"}}]}})", false},
      {"a part with an empty slug", R"({"id":1,"name":"x","spec":{"parts":[{"ref":"","spec":{"kind":"breaker"}}]}})", false},
      {"a part without settings", R"({"id":1,"name":"x","spec":{"parts":[{"ref":"breaker.c16.1p"}]}})", false},
      {"a part whose feed is no side", R"({"id":1,"name":"x","spec":{"parts":[{"ref":"a","spec":{},"feed":"left"}]}})", false},
      {"a part whose phase order is not one", R"({"id":1,"name":"x","spec":{"parts":[{"ref":"a","spec":{},"phaseOrder":["L1","L1","L2"]}]}})", false},
      {"no parts", R"({"id":1,"name":"x","spec":{"parts":[]}})", false},
      {"no id", R"({"name":"x","spec":{"parts":[{"ref":"a","spec":{}}]}})", false},
      {"not a record", R"("block")", false},
      {"a wire to a part it lacks, one at a fractional index, one without an end",
       R"({"id":"a","name":"x","spec":{"parts":[{"ref":"a","spec":{}},{"ref":"b","spec":{}}],
          "wires":[{"from":[0,"L.out"],"to":[2,"L.in"]},{"from":[0.5,"L.out"],"to":[1,"L.in"]},{"from":[0,"L.out"]},{"from":[0,"N.out"],"to":[1,"N.in"]}]}})",
       true, 1, 0},
      {"a comb with one tooth outside the parts, one without a conductor",
       R"({"id":"a","name":"x","spec":{"parts":[{"ref":"a","spec":{}},{"ref":"b","spec":{}}],
          "combs":[{"conductor":"L","terminals":[[0,"L.in"],[3,"L.in"]]},{"terminals":[[0,"L.in"],[1,"L.in"]]},{"conductor":"N","terminals":[[0,"N.in"],[1,"N.in"]]}]}})",
       true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = ownBlockFromRecord(js(c.record));
    ASSERT_EQ(block.has_value(), c.kept);
    if (!block) continue;
    EXPECT_EQ(block->wires.size(), c.wires);
    EXPECT_EQ(block->combs.size(), c.combs);
  }
}

// The block id is "my." followed by the record's id. Part slugs keep their order, and each part's
// settings keep its spec and feed.
TEST(OwnBlockRecord, BecomesABlockNamedMyAndTheRecordIdWithEachPartsSettings) {
  const auto block = ownBlockFromRecord(js(
      R"({"id":7,"name":"Pair","spec":{"parts":[{"ref":"breaker.c16.1p","spec":{"kind":"breaker","ratedA":10}},{"ref":"rcd.40a.30ma","spec":{"kind":"rcd"},"feed":"bottom"}]}})"));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->id, "my.7");
  EXPECT_EQ(block->name, "Pair");
  EXPECT_EQ(block->parts, (std::vector<std::string>{"breaker.c16.1p", "rcd.40a.30ma"}));
  ASSERT_EQ(block->settings.size(), 2u);
  EXPECT_EQ((*block->settings[0]->spec)["ratedA"], 10);
  EXPECT_EQ(block->settings[1]->feed, "bottom");
  // A list keeps the usable records in order.
  const auto list = ownBlocksFromRecords(js(R"([{"id":1,"spec":{"parts":[]}},{"id":2,"name":"B","spec":{"parts":[{"ref":"a","spec":{}}]}}])"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "my.2");
}

// Rail r1 (full): qf1, qf2 joined by a wire and an L comb; qf3 on r2 wired to qf2; a three-phase comb
// group of two combs over r1's devices (ids comb2, comb3, group comb2).
Document savedBoard() {
  // qf2 is added before qf1, so r1's list order (qf2, qf1) differs from position order. r1 has
  // just 2 modules, so it is full. Index 0 of r1 is therefore qf2, which gets the bottom feed.
  Document d = board()
                   .rail("r1", 2)
                   .device("qf2", breakerSpec(), 1)
                   .device("qf1", breakerSpec(), 0)
                   .rail("r2", 12)
                   .device("qf3", breakerSpec(), 0)
                   .wire("w1", "qf1:L.out", "qf2:L.in")
                   .wire("w2", "qf2:L.out", "qf3:L.in")
                   .comb("comb1", {"qf1:L.in", "qf2:L.in"})
                   .comb("comb2", {"qf1:L.out"}, "comb2")
                   .comb("comb3", {"qf2:L.out"}, "comb2")
                   .comb("comb4", {"qf2:L.in", "qf3:L.in"})
                   .doc();
  for (Rail& r : d.panel.rails) {
    for (Device& dev : r.devices) dev.catalogRef = "breaker.c16.1p";
  }
  d.panel.rails[0].devices[0].feed = "bottom";
  return d;
}

// The rail brings qf1 and qf2, and parts are indexed by position: qf1 is 0, qf2 is 1. w2 reaches
// qf3, so only w1 is kept. comb2 and comb3 share a group id, which becomes group number 0 in the
// saved spec. A comb without a group gets no group key.
TEST(SaveBlock, TakesTheDevicesInRailOrderWithTheirWiresAndCombs) {
  const SavedBlock saved =
      blockFromSelection(savedBoard(), js(R"([{"id":"r1","kind":"rail"},{"id":"w1","kind":"wire"}])"), englishTexts());
  ASSERT_TRUE(saved.result.ok) << saved.result.reason;
  EXPECT_EQ(saved.devices, 2u);
  EXPECT_EQ(saved.modules, 2);
  const Json& parts = saved.spec["parts"];
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]["spec"]["ratedA"], 16);  // qf1 first: by position, not by the rail's order
  EXPECT_FALSE(parts[0].contains("feed"));
  EXPECT_EQ(parts[1]["feed"], "bottom");  // qf2
  EXPECT_EQ(parts[0]["ref"], "breaker.c16.1p");
  // Only the wire with both ends among them.
  ASSERT_EQ(saved.spec["wires"].size(), 1u);
  EXPECT_EQ(saved.spec["wires"][0]["from"], js(R"([0,"L.out"])"));
  EXPECT_EQ(saved.spec["wires"][0]["to"], js(R"([1,"L.in"])"));
  EXPECT_EQ(saved.spec["wires"][0]["crossSectionMm2"], savedBoard().wires[0].crossSectionMm2);
  // comb4 reaches qf3 and stays behind; the group's two combs share number 0.
  EXPECT_EQ(saved.spec["combs"], js(R"([{"conductor":"L","terminals":[[0,"L.in"],[1,"L.in"]]},
                                        {"conductor":"L","terminals":[[0,"L.out"]],"group":0},
                                        {"conductor":"L","terminals":[[1,"L.out"]],"group":0}])"));
  // Counts are joined with non-breaking spaces and take the singular for one.
  EXPECT_EQ(ownBlockSummary(englishMessages(), saved.devices, saved.modules, saved.wires, saved.combs),
            "2\u00A0devices · 2\u00A0modules · 1\u00A0wire · 3\u00A0combs");
}

TEST(SaveBlock, RefusesNothingAndMoreThanThirtySixDevices) {
  // A 72-module rail with n one-module breakers on modules 0 to n-1.
  auto railOf = [](int n) {
    auto b = board().rail("r1", 72);
    for (int i = 0; i < n; ++i) b.device("qf" + std::to_string(i + 1), breakerSpec(), i);
    return b.doc();
  };
  struct Case {
    const char* what;
    Document doc;
    const char* selection;
    const char* key;  // empty: saved
  } cases[] = {
      {"nothing selected", railOf(2), "[]", "catalog.ownBlocks.nothing"},
      {"only a wire", savedBoard(), R"([{"id":"w1","kind":"wire"}])", "catalog.ownBlocks.nothing"},
      {"an empty rail", board().rail("r1").doc(), R"([{"id":"r1","kind":"rail"}])", "catalog.ownBlocks.nothing"},
      {"36 devices", railOf(36), R"([{"id":"r1","kind":"rail"}])", ""},
      {"37 devices", railOf(37), R"([{"id":"r1","kind":"rail"}])", "catalog.ownBlocks.tooMany"},
  };
  // An empty key means saved. A refusal carries a message key, and its English reason is checked
  // below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SavedBlock saved = blockFromSelection(c.doc, js(c.selection), englishTexts());
    EXPECT_EQ(saved.result.ok, std::string(c.key).empty());
    EXPECT_EQ(saved.result.key, c.key);
  }
  EXPECT_EQ(blockFromSelection(railOf(37), js(R"([{"id":"r1","kind":"rail"}])"), englishTexts()).result.reason,
            "A block can hold up to 36 devices: select fewer.");
}

// The session saves the selection, then receives it back as a record with id 41, and places it by
// its "my.41" id. r1 is full, so the block goes to r2 after qf3. The block's one wire and three
// combs are appended. The group's combs are re-pointed at the new id of the first of them, found
// after the plain comb at barsBefore.
TEST(SaveBlock, ASavedBlockPlacesBackWithItsWiresAndCombGroup) {
  Session session(englishMessages());
  session.load(savedBoard());
  const Json saved = session.saveBlock(js(R"([{"id":"qf1","kind":"device"},{"id":"qf2","kind":"device"}])"));
  ASSERT_TRUE(saved["ok"].get<bool>());
  EXPECT_EQ(saved["summary"], "2\u00A0devices · 2\u00A0modules · 1\u00A0wire · 3\u00A0combs");
  session.setOwnBlocks(Json::array({Json{{"id", 41}, {"name", "Pair"}, {"spec", saved["spec"]}}}));
  ASSERT_EQ(session.ownBlocks().size(), 1u);
  EXPECT_EQ(session.ownBlocks()[0]["id"], "my.41");

  const std::size_t wiresBefore = session.store().document().wires.size();
  const std::size_t barsBefore = session.store().document().panel.busbars.size();
  const Json placed = session.quickAdd("block:my.41", Json::array());
  ASSERT_TRUE(placed["ok"].get<bool>()) << placed.dump();
  const Document& after = session.store().document();
  EXPECT_EQ(placed["placed"]["railId"], "r2");  // r1 is full after its two; r2 has room after qf3
  EXPECT_EQ(after.wires.size(), wiresBefore + 1);
  EXPECT_EQ(after.panel.busbars.size(), barsBefore + 3);
  // The two combs of the group point at the first of them.
  const Busbar& first = after.panel.busbars[barsBefore + 1];
  const Busbar& second = after.panel.busbars[barsBefore + 2];
  ASSERT_TRUE(first.group && second.group);
  EXPECT_EQ(*first.group, first.id);
  EXPECT_EQ(*second.group, first.id);
  // The feed went with the part.
  const Rail& r2 = after.panel.rails[1];
  // r2 now holds qf3 and the two placed parts; the third is the part saved from qf2, with its
  // bottom feed.
  ASSERT_EQ(r2.devices.size(), 3u);
  EXPECT_EQ(r2.devices[2].feed, "bottom");
  // One undo removes the whole placement.
  EXPECT_TRUE(session.undo());
  EXPECT_EQ(session.store().document().panel.rails[1].devices.size(), 1u);
  // A block the session does not have is refused, not guessed.
  EXPECT_FALSE(session.quickAdd("block:my.42", Json::array())["ok"].get<bool>());
}

}  // namespace
}  // namespace tarvel::editing
