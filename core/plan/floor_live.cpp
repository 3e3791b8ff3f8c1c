// The floor view's Live values (see floor_live.h).
#include "plan/floor_live.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "i18n/number_format.h"
#include "i18n/units.h"
#include "plan/routes.h"

namespace tarvel::plan {

// First builds lookup maps from the snapshot, then walks the document's appliances, fixtures and
// lines. Appliances and lines missing from the snapshot are skipped, but every fixture gets a
// point.
Json floorLive(const Document& d, const engine::Snapshot& s, const i18n::Messages* messages) {
  // Nets with a source, found once per snapshot.
  std::unordered_map<std::string, bool> netLive;
  if (s.nets) {
    // A net is live when its energizedBy list is non-empty. With no s.nets the map stays empty,
    // and every point reads as dead.
    for (const auto& [id, net] : *s.nets) netLive.emplace(id, !net.energizedBy.empty());
  }
  std::unordered_map<std::string, std::string> netOf;
  if (s.terminals) {
    for (const auto& [ref, net] : *s.terminals) {
      // Only terminal refs ending in ":L" are kept, under the full ref, because fixtures are
      // looked up as id + ":L". The size check rules out a bare ":L".
      if (ref.size() > 2 && ref.compare(ref.size() - 2, 2, ":L") == 0) netOf.emplace(ref, net);
    }
  }
  std::unordered_map<std::string, const engine::ApplianceSnapshot*> appliance;
  for (const auto& [id, a] : s.appliances) appliance.emplace(id, &a);

  Json appliances = Json::object();
  std::unordered_map<std::string, bool> litBy, drawBy;
  for (const auto& a : d.appliances) {
    const auto it = appliance.find(a.id);
    if (it == appliance.end()) continue;
    const auto& live = *it->second;
    // An appliance draws power only if it is powered, running and has positive power. Its fixture
    // then goes into drawBy, which decides below which lights are lit and which sockets are
    // drawing.
    const bool drawing = live.powered && live.running && live.powerW > 0;
    if (drawing) drawBy[a.fixtureId] = true;
    // "power" is formatted text only when there are messages and power is above 0; otherwise it is
    // null.
    appliances[a.id] = {{"on", live.on},
                        {"powered", live.powered},
                        {"running", live.running},
                        {"powerW", live.powerW},
                        {"power", live.powerW > 0 && messages ? Json(i18n::formatPower(*messages, live.powerW)) : Json()}};
  }

  Json points = Json::object();
  std::set<std::string> litRooms;
  for (const auto& f : d.fixtures) {
    const auto net = netOf.find(f.id + ":L");
    // operator[] inserts false for a net the snapshot lacks, so a terminal on an unknown net
    // counts as not energised.
    const bool energised = net != netOf.end() && netLive[net->second];
    const bool lit = f.kind == "light" && drawBy.count(f.id) > 0;
    Json p = {{"energised", energised},
              {"lit", lit},
              {"dark", f.kind == "light" && energised && !lit},
              {"drawing", f.kind == "outlet" && drawBy.count(f.id) > 0},
              {"dead", !energised}};
    // What the light's tooltip adds after its circuit.
    if (f.kind == "light" && messages) {
      const bool bulbs = std::any_of(d.appliances.begin(), d.appliances.end(), [&](const Appliance& a) { return a.fixtureId == f.id; });
      // The checks run in order: lit, then no voltage, then whether any appliance sits on the
      // fixture. An energised dark light with a lamp reads as off; one without a lamp reads as
      // having no lamp.
      const char* key = lit ? "floor.fixture.lit" : !energised ? "floor.fixture.noVoltage" : bulbs ? "floor.fixture.darkOff" : "floor.fixture.darkNoLamp";
      p["note"] = messages->t(key);
    }
    if (f.kind == "switch") {
      const bool* state = engine::findEntry(s.switches, f.id);
      // The snapshot's switch position wins. Without an entry, the document's state is used, and
      // anything but "off" counts as on.
      p["on"] = state ? *state : f.state != std::string("off");
    }
    // Only lit lights that are placed and belong to a room light that room. The set removes
    // duplicates and sorts the ids.
    if (lit && f.position && f.roomId) litRooms.insert(*f.roomId);
    points[f.id] = std::move(p);
  }

  Json lines = Json::object();
  const std::string locale = messages ? std::string(messages->locale()) : "en";
  for (const auto& l : d.lines) {
    const engine::LineSnapshot* live = engine::findEntry(s.lines, l.id);
    if (!live) continue;
    const auto rating = lineBreakerA(d, l.id);
    Json load;
    if (rating && live->currentA > 0) {
      // For a 16 A rating, current above 16 A is "over" and above 12.8 A is "high". With no
      // rating, no current or a lower current, load stays null.
      if (live->currentA > *rating) load = "over";
      else if (live->currentA > 0.8 * *rating) load = "high";
    }
    Json text;
    if (live->currentA > 0 && messages) {
      text = load == "over" ? messages->t("floor.legend.overload")
                            : messages->t("floor.legend.current", {{"a", i18n::formatDecimal(locale, live->currentA, 1, 1)},
                                                                   {"w", i18n::formatPower(*messages, live->powerW)}});
    }
    lines[l.id] = {{"currentA", live->currentA}, {"load", load}, {"text", text}};
  }
  return {{"points", points}, {"lines", lines}, {"appliances", appliances}, {"litRooms", Json(std::vector<std::string>(litRooms.begin(), litRooms.end()))}};
}

}  // namespace tarvel::plan
