// Generated boards for the benchmarks (see bench_boards.h).
#include "bench_boards.h"

#include <fstream>
#include <sstream>
#include <string>

#include "document/read_document.h"

namespace tarvel::bench {

// Builds the project JSON directly. Devices are packed onto 36-module rails by place, and every
// connection becomes a numbered wire (w1, w2, …) from "id:pin" to "id:pin".
Json makeBoard(const BoardSize& size) {
  Json doc = Json::object();
  doc["schemaVersion"] = 1;
  doc["meta"] = Json::object({{"name", "Bench board"}, {"nominalVoltageV", 230}, {"phaseSystem", "three"}});
  doc["sources"] = Json::array({Json::object({{"id", "grid"}, {"type", "grid"}, {"voltageV", 230}, {"frequencyHz", 50},
                                              {"impedanceOhm", 0.3}, {"available", true}, {"phases", 3}})});
  Json rails = Json::array();
  Json wires = Json::array();
  Json lines = Json::array();
  Json fixtures = Json::array();
  Json appliances = Json::array();
  int wireCount = 0;
  auto wire = [&](const std::string& from, const std::string& to) {
    wires.push_back(Json::object({{"id", "w" + std::to_string(++wireCount)}, {"from", from}, {"to", to},
                                  {"crossSectionMm2", 2.5}, {"color", "brown"}}));
  };
  int position = 0;
  // Opens a new rail when there is none yet or the device would overrun module 36; e.g. at
  // position 35 a 2-module breaker starts the next rail at position 0.
  auto place = [&](const std::string& id, Json spec, int width) {
    if (rails.empty() || position + width > 36) {
      rails.push_back(Json::object({{"id", "r" + std::to_string(rails.size() + 1)}, {"name", "Rail"}, {"modules", 36},
                                    {"devices", Json::array()}}));
      position = 0;
    }
    rails.back()["devices"].push_back(Json::object(
        {{"id", id}, {"catalogRef", "bench"}, {"spec", std::move(spec)}, {"position", position}, {"state", "on"}}));
    position += width;
  };
  auto breaker = [](const char* poles, double rated) {
    return Json::object({{"kind", "breaker"}, {"ratedA", rated}, {"poles", poles}, {"curve", "C"}});
  };

  int devices = 0;
  place("qf0", breaker("3P", 63), 3);
  ++devices;
  for (const char* p : {"L1", "L2", "L3"}) wire(std::string("grid:") + p, std::string("qf0:") + p + ".in");
  // Both buses have 64 pins; pin 1 of each takes the grid's N or PE, and the loops below hand out
  // the rest.
  Json busbars = Json::array({Json::object({{"id", "nbus"}, {"kind", "bus"}, {"conductor", "N"}, {"pins", 64}}),
                              Json::object({{"id", "pebus"}, {"kind", "bus"}, {"conductor", "PE"}, {"pins", 64}})});
  wire("grid:N", "nbus:N.1");
  wire("grid:PE", "pebus:PE.1");

  int appliance = 0;
  std::string rcd;
  for (int l = 0; l < size.lines; ++l) {
    if (l % 6 == 0) {
      rcd = "rcd" + std::to_string(l / 6 + 1);
      place(rcd, Json::object({{"kind", "rcd"}, {"ratedA", 40}, {"poles", "2P"}, {"residualMa", 30}}), 2);
      ++devices;
      const std::string phase = "L" + std::to_string(l / 6 % 3 + 1);
      wire("qf0:" + phase + ".out", rcd + ":L.in");
      wire("nbus:N." + std::to_string(l / 6 + 2), rcd + ":N.in");
    }
    const std::string qf = "qf" + std::to_string(l + 1);
    place(qf, breaker("1P+N", 16), 2);
    ++devices;
    wire(rcd + ":L.out", qf + ":L.in");
    wire(rcd + ":N.out", qf + ":N.in");
    const std::string line = "l" + std::to_string(l + 1);
    lines.push_back(Json::object({{"id", line}, {"name", "Circuit " + std::to_string(l + 1)},
                                  {"cable", Json::object({{"cores", 3}, {"crossSectionMm2", 2.5}, {"lengthM", 10 + l % 7 * 5}})}}));
    wire(qf + ":L.out", line + ":L.start");
    wire(qf + ":N.out", line + ":N.start");
    wire("pebus:PE." + std::to_string(l % 60 + 2), line + ":PE.start");
    // Appliances spread evenly over the lines, each in an outlet of its own.
    const int here = size.appliances / size.lines + (l < size.appliances % size.lines ? 1 : 0);
    for (int k = 0; k < here; ++k) {
      const std::string out = "out" + std::to_string(++appliance);
      fixtures.push_back(Json::object({{"id", out}, {"kind", "outlet"}, {"lineId", line}, {"ratedA", 16}}));
      Json a = Json::object({{"id", "load-" + std::to_string(appliance)}, {"catalogRef", "bench"}, {"fixtureId", out},
                             {"powerW", 50 + appliance * 37 % 400}, {"powerFactor", appliance % 3 == 0 ? 0.85 : 1.0},
                             {"inrush", Json::object({{"multiplier", 3}, {"ms", 300}})}, {"state", "on"}});
      if (appliance % 4 == 0) a["profile"] = Json::object({{"type", "cycle"}, {"onS", 600}, {"offS", 1200}});
      appliances.push_back(std::move(a));
    }
  }
  // Indicators fill the gap to size.devices. For kLarge, 1 main breaker + 10 RCDs + 60 breakers =
  // 71 devices, so 79 indicators are added, on N pins 64 down to 15. When the count is already
  // reached, none are added.
  for (int i = 0; devices < size.devices; ++i, ++devices) {
    const std::string hl = "hl" + std::to_string(i + 1);
    place(hl, Json::object({{"kind", "indicator"}, {"ratedA", 2}}), 1);
    wire("qf0:L" + std::to_string(i % 3 + 1) + ".out", hl + ":L");
    wire("nbus:N." + std::to_string(64 - i % 50), hl + ":N");
  }
  doc["panel"] = Json::object({{"rails", std::move(rails)}, {"busbars", std::move(busbars)}});
  doc["wires"] = std::move(wires);
  doc["lines"] = std::move(lines);
  doc["fixtures"] = std::move(fixtures);
  doc["appliances"] = std::move(appliances);
  doc["rooms"] = Json::array();
  doc["scenarios"] = Json::array();
  return doc;
}

// The reader's result is moved into a shared const Document, so every benchmark reading it shares
// one copy.
std::shared_ptr<const Document> boardDocument(const BoardSize& size) {
  auto read = readDocument(makeBoard(size));
  if (!read.ok) return nullptr;
  return std::make_shared<const Document>(std::move(read.document));
}

const i18n::Messages& benchMessages() {
  // Built once on first use from the locale files under TARVEL_SOURCE_ROOT, Ukrainian then
  // English, with English set as the current locale.
  static const i18n::Messages messages = [] {
    i18n::Messages m;
    for (const char* code : {"uk", "en"}) {
      std::ifstream in(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/" + code + ".json", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      m.load(code, text.str());
    }
    m.setLocale("en");
    return m;
  }();
  return messages;
}

}  // namespace tarvel::bench
