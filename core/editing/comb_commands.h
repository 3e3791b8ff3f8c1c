// Laying a comb busbar from the catalog over the supply terminals of a row of devices: which
// terminals its teeth land on (single-phase or three-phase), optionally turning the devices it joins
// to be fed from the edge the comb lies on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_records.h"
#include "editing/command.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

// breaker, rcd, rcbo, afdd, isolator, fuse, spd.
bool isCombCapable(std::string_view kind);

struct CombShape {
  std::string conductor;
  double pins = 0;
  bool threePhase = false;
};
// The comb an entry describes (kind comb, a conductor, at least 2 pins, `phases` absent, 1 or 3).
std::optional<CombShape> combShape(const CatalogEntry& item);

// The teeth of a comb of `shape` with its first tooth at module `position` of the rail, ending
// before `untilModule` when given: free supply-side terminals of comb-capable devices in the window,
// on the face (top or bottom) that gives more teeth. A single-phase comb takes terminals of exactly
// its conductor; a three-phase comb gives the modules L1, L2, L3 in turn and takes one terminal per
// module whose conductor is L or that phase.
std::vector<CombTeeth> selectCombTeeth(const Document& document, const Rail& rail, const CombShape& shape,
                                       double position, std::optional<double> untilModule = std::nullopt);
std::size_t toothCount(const std::vector<CombTeeth>& teeth);

// A comb the interface offers for a selected device: the comb that covers the run of devices from
// it rightwards (each starting where the previous ends, all fed from the same edge), placed from
// the device with its teeth ending where the run ends.
struct CombSuggestion {
  CatalogEntry comb;
  std::string railId;
  double position = 0;
  double untilModule = 0;
  std::size_t teeth = 0;
};
// Among `combs` (catalog entries; others are ignored) those of the device's kind of supply (three
// phases when it has L1, L2 and L3 terminals), the smallest that spans the run, else the largest.
// None unless it finds two teeth and one of them is on the device.
std::optional<CombSuggestion> suggestComb(const Document& document, const std::vector<CatalogEntry>& combs,
                                          std::string_view deviceId);

class PlaceComb final : public Command {
 public:
  PlaceComb(const CommandTexts& texts, CatalogEntry item, std::string railId, double position,
            std::optional<double> untilModule = std::nullopt, std::optional<std::string> side = std::nullopt);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;
  std::optional<std::string> idFor(const Document& document) const override;

 private:
  struct Plan {
    std::vector<CombTeeth> teeth;
    std::vector<std::string> switched;  // devices turned to `side` before the teeth were chosen
  };
  Plan plan(const Document& document, const Rail& rail) const;

  CommandTexts texts_;
  CatalogEntry item_;
  std::optional<CombShape> shape_;
  std::string railId_;
  double position_;
  std::optional<double> untilModule_;
  std::optional<std::string> side_;  // top | bottom
};

}  // namespace tarvel::editing
