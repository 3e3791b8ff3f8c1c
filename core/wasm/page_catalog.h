// The catalog this instance of the core holds for the page (built-in, with the service's overlay
// and the organisation's own appliances once they arrive), shared by the bindings that look items up.
#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "catalog/catalog_entry.h"

namespace tarvel::wasm {

// The entry with this slug, or null.
const CatalogEntry* pageCatalogEntry(std::string_view slug);
// The catalog itself (built-in with the service's overlay), for prices.
const Catalog& pageCatalog();

}  // namespace tarvel::wasm
