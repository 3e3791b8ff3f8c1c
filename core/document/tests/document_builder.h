// Test documents: the fixture files, addresses into a document by meaning ("device:qf1/spec"), and a
// builder for small boards so that a case states only what it is about.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

namespace tarvel::testing {

std::string fixturePath(std::string_view name);
std::string readFixture(std::string_view name);
Json fixtureJson(std::string_view name);

// A JSON pointer from an address: "/meta/name" as it stands, or "<kind>:<id>" followed by a pointer
// inside that record, where kind is device, rail, source, busbar, wire, line, fixture, appliance,
// room, scenario, variant or panel ("device:qf1/spec/ratedA").
Json::json_pointer locate(const Json& document, std::string_view address);
// Sets the value at an address, or removes the field when `value` is null.
void setAt(Json& document, std::string_view address, const Json* value);

// board().rail(18).breaker(16).line(2.5, 20).json()
class BoardBuilder {
 public:
  explicit BoardBuilder(std::string name = "Test board");

  BoardBuilder& rail(double modules = 18);
  // Places a device after the previous one on the current rail; the id comes from its kind unless
  // given.
  BoardBuilder& device(Json spec, std::string id = "", std::string state = "on");
  BoardBuilder& breaker(double ratedA, std::string curve = "C", std::string poles = "1P");
  BoardBuilder& source(Json record);
  BoardBuilder& wire(std::string from, std::string to, double crossSectionMm2 = 2.5, std::string color = "brown");
  BoardBuilder& line(double crossSectionMm2, double lengthM, double cores = 3);
  BoardBuilder& fixture(std::string kind, std::string lineId);
  BoardBuilder& appliance(std::string slug, std::string fixtureId, double powerW, std::string state = "off");

  const Json& json() const { return doc_; }
  std::string text() const;

 private:
  Json doc_;
  double nextPosition_ = 0;
};

inline BoardBuilder board(std::string name = "Test board") { return BoardBuilder(std::move(name)); }

}  // namespace tarvel::testing
