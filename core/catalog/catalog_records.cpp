// Building document records from catalog entries (see catalog_records.h).
#include "catalog/catalog_records.h"

#include <array>
#include <cmath>

#include "catalog/device_kinds.h"
#include "document/document_ids.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/record_json.h"
#include "document/write_document.h"

namespace tarvel {
namespace {

// Returns the setting only when it is a finite number. A missing key, a string, null or an
// infinite value gives `fallback`, so callers need no checks of their own. For example, pins sent
// as the string "4" read as 0, and newTerminalBarFromEntry then refuses the entry.
double specNumber(const CatalogEntry& e, const char* key, double fallback) {
  const Json* v = specField(e, key);
  return v && v->is_number() && std::isfinite(v->get<double>()) ? v->get<double>() : fallback;
}

// Positions dropped on the drawing are stored in whole millimetres, rounded as the browser rounds.
std::optional<Point> rounded(const std::optional<Point>& at) {
  if (!at) return std::nullopt;
  Point p = *at;
  p.x = std::floor(p.x + 0.5);
  p.y = std::floor(p.y + 0.5);
  return p;
}

// Matches the slug "custom" exactly, or any slug that starts with "custom.". rfind at position 0
// only compares at the start, so "my.custom.x" does not match.
bool isCustomSlug(const std::string& slug) { return slug == "custom" || slug.rfind("custom.", 0) == 0; }

// A text cut to at most `limit` characters (code points), never inside a UTF-8 sequence.
std::string cutToCharacters(const std::string& text, std::size_t limit) {
  // Counts only lead bytes; continuation bytes (top bits 10) are skipped. The cut therefore falls
  // on the lead byte of the first character past the limit. For example, "Ключ" with limit 2 stops
  // at byte 4, the third letter's lead byte, and gives "Кл". A text with no more than `limit`
  // characters comes back whole.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace

// The catalog spells a power station "station". An entry whose kind is already "power_station" is
// refused, so only the catalog spelling yields stations. Every other source type passes through
// unchanged.
std::optional<std::string> sourceTypeOfEntry(const CatalogEntry& entry) {
  if (entry.kind == "station") return std::string("power_station");
  if (isSourceType(entry.kind) && entry.kind != "power_station") return entry.kind;
  return std::nullopt;
}

// The settings must parse as a DeviceSpec whose own kind equals the entry's, so a breaker entry
// carrying fuse settings is refused. The position is stored as given.
NewDevice newDeviceFromEntry(const Document& document, const CatalogEntry& entry, double position) {
  NewDevice result;
  if (!isDeviceKind(entry.kind)) {
    result.error = entry.slug + " is not a rail device";
    return result;
  }
  std::optional<DeviceSpec> spec = recordFromJson<DeviceSpec>(entry.spec);
  if (!spec || spec->kind != entry.kind) {
    result.error = entry.slug + " has no usable device settings";
    return result;
  }
  Device& d = result.device;
  d.id = nextDeviceId(document, entry.kind);
  d.catalogRef = entry.slug;
  d.spec = std::move(*spec);
  d.position = position;
  // The starting state is derived from the parsed settings, so it matches what was just copied in.
  d.state = defaultDeviceState(d.spec);
  result.ok = true;
  return result;
}

NewBusbar newTerminalBarFromEntry(const Document& document, const CatalogEntry& entry, std::optional<Point> at) {
  NewBusbar result;
  const Json* conductor = specField(entry, "conductor");
  const double pins = specNumber(entry, "pins", 0);
  if (entry.kind != "busbar") {
    result.error = entry.slug + " is not a terminal bar";
    return result;
  }
  // Checked after the kind check. A missing pins value reads as 0 and is refused, as is a
  // conductor that is empty or not a string.
  if (!conductor || !conductor->is_string() || conductor->get_ref<const std::string&>().empty() || pins < 2) {
    result.error = entry.slug + " needs a conductor and at least 2 pins";
    return result;
  }
  Busbar& b = result.busbar;
  b.conductor = conductor->get<std::string>();
  // The prefix comes from the conductor. Uniqueness is taken over every element id of the
  // document, not only busbars.
  b.id = nextId(busbarIdPrefix(b.conductor), elementIdSet(document));
  b.kind = "bus";
  b.pins = pins;
  b.position = rounded(at);
  result.ok = true;
  return result;
}

NewCombs newCombsFromEntry(const Document& document, const CatalogEntry& entry, const std::vector<CombTeeth>& teeth) {
  NewCombs result;
  const Json* conductor = specField(entry, "conductor");
  // The pins of the entry only gate the kind. The terminals the comb joins come from `teeth`.
  if (entry.kind != "comb" || !conductor || !conductor->is_string() || specNumber(entry, "pins", 0) < 2) {
    result.error = entry.slug + " is not a comb busbar";
    return result;
  }
  std::size_t total = 0;
  for (const auto& t : teeth) total += t.terminals.size();
  // Counts terminals, not teeth, so a single tooth on two terminals is enough.
  if (total < 2) {
    result.error = "a comb busbar joins at least two terminals";
    return result;
  }
  // A working copy of the document's ids. Each new id is added right away, so the up to three
  // combs of one set get distinct ids.
  IdSet used = elementIdSet(document);
  auto make = [&](const std::string& cond, std::vector<std::string> terminals) {
    Busbar comb;
    comb.id = nextId("comb", used);
    used.insert(comb.id);
    comb.kind = "comb";
    comb.conductor = cond;
    comb.terminals = std::move(terminals);
    result.combs.push_back(std::move(comb));
  };
  // Any phase count other than exactly 3, including a missing one (read as 1), gives one comb. The
  // teeth's own conductors are ignored there, and the terminals keep tooth order.
  if (specNumber(entry, "phases", 1) != 3) {
    std::vector<std::string> all;
    for (const auto& t : teeth) all.insert(all.end(), t.terminals.begin(), t.terminals.end());
    make(conductor->get<std::string>(), std::move(all));
  } else {
    // Teeth are grouped by their conductor label. A tooth labelled anything other than L1, L2 or
    // L3 is left out. A phase with no teeth gets no comb, so a set holds one to three combs.
    for (std::string_view phase : std::array<std::string_view, 3>{"L1", "L2", "L3"}) {
      std::vector<std::string> onPhase;
      for (const auto& t : teeth) {
        if (t.conductor == phase) onPhase.insert(onPhase.end(), t.terminals.begin(), t.terminals.end());
      }
      if (!onPhase.empty()) make(std::string(phase), std::move(onPhase));
    }
    // One physical comb: every bar of the set names the first as its group.
    const std::string group = result.combs.front().id;
    for (auto& c : result.combs) c.group = group;
  }
  result.ok = true;
  return result;
}

NewSource newSourceFromEntry(const Document& document, const CatalogEntry& entry, std::optional<Point> at) {
  NewSource result;
  const std::optional<std::string> type = sourceTypeOfEntry(entry);
  if (!type) {
    result.error = entry.slug + " is not a power source";
    return result;
  }
  Source& s = result.source;
  s.type = *type;
  s.position = rounded(at);
  // A grid reads only these three numbers from the settings. It gets no catalogRef and no typed
  // settings, and its id and insert index come from the grid helpers.
  if (s.type == "grid") {
    s.id = nextGridId(document);
    s.voltageV = specNumber(entry, "voltageV", 230);
    s.frequencyHz = specNumber(entry, "frequencyHz", 50);
    s.impedanceOhm = specNumber(entry, "impedanceOhm", 0.4);
    s.available = true;
    result.insertAt = gridInsertIndex(document);
    result.ok = true;
    return result;
  }

  // A copy, so erasing phases below leaves the catalog entry untouched.
  Json spec = entry.spec;
  if (s.type == "generator" && spec.contains("phases")) {
    // A generator's phase count belongs to the record (the phase command changes it there).
    if (specNumber(entry, "phases", 1) == 3) s.phases = 3;
    spec.erase("phases");
  }
  std::optional<SourceSpec> typed = recordFromJson<SourceSpec>(std::move(spec));
  if (!typed) {
    result.error = entry.slug + " has no usable source settings";
    return result;
  }
  // Ids for non-grid sources are prefixed by type and unique among all element ids.
  s.id = nextId(sourceIdPrefix(s.type), elementIdSet(document));
  s.catalogRef = entry.slug;
  s.spec = std::move(*typed);
  // Starting states: batteries and stations at 100 % charge, generators with a full tank (0 L when
  // tankL is missing) and stopped, solar at 0 % cloud. Other types keep the state Source starts
  // with.
  if (s.type == "battery" || s.type == "power_station") {
    s.state = SourceState{};
    s.state->socPercent = 100;
  } else if (s.type == "generator") {
    s.state = SourceState{};
    s.state->fuelL = specNumber(entry, "tankL", 0);
    s.state->running = false;
  } else if (s.type == "solar") {
    s.state = SourceState{};
    s.state->cloudPercent = 0;
  }
  // Non-grid sources are appended after every existing source.
  result.insertAt = document.sources.size();
  result.ok = true;
  return result;
}

// The record is assembled as JSON and parsed through recordFromJson. Any field the record reader
// rejects therefore makes the whole entry refused.
NewAppliance newApplianceFromEntry(const Document& document, const CatalogEntry& entry, const std::string& fixtureId,
                                   bool intoLight) {
  NewAppliance result;
  if (entry.kind != "appliance") {
    result.error = entry.slug + " is not an appliance";
    return result;
  }
  const bool custom = isCustomSlug(entry.slug);
  Json record = Json::object();
  record["id"] = nextApplianceId(document, entry.slug);
  // Every user-made appliance stores the shared reference "custom". Only these keep their own name
  // (60 characters at most) and icon (32 at most), since there is no catalog entry to look them up
  // in.
  record["catalogRef"] = custom ? std::string("custom") : entry.slug;
  if (custom) {
    record["name"] = cutToCharacters(entry.name, 60);
    if (const Json* icon = specField(entry, "icon"); icon && icon->is_string()) {
      record["icon"] = cutToCharacters(icon->get<std::string>(), 32);
    }
  }
  record["fixtureId"] = fixtureId;
  record["powerW"] = specNumber(entry, "powerW", 100);
  record["powerFactor"] = specNumber(entry, "powerFactor", 1);
  Json inrush = Json::object();
  const Json* given = specField(entry, "inrush");
  // Reads from the nested inrush object. A missing object, a missing key or a non-finite value
  // gives multiplier 1 and 0 ms, which is no inrush.
  auto inrushValue = [&](const char* key, double fallback) {
    const Json* v = given && given->is_object() && given->contains(key) ? &(*given)[key] : nullptr;
    return v && v->is_number() && std::isfinite(v->get<double>()) ? v->get<double>() : fallback;
  };
  inrush["multiplier"] = inrushValue("multiplier", 1);
  inrush["ms"] = inrushValue("ms", 0);
  record["inrush"] = std::move(inrush);
  record["state"] = intoLight ? "on" : "off";
  // The profile is copied whole unless its type is the string "constant". A profile without a
  // string type is copied as well.
  if (const Json* profile = specField(entry, "profile"); profile && profile->is_object()) {
    auto type = profile->find("type");
    const bool constant = type != profile->end() && type->is_string() && type->get_ref<const std::string&>() == "constant";
    if (!constant) record["profile"] = *profile;  // a constant load stores no profile
  }
  // Critical is written only when true, and phases only when exactly 3, so ordinary appliances
  // carry neither field.
  if (const Json* critical = specField(entry, "critical"); critical && critical->is_boolean() && critical->get<bool>()) {
    record["critical"] = true;
  }
  if (specNumber(entry, "phases", 1) == 3) record["phases"] = 3;
  if (const Json* heating = specField(entry, "heating"); heating && heating->is_string()) record["heating"] = *heating;

  std::optional<Appliance> appliance = recordFromJson<Appliance>(std::move(record));
  if (!appliance) {
    result.error = entry.slug + " has no usable appliance settings";
    return result;
  }
  result.appliance = std::move(*appliance);
  result.ok = true;
  return result;
}

// Places the entry into a throwaway document, writes that document to JSON and reads it back. The
// reader's error message then names what a saved project would fail on.
std::string placementProblem(const CatalogEntry& entry) {
  Document doc = newDocument("check");
  if (isDeviceKind(entry.kind)) {
    NewDevice d = newDeviceFromEntry(doc, entry, 0);
    if (!d.ok) return d.error;
    // A rail long enough for any width the file allows keeps the check about the settings alone.
    doc.panel.rails[0].modules = 200;
    doc.panel.rails[0].devices.push_back(std::move(d.device));
  } else if (entry.kind == "busbar") {
    NewBusbar b = newTerminalBarFromEntry(doc, entry);
    if (!b.ok) return b.error;
    doc.panel.busbars.push_back(std::move(b.busbar));
  } else if (entry.kind == "appliance") {
    // An appliance must plug into a fixture that sits on a line. A 3-core, 2.5 mm², 10 m line with
    // a 16 A outlet "out1" gives it one to name.
    Line line;
    line.id = "l1";
    line.name = "l1";
    line.cable.cores = 3;
    line.cable.crossSectionMm2 = 2.5;
    line.cable.lengthM = 10;
    doc.lines.push_back(line);
    Fixture outlet;
    outlet.id = "out1";
    outlet.kind = "outlet";
    outlet.lineId = "l1";
    outlet.ratedA = 16;
    doc.fixtures.push_back(outlet);
    NewAppliance a = newApplianceFromEntry(doc, entry, "out1", false);
    if (!a.ok) return a.error;
    doc.appliances.push_back(std::move(a.appliance));
  } else if (sourceTypeOfEntry(entry)) {
    NewSource s = newSourceFromEntry(doc, entry);
    if (!s.ok) return s.error;
    // Inserts at insertAt, so a grid lands where the builder's ordering puts it.
    doc.sources.insert(doc.sources.begin() + static_cast<std::ptrdiff_t>(s.insertAt), std::move(s.source));
  } else {
    // Combs and kinds no builder handles report no problem.
    return {};
  }
  ReadResult read = readDocument(documentToJson(doc));
  return read.ok ? std::string() : entry.slug + ": " + read.error;
}

}  // namespace tarvel
