// Ready-made blocks: a few catalog devices placed side by side in one step, with their wires and
// comb busbars. The built-in blocks (single- and three-phase incomers, an RCD group) and the user's
// own blocks have one shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "editing/command.h"
#include "editing/command_table.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

// A terminal of one of the block's parts: [part index, terminal key].
struct BlockTerminal {
  std::size_t part = 0;
  std::string key;
};

struct BlockPartSettings {
  std::optional<Json> spec;  // replaces the catalog settings of the part
  std::optional<std::string> feed;
  std::optional<std::vector<std::string>> phaseOrder;
};

struct BlockWire {
  BlockTerminal from;
  BlockTerminal to;
  std::optional<double> crossSectionMm2;
  std::optional<std::string> color;
};

struct BlockComb {
  std::string conductor;
  std::vector<BlockTerminal> terminals;
  std::optional<double> group;  // combs with one number form one three-phase comb
};

struct Block {
  std::string id;
  std::string name;
  std::string description;
  std::vector<std::string> parts;  // catalog slugs, left to right
  std::vector<std::optional<BlockPartSettings>> settings;  // parallel to parts, may be shorter
  std::vector<BlockWire> wires;
  std::vector<std::size_t> comb;  // parts whose L.in one L comb joins
  std::vector<BlockComb> combs;
};

// Palette items (drags, double clicks) that stand for a block are named "block:" and the block id.
inline constexpr std::string_view kPaletteBlockPrefix = "block:";

// The built-in blocks with their names and descriptions in the interface language.
std::vector<Block> builtinBlocks(const CommandTexts& texts);
std::optional<Block> builtinBlock(const CommandTexts& texts, std::string_view id);
// A built-in block, else one of the user's own blocks the context holds.
std::optional<Block> findBlock(const CommandContext& context, std::string_view id);

// The block as JSON, in the shape readBlock reads.
Json blockJson(const Block& block);

// A block given as JSON (a user's own block): none when the value does not have the block's shape
// or names a part index outside its parts.
std::optional<Block> readBlock(const Json& value);

class PlaceBlock final : public Command {
 public:
  // `items` are the catalog entries of the parts in order (none for a slug the catalog lacks), each
  // already carrying the settings its choices give.
  PlaceBlock(const CommandTexts& texts, Block block, std::vector<std::optional<CatalogEntry>> items,
             std::string railId, double position);
  CommandResult validate(const Document& document) const override;
  Document apply(const Document& document) const override;

  // Modules the parts take side by side; 0 when a part is missing.
  double totalWidth() const;

 private:
  struct Build {
    CommandResult result;
    Document document;
  };
  Build build(const Document& document) const;

  CommandTexts texts_;
  Block block_;
  std::vector<std::optional<CatalogEntry>> items_;
  std::string railId_;
  double position_;
};

// The entries of a block's parts looked up by slug, with each part's chosen settings applied.
template <class Lookup>
std::vector<std::optional<CatalogEntry>> blockItems(const Block& block, Lookup&& lookup) {
  std::vector<std::optional<CatalogEntry>> items;
  for (std::size_t i = 0; i < block.parts.size(); ++i) {
    std::optional<CatalogEntry> item = lookup(block.parts[i]);
    if (item && i < block.settings.size() && block.settings[i] && block.settings[i]->spec) {
      item->spec = *block.settings[i]->spec;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace tarvel::editing
