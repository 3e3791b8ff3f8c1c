// Commands on what feeds the board and on the project's phase conventions: add a source from the
// catalog, delete one, switch a grid or generator between one and three phases, join an inverter to
// a parallel system, choose the phase colours and names.
#pragma once

#include <optional>
#include <string>

#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

class AddSource final : public Command {
 public:
  AddSource(const CommandTexts& texts, CatalogEntry item, std::optional<Point> at = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  CommandTexts texts_;
  CatalogEntry item_;
  std::optional<Point> at_;
};

// Deletes a source with every wire on it. Deleting the last three-phase grid makes the project
// single-phase again.
class RemoveSource final : public Command {
 public:
  RemoveSource(const CommandTexts& texts, std::string sourceId);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string sourceId_;
};

// One or three phases for a grid or a generator; wires on L move to L1 and back, wires on L2 and L3
// go when it becomes single-phase.
class SetSourcePhases final : public Command {
 public:
  SetSourcePhases(const CommandTexts& texts, std::string sourceId, int phases);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string sourceId_;
  int phases_;
};

// Puts an inverter into a parallel system (group name and the phase it serves), or takes it out.
class SetInverterParallel final : public Command {
 public:
  SetInverterParallel(const CommandTexts& texts, std::string sourceId, std::optional<ParallelGroup> parallel);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::string sourceId_;
  std::optional<ParallelGroup> parallel_;  // group as typed; trimmed when stored
};

// Phase colour scheme (modern, legacy) and names (L, ABC, АБВ). Wires of L1, L2, L3 still in the old
// scheme's colour take the new scheme's; colours the user chose stay.
class SetPhaseStyle final : public Command {
 public:
  SetPhaseStyle(const CommandTexts& texts, std::optional<std::string> colors, std::optional<std::string> names);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

 private:
  CommandTexts texts_;
  std::optional<std::string> colors_;
  std::optional<std::string> names_;
};

}  // namespace tarvel::editing
