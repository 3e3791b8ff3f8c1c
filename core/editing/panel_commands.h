// Commands on the boards of a project: add a sub-panel or facade panel (with its first rail),
// rename a board, delete one with everything on its rails.
#pragma once

#include <optional>
#include <string>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class AddPanel final : public Command {
 public:
  // `kind` is main, sub or facade; without a name the board takes its kind's default name.
  AddPanel(const CommandTexts& texts, std::string kind = "sub", std::optional<std::string> name = std::nullopt,
           double modules = 12);
  CommandResult validate(const Document& document) const override;
  // Writes out the board list (the implicit main board first) when the document has none, adds the
  // board and its first rail at the end of the rails.
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string kind_;
  std::string name_;  // trimmed
  double modules_;
};

class RenamePanel final : public Command {
 public:
  RenamePanel(const CommandTexts& texts, std::string panelId, std::string name);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string panelId_;
  std::string name_;  // as given; trimmed when checked and stored
};

class RemovePanel final : public Command {
 public:
  RemovePanel(const CommandTexts& texts, std::string panelId);
  CommandResult validate(const Document& document) const override;
  // Removes the board's rails as RemoveRail does, the board itself, the `panels` list when only a
  // main board with a default name is left, and `feeds` from circuits that fed the board. Where
  // the board hangs on the plan is kept.
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string panelId_;
};

}  // namespace tarvel::editing
