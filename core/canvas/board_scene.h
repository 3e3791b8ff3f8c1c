// The whole board drawing of a document: every layer's groups from the layout, the faceplates, the
// views and the wire routes; in Live, what a snapshot shows. A cache answers the page with only
// the groups that changed since the drawing it holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "canvas/board_views.h"
#include "canvas/layout.h"
#include "canvas/scene.h"
#include "canvas/wire_route.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::engine {
struct Snapshot;
}

namespace tarvel::canvas {

struct SceneOptions {
  const i18n::Messages* messages = nullptr;
  WireStyle wireStyle = WireStyle::Orthogonal;
  bool edit = true;  // false: Live, no grips and no terminal hit circles
  const engine::Snapshot* live = nullptr;
  const std::map<std::string, LineWarning, std::less<>>* lineWarnings = nullptr;
};

Scene buildScene(const Document& document, const Layout& layout, const SceneOptions& options);
Scene buildScene(const Document& document, const SceneOptions& options);

// Whether the net of a terminal is energised by a source or is the neutral of one.
bool terminalLive(const engine::Snapshot& snapshot, std::string_view ref);

// Holds the drawing the page last received and answers with what changed since.
class SceneCache {
 public:
  // The delta from the drawing the page holds to the document's: {version, reset, width, height,
  // groups, removed}. When `since` is not the version this cache last answered for (the page lost
  // track, or this is the first call), every group is sent with reset true.
  Json update(const Document& document, std::uint64_t version, std::uint64_t since, const SceneOptions& options);
  // The patch from the last answered drawing to a preview document, leaving the cache as it is.
  Json preview(const Document& document, const SceneOptions& options) const;
  // Forgets the drawing: the next update sends everything.
  void reset() { version_.reset(); }
  const Scene& scene() const { return scene_; }

 private:
  Scene scene_;
  std::optional<std::uint64_t> version_;
};

}  // namespace tarvel::canvas
