// Compact undo snapshots (see compact_snapshot.h).
#include "editing/compact_snapshot.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvel::editing {

template <class T>
using Piece = std::shared_ptr<const T>;
template <class T>
using Pieces = std::shared_ptr<const std::vector<Piece<T>>>;

// One piece for the meta and one for the plan, and one shared vector of pieces for each list;
// rails and busbars are taken from the document's panel. Pieces are const, so snapshots can hold
// the same piece without copying it.
struct CompactDocument {
  Piece<Meta> meta;
  Pieces<Source> sources;
  Pieces<Rail> rails;
  Pieces<Busbar> busbars;
  Pieces<Wire> wires;
  Pieces<Line> lines;
  Pieces<Fixture> fixtures;
  Pieces<Appliance> appliances;
  Pieces<Room> rooms;
  Pieces<Scenario> scenarios;
  Pieces<Variant> variants;
  Pieces<Panel> panels;
  Piece<std::optional<Plan>> plan;
};

namespace {

// Gives back the previous pointer when the values are equal, so an equal pointer means an
// unchanged value.
template <class T>
Piece<T> shareOne(const T& now, const Piece<T>& before) {
  if (before && *before == now) return before;
  return std::make_shared<const T>(now);
}

// Records are matched with the previous snapshot's by position when the ids agree (the common
// case: nothing inserted before them), else by id; an equal record is the previous piece itself.
// A list whose pieces are all the previous ones is the previous list itself.
template <class T>
Pieces<T> shareList(const std::vector<T>& now, const Pieces<T>& before) {
  std::vector<Piece<T>> out;
  out.reserve(now.size());
  // Starts true only when a previous list of the same size exists. Every position must then hold
  // the very previous piece, and that size check keeps the read of (*before)[i] in bounds.
  bool sameList = before && before->size() == now.size();
  // Built lazily, on the first position whose id differs. Its keys are views of the previous
  // records' ids, which stay alive because `before` holds those records.
  std::unordered_map<std::string_view, const Piece<T>*> byId;
  bool indexed = false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const T& record = now[i];
    const Piece<T>* match = nullptr;
    if (before) {
      // Example: previous ids [a,b,c], now [x,a,b,c]. Position 0 does not match, so the index is
      // built, and a, b and c are each found by id.
      if (i < before->size() && (*before)[i]->id == record.id) {
        match = &(*before)[i];
      } else {
        if (!indexed) {
          for (const auto& p : *before) byId.emplace(p->id, &p);
          indexed = true;
        }
        const auto it = byId.find(record.id);
        if (it != byId.end()) match = it->second;
      }
    }
    // A record matched by id but changed in content gets a fresh piece.
    if (match && **match == record) out.push_back(*match);
    else out.push_back(std::make_shared<const T>(record));
    sameList = sameList && out.back() == (*before)[i];
  }
  // Returning the previous vector itself lets snapshots of an unchanged list share the whole
  // vector, not just its pieces.
  if (sameList) return before;
  return std::make_shared<const std::vector<Piece<T>>>(std::move(out));
}

template <class T>
std::vector<T> restoreList(const Pieces<T>& pieces) {
  std::vector<T> out;
  out.reserve(pieces->size());
  for (const auto& p : *pieces) out.push_back(*p);
  return out;
}

template <class T>
void countShared(const Pieces<T>& a, const Pieces<T>& b, SharedPieces& n) {
  // Used as a set of a's piece addresses; the int values are never read. Only b's pieces are
  // counted in the total.
  std::unordered_map<const T*, int> inA;
  for (const auto& p : *a) inA.emplace(p.get(), 0);
  for (const auto& p : *b) {
    ++n.total;
    if (inA.count(p.get()) != 0) ++n.shared;
  }
}

}  // namespace

CompactPtr compactDocument(const Document& d, const CompactDocument* previous) {
  auto c = std::make_shared<CompactDocument>();
  // With no previous snapshot every piece is null, so each shareOne and shareList call makes fresh
  // pieces.
  const CompactDocument empty;
  const CompactDocument& p = previous ? *previous : empty;
  c->meta = shareOne(d.meta, p.meta);
  c->sources = shareList(d.sources, p.sources);
  c->rails = shareList(d.panel.rails, p.rails);
  c->busbars = shareList(d.panel.busbars, p.busbars);
  c->wires = shareList(d.wires, p.wires);
  c->lines = shareList(d.lines, p.lines);
  c->fixtures = shareList(d.fixtures, p.fixtures);
  c->appliances = shareList(d.appliances, p.appliances);
  c->rooms = shareList(d.rooms, p.rooms);
  c->scenarios = shareList(d.scenarios, p.scenarios);
  c->variants = shareList(d.variants, p.variants);
  c->panels = shareList(d.panels, p.panels);
  c->plan = shareOne(d.plan, p.plan);
  return c;
}

// Dereferences every piece, so it needs a snapshot made by compactDocument, where all of them are
// set.
Document restoreDocument(const CompactDocument& c) {
  Document d;
  d.meta = *c.meta;
  d.sources = restoreList(c.sources);
  d.panel.rails = restoreList(c.rails);
  d.panel.busbars = restoreList(c.busbars);
  d.wires = restoreList(c.wires);
  d.lines = restoreList(c.lines);
  d.fixtures = restoreList(c.fixtures);
  d.appliances = restoreList(c.appliances);
  d.rooms = restoreList(c.rooms);
  d.scenarios = restoreList(c.scenarios);
  d.variants = restoreList(c.variants);
  d.panels = restoreList(c.panels);
  d.plan = *c.plan;
  return d;
}

SharedPieces sharedPieces(const CompactDocument& a, const CompactDocument& b) {
  SharedPieces n;
  // The meta and the plan count as two pieces, shared when both snapshots hold the same pointer.
  n.total += 2;
  n.shared += (a.meta == b.meta ? 1 : 0) + (a.plan == b.plan ? 1 : 0);
  countShared(a.sources, b.sources, n);
  countShared(a.rails, b.rails, n);
  countShared(a.busbars, b.busbars, n);
  countShared(a.wires, b.wires, n);
  countShared(a.lines, b.lines, n);
  countShared(a.fixtures, b.fixtures, n);
  countShared(a.appliances, b.appliances, n);
  countShared(a.rooms, b.rooms, n);
  countShared(a.scenarios, b.scenarios, n);
  countShared(a.variants, b.variants, n);
  countShared(a.panels, b.panels, n);
  return n;
}

}  // namespace tarvel::editing
