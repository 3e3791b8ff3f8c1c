// A command made of others (see composite_command.h).
#include "editing/composite_command.h"

#include <utility>

namespace tarvel::editing {

CompositeCommand::CompositeCommand(const CommandTexts& texts, std::string label, std::vector<CommandPtr> commands,
                                   bool firstMakesTheElement)
    : Command(std::move(label)),
      commands_(std::move(commands)),
      nothingSelected_(texts.t("commands.group.nothingSelected")),
      firstMakesTheElement_(firstMakesTheElement) {}

std::optional<std::string> CompositeCommand::idFor(const Document& document) const {
  if (!firstMakesTheElement_ || commands_.empty()) return std::nullopt;
  return commands_.front()->idFor(document);
}

CommandResult CompositeCommand::validate(const Document& document) const {
  if (commands_.empty()) return refuse(nothingSelected_);
  // The running document is only built when a later part needs it: the last part is checked but
  // never applied.
  Document running;
  const Document* current = &document;
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    CommandResult r = commands_[i]->validate(*current);
    if (!r.ok) return r;
    if (i + 1 < commands_.size()) {
      running = commands_[i]->apply(*current);
      current = &running;
    }
  }
  return CommandResult::success();
}

Document CompositeCommand::apply(const Document& document) const {
  Document next = document;
  for (const auto& c : commands_) next = c->apply(next);
  return next;
}

}  // namespace tarvel::editing
