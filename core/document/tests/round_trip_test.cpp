// Reading and writing lose nothing: the canonical fixture is reproduced byte for byte, unknown
// fields survive at every level, and values of unexpected type are kept as they were stored.
#include <gtest/gtest.h>

#include "document/read_document.h"
#include "document/record_json.h"
#include "document/new_document.h"
#include "document/write_document.h"
#include "document_builder.h"

namespace tarvel {
namespace {

using testing::fixtureJson;
using testing::readFixture;

Document read(const std::string& text) {
  auto r = readDocument(text);
  EXPECT_TRUE(r.ok) << r.error;
  return std::move(r.document);
}

TEST(RoundTrip, CanonicalFixtureIsWrittenByteForByte) {
  const std::string text = readFixture("board.tarvel.json");
  const std::string written = writeDocument(read(text));
  if (written == text) return;
  std::size_t at = 0;
  while (at < written.size() && at < text.size() && written[at] == text[at]) ++at;
  const std::size_t from = text.rfind('\n', at == 0 ? 0 : at - 1);
  ADD_FAILURE() << "first difference at byte " << at << ", written:\n"
                << written.substr(from == std::string::npos ? 0 : from, 160) << "\nexpected:\n"
                << text.substr(from == std::string::npos ? 0 : from, 160);
}

TEST(RoundTrip, ReadWriteReadGivesAnEqualDocument) {
  const Document first = read(readFixture("board.tarvel.json"));
  const Document second = read(writeDocument(first));
  EXPECT_EQ(first, second);
  EXPECT_EQ(documentToJson(first), Json::parse(writeDocument(first)));
}

TEST(RoundTrip, EqualityLooksIntoVariantsAndExtras) {
  const Document a = read(readFixture("board.tarvel.json"));
  Document b = a;
  EXPECT_EQ(a, b);
  auto inner = std::make_shared<Document>(*b.variants[0].document);
  inner->meta.name = "Changed";
  b.variants[0].document = inner;
  EXPECT_NE(a, b);
  Document c = a;
  c.wires[0].extra = Json::object({{"note", "x"}});
  EXPECT_NE(a, c);
}

// Adds an unknown field to every object below `v` (after its children, so the new field's own
// value is left alone).
void addUnknownFields(Json& v) {
  if (v.is_object()) {
    for (auto& [k, child] : v.items()) addUnknownFields(child);
    v["x-extra"] = Json::parse(R"({"kept": [1, "two", null]})");
  } else if (v.is_array()) {
    for (auto& child : v) addUnknownFields(child);
  }
}

// The places the reader rebuilds from known keys only.
void dropRebuiltExtras(Json& doc) {
  doc.erase("x-extra");
  doc["panel"].erase("x-extra");
}

TEST(RoundTrip, UnknownFieldsSurviveAtEveryLevelOfEveryList) {
  Json doc = fixtureJson("board.tarvel.json");
  const Json prices = doc["meta"]["specPrices"];  // its keys are data: an extra key would be a price
  addUnknownFields(doc);
  doc["meta"]["specPrices"] = prices;

  Json expected = doc;
  dropRebuiltExtras(expected);
  for (auto& v : expected["variants"]) {
    v.erase("x-extra");
    dropRebuiltExtras(v["document"]);
  }
  // The plan is rebuilt by cleaning: boards keep x, y and floor; floors keep what they have.
  expected["plan"].erase("x-extra");
  expected["plan"]["boards"].erase("x-extra");
  for (auto& [id, b] : expected["plan"]["boards"].items()) b.erase("x-extra");

  const auto r = readDocument(doc);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Json::parse(writeDocument(r.document)), expected);
  EXPECT_EQ(r.document.panel.rails[0].devices[4].spec.extra, Json::parse(R"({"x-extra": {"kept": [1, "two", null]}})"));
}

TEST(RoundTrip, ValuesOfUnexpectedTypeAreKeptAsStored) {
  Json doc = fixtureJson("board.tarvel.json");
  struct Odd {
    const char* where;
    const char* value;
  };
  // Fields the reader does not check, stored with a type their record cannot hold.
  const Odd odd[] = {
      {"rail:r1/name", "5"},
      {"device:qf1/spec/dc", "\"yes\""},
      {"device:qf1/spec/windows", "[1, 2]"},
      {"busbar:nbus/position", "[1, 2]"},
      {"wire:w3/waypoints", "[{\"x\": 1}]"},
      {"wire:w2/sides", "\"top\""},
      {"fixture:out1/position", "\"by the door\""},
      {"source:bat1/parallel", "{\"group\": 3}"},
      {"room:room1/polygon", "7"},
      {"appliance:kettle-1/critical", "\"very\""},
  };
  for (const auto& o : odd) {
    const Json v = Json::parse(o.value);
    testing::setAt(doc, o.where, &v);
  }
  const auto r = readDocument(doc);
  ASSERT_TRUE(r.ok) << r.error;
  const Document& d = r.document;
  EXPECT_FALSE(d.panel.rails[0].name);
  EXPECT_EQ(d.panel.rails[0].extra["name"], 5);
  EXPECT_FALSE(d.panel.rails[0].devices[4].spec.dc);
  EXPECT_FALSE(d.panel.busbars[0].position);
  EXPECT_FALSE(d.wires[2].waypoints);  // a point without y is not a point
  EXPECT_EQ(d.fixtures[0].extra["position"], "by the door");
  EXPECT_FALSE(d.sources[2].parallel);

  // Written back exactly as stored (the raw value moves after the known fields; order carries no
  // meaning in a project file).
  const Json written = Json::parse(writeDocument(d));
  for (const auto& o : odd) {
    SCOPED_TRACE(o.where);
    EXPECT_EQ(written[testing::locate(written, o.where)], Json::parse(o.value));
  }
  EXPECT_EQ(read(writeDocument(d)), d);
}

TEST(RoundTrip, EmptyProjectAsWritten) {
  EXPECT_EQ(writeDocument(newDocument("Щит")), R"({
  "schemaVersion": 1,
  "meta": {
    "name": "Щит",
    "nominalVoltageV": 230,
    "phaseSystem": "single"
  },
  "sources": [
    {
      "id": "grid",
      "type": "grid",
      "voltageV": 230,
      "frequencyHz": 50,
      "impedanceOhm": 0.4,
      "available": true
    }
  ],
  "panel": {
    "rails": [
      {
        "id": "r1",
        "name": "Rail 1",
        "modules": 18,
        "devices": []
      }
    ],
    "busbars": [
      {
        "id": "nbus",
        "kind": "bus",
        "conductor": "N",
        "pins": 12
      },
      {
        "id": "pebus",
        "kind": "bus",
        "conductor": "PE",
        "pins": 8
      }
    ]
  },
  "wires": [],
  "lines": [],
  "fixtures": [],
  "appliances": [],
  "rooms": [],
  "scenarios": []
}
)");
}

