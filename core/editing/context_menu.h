// The right-click menu in edit mode: what it offers for an element, for a multi-selection and for
// empty space. Entries that run an editing command are dry-run against the document, so a refusal
// shows as a disabled entry with its reason as the tooltip. A view-only document offers no editing
// entries. The menu is a value: the web view renders it and runs what an entry names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "editing/clipboard.h"
#include "editing/command_table.h"
#include "json/json.h"

namespace tarvel::editing {

struct MenuItem {
  bool separator = false;
  std::string label;
  std::string icon;
  std::string shortcut;  // "Ctrl+C" or "⌘C"; empty when none
  bool disabled = false;
  bool danger = false;
  std::optional<bool> checked;
  std::optional<std::string> swatch;  // a colour shown beside the label
  std::string tooltip;                // why a command entry is disabled
  std::vector<MenuItem> children;
  // What the entry does: an editing command with its arguments, or a view action the editor runs
  // itself (properties, copy, duplicate, paste, saveBlock, pickColour, undo, redo, fit,
  // toggleLeft, toggleRight; after a removal the view clears the selection).
  std::string command;
  Json args;
  std::string view;
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

struct MenuOptions {
  std::string mode = "edit";  // edit | live
  bool locked = false;
  std::vector<SelectionItem> selection;
  std::optional<std::string> clipboardKind;  // kind of the held entry: device, appliance, fixture
  bool planAt = false;                       // the pointer is on the floor plan
  bool planView = false;
  bool apple = false;  // ⌘ instead of Ctrl+
  std::optional<std::string> undoLabel;  // display labels of the next undo and redo, none when empty
  std::optional<std::string> redoLabel;
};

// A command checked against the document without running it: the refusal that would disable its
// entry, or ok. The menu and the inspector judge their actions through this one check.
CommandResult dryRun(std::string_view name, const Json& args, const Document& document, const CommandContext& context);

// The title of an element's menu: a device's catalog name and caption, a wire's cross-section…
std::string menuTitle(const Document& document, const SelectionItem& item, const CommandContext& context);

// The menu for a right click on `target` (none: empty space). Live menus hold only the view
// entries of empty space here; live switching entries come from the engine's snapshot.
Menu contextMenu(const Document& document, const std::optional<SelectionItem>& target, const MenuOptions& options,
                 const CommandContext& context);

Json menuJson(const Menu& menu);

}  // namespace tarvel::editing
