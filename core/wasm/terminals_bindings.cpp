// Bindings of terminals, wiring rules and wire conventions for the canvas, the wiring tools and the
// inspector: JSON text in, JSON text out; texts of refusals in the page's language.
#include <string>

#include <emscripten/bind.h>

#include "catalog/terminals.h"
#include "document/read_document.h"
#include "document/record_json.h"
#include "document/wire_conventions.h"
#include "json/json.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

// Turns the text into JSON and gives back a default Json when it cannot be parsed. Unreadable text
// then goes on to recordFromJson like any other value, and each binding below answers with its own
// empty result when no record comes back.
Json parsed(const std::string& text) {
  auto r = parseJson(text);
  return r.ok ? std::move(r.value) : Json();
}

// The five keys key, ref, conductor, side and slot are written for every descriptor. compact is
// written only when true, and label and pole only when set, so the page sees a missing key rather
// than false or an empty value.
Json descriptorsJson(const std::vector<TerminalDescriptor>& list) {
  Json out = Json::array();
  for (const auto& t : list) {
    Json j = {{"key", t.key}, {"ref", t.ref}, {"conductor", t.conductor}, {"side", t.side}, {"slot", t.slot}};
    if (t.compact) j["compact"] = true;
    if (t.label) j["label"] = *t.label;
    if (t.pole) j["pole"] = *t.pole;
    out.push_back(std::move(j));
  }
  return out;
}

// Terminal descriptors of one device record (as stored), with and without its phase order; null
// for a value that is not a device.
std::string deviceTerminalsOf(const std::string& deviceJson) {
  const auto device = recordFromJson<Device>(parsed(deviceJson));
  // A value that does not read as a Device answers the JSON literal null, not an object with an
  // error.
  if (!device) return "null";
  return writeJson(Json{{"terminals", descriptorsJson(deviceTerminals(*device))},
                        {"offersPhaseOrder", offersPhaseOrder(*device)},
                        {"feedEitherEdge", mayBeFedFromEitherEdge(*device)}});
}

// Lists each terminal in the document's registry with its current wire count, counted per ref over
// the whole document.
std::string registryOf(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  // A document the reader refuses gets an empty array, the same answer as a document that has no
  // terminals.
  if (!r.ok) return "[]";
  Json out = Json::array();
  for (const auto& t : terminalRegistry(r.document).all()) {
    Json j = {{"ref", t.ref}, {"ownerId", t.ownerId}, {"conductor", t.conductor}, {"maxWires", t.maxWires},
              {"wires", wireCount(r.document, t.ref)}};
    // maxWires is always written; ratedA is written only for terminals that carry a rating.
    if (t.ratedA) j["ratedA"] = *t.ratedA;
    out.push_back(std::move(j));
  }
  return writeJson(out);
}

// {ok} or {ok: false, key, params, text} with the text in the page's language.
std::string checkedJson(const WiringCheck& c) {
  // Success carries no other field, so a fixed literal is enough.
  if (c.ok) return R"({"ok":true})";
  // Core keys get the "editor." prefix to be looked up in the page's messages, so a key "x" is
  // looked up as "editor.x". When the page has no text for that key, the core's own text c.text is
  // sent instead of a translation.
  const std::string key = "editor." + c.key;
  const bool known = pageMessages().find(key).has_value();
  return writeJson(Json{{"ok", false}, {"key", key}, {"params", c.params},
                        {"text", known ? pageMessages().t(key, c.params) : c.text}});
}

std::string connectCheck(const std::string& documentJson, const std::string& a, const std::string& b) {
  const ReadResult r = readDocument(std::string_view(documentJson));
  // A refused document comes back in the same shape as a failed check, with an empty key and no
  // params. The reader's error is the text as it is, without going through the page's messages.
  if (!r.ok) return writeJson(Json{{"ok", false}, {"key", ""}, {"params", Json::object()}, {"text", r.error}});
  return checkedJson(checkConnect(r.document, a, b));
}

