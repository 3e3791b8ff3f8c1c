// Test document helpers (see document_builder.h).
#include "document_builder.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "catalog/device_kinds.h"
#include "document/document_ids.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/record_json.h"
#include "document/write_document.h"

namespace tarvel::testing {

// Resolved from the TARVEL_SOURCE_ROOT macro, so fixtures are found whatever the working
// directory.
std::string fixturePath(std::string_view name) {
  return std::string(TARVEL_SOURCE_ROOT) + "/core/document/tests/fixtures/" + std::string(name);
}

std::string readFixture(std::string_view name) {
  // Binary mode hands the file's bytes to the test unchanged, byte-order mark and line endings
  // included.
  std::ifstream in(fixturePath(name), std::ios::binary);
  // Throws instead of returning empty text, so a missing fixture fails loudly rather than being
  // read as an empty document.
  if (!in) throw std::runtime_error("missing fixture " + std::string(name));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Json fixtureJson(std::string_view name) {
  auto parsed = parseJson(readFixture(name));
  if (!parsed.ok) throw std::runtime_error("fixture is not JSON: " + std::string(name));
  return std::move(parsed.value);
}

namespace {

// JSON Pointer of the list holding each record kind. Devices are absent because they sit inside
// rails; an unknown kind throws.
std::string listOf(std::string_view kind) {
  if (kind == "rail") return "/panel/rails";
  if (kind == "source") return "/sources";
  if (kind == "busbar") return "/panel/busbars";
  if (kind == "wire") return "/wires";
  if (kind == "line") return "/lines";
  if (kind == "fixture") return "/fixtures";
  if (kind == "appliance") return "/appliances";
  if (kind == "room") return "/rooms";
  if (kind == "scenario") return "/scenarios";
  if (kind == "variant") return "/variants";
  if (kind == "panel") return "/panels";
  throw std::runtime_error("no list for " + std::string(kind));
}

}  // namespace

// An empty address or one starting with "/" is used as a pointer directly. Otherwise it reads
// "kind:id", optionally followed by "/rest": the first record with that id is found by position
// and rest is appended. Example: "wire:w2/color" with w2 at index 1 gives "/wires/1/color".
Json::json_pointer locate(const Json& doc, std::string_view address) {
  if (address.empty() || address.front() == '/') return Json::json_pointer(std::string(address));
  const auto colon = address.find(':');
  const auto slash = address.find('/', colon);
  const std::string kind(address.substr(0, colon));
  const std::string id(address.substr(colon + 1, slash == std::string_view::npos ? std::string_view::npos : slash - colon - 1));
  const std::string rest = slash == std::string_view::npos ? "" : std::string(address.substr(slash));
  // Devices are searched rail by rail, so the pointer carries both the rail index and the device
  // index.
  if (kind == "device") {
    const auto& rails = doc["panel"]["rails"];
    for (std::size_t r = 0; r < rails.size(); ++r) {
      const auto& devices = rails[r]["devices"];
      for (std::size_t d = 0; d < devices.size(); ++d) {
        if (devices[d]["id"] == id) {
          return Json::json_pointer("/panel/rails/" + std::to_string(r) + "/devices/" + std::to_string(d) + rest);
        }
      }
    }
    throw std::runtime_error("no device " + id);
  }
  const std::string list = listOf(kind);
  const auto& records = doc[Json::json_pointer(list)];
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i]["id"] == id) return Json::json_pointer(list + "/" + std::to_string(i) + rest);
  }
  throw std::runtime_error("no " + kind + " " + id);
}

// Writes the value at the address, or removes the addressed member when value is null.
void setAt(Json& doc, std::string_view address, const Json* value) {
  const auto pointer = locate(doc, address);
  if (value) {
    doc[pointer] = *value;
    return;
  }
  Json& parent = doc[pointer.parent_pointer()];
  if (parent.is_object()) parent.erase(pointer.back());
  else parent.erase(static_cast<std::size_t>(std::stoul(pointer.back())));
}

// Starts from newDocument written out as JSON, so every later step edits plain JSON rather than
// typed records.
BoardBuilder::BoardBuilder(std::string name) {
  const Document empty = newDocument(name);
  doc_ = documentToJson(empty);
}

std::string BoardBuilder::text() const { return writeJson(doc_, 2) + "\n"; }

// The id and name come from the rail count, so the third rail is "r3", "Rail 3". Resetting the
// cursor makes the next device start at position 0 on this rail.
BoardBuilder& BoardBuilder::rail(double modules) {
  auto& rails = doc_["panel"]["rails"];
  Json r = Json::object();
  r["id"] = "r" + std::to_string(rails.size() + 1);
  r["name"] = "Rail " + std::to_string(rails.size() + 1);
  r["modules"] = modules;
  r["devices"] = Json::array();
  rails.push_back(std::move(r));
  nextPosition_ = 0;
  return *this;
}

