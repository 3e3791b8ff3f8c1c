// The whole board drawing of a document: every layer's groups from the layout, the faceplates, the
// views and the wire routes; in Live, what a snapshot shows. A cache answers the page with only
// the groups that changed since the drawing it holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <map>
#include <optional>
#include <string>

#include "canvas/board_views.h"
#include "canvas/faceplate.h"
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
  // Live: the delta after a snapshot of the engine running `document` (the same document until
  // reset). A snapshot that changes nothing the drawing shows (the usual case between switchings)
  // answers an empty delta without drawing the board again.
  Json updateLive(const Document& document, std::uint64_t version, std::uint64_t since, const SceneOptions& options);
  // Forgets the drawing: the next update sends everything.
  void reset() {
    version_.reset();
    liveKey_.reset();
  }
  const Scene& scene() const { return scene_; }

  // What of a snapshot the live drawing shows: device faces, energised terminals, line, source and
  // appliance entries. Two snapshots with equal keys draw the same board.
  struct LiveKey {
    const Document* document = nullptr;
    std::vector<DeviceLive> devices;
    std::vector<bool> terminals;
    std::vector<std::array<double, 5>> lines;
    std::vector<Json> sources;
    std::vector<std::array<double, 4>> appliances;
    bool operator==(const LiveKey&) const = default;
  };

 private:
  Scene scene_;
  std::optional<std::uint64_t> version_;
  std::optional<LiveKey> liveKey_;
};

}  // namespace tarvel::canvas
