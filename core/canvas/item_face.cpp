/*
 * Draws catalog items as faceplates in a row by turning each into a temporary rail device and
 * placing its faceplate after the widths of the parts before it. A single missing part, or any
 * part that is not a rail device, yields no face at all.
 */
#include "canvas/item_face.h"

#include "canvas/layout.h"
#include "catalog/device_kinds.h"
#include "editing/device_commands.h"

namespace tarvel::canvas {

std::optional<ItemFace> itemFace(const std::vector<const CatalogEntry*>& parts, const FaceplateContext& context) {
  if (parts.empty()) return std::nullopt;
  ItemFace face;
  for (const CatalogEntry* entry : parts) {
    std::optional<DeviceSpec> spec = entry ? editing::railDeviceSpec(*entry) : std::nullopt;
    if (!spec) return std::nullopt;
    Device device;
    device.id = "preview";
    device.catalogRef = entry->slug;
    device.spec = *spec;
    device.state = std::string(newDeviceState(spec->kind));
    // The part starts where the previous parts end: a 1-module part followed by another puts the
    // second at one kModule.
    Node part = translated(face.width, 0);
    part.add(deviceFaceplate(device, context));
    face.node.add(std::move(part));
    face.width += moduleWidth(*spec) * kModule;
  }
  return face;
}

}  // namespace tarvel::canvas