std::string railFit(const std::string& railJson, double width, double position, const std::string& movingId) {
  const auto rail = recordFromJson<Rail>(parsed(railJson));
  // A rail that does not read answers ok false alone, with no key, params or text, unlike a failed
  // check.
  if (!rail) return R"({"ok":false})";
  return checkedJson(checkFitsOnRail(*rail, width, position, movingId));
}

// The first free position for a width, or null on a full rail.
std::string railFirstFree(const std::string& railJson, double width, const std::string& movingId) {
  const auto rail = recordFromJson<Rail>(parsed(railJson));
  if (!rail) return "null";
  const auto p = firstFreePosition(*rail, width, movingId);
  // Either bare number text or the literal null, so the result is a JSON value in both cases.
  return p ? formatNumber(*p) : "null";
}

std::string conventions() {
  Json colours = Json::array();
  for (auto name : kWireColourNames) colours.push_back({{"name", name}, {"swatch", wireSwatch(name)}});
  Json sections = Json::array();
  // The sections table and the ratings table are read by the same index: the i-th rating belongs
  // to the i-th section. The ratings table must have at least as many entries as the sections
  // table.
  for (std::size_t i = 0; i < kStandardCrossSections.size(); ++i) {
    sections.push_back({{"mm2", kStandardCrossSections[i]}, {"maxA", kCrossSectionRatings[i]}});
  }
  return writeJson(Json{{"colours", colours}, {"crossSections", sections}});
}

std::string defaultColour(const std::string& conductor, const std::string& scheme) {
  // An empty scheme falls back to "modern".
  return defaultWireColour(conductor, scheme.empty() ? "modern" : scheme);
}

std::string phaseLabelOf(const std::string& conductor, const std::string& names) {
  // Empty names fall back to "L".
  return phaseLabel(conductor, names.empty() ? "L" : names);
}

double suggestedCrossSection(double ratedA) {
  // A rating of zero or below, and NaN (since NaN > 0 is false), is passed on as no rating at all.
  return ratedA > 0 ? suggestCrossSection(ratedA) : suggestCrossSection(std::nullopt);
}

std::string heatingAdvice(const std::string& applianceJson, double voltage) {
  const auto appliance = recordFromJson<Appliance>(parsed(applianceJson));
  if (!appliance) return "null";
  // A voltage of zero or below, or NaN, is replaced by 230.
  const HeatingCircuitAdvice a = heatingCircuitAdvice(*appliance, voltage > 0 ? voltage : 230);
  return writeJson(Json{
      {"phases", a.phases},
      {"peakW", a.peakW},
      {"currentA", a.currentA},
      {"breaker", {{"poles", a.breaker.poles}, {"ratingA", a.breaker.ratingA}, {"curve", a.breaker.curve}}},
      {"cable", {{"cores", a.cable.cores}, {"crossSectionMm2", a.cable.crossSectionMm2}}},
      {"residualDevice",
       {{"mA", a.residualDevice.mA}, {"type", a.residualDevice.type}, {"required", a.residualDevice.required}}},
      {"ownCircuit", a.ownCircuit},
      {"voltageRelay", a.voltageRelay},
      {"phaseRelay", a.phaseRelay},
      {"backup", a.backup},
      {"polarity", a.polarity}});
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_terminals) {
  using namespace tarvel::wasm;
  emscripten::function("deviceTerminals", &deviceTerminalsOf);
  emscripten::function("terminalRegistry", &registryOf);
  emscripten::function("checkConnect", &connectCheck);
  emscripten::function("checkFitsOnRail", &railFit);
  emscripten::function("firstFreePosition", &railFirstFree);
  emscripten::function("wireConventions", &conventions);
  emscripten::function("defaultWireColour", &defaultColour);
  emscripten::function("phaseLabel", &phaseLabelOf);
  emscripten::function("suggestCrossSection", &suggestedCrossSection);
  emscripten::function("heatingCircuitAdvice", &heatingAdvice);
}