TEST(RecordJson, SingleRecordsConvertBothWays) {
  const Json stored = Json::parse(
      R"({"id":"qf9","catalogRef":"breaker.c16-1p","spec":{"kind":"breaker","ratedA":16,"vendor":"x"},"position":3,"state":"off","label":4,"note":"n"})");
  const auto device = recordFromJson<Device>(stored);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->spec.ratedA, 16);
  EXPECT_FALSE(device->label);
  EXPECT_EQ(device->extra, Json::parse(R"({"label":4,"note":"n"})"));
  EXPECT_EQ(device->spec.extra, Json::parse(R"({"vendor":"x"})"));
  const Json back = recordToJson(*device);
  EXPECT_EQ(back, Json::parse(
      R"({"id":"qf9","catalogRef":"breaker.c16-1p","spec":{"kind":"breaker","ratedA":16,"vendor":"x"},"position":3,"state":"off","label":4,"note":"n"})"));

  // Without a required field it is not a device at all.
  EXPECT_FALSE(recordFromJson<Device>(Json::parse(R"({"id":"qf9","spec":{"kind":"breaker"}})")));
  EXPECT_FALSE(recordFromJson<Device>(Json::parse("[]")));
}

TEST(RecordJson, ATypedFieldSetByCodeReplacesTheRawStoredOne) {
  auto rail = recordFromJson<Rail>(Json::parse(R"({"id":"r1","name":5,"modules":18,"devices":[]})"));
  ASSERT_TRUE(rail);
  EXPECT_EQ(recordToJson(*rail)["name"], 5);
  rail->name = "Rail 1";  // a command renames the rail without knowing about the raw value
  const Json out = recordToJson(*rail);
  EXPECT_EQ(out, Json::parse(R"({"id":"r1","name":"Rail 1","modules":18,"devices":[]})"));
  Document d;
  d.panel.rails.push_back(*rail);
  EXPECT_EQ(Json::parse(writeDocument(d))["panel"]["rails"][0], out);
}

}  // namespace
}  // namespace tarvel
