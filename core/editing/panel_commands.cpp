// Commands on boards (see panel_commands.h).
#include "editing/panel_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"
#include "editing/rail_commands.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Any kind other than main or facade, unknown ones included, gets the sub-panel name.
std::string defaultPanelName(const CommandTexts& texts, const std::string& kind) {
  if (kind == "main") return texts.t("commands.panel.name.main");
  if (kind == "facade") return texts.t("commands.panel.name.facade");
  return texts.t("commands.panel.name.sub");
}

// A given name is only trimmed. A name of spaces becomes empty and is refused by validate; it does
// not fall back to the default name.
std::string panelName(const CommandTexts& texts, const std::string& kind, const std::optional<std::string>& name) {
  return trimText(name ? *name : defaultPanelName(texts, kind));
}

// The implicit main board's name in the interface language.
std::string mainPanelName(const CommandTexts& texts) { return texts.t("commands.panel.name.main"); }

// Returns a pointer into `boards`, which must outlive its use; the pointer is null when no board
// has that id.
const Panel* findBoard(const std::vector<Panel>& boards, std::string_view id) {
  for (const auto& p : boards) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

// ---- AddPanel ----

AddPanel::AddPanel(const CommandTexts& texts, std::string kind, std::optional<std::string> name, double modules)
    : Command(texts.t("commands.add", {{"name", panelName(texts, kind, name)}})),
      texts_(texts),
      kind_(std::move(kind)),
      name_(panelName(texts, kind_, name)),
      modules_(modules) {}

CommandResult AddPanel::validate(const Document& d) const {
  // Checks run in order: an empty name, any main board (only one may exist and it always does), a
  // second facade, then the rail length.
  if (name_.empty()) return refuse(texts_.t("commands.emptyName"));
  if (kind_ == "main") return refuse(texts_.t("commands.panel.mainExists"));
  if (kind_ == "facade") {
    const auto boards = panelsOf(d);
    if (std::any_of(boards.begin(), boards.end(), [](const Panel& p) { return p.kind == "facade"; })) {
      return refuse(texts_.t("commands.panel.facadeExists"));
    }
  }
  // The board's first rail obeys the same lengths as any rail a command adds.
  if (!std::isfinite(modules_) || modules_ != std::floor(modules_) || modules_ < kMinRailModules ||
      modules_ > kMaxRailModules) {
    return refuse(texts_.t("commands.rail.modulesRange", {{"min", kMinRailModules}, {"max", kMaxRailModules}}));
  }
  return CommandResult::success();
}

// Computed like apply does it, from the same document, so the predicted id matches the created
// one.
std::optional<std::string> AddPanel::idFor(const Document& d) const { return nextId("pn", panelIds(d)); }

Document AddPanel::apply(const Document& d) const {
  Document next = d;
  // Panel and rail ids come from `d`, the state before the change. apply does not validate again.
  const std::string id = nextId("pn", panelIds(d));
  // Writing out the list first stores the implicit main board ahead of the new one.
  auto& boards = writeOutPanels(next, mainPanelName(texts_));
  Panel board;
  board.id = id;
  board.name = name_;
  board.kind = kind_;
  boards.push_back(std::move(board));
  Rail rail;
  rail.id = nextId("r", railIds(d));
  // A new board has no rails yet, so its first rail is named with n = 1.
  rail.name = texts_.t("commands.rail.defaultName", {{"n", 1}}).text;
  rail.modules = modules_;
  rail.panelId = id;
  next.panel.rails.push_back(std::move(rail));
  return next;
}

// ---- RenamePanel ----

RenamePanel::RenamePanel(const CommandTexts& texts, std::string panelId, std::string name)
    : Command(texts.t("commands.panel.rename", {{"id", panelId}})),
      texts_(texts),
      panelId_(std::move(panelId)),
      name_(std::move(name)) {}

CommandResult RenamePanel::validate(const Document& d) const {
  // Default names make panelsOf list the implicit main board under its localised name, so that
  // board can be found and compared.
  DefaultNames names;
  names.panel = mainPanelName(texts_);
  const auto boards = panelsOf(d, names);
  const Panel* board = findBoard(boards, panelId_);
  if (!board) return refuse(texts_.t("commands.notFound.panel"));
  const std::string name = trimText(name_);
  if (name.empty()) return refuse(texts_.t("commands.emptyName"));
  // Renaming to the same name after trimming changes nothing and is refused.
  if (name == board->name) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document RenamePanel::apply(const Document& d) const {
  Document next = d;
  // The list is written out so that a rename of the implicit main board can be stored.
  auto& boards = writeOutPanels(next, mainPanelName(texts_));
  for (auto& p : boards) {
    if (p.id == panelId_) p.name = trimText(name_);
  }
  return next;
}

// ---- RemovePanel ----

RemovePanel::RemovePanel(const CommandTexts& texts, std::string panelId)
    : Command(texts.t("commands.panel.remove", {{"id", panelId}})), texts_(texts), panelId_(std::move(panelId)) {}

CommandResult RemovePanel::validate(const Document& d) const {
  // The main board is never removed. The lookup uses the stored `panels` list, so while that list
  // is not written out, any other id is not found.
  if (panelId_ == kMainPanelId) return refuse(texts_.t("commands.panel.mainStays"));
  if (!findBoard(d.panels, panelId_)) return refuse(texts_.t("commands.notFound.panel"));
  return CommandResult::success();
}

Document RemovePanel::apply(const Document& d) const {
  Document next = d;
  // apply repeats validate's checks, so an unusable id returns the document unchanged.
  if (panelId_ == kMainPanelId || !findBoard(next.panels, panelId_)) return next;
  // Iterates `d`'s rails, because removeRailInPlace changes `next.panel.rails` while the loop
  // runs.
  for (const auto& rail : d.panel.rails) {
    if (panelOf(rail) == panelId_) removeRailInPlace(next, rail.id);
  }
  std::erase_if(next.panels, [&](const Panel& p) { return p.id == panelId_; });
  // A project back to its one main board under a default name needs no board list; a renamed main
  // board keeps the list so that its name survives.
  if (next.panels.size() <= 1) {
    // The list is dropped only when it is empty or holds just the main board under one of three
    // default names: a fixed name, the localised main name or the canvas label.
    const bool defaultMain =
        next.panels.empty() ||
        (next.panels[0].id == kMainPanelId &&
         (next.panels[0].name == "Щиток" || next.panels[0].name == mainPanelName(texts_) ||
          next.panels[0].name == texts_.t("panel.canvas.panel").text));
    if (defaultMain) next.panels.clear();
  }
  // Circuits that fed the removed board no longer name it.
  for (auto& line : next.lines) {
    if (line.feeds && *line.feeds == panelId_) line.feeds.reset();
  }
  return next;
}

}  // namespace tarvel::editing
