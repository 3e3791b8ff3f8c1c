// Commands on cable lines (see line_commands.h).
#include "editing/line_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalog/terminals.h"
#include "document/document_ids.h"
#include "document/wire_conventions.h"
#include "editing/board_edits.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Linear search returning the first line with the id, or null; lineIn below is the mutable twin
// used on copies.
const Line* lineOf(const Document& d, const std::string& id) {
  for (const auto& l : d.lines) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

Line* lineIn(Document& d, const std::string& id) {
  for (auto& l : d.lines) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

// Ids of every fixture attached to the line. Callers collect them from the unchanged document, so
// removals in the copy do not disturb the list.
std::vector<std::string> fixturesOf(const Document& d, const std::string& lineId) {
  std::vector<std::string> ids;
  for (const auto& f : d.fixtures) {
    if (f.lineId == lineId) ids.push_back(f.id);
  }
  return ids;
}

// Exact floating-point equality against the standard table, so only a value equal to a listed
// entry passes.
bool isStandardSection(double cs) {
  return std::find(kStandardCrossSections.begin(), kStandardCrossSections.end(), cs) != kStandardCrossSections.end();
}

// A new socket on the line, rated 16 A, with a fresh "out" id. The id is picked from the document
// passed in, so callers pass a document that already contains everything added so far.
Fixture newOutlet(const Document& d, const std::string& lineId) {
  Fixture f;
  f.id = nextId("out", elementIdSet(d));
  f.kind = "outlet";
  f.lineId = lineId;
  f.ratedA = 16;
  return f;
}

bool has(const std::vector<std::string>& list, const std::string& x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

}  // namespace

// ---- AddLine ----

AddLine::AddLine(const CommandTexts& texts, std::optional<std::string> name, Cable cable, bool withOutlet)
    : Command(texts.t("commands.line.add")),
      texts_(texts),
      name_(std::move(name)),
      cable_(std::move(cable)),
      withOutlet_(withOutlet) {}

// Every document is accepted: the name falls back to a default and the cable is taken as given.
CommandResult AddLine::validate(const Document&) const { return CommandResult::success(); }

// Predicts the id apply will assign, since both call nextId with the same prefix on the same
// document.
std::optional<std::string> AddLine::idFor(const Document& d) const { return nextId("l", elementIdSet(d)); }

Document AddLine::apply(const Document& d) const {
  Document next = d;
  Line line;
  line.id = nextId("l", elementIdSet(d));
  // A name that is missing or trims to empty falls back to the numbered default, with n = line
  // count + 1; for example, a line added to three existing ones is numbered 4.
  const std::string given = name_ ? trimText(*name_) : std::string();
  line.name = given.empty() ? texts_.t("commands.line.defaultName", {{"n", d.lines.size() + 1}}).text : given;
  line.cable = Cable{cable_.cores, cable_.crossSectionMm2, cable_.lengthM, cable_.extra};
  const std::string lineId = line.id;
  next.lines.push_back(std::move(line));
  // The socket id is chosen from next, which already holds the new line, so the two new ids cannot
  // coincide.
  if (withOutlet_) next.fixtures.push_back(newOutlet(next, lineId));
  return next;
}

// ---- UpdateLine ----

UpdateLine::UpdateLine(const CommandTexts& texts, std::string lineId, LinePatch patch)
    : Command(texts.t("commands.line.update", {{"id", lineId}})),
      texts_(texts),
      lineId_(std::move(lineId)),
      patch_(std::move(patch)) {}

// Only the fields present in the patch are checked. A length must lie in (0, 500]: 0 is refused
// and 500 accepted, and NaN fails because every comparison with it is false.
CommandResult UpdateLine::validate(const Document& d) const {
  if (!lineOf(d, lineId_)) return refuse(texts_.t("commands.notFound.line"));
  if (patch_.crossSectionMm2 && !isStandardSection(*patch_.crossSectionMm2)) {
    return refuse(texts_.t("commands.nonStandardSection"));
  }
  if (patch_.lengthM && !(*patch_.lengthM > 0 && *patch_.lengthM <= kMaxLineLengthM)) {
    return refuse(texts_.t("commands.line.length"));
  }
  if (patch_.name && trimText(*patch_.name).empty()) return refuse(texts_.t("commands.emptyName"));
  return CommandResult::success();
}

Document UpdateLine::apply(const Document& d) const {
  Document next = d;
  Line* line = lineIn(next, lineId_);
  if (!line) return next;
  // The name is stored trimmed. A blank name is skipped here as well as being refused by validate.
  if (patch_.name && !trimText(*patch_.name).empty()) line->name = trimText(*patch_.name);
  if (patch_.crossSectionMm2) line->cable.crossSectionMm2 = *patch_.crossSectionMm2;
  if (patch_.lengthM) line->cable.lengthM = *patch_.lengthM;
  return next;
}

// ---- RemoveLine ----

RemoveLine::RemoveLine(const CommandTexts& texts, std::string lineId)
    : Command(texts.t("commands.line.remove", {{"id", lineId}})), texts_(texts), lineId_(std::move(lineId)) {}

CommandResult RemoveLine::validate(const Document& d) const {
  if (!lineOf(d, lineId_)) return refuse(texts_.t("commands.notFound.line"));
  return CommandResult::success();
}

// Removes, in order, the line's fixtures (listed from d), the line itself, and every wire with
// either end owned by the line.
Document RemoveLine::apply(const Document& d) const {
  Document next = d;
  if (!lineOf(d, lineId_)) return next;
  removeFixturesInPlace(next, fixturesOf(d, lineId_));
  std::erase_if(next.lines, [&](const Line& l) { return l.id == lineId_; });
  std::erase_if(next.wires, [&](const Wire& w) {
    // Wire ends are terminal references; the owner part says which element the terminal belongs
    // to.
    return parseTerminalRef(w.from).ownerId == lineId_ || parseTerminalRef(w.to).ownerId == lineId_;
  });
  return next;
}

// ---- SetLineCores ----

SetLineCores::SetLineCores(const CommandTexts& texts, std::string lineId, double cores)
    : Command(texts.t("commands.phase.cores", {{"n", cores}})), texts_(texts), lineId_(std::move(lineId)), cores_(cores) {}

CommandResult SetLineCores::validate(const Document& d) const {
  const Line* line = lineOf(d, lineId_);
  if (!line) return refuse(texts_.t("commands.notFound.line"));
  // Only 2, 3 or 5 cores are allowed, and asking for the current count is refused as no change.
  if (cores_ != 2 && cores_ != 3 && cores_ != 5) return refuse(texts_.t("commands.phase.coresChoice"));
  if (line->cable.cores == cores_) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetLineCores::apply(const Document& d) const {
  Document next = d;
  Line* line = lineIn(next, lineId_);
  if (!line || (cores_ != 2 && cores_ != 3 && cores_ != 5)) return next;
  // Every conductor the old cable has but the new one lacks gets an entry for its .start and .end
  // terminals. If L is present before and L1 only after, L.start maps to L1.start and L.end to
  // L1.end, and L1 maps back to L the other way. Any other lost conductor maps to none.
  const auto before = lineConductors(line->cable.cores);
  const auto after = lineConductors(cores_);
  KeyMap map;
  for (const auto& c : before) {
    if (has(after, c)) continue;
    std::optional<std::string> to;
    if (c == "L" && has(after, "L1")) to = "L1";
    if (c == "L1" && has(after, "L")) to = "L";
    for (const char* end : {".start", ".end"}) map.emplace_back(c + end, to ? std::optional<std::string>(*to + end) : std::nullopt);
  }
  // The core count is set before rewireOwner is called on the copy.
  line->cable.cores = cores_;
  rewireOwner(next, lineId_, map);
  return next;
}

// ---- SetLineFeeds ----

SetLineFeeds::SetLineFeeds(const CommandTexts& texts, std::string lineId, std::optional<std::string> panelId)
    : Command(texts.t(panelId ? "commands.panel.feeds" : "commands.panel.plain", {{"id", lineId}})),
      texts_(texts),
      lineId_(std::move(lineId)),
      panelId_(std::move(panelId)) {}

CommandResult SetLineFeeds::validate(const Document& d) const {
  const Line* line = lineOf(d, lineId_);
  if (!line) return refuse(texts_.t("commands.notFound.line"));
  // A target board must exist. Asking for the current state, including no feed to no feed, is
  // refused.
  if (panelId_ && panelIds(d).count(*panelId_) == 0) return refuse(texts_.t("commands.notFound.panel"));
  if (line->feeds == panelId_) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetLineFeeds::apply(const Document& d) const {
  Document next = d;
  Line* line = lineIn(next, lineId_);
  if (!line) return next;
  if (panelId_) {
    line->feeds = panelId_;
    // Becoming a feeder removes all of the line's fixtures. Going back adds one new socket;
    // fixtures removed earlier do not return.
    removeFixturesInPlace(next, fixturesOf(d, lineId_));
  } else {
    line->feeds.reset();
    next.fixtures.push_back(newOutlet(next, lineId_));
  }
  return next;
}

}  // namespace tarvel::editing
