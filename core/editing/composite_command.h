// Several commands as one user action (group removal, a block of devices…): one label, one undo
// step, each part checked against the document the parts before it produce.
#pragma once

#include <string>
#include <vector>

#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class CompositeCommand final : public Command {
 public:
  CompositeCommand(const CommandTexts& texts, std::string label, std::vector<CommandPtr> commands);

  // An empty list is refused with commands.group.nothingSelected; otherwise the first refusal of a
  // part, each validated against the result of the parts before it.
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

  const std::vector<CommandPtr>& commands() const { return commands_; }

 private:
  std::vector<CommandPtr> commands_;
  Message nothingSelected_;
};

}  // namespace tarvel::editing
