// Commands on sources and phase conventions (see source_commands.h).
#include "editing/source_commands.h"

#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/terminals.h"
#include "document/wire_conventions.h"
#include "editing/board_edits.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Both finders return the first source with that id, or null. This one reads a const document;
// sourceIn gives a mutable pointer into a copy.
const Source* sourceOf(const Document& d, const std::string& id) {
  for (const auto& s : d.sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

Source* sourceIn(Document& d, const std::string& id) {
  for (auto& s : d.sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Only a stored value of exactly 3 counts as three phases. An unset value or any other number
// counts as one. Example: 3.0 gives 3, while absent or 1.0 gives 1.
int phaseCount(const Source& s) { return s.phases == 3.0 ? 3 : 1; }

// Falls back to "modern" colours and "L" names when the record or the field is absent. This
// matches SetPhaseStyle, which stores only non-default values.
std::string effective(const std::optional<PhaseSettings>& p, bool colours) {
  if (!p) return colours ? "modern" : "L";
  const auto& v = colours ? p->colors : p->names;
  return v ? *v : std::string(colours ? "modern" : "L");
}

}  // namespace

// ---- AddSource ----

AddSource::AddSource(const CommandTexts& texts, CatalogEntry item, std::optional<Point> at)
    : Command(texts.t("commands.add", {{"name", displayName(item, texts.language())}})),
      texts_(texts),
      item_(std::move(item)),
      at_(std::move(at)) {}

CommandResult AddSource::validate(const Document& d) const {
  // validate, apply and idFor each call newSourceFromEntry on the document they are given. Given
  // the same document, they agree on the new id and the insert position.
  if (!sourceTypeOfEntry(item_) || !newSourceFromEntry(d, item_, at_).ok) {
    return refuse(texts_.t("commands.source.notSource"));
  }
  return CommandResult::success();
}

Document AddSource::apply(const Document& d) const {
  Document next = d;
  NewSource made = newSourceFromEntry(d, item_, at_);
  if (!made.ok) return next;
  // `insertAt` is an index into sources chosen by newSourceFromEntry, not always the end.
  next.sources.insert(next.sources.begin() + static_cast<std::ptrdiff_t>(made.insertAt), std::move(made.source));
  return next;
}

std::optional<std::string> AddSource::idFor(const Document& d) const {
  NewSource made = newSourceFromEntry(d, item_, at_);
  if (!made.ok) return std::nullopt;
  return made.source.id;
}

// ---- RemoveSource ----

RemoveSource::RemoveSource(const CommandTexts& texts, std::string sourceId)
    : Command(texts.t("commands.source.remove", {{"id", sourceId}})), texts_(texts), sourceId_(std::move(sourceId)) {}

CommandResult RemoveSource::validate(const Document& d) const {
  if (!sourceOf(d, sourceId_)) return refuse(texts_.t("commands.notFound.source"));
  return CommandResult::success();
}

Document RemoveSource::apply(const Document& d) const {
  Document next = d;
  const Source* s = sourceOf(d, sourceId_);
  if (!s) return next;
  // Read from the original document before erasing, because `s` points into `d`.
  const bool grid = s->type == "grid";
  std::erase_if(next.sources, [&](const Source& x) { return x.id == sourceId_; });
  // A wire goes when either of its ends is a terminal owned by this source.
  std::erase_if(next.wires, [&](const Wire& w) {
    return parseTerminalRef(w.from).ownerId == sourceId_ || parseTerminalRef(w.to).ownerId == sourceId_;
  });
  // The phase system follows the grids: without its only three-phase grid the project is single-phase.
  if (grid) updatePhaseSystem(next);
  return next;
}

// ---- SetSourcePhases ----

SetSourcePhases::SetSourcePhases(const CommandTexts& texts, std::string sourceId, int phases)
    : Command(texts.t(phases == 3 ? "commands.phase.three" : "commands.phase.one")),
      texts_(texts),
      sourceId_(std::move(sourceId)),
      phases_(phases) {}

// Only grids and generators qualify; any other source is refused as not found. Asking for the
// count it already has is refused as nothing changed.
CommandResult SetSourcePhases::validate(const Document& d) const {
  const Source* s = sourceOf(d, sourceId_);
  if (!s || (s->type != "grid" && s->type != "generator")) return refuse(texts_.t("commands.notFound.source"));
  if (phaseCount(*s) == phases_) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetSourcePhases::apply(const Document& d) const {
  Document next = d;
  Source* s = sourceIn(next, sourceId_);
  // Repeats validate's checks, so calling apply without validating returns an unchanged copy.
  if (!s || (s->type != "grid" && s->type != "generator") || phaseCount(*s) == phases_) return next;
  if (phases_ == 3) {
    s->phases = 3;
    // Going to three phases moves wires on L to L1.
    rewireOwner(next, sourceId_, {{"L", std::string("L1")}});
  } else {
    s->phases.reset();
    // Going to one phase moves L1 back to L. L2 and L3 map to nothing, so wires on them are
    // dropped.
    rewireOwner(next, sourceId_, {{"L1", std::string("L")}, {"L2", std::nullopt}, {"L3", std::nullopt}});
  }
  updatePhaseSystem(next);
  return next;
}

// ---- SetInverterParallel ----

SetInverterParallel::SetInverterParallel(const CommandTexts& texts, std::string sourceId,
                                         std::optional<ParallelGroup> parallel)
    : Command(texts.t("commands.inverter.parallel", {{"id", sourceId}})),
      texts_(texts),
      sourceId_(std::move(sourceId)),
      parallel_(std::move(parallel)) {}

CommandResult SetInverterParallel::validate(const Document& d) const {
  const Source* s = sourceOf(d, sourceId_);
  if (!s || s->type != "inverter") return refuse(texts_.t("commands.notFound.source"));
  if (parallel_ && s->spec && s->spec->phases == 3.0) return refuse(texts_.t("commands.inverter.threePhase"));
  if (parallel_ && trimText(parallel_->group).empty()) return refuse(texts_.t("commands.emptyName"));
  // Checks run in order. A missing source or non-inverter is refused first, then joining a
  // three-phase inverter, then a blank group. Leaving while not in a group is refused as nothing
  // changed.
  if (!parallel_ && !s->parallel) return refuse(texts_.t("commands.nothingChanged"));
  // Compares against the trimmed request. Example: stored group "A" on phase 2, and a request of "
  // A " on phase 2, trims to the same and is refused.
  if (parallel_ && s->parallel && s->parallel->group == trimText(parallel_->group) &&
      s->parallel->phase == parallel_->phase) {
    return refuse(texts_.t("commands.nothingChanged"));
  }
  return CommandResult::success();
}

Document SetInverterParallel::apply(const Document& d) const {
  Document next = d;
  Source* s = sourceIn(next, sourceId_);
  if (!s || s->type != "inverter") return next;
  // Stores the trimmed group with an empty extra value.
  if (parallel_) s->parallel = ParallelGroup{trimText(parallel_->group), parallel_->phase, Json()};
  else s->parallel.reset();
  return next;
}

// ---- SetPhaseStyle ----

SetPhaseStyle::SetPhaseStyle(const CommandTexts& texts, std::optional<std::string> colors,
                             std::optional<std::string> names)
    : Command(texts.t("commands.phase.style")), texts_(texts), colors_(std::move(colors)), names_(std::move(names)) {}

CommandResult SetPhaseStyle::validate(const Document& d) const {
  if (colors_ && *colors_ != "modern" && *colors_ != "legacy") return refuse(texts_.t("commands.phase.unknownColors"));
  if (names_ && *names_ != "L" && *names_ != "ABC" && *names_ != "АБВ") {
    return refuse(texts_.t("commands.phase.unknownNames"));
  }
  // A style not given keeps the document's current effective one. Example: current modern and L,
  // with a request of colours "modern" only, is refused as nothing changed.
  const std::string colours = colors_.value_or(effective(d.meta.phases, true));
  const std::string names = names_.value_or(effective(d.meta.phases, false));
  if (colours == effective(d.meta.phases, true) && names == effective(d.meta.phases, false)) {
    return refuse(texts_.t("commands.nothingChanged"));
  }
  return CommandResult::success();
}

Document SetPhaseStyle::apply(const Document& d) const {
  Document next = d;
  const std::string oldColours = effective(d.meta.phases, true);
  const std::string colours = colors_.value_or(oldColours);
  const std::string names = names_.value_or(effective(d.meta.phases, false));
  // Only non-default values are stored; fields of the record this version does not know stay.
  PhaseSettings style = d.meta.phases.value_or(PhaseSettings{});
  style.colors = colours == "modern" ? std::nullopt : std::optional<std::string>(colours);
  style.names = names == "L" ? std::nullopt : std::optional<std::string>(names);
  // The record is dropped entirely when both values are default and it carries no extra fields.
  if (!style.colors && !style.names && style.extra.is_null()) next.meta.phases.reset();
  else next.meta.phases = std::move(style);
  if (colours != oldColours) {
    // Built from the old document; a style change moves no terminals, so the old ends still
    // describe the wires.
    const TerminalRegistry registry = terminalRegistry(d);
    for (auto& w : next.wires) {
      // The wire's from end decides the conductor; the to end is used only when the from end is
      // not a registered terminal.
      const RegisteredTerminal* end = registry.find(w.from);
      if (!end) end = registry.find(w.to);
      if (!end || (end->conductor != "L1" && end->conductor != "L2" && end->conductor != "L3")) continue;
      // Only wires still in the old scheme's default colour for that phase are recoloured.
      if (w.color == defaultWireColour(end->conductor, oldColours)) w.color = defaultWireColour(end->conductor, colours);
    }
  }
  return next;
}

}  // namespace tarvel::editing
