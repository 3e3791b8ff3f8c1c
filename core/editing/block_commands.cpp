// Placing ready-made blocks (see block_commands.h).
#include "editing/block_commands.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"
#include "editing/device_commands.h"
#include "editing/wire_commands.h"

namespace tarvel::editing {
namespace {

// Builds a wire from terminal `ka` of part `a` to terminal `kb` of part `b`, with cross-section
// and colour left unset; the part numbers are indexes into the block's `parts` list.
BlockWire wire(std::size_t a, const char* ka, std::size_t b, const char* kb) { return {{a, ka}, {b, kb}, {}, {}}; }

// The name and description come from the interface texts under "blocks.<key>.name" and
// "blocks.<key>.description", so key "intro1f" reads "blocks.intro1f.name"; wires and combs are
// left empty for the caller to fill.
Block named(const CommandTexts& texts, const char* id, const char* key, std::vector<std::string> parts) {
  Block b;
  b.id = id;
  b.name = texts.t(std::string("blocks.") + key + ".name").text;
  b.description = texts.t(std::string("blocks.") + key + ".description").text;
  b.parts = std::move(parts);
  return b;
}

// ---- reading a block given as JSON ----

std::optional<std::size_t> partIndex(const Json& v, std::size_t parts) {
  // JSON text gives every number as a double: an index is any whole number below the part count.
  if (!v.is_number()) return std::nullopt;
  const double i = v.get<double>();
  // Written as `!(i >= 0)` so that a NaN fails as well as a negative value; with 3 parts, 2.0
  // gives 2, while 2.5, 3 and -1 give none.
  if (!(i >= 0) || i != std::floor(i) || i >= static_cast<double>(parts)) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// A terminal must be exactly a two-element array such as [1, "L.in"]; the key is not checked
// against the part's terminals here, only the index against the part count.
std::optional<BlockTerminal> readTerminal(const Json& v, std::size_t parts) {
  if (!v.is_array() || v.size() != 2 || !v[1].is_string()) return std::nullopt;
  const auto part = partIndex(v[0], parts);
  if (!part) return std::nullopt;
  return BlockTerminal{*part, v[1].get<std::string>()};
}

// An absent or null field leaves `out` as it was and still succeeds; only a value that is present
// and not a string makes the whole block unreadable.
bool readText(const Json& v, const char* key, std::string& out) {
  const auto it = v.find(key);
  if (it == v.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

// The blocks are rebuilt on every call so their names follow the current interface language; every
// part index in their wires and combs refers to a position in the `parts` list just above it.
std::vector<Block> builtinBlocks(const CommandTexts& texts) {
  std::vector<Block> blocks;

  // Breaker, then relay, then RCD: line passes through all three, while both neutrals come
  // straight from the breaker's N.out, onto the relay's single "N" terminal and the RCD's "N.in".
  Block one = named(texts, "intro-1f", "intro1f", {"breaker.c40.2p", "relay.voltage.40a", "rcd.40a.30ma"});
  one.wires = {wire(0, "L.out", 1, "L.in"), wire(0, "N.out", 1, "N"), wire(1, "L.out", 2, "L.in"),
               wire(0, "N.out", 2, "N.in")};
  blocks.push_back(std::move(one));

  // Unlike the block above, the relay here has N.in and N.out, so the neutral runs through the
  // relay to the RCD.
  Block through = named(texts, "intro-1f-through", "intro1fThrough",
                        {"breaker.c40.2p", "relay.voltage.n.40a", "rcd.40a.30ma"});
  through.wires = {wire(0, "L.out", 1, "L.in"), wire(0, "N.out", 1, "N.in"), wire(1, "L.out", 2, "L.in"),
                   wire(1, "N.out", 2, "N.in")};
  blocks.push_back(std::move(through));

  Block three = named(texts, "intro-3f", "intro3f", {"breaker.c40.4p", "relay.voltage.3f.40a", "rcd.4p.40a.30ma"});
  // Each phase is wired breaker to relay and relay to RCD; `p` is taken as a std::string so that
  // `p + ".out"` concatenates rather than adding to a pointer.
  for (const std::string p : {"L1", "L2", "L3"}) {
    three.wires.push_back({{0, p + ".out"}, {1, p + ".in"}, {}, {}});
    three.wires.push_back({{1, p + ".out"}, {2, p + ".in"}, {}, {}});
  }
  // As in the single-phase incomer, the neutral skips the relay's through path: the breaker's
  // N.out feeds the relay's "N" and the RCD's "N.in" directly.
  three.wires.push_back(wire(0, "N.out", 1, "N"));
  three.wires.push_back(wire(0, "N.out", 2, "N.in"));
  blocks.push_back(std::move(three));

  // Only the first breaker is wired to the RCD; `comb` then joins the L.in of parts 1 to 4, which
  // PlaceBlock turns into one L comb, so the other three breakers are fed through it.
  Block group = named(texts, "rcd-group-4", "rcdGroup4",
                      {"rcd.40a.30ma", "breaker.b16.1p", "breaker.b16.1p", "breaker.b16.1p", "breaker.b16.1p"});
  group.wires = {wire(0, "L.out", 1, "L.in")};
  group.comb = {1, 2, 3, 4};
  blocks.push_back(std::move(group));
  return blocks;
}

// A linear search over a freshly built list; the match is moved out since the list is discarded
// afterwards.
std::optional<Block> builtinBlock(const CommandTexts& texts, std::string_view id) {
  for (auto& b : builtinBlocks(texts)) {
    if (b.id == id) return std::move(b);
  }
  return std::nullopt;
}

// Built-in blocks are searched first, so one of them shadows a user's own block with the same id;
// `ownBlocks` may be null, meaning the user has no blocks of their own.
std::optional<Block> findBlock(const CommandContext& context, std::string_view id) {
  if (auto b = builtinBlock(context.texts, id)) return b;
  if (context.ownBlocks) {
    for (const Block& b : *context.ownBlocks) {
      if (b.id == id) return b;
    }
  }
  return std::nullopt;
}

// Optional pieces are written only when present or non-empty, so a block read back by readBlock
// compares field for field with the one written.
Json blockJson(const Block& b) {
  auto terminal = [](const BlockTerminal& t) { return Json::array({t.part, t.key}); };
  Json out = {{"id", b.id}, {"name", b.name}, {"description", b.description}, {"parts", b.parts}};
  if (!b.settings.empty()) {
    Json settings = Json::array();
    for (const auto& s : b.settings) {
      // A part without settings is written as null rather than skipped, keeping the list's indexes
      // parallel to `parts`.
      if (!s) {
        settings.push_back(nullptr);
        continue;
      }
      Json one = Json::object();
      if (s->spec) one["spec"] = *s->spec;
      if (s->feed) one["feed"] = *s->feed;
      if (s->phaseOrder) one["phaseOrder"] = *s->phaseOrder;
      settings.push_back(std::move(one));
    }
    out["settings"] = std::move(settings);
  }
  Json wires = Json::array();
  for (const auto& w : b.wires) {
    Json wire = Json::array({terminal(w.from), terminal(w.to)});
    Json options = Json::object();
    if (w.crossSectionMm2) options["crossSectionMm2"] = *w.crossSectionMm2;
    if (w.color) options["color"] = *w.color;
    // A wire with no options stays a two-element [from, to] array, which readBlock accepts.
    if (!options.empty()) wire.push_back(std::move(options));
    wires.push_back(std::move(wire));
  }
  out["wires"] = std::move(wires);
  if (!b.comb.empty()) out["comb"] = b.comb;
  if (!b.combs.empty()) {
    Json combs = Json::array();
    for (const auto& c : b.combs) {
      Json teeth = Json::array();
      for (const auto& t : c.terminals) teeth.push_back(terminal(t));
      Json comb = {{"conductor", c.conductor}, {"terminals", std::move(teeth)}};
      if (c.group) comb["group"] = *c.group;
      combs.push_back(std::move(comb));
    }
    out["combs"] = std::move(combs);
  }
  return out;
}

// All or nothing: any malformed piece makes the whole block none. `parts` must be a non-empty
// array of strings, and its count bounds every part index read after it.
std::optional<Block> readBlock(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  Block b;
  if (!readText(v, "id", b.id) || !readText(v, "name", b.name) || !readText(v, "description", b.description)) {
    return std::nullopt;
  }
  const auto parts = v.find("parts");
  if (parts == v.end() || !parts->is_array() || parts->empty()) return std::nullopt;
  for (const auto& p : *parts) {
    if (!p.is_string()) return std::nullopt;
    b.parts.push_back(p.get<std::string>());
  }
  const std::size_t n = b.parts.size();
  if (const auto settings = v.find("settings"); settings != v.end() && !settings->is_null()) {
    // Settings may be shorter than the parts, with the missing tail meaning no settings, but never
    // longer.
    if (!settings->is_array() || settings->size() > n) return std::nullopt;
    for (const auto& s : *settings) {
      if (s.is_null()) {
        // A null entry becomes an empty optional so later entries keep their part index.
        b.settings.emplace_back();
        continue;
      }
      if (!s.is_object()) return std::nullopt;
      BlockPartSettings ps;
      if (const auto spec = s.find("spec"); spec != s.end() && !spec->is_null()) {
        if (!spec->is_object()) return std::nullopt;
        // Only its being an object is checked here; PlaceBlock's constructor drops a part whose
        // spec the device record cannot take.
        ps.spec = *spec;
      }
      if (const auto feed = s.find("feed"); feed != s.end() && !feed->is_null()) {
        // "bottom" is the only feed value accepted; any other string refuses the block.
        if (!feed->is_string() || feed->get<std::string>() != "bottom") return std::nullopt;
        ps.feed = "bottom";
      }
      if (const auto order = s.find("phaseOrder"); order != s.end() && !order->is_null()) {
        std::vector<std::string> o;
        if (!order->is_array()) return std::nullopt;
        for (const auto& x : *order) {
          if (!x.is_string()) return std::nullopt;
          o.push_back(x.get<std::string>());
        }
        // The order must be an array of strings and also pass isValidPhaseOrder.
        if (!isValidPhaseOrder(o)) return std::nullopt;
        ps.phaseOrder = std::move(o);
      }
      b.settings.push_back(std::move(ps));
    }
  }
  if (const auto wires = v.find("wires"); wires != v.end() && !wires->is_null()) {
    if (!wires->is_array()) return std::nullopt;
    for (const auto& w : *wires) {
      // A wire is [from, to] or [from, to, options], and the options may be null or an object.
      if (!w.is_array() || w.size() < 2 || w.size() > 3) return std::nullopt;
      const auto from = readTerminal(w[0], n), to = readTerminal(w[1], n);
      if (!from || !to) return std::nullopt;
      BlockWire bw{*from, *to, {}, {}};
      if (w.size() == 3 && !w[2].is_null()) {
        if (!w[2].is_object()) return std::nullopt;
        if (const auto cs = w[2].find("crossSectionMm2"); cs != w[2].end() && !cs->is_null()) {
          if (!cs->is_number()) return std::nullopt;
          // Any number is taken as the cross-section; no range is checked here.
          bw.crossSectionMm2 = cs->get<double>();
        }
        if (const auto c = w[2].find("color"); c != w[2].end() && !c->is_null()) {
          if (!c->is_string()) return std::nullopt;
          bw.color = c->get<std::string>();
        }
      }
      b.wires.push_back(std::move(bw));
    }
  }
  if (const auto comb = v.find("comb"); comb != v.end() && !comb->is_null()) {
    if (!comb->is_array()) return std::nullopt;
    for (const auto& i : *comb) {
      const auto part = partIndex(i, n);
      if (!part) return std::nullopt;
      b.comb.push_back(*part);
    }
  }
  if (const auto combs = v.find("combs"); combs != v.end() && !combs->is_null()) {
    if (!combs->is_array()) return std::nullopt;
    for (const auto& c : *combs) {
      if (!c.is_object()) return std::nullopt;
      BlockComb bc;
      const auto conductor = c.find("conductor");
      const auto terminals = c.find("terminals");
      if (conductor == c.end() || !conductor->is_string() || terminals == c.end() || !terminals->is_array()) {
        return std::nullopt;
      }
      bc.conductor = conductor->get<std::string>();
      for (const auto& t : *terminals) {
        const auto bt = readTerminal(t, n);
        if (!bt) return std::nullopt;
        bc.terminals.push_back(*bt);
      }
      if (const auto g = c.find("group"); g != c.end() && !g->is_null()) {
        if (!g->is_number()) return std::nullopt;
        // Combs that carry the same group number are joined into one group when the block is
        // placed.
        bc.group = g->get<double>();
      }
      b.combs.push_back(std::move(bc));
    }
  }
  // Every comb must join at least two terminals: one of its own, or one of a group that has two.
  if (b.comb.size() == 1) return std::nullopt;
  // Teeth are summed over all records sharing a group number: two grouped records of one tooth
  // each total 2 and pass, while a lone grouped record with one tooth fails. A grouped record with
  // no teeth fails even when its group has enough.
  std::unordered_map<double, std::size_t> groupTeeth;
  for (const auto& c : b.combs) {
    if (c.group) groupTeeth[*c.group] += c.terminals.size();
  }
  for (const auto& c : b.combs) {
    if (c.group ? (c.terminals.empty() || groupTeeth[*c.group] < 2) : c.terminals.size() < 2) return std::nullopt;
  }
  return b;
}

// ---- PlaceBlock ----

PlaceBlock::PlaceBlock(const CommandTexts& texts, Block block, std::vector<std::optional<CatalogEntry>> items,
                       std::string railId, double position)
    : Command(texts.t("commands.block.place", {{"name", block.name}})),
      texts_(texts),
      block_(std::move(block)),
      items_(std::move(items)),
      railId_(std::move(railId)),
      position_(position) {
  // A part the board could not read back (settings the device record cannot take) counts as missing.
  for (auto& item : items_) {
    // Entries that are already none stay none and are padded or trimmed below.
    if (!item) continue;
    // An object spec without "kind" gets the entry's kind before it is read back as a rail device.
    if (item->spec.is_object() && !item->spec.contains("kind")) item->spec["kind"] = item->kind;
    // A part whose settings cannot be read as a rail device, or that has a placement problem,
    // becomes none, so validate and build refuse it as missing.
    if (!railDeviceSpec(*item) || !placementProblem(*item).empty()) item.reset();
  }
  // Fewer entries than parts leaves the tail none, so the block is refused; extra entries are
  // dropped.
  items_.resize(block_.parts.size());
}

// The dereference of railDeviceSpec is sound because the constructor turned every entry it cannot
// read into none. Parts of 2, 1 and 2 modules give 5.
double PlaceBlock::totalWidth() const {
  double total = 0;
  for (const auto& item : items_) {
    if (!item) return 0;
    total += moduleWidth(*railDeviceSpec(*item));
  }
  return total;
}

// Works on a copy of the document, using the same commands as hand edits, each validated against
// the document built so far. The first refusal returns its result together with the partly built
// document, which apply discards.
PlaceBlock::Build PlaceBlock::build(const Document& d) const {
  Build b{CommandResult::success(), d};
  auto fail = [&](CommandResult r) {
    b.result = std::move(r);
    return b;
  };
  // 1. The parts side by side, each placed as the user would place it.
  std::vector<std::string> ids;
  // Each part starts where the previous one ends: starting at 4 with widths 2 and 1, the parts go
  // at 4 and 6, and a third would go at 7.
  double p = position_;
  for (const auto& item : items_) {
    if (!item) return fail(refuse(texts_.t("commands.block.missing")));
    const PlaceDevice place(texts_, *item, railId_, p);
    if (CommandResult r = place.validate(b.document); !r.ok) return fail(std::move(r));
    // idFor is asked before apply, to learn the id the device is about to get; `ids` stays
    // parallel to `parts` for the steps below.
    ids.push_back(*place.idFor(b.document));
    b.document = place.apply(b.document);
    p += moduleWidth(*railDeviceSpec(*item));
  }
  // 2. Supply side and phase order of the parts that set them.
  for (std::size_t i = 0; i < block_.settings.size() && i < ids.size(); ++i) {
    const auto& s = block_.settings[i];
    // The spec setting already reached the part through its catalog entry; only feed and phase
    // order are set here, on the placed device found by its id on any rail.
    if (!s || (!s->feed && !s->phaseOrder)) continue;
    for (auto& rail : b.document.panel.rails) {
      for (auto& dev : rail.devices) {
        if (dev.id != ids[i]) continue;
        if (s->feed) dev.feed = s->feed;
        if (s->phaseOrder) dev.phaseOrder = s->phaseOrder;
      }
    }
  }
  // Turns a block terminal into a document terminal reference through the id the part was placed
  // under.
  auto ref = [&](const BlockTerminal& t) { return terminalRef(ids[t.part], t.key); };
  // 3. The wires, under the same rules as wires drawn by hand.
  for (const auto& w : block_.wires) {
    WireOptions options;
    options.crossSectionMm2 = w.crossSectionMm2;
    options.color = w.color;
    // A wire that ConnectWire refuses refuses the whole block.
    const ConnectWire connect(texts_, ref(w.from), ref(w.to), options);
    if (CommandResult r = connect.validate(b.document); !r.ok) return fail(std::move(r));
    b.document = connect.apply(b.document);
  }
  // 4. The combs. Their teeth are where the block's maker put them; each still has to name a real
  // terminal of the placed parts, or the board would point at nothing.
  std::vector<BlockComb> combs;
  // The short `comb` form expands to an L comb over the L.in of each listed part, placed ahead of
  // the explicit combs.
  if (!block_.comb.empty()) {
    BlockComb l{"L", {}, std::nullopt};
    for (const auto i : block_.comb) l.terminals.push_back({i, "L.in"});
    combs.push_back(std::move(l));
  }
  combs.insert(combs.end(), block_.combs.begin(), block_.combs.end());
  // Built once after every part and wire is in; each comb tooth must be found in it.
  const TerminalRegistry registry = terminalRegistry(b.document);
  std::unordered_map<double, std::string> groups;
  for (const auto& c : combs) {
    Busbar bar;
    // The id set is taken from the current document on each pass, after the previous comb has been
    // pushed, so each comb is handed a fresh id.
    bar.id = nextId("comb", elementIdSet(b.document));
    bar.kind = "comb";
    bar.conductor = c.conductor;
    std::vector<std::string> teeth;
    for (const auto& t : c.terminals) {
      const std::string r = ref(t);
      if (!registry.find(r)) return fail(refuse(texts_.t("commands.notFound.terminal")));
      teeth.push_back(r);
    }
    bar.terminals = std::move(teeth);
    if (c.group) {
      // The first comb with a given group number lends its own id as the group id, and later ones
      // reuse it: group numbers 1, 1, 2 give the first, the first and the third comb's id.
      const auto [it, first] = groups.emplace(*c.group, bar.id);
      bar.group = it->second;
    }
    b.document.panel.busbars.push_back(std::move(bar));
  }
  return b;
}

// The cheap checks come first (rail, every part present, total width fits at the position), and
// then the full build, which runs every command's own validation.
CommandResult PlaceBlock::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  for (const auto& item : items_) {
    if (!item) return refuse(texts_.t("commands.block.missing"));
  }
  const double width = totalWidth();
  if (!fitsOnRail(*rail, width, position_)) return refuse(texts_.t("commands.block.noRoom", {{"n", width}}));
  return build(d).result;
}

// The build runs again here; a failed build leaves the document unchanged.
Document PlaceBlock::apply(const Document& d) const {
  Build b = build(d);
  if (!b.result.ok) return d;
  return std::move(b.document);
}

}  // namespace tarvel::editing
