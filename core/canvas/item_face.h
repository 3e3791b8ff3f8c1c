// Catalog items drawn as faceplates: the palette's thumbnails and the drop ghosts. A device is its
// faceplate; a block is its parts side by side as they would stand on the rail.
#pragma once

#include <optional>
#include <vector>

#include "canvas/faceplate.h"
#include "canvas/layout.h"
#include "canvas/scene.h"
#include "catalog/catalog_entry.h"

namespace tarvel::canvas {

struct ItemFace {
  Node node;
  double width = 0;   // drawing units
  double height = kDeviceHeight;
};

// None when a part is missing or is no rail device.
std::optional<ItemFace> itemFace(const std::vector<const CatalogEntry*>& parts, const FaceplateContext& context);

}  // namespace tarvel::canvas
