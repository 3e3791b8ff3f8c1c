// Several commands as one user action (group removal, a block of devices…): one label, one undo
// step, each part checked against the document the parts before it produce.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class CompositeCommand final : public Command {
 public:
  // With `firstMakesTheElement` the step answers for the element its first part creates (a pasted
  // point, with what is then set on it); otherwise for none.
  CompositeCommand(const CommandTexts& texts, std::string label, std::vector<CommandPtr> commands,
                   bool firstMakesTheElement = false);

  // An empty list is refused with commands.group.nothingSelected; otherwise the first refusal of a
  // part, each validated against the result of the parts before it.
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

  const std::vector<CommandPtr>& commands() const { return commands_; }

 private:
  std::vector<CommandPtr> commands_;
  Message nothingSelected_;
  bool firstMakesTheElement_ = false;
};

}  // namespace tarvel::editing
