// How the catalog is shown in the component sidebar: categories and their order, short labels,
// meta lines, search, and collapsing families of protective devices into one representative.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "json/json.h"

namespace tarvel {

namespace i18n {
class Messages;
}

// The sidebar's categories in display order; their titles are catalog.categories.<id>.
inline constexpr std::array<std::string_view, 9> kCatalogCategories = {
    "protection", "switching", "monitoring", "outlets", "automation", "busbars", "sources", "heating", "appliances"};

// The category an entry is listed under, or empty for a kind no category takes (an entry of a kind
// this version does not know, from the service).
std::string_view catalogCategory(const CatalogEntry& entry);

// Whether an entry is a device that sits on a DIN rail.
bool isRailDeviceEntry(const CatalogEntry& entry);

// The few letters shown on an entry's thumbnail ("MCB", "RCD", "kWh"…); some are localised.
std::string catalogShortLabel(const CatalogEntry& entry, const i18n::Messages& messages);

// The line under an entry's name: for rail devices its poles (or what stands for them) and width,
// "1P · 1 mod"; for appliances their power, for stations their capacity, for stabilizers and
// generators their ratings. Empty for entries that show none.
std::string catalogMetaLine(const CatalogEntry& entry, const i18n::Messages& messages);

// Whether an entry matches a search query already passed through normalizeSearchText: its display
// name in the messages' language, slug, short label, manufacturer or the keywords of its kind
// contain the query. An empty query matches everything.
bool catalogEntryMatches(const CatalogEntry& entry, std::string_view normalizedQuery, const i18n::Messages& messages);

// One line of the sidebar: an entry, or the representative of a family standing for `familySize`
// entries that differ only in what the inspector can change.
struct CatalogListItem {
  const CatalogEntry* entry = nullptr;
  std::size_t familySize = 1;
};

// The family an entry belongs to when collapsing: breakers, RCBOs, AFDDs, fuses and RCDs whose settings
// are equal apart from the parameters the inspector edits (rating, curve, residual current). None
// for entries of other kinds.
std::optional<std::string> catalogFamilyKey(const CatalogEntry& entry);

// Collapses families: each family becomes its member nearest a C16 30 mA device (the first of equal
// ones), standing where the family's first member stood. Other entries pass through in order.
std::vector<CatalogListItem> collapseCatalogFamilies(const std::vector<const CatalogEntry*>& entries);

struct CatalogGroup {
  std::string id;     // a category id
  std::string title;  // catalog.categories.<id> in the messages' language
  std::vector<CatalogListItem> items;
};

struct CatalogSidebarQuery {
  std::string search;    // as typed: it is normalised here
  std::string category;  // only this category when not empty
  // Lists every entry even with an empty search (families are always collapsed otherwise).
  bool expandFamilies = false;
};

// The catalog's groups as the sidebar lists them: categories in order, entries in catalog order
// (heat sources by heating kind, then by power), families collapsed while the search is empty,
// groups without entries left out. Items point into `catalog`.
std::vector<CatalogGroup> catalogSidebarGroups(const Catalog& catalog, const CatalogSidebarQuery& query,
                                               const i18n::Messages& messages);

// The tooltip hint of an item by what it is and how it is added: a family representative, another
// rail device, an appliance, a comb, a terminal bar or source (the canvas); empty for other kinds.
std::string catalogItemHint(const CatalogListItem& item, const i18n::Messages& messages);

// An item for the interface: slug, kind, name, short label, meta line, `rail` (a rail device: its
// thumbnail is its faceplate), hint, and `family` (the number of entries it stands for) when it
// represents a family.
Json catalogListItemJson(const CatalogListItem& item, const i18n::Messages& messages);
// Groups as JSON: [{id, title, items: [...]}].
Json catalogGroupsJson(const std::vector<CatalogGroup>& groups, const i18n::Messages& messages);

// ---- the component palette ----

// Shown while the search is empty, after the favourites and without them.
inline constexpr std::array<std::string_view, 9> kPopularSlugs = {
    "breaker.b16.1p", "breaker.c16.1p", "breaker.b10.1p", "breaker.c40.2p", "rcd.40a.30ma",
    "rcbo.c16.30ma",  "relay.voltage.40a", "spd.t2.1pn.40ka", "meter.1p.63a"};

// A ready block as the palette lists it: its parts are catalog slugs, left to right, each with the
// settings that replace its catalog ones (null where none).
struct PaletteBlock {
  std::string id;
  std::string name;
  std::string description;
  std::vector<std::string> parts;
  std::vector<Json> specs;  // parallel to parts, may be shorter
  std::size_t wireCount = 0;
};

// Blocks given in the shape the place-block command reads ([{id, name, description, parts,
// settings?}]); entries without an id, a name or a list of part slugs are skipped.
std::vector<PaletteBlock> paletteBlocksFromJson(const Json& list);

struct CatalogPaletteQuery {
  std::string search;                  // as typed
  std::vector<std::string> favorites;  // slugs, in the order they were starred
  std::vector<PaletteBlock> blocks;
  std::vector<PaletteBlock> ownBlocks;  // the user's own, newest first
};

// The palette's groups, top to bottom: the user's own appliances whose names contain the search
// (`mine`), favourites (those still in the catalog that match the search), popular (search empty,
// without favourites), the user's own blocks (`myBlocks`) here when there are any, ready blocks
// whose name or description contains the search (only blocks whose parts are all rail devices of
// the catalog), `myBlocks` here instead when the user has none, then the catalog's groups. Empty
// groups are left out, except `myBlocks` while the search is empty: it carries `save: true`, the
// entry that saves the selection as a block. As JSON: [{id, title, items, save?}], items as
// catalogListItemJson plus, for blocks, {slug: "block:<id>", kind: "block", description, parts,
// modules}, and `own: true` on the user's own appliances and blocks (an own block's description is
// its device and wire counts). `own` are the user's own appliances, which favourites may name.
Json catalogPaletteJson(const Catalog& catalog, const std::vector<CatalogEntry>& own, const CatalogPaletteQuery& query,
                        const i18n::Messages& messages);

}  // namespace tarvel
