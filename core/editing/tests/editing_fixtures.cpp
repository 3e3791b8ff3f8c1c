// Test helpers for the editing commands (see editing_fixtures.h).
#include "editing_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "catalog/catalog.h"
#include "document/new_document.h"
#include "document/record_json.h"

namespace tarvel::editing::testing {
namespace {

std::string readCatalogue(const std::string& locale) {
  // The catalogue is read from the source tree, found through TARVEL_SOURCE_ROOT, in binary mode
  // so its bytes arrive unchanged. A missing file throws instead of yielding empty texts.
  std::ifstream in(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/" + locale + ".json", std::ios::binary);
  if (!in) throw std::runtime_error("no catalogue " + locale);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const i18n::Messages& englishMessages() {
  // Built once on first use. Both the uk and en catalogues are loaded and English is selected, and
  // a refused catalogue throws, so a broken catalogue fails the first test that needs texts.
  static const i18n::Messages messages = [] {
    i18n::Messages m;
    for (const char* l : {"uk", "en"}) {
      if (!m.load(l, readCatalogue(l)).ok) throw std::runtime_error("catalogue refused");
    }
    m.setLocale("en");
    return m;
  }();
  return messages;
}

// Returns a new CommandTexts over the one shared message set on each call.
CommandTexts englishTexts() { return CommandTexts(englishMessages()); }

CatalogEntry itemOf(const std::string& slug, const std::string& kind, Json spec) {
  CatalogEntry item;
  item.slug = slug;
  item.kind = kind;
  // The display name is set to the slug, so labels built from a test item show its slug.
  item.name = slug;
  item.spec = std::move(spec);
  return item;
}

CatalogEntry builtinItem(const std::string& slug) {
  // Throws when the slug is not in the built-in catalog, so a mistyped slug in a test stops it at
  // once.
  const CatalogEntry* e = builtinCatalog().find(slug);
  if (!e) throw std::runtime_error("no catalog entry " + slug);
  return *e;
}

CatalogEntry breakerItem(double ratedA, const std::string& poles) {
  // The rating is cut to an integer for the slug: breakerItem(16, "1p") gives breaker.c16.1p, and
  // breakerItem(6.3, "1p") would give breaker.c6.1p. The curve is always C.
  return itemOf("breaker.c" + std::to_string(static_cast<int>(ratedA)) + "." + poles, "breaker",
                {{"kind", "breaker"}, {"ratedA", ratedA}, {"poles", poles}, {"curve", "C"}});
}

CatalogEntry blankItem() { return builtinItem("blank.1m"); }

DeviceSpec breakerSpec(double ratedA, const std::string& poles) {
  DeviceSpec s;
  s.kind = "breaker";
  s.ratedA = ratedA;
  s.poles = poles;
  s.curve = "C";
  return s;
}

DeviceSpec widthSpec(double width) {
  // A 16 A single-pole curve C breaker whose width alone is chosen, for tests that care only about
  // space on a rail.
  DeviceSpec s = breakerSpec(16, "1P");
  s.widthModules = width;
  return s;
}

Board::Board() {
  // The rails of the new document are cleared so that each rail() call adds exactly one.
  // Everything else from newDocument stays, such as the sources that the display-label test copies
  // from d.sources[0].
  doc_ = newDocument("Test board");
  doc_.panel.rails.clear();
}

Board& Board::rail(const std::string& id, double modules, std::optional<std::string> panelId) {
  Rail r;
  r.id = id;
  // The default name "Rail " + id is what tests read back as "Rail r1".
  r.name = "Rail " + id;
  r.modules = modules;
  r.panelId = std::move(panelId);
  doc_.panel.rails.push_back(std::move(r));
  return *this;
}

// Appends to the rail added last, so at least one rail() call must come first. The catalog
// reference is the spec kind plus ".test", for example breaker.test.
Board& Board::device(const std::string& id, const DeviceSpec& spec, double position, const std::string& state) {
  Device d;
  d.id = id;
  d.catalogRef = spec.kind + ".test";
  d.spec = spec;
  d.position = position;
  d.state = state;
  doc_.panel.rails.back().devices.push_back(std::move(d));
  return *this;
}

Board& Board::wire(const std::string& id, const std::string& from, const std::string& to) {
  // Every test wire is 2.5 mm² and brown. Its endpoints are stored as given, with no check.
  Wire w;
  w.id = id;
  w.from = from;
  w.to = to;
  w.crossSectionMm2 = 2.5;
  w.color = "brown";
  doc_.wires.push_back(std::move(w));
  return *this;
}

Board& Board::comb(const std::string& id, std::vector<std::string> terminals, std::optional<std::string> group) {
  // Combs are always on conductor L; the terminals and optional group are taken as given.
  Busbar b;
  b.id = id;
  b.kind = "comb";
  b.conductor = "L";
  b.terminals = std::move(terminals);
  b.group = std::move(group);
  doc_.panel.busbars.push_back(std::move(b));
  return *this;
}

Board& Board::line(const std::string& id, std::optional<std::string> feeds) {
  Line l;
  l.id = id;
  // The default name "Circuit " + id is the name the display-label test expects for l1. Each
  // circuit gets a 3-core 2.5 mm² cable 15 m long.
  l.name = "Circuit " + id;
  l.cable.cores = 3;
  l.cable.crossSectionMm2 = 2.5;
  l.cable.lengthM = 15;
  l.feeds = std::move(feeds);
  doc_.lines.push_back(std::move(l));
  return *this;
}

Board& Board::fixture(const std::string& id, const std::string& kind, const std::string& lineId) {
  Fixture f;
  f.id = id;
  f.kind = kind;
  f.lineId = lineId;
  // Only outlets get a rating, 16 A; other kinds leave ratedA unset.
  if (kind == "outlet") f.ratedA = 16;
  doc_.fixtures.push_back(std::move(f));
  return *this;
}

Board& Board::appliance(const std::string& id, const std::string& fixtureId) {
  // Every appliance is a 2000 W kettle placed "off". The store test shows that load switches on
  // such a lamp on a light point.
  Appliance a;
  a.id = id;
  a.catalogRef = "appliance.kettle";
  a.fixtureId = fixtureId;
  a.powerW = 2000;
  a.state = "off";
  doc_.appliances.push_back(std::move(a));
  return *this;
}

Board& Board::panel(const std::string& id, const std::string& name, const std::string& kind) {
  // The first call also adds the implicit panel "main", named "Panel", ahead of the requested one,
  // so any board with panels lists main first.
  if (doc_.panels.empty()) doc_.panels.push_back(Panel{"main", "Panel", "main", std::nullopt, Json()});
  doc_.panels.push_back(Panel{id, name, kind, std::nullopt, Json()});
  return *this;
}

std::vector<std::string> deviceIds(const Document& d, const std::string& railId) {
  // Ids come in rail order; an unknown rail id gives an empty list.
  std::vector<std::string> ids;
  for (const auto& r : d.panel.rails) {
    if (r.id != railId) continue;
    for (const auto& dev : r.devices) ids.push_back(dev.id);
  }
  return ids;
}

std::vector<double> devicePositions(const Document& d, const std::string& railId) {
  std::vector<double> out;
  for (const auto& r : d.panel.rails) {
    if (r.id != railId) continue;
    for (const auto& dev : r.devices) out.push_back(dev.position);
  }
  return out;
}

std::vector<std::string> wireIds(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& w : d.wires) ids.push_back(w.id);
  return ids;
}

std::vector<std::string> busbarIds(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& b : d.panel.busbars) ids.push_back(b.id);
  return ids;
}

Document applied(const Command& c, const Document& d) {
  // A refusal records a non-fatal failure but the command is still applied, so the test also
  // reports whatever differs afterwards.
  const CommandResult r = c.validate(d);
  EXPECT_TRUE(r.ok) << c.label() << ": " << r.reason;
  return c.apply(d);
}

}  // namespace tarvel::editing::testing