// The spec must pass as a DeviceSpec or this throws. Without an id, the whole current JSON is read
// as a document to pick the next id for the kind, so it must be valid at that moment. The device
// goes on the last rail, so rail() must come first.
BoardBuilder& BoardBuilder::device(Json spec, std::string id, std::string state) {
  const auto typed = recordFromJson<DeviceSpec>(spec);
  if (!typed) throw std::runtime_error("a device spec needs a kind");
  if (id.empty()) {
    const auto read = readDocument(doc_);
    if (!read.ok) throw std::runtime_error("builder document invalid: " + read.error);
    id = nextDeviceId(read.document, typed->kind);
  }
  Json d = Json::object();
  d["id"] = id;
  d["catalogRef"] = typed->kind + ".test";
  d["spec"] = std::move(spec);
  d["position"] = nextPosition_;
  d["state"] = std::move(state);
  // The cursor advances by the module width rounded up: a width of 1.5 moves the next device 2
  // positions along.
  nextPosition_ += std::ceil(moduleWidth(*typed));
  doc_["panel"]["rails"].back()["devices"].push_back(std::move(d));
  return *this;
}

BoardBuilder& BoardBuilder::breaker(double ratedA, std::string curve, std::string poles) {
  Json spec = Json::object();
  spec["kind"] = "breaker";
  spec["ratedA"] = ratedA;
  spec["poles"] = std::move(poles);
  spec["curve"] = std::move(curve);
  return device(std::move(spec));
}

// The record is appended exactly as given, with no checks.
BoardBuilder& BoardBuilder::source(Json record) {
  doc_["sources"].push_back(std::move(record));
  return *this;
}

// The id counts the existing wires: the third wire becomes "w3".
BoardBuilder& BoardBuilder::wire(std::string from, std::string to, double crossSectionMm2, std::string color) {
  auto& wires = doc_["wires"];
  Json w = Json::object();
  w["id"] = "w" + std::to_string(wires.size() + 1);
  w["from"] = std::move(from);
  w["to"] = std::move(to);
  w["crossSectionMm2"] = crossSectionMm2;
  w["color"] = std::move(color);
  wires.push_back(std::move(w));
  return *this;
}

BoardBuilder& BoardBuilder::line(double crossSectionMm2, double lengthM, double cores) {
  auto& lines = doc_["lines"];
  Json l = Json::object();
  l["id"] = "l" + std::to_string(lines.size() + 1);
  l["name"] = "Circuit " + std::to_string(lines.size() + 1);
  Json cable = Json::object();
  cable["cores"] = cores;
  cable["crossSectionMm2"] = crossSectionMm2;
  cable["lengthM"] = lengthM;
  l["cable"] = std::move(cable);
  lines.push_back(std::move(l));
  return *this;
}

// Outlets get "out", lights "lt", and any other kind "sw". The number counts all fixtures, not
// just those of one kind, so an outlet added after two lights is "out3".
BoardBuilder& BoardBuilder::fixture(std::string kind, std::string lineId) {
  auto& fixtures = doc_["fixtures"];
  const std::string prefix = kind == "outlet" ? "out" : kind == "light" ? "lt" : "sw";
  Json f = Json::object();
  f["id"] = prefix + std::to_string(fixtures.size() + 1);
  f["kind"] = std::move(kind);
  f["lineId"] = std::move(lineId);
  fixtures.push_back(std::move(f));
  return *this;
}

// The id is applianceIdPrefix of the slug plus the appliance count. A power factor of 1 and an
// inrush of multiplier 1 over 0 ms are always set.
BoardBuilder& BoardBuilder::appliance(std::string slug, std::string fixtureId, double powerW, std::string state) {
  auto& appliances = doc_["appliances"];
  Json a = Json::object();
  a["id"] = applianceIdPrefix(slug) + std::to_string(appliances.size() + 1);
  // rfind from position 0 is a prefix test: only slugs starting with "custom" get a name.
  if (slug.rfind("custom", 0) == 0) a["name"] = "My appliance";  // an own appliance must be named
  a["catalogRef"] = std::move(slug);
  a["fixtureId"] = std::move(fixtureId);
  a["powerW"] = powerW;
  a["powerFactor"] = 1.0;
  Json inrush = Json::object();
  inrush["multiplier"] = 1.0;
  inrush["ms"] = 0.0;
  a["inrush"] = std::move(inrush);
  a["state"] = std::move(state);
  appliances.push_back(std::move(a));
  return *this;
}

}  // namespace tarvel::testing
