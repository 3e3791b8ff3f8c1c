// Commands on terminal bars (N, PE and L bars with numbered pins) and on busbars of either kind:
// add a bar from the catalog, delete a bar or a comb (a three-phase comb as a whole), move a bar on
// the drawing.
#pragma once

#include <optional>
#include <string>

#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class AddBusbar final : public Command {
 public:
  AddBusbar(const CommandTexts& texts, CatalogEntry item, std::optional<Point> at = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  CatalogEntry item_;
  std::optional<Point> at_;
};

// Deletes a terminal bar or a comb, with every wire on a terminal of what goes. The combs of one
// three-phase group are one physical comb: deleting any of them deletes all.
class RemoveBusbar final : public Command {
 public:
  RemoveBusbar(const CommandTexts& texts, std::string busId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string busId_;
};

// Places a terminal bar on the drawing, or (no position) gives it back its automatic place.
class MoveBusbar final : public Command {
 public:
  MoveBusbar(const CommandTexts& texts, std::string busId, std::optional<Point> position);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string busId_;
  std::optional<Point> position_;
};

}  // namespace tarvel::editing
