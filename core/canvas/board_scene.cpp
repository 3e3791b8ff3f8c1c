/*
 * Builds the whole board Scene from a document and its layout by pushing groups in drawing order:
 * frames, rails, sources, wire hit paths, device faceplates, current labels, combs, lines,
 * terminal bars, visible wires, and in edit mode the terminal hit circles. LiveNets reads a
 * snapshot once into a per-terminal map that the wires and terminalLive share. SceneCache keeps
 * the last scene and the version it answered for. update diffs a fresh scene against that scene,
 * or sends every group when the page's version does not match. updateLive first compares a LiveKey
 * of what the snapshot shows, so it can skip rebuilding.
 */
#include "canvas/board_scene.h"

#include <cmath>
#include <unordered_map>

#include "canvas/faceplate.h"
#include "canvas/theme.h"
#include "catalog/device_kinds.h"
#include "document/wire_conventions.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

// Which nets carry voltage, looked up once per drawing instead of once per wire.
class LiveNets {
 public:
  // A null snapshot, or one lacking terminal or net tables, leaves the map empty, so every ref
  // reads as dead.
  explicit LiveNets(const engine::Snapshot* snapshot) {
    if (!snapshot || !snapshot->terminals || !snapshot->nets) return;
    std::unordered_map<std::string_view, bool> netLive;
    // A net counts as live when something energises it or it is a source's neutral.
    // terminalEnergised ignores neutrals.
    for (const auto& [id, net] : *snapshot->nets) netLive[id] = !net.energizedBy.empty() || !net.neutralOf.empty();
    for (const auto& [ref, net] : *snapshot->terminals) {
      auto it = netLive.find(net);
      // A terminal whose net id is absent from the net table is recorded as dead.
      live_[ref] = it != netLive.end() && it->second;
    }
  }
  bool live(std::string_view ref) const {
    // Each lookup builds a std::string, because the map is keyed by std::string.
    auto it = live_.find(std::string(ref));
    return it != live_.end() && it->second;
  }

 private:
  std::unordered_map<std::string, bool> live_;
};

// Live current above a device: "{v} A" to one decimal.
std::optional<Group> currentLabel(const Device& device, double x, double y, double width, double currentA,
                                  const i18n::Messages* messages) {
  // The negated comparison also rejects NaN. Currents of 0.05 A or less show no label.
  if (!(currentA > 0.05)) return std::nullopt;
  // This rounds half up to one decimal: 2.36 gives 23.6 + 0.5 = 24.1, floored to 24, shown as 2.4.
  const double shown = std::floor(currentA * 10 + 0.5) / 10;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", shown);
  std::string value = buf;
  // Without a catalogue the label falls back to the value followed by " A".
  std::string label = messages ? messages->t("panel.units.a", Json{{"v", value}}) : value + " A";
  Group g = sceneGroup("label:" + device.id, Layer::Devices, x, y);
  Node t = text(width / 2, -4, label, 6, "middle", true);
  t.fill(token("accent")).cls("current-label");
  g.nodes.push_back(std::move(t));
  return g;
}

// One route serves both the hit path and the visible wire. A wire that wirePath cannot route gets
// neither.
void addWire(Scene& scene, std::vector<Group>& hits, const Wire& wire, const Layout& layout,
             const SceneOptions& options, const LiveNets& nets) {
  std::optional<std::string> d = wirePath(wire, layout.terminals, options.wireStyle);
  if (!d) return;
  const std::string swatch = wireSwatch(wire.color);
  const double width = wireWidth(wire.crossSectionMm2);
  // live means Live mode, whatever this wire's state. energised looks only at the wire's from
  // terminal.
  const bool live = options.live != nullptr;
  const bool energised = live && nets.live(wire.from);

  Group hit = sceneGroup("wirehit:" + wire.id, Layer::WireHits, 0, 0);
  hit.data = {{"wire-id", wire.id}};
  Node hitPath = path(*d);
  // A transparent 9-wide stroke gives a wide hit target along the route.
  hitPath.fill("none").stroke("transparent", 9).cls("wire-hit").ui();
  hitPath.set("data-wire-id", wire.id);
  hit.nodes.push_back(std::move(hitPath));
  hits.push_back(std::move(hit));

  Group g = sceneGroup("wire:" + wire.id, Layer::Wires, 0, 0);
  g.data = {{"wire-id", wire.id}};
  if (live) g.cls = energised ? "live" : "dead";
  Node root = group();
  root.cls("wire");
  // Light swatches get a grey edge under the core for contrast. Dead wires in Live skip it,
  // because they are drawn in the dead colour.
  const bool edge = isLightSwatch(swatch) && !(live && !energised);
  if (edge) {
    root.add(path(*d)).fill("none").stroke("#8b9098", width + 1.2).cls("wire-edge").set("stroke-linecap", "round");
  }
  Node& core = root.add(path(*d));
  core.fill("none").stroke(live && !energised ? token("dead") : swatch, width).cls("wire-core");
  core.set("stroke-linecap", "round").set("stroke-linejoin", "round").set("opacity", 0.9);
  if (energised) core.set("stroke-dasharray", "5 3");
  g.nodes.push_back(std::move(root));
  scene.groups.push_back(std::move(g));
}

}  // namespace

// The whole terminal map is built for one lookup.
bool terminalLive(const engine::Snapshot& snapshot, std::string_view ref) { return LiveNets(&snapshot).live(ref); }

Scene buildScene(const Document& document, const SceneOptions& options) {
  // This overload lays out the document with placed set.
  return buildScene(document, layoutOf(document, {.placed = true}), options);
}

Scene buildScene(const Document& document, const Layout& layout, const SceneOptions& options) {
  Scene scene;
  scene.width = layout.size.width;
  scene.height = layout.size.height;

  ViewContext view;
  view.messages = options.messages;
  // Phase naming defaults to "L" and colours to "modern" when the document has no phases entry or
  // the field is unset.
  view.phaseNaming = document.meta.phases ? document.meta.phases->names.value_or("L") : "L";
  view.phaseColourStyle = document.meta.phases ? document.meta.phases->colors.value_or("modern") : "modern";
  view.edit = options.edit;
  view.live = options.live;
  view.lineWarnings = options.lineWarnings;

  FaceplateContext face;
  face.messages = options.messages;
  face.phaseNaming = view.phaseNaming;
  face.phaseColourStyle = view.phaseColourStyle;

  // The map is built once for all wires. It is empty when there is no snapshot.
  const LiveNets nets(options.live);

  for (const PanelFrame& f : layout.frames) scene.groups.push_back(frameView(f, document, view));
  for (const RailBox& r : layout.rails) scene.groups.push_back(railView(r, document, view));
  for (const SourceBox& s : layout.sources) scene.groups.push_back(sourceView(s, document, view));

  // Wire hits lie under the devices, the visible wires over everything but handles; both come from
  // one route per wire.
  Scene wires;
  std::vector<Group> wireHits;
  // Visible wires go into a side scene so they can be appended near the end, while their hit paths
  // are appended here, under the devices.
  for (const Wire& w : document.wires) addWire(wires, wireHits, w, layout, options, nets);
  for (Group& g : wireHits) scene.groups.push_back(std::move(g));

  std::vector<Group> labels;
  for (const RailBox& r : layout.rails) {
    for (const Device& d : r.rail->devices) {
      // A device's x is the rail's x plus its position in modules times the module width.
      const double x = r.x + d.position * kModule;
      std::optional<DeviceLive> live;
      // Each device gets its own copy of the context, because ctx.live points at this iteration's
      // live data.
      FaceplateContext ctx = face;
      if (options.live) {
        live = deviceLive(document, d, *options.live);
        ctx.live = &*live;
      }
      Group g = sceneGroup("device:" + d.id, Layer::Devices, x, r.y);
      g.data = {{"device-id", d.id}};
      g.nodes.push_back(deviceFaceplate(d, ctx));
      // Every device gets a flash rect in edit mode. The page decides by a class when it shows.
      if (options.edit) {
        // Flashes round a device the catalog has just placed (the page shows it by a class).
        const double width = moduleWidth(d.spec) * kModule;
        Node flash = rect(-3, -3, width + 6, kDeviceHeight + 6, 8);
        flash.cls("placed-flash").fill("none").stroke(token("accent"), 2).ui();
        g.nodes.push_back(std::move(flash));
      }
      scene.groups.push_back(std::move(g));
      if (live) {
        const double width = moduleWidth(d.spec) * kModule;
        // Labels are appended after all devices so that no later device covers them.
        if (auto label = currentLabel(d, x, r.y, width, live->currentA, options.messages)) labels.push_back(std::move(*label));
      }
    }
  }
  for (Group& g : labels) scene.groups.push_back(std::move(g));

  for (const Busbar& b : document.panel.busbars) {
    if (b.kind != "comb") continue;
    if (auto g = combView(b, document, layout.terminals, view)) scene.groups.push_back(std::move(*g));
  }
  for (const LineBox& l : layout.lines) scene.groups.push_back(lineView(l, document, view));
  for (const BusBox& b : layout.buses) scene.groups.push_back(busView(b, document, view));
  for (Group& g : wires.groups) scene.groups.push_back(std::move(g));

  if (options.edit) {
    // One group of hit circles per owner, so that moving one device resends only its circles.
    std::map<std::string, Group, std::less<>> byOwner;
    for (const auto& [ref, p] : layout.terminals) {
      // The owner is the ref up to its first colon. A ref without a colon is its own owner.
      const std::string owner = ref.substr(0, ref.find(':'));
      auto [it, fresh] = byOwner.try_emplace(owner);
      if (fresh) it->second = sceneGroup("hits:" + owner, Layer::TerminalHits, 0, 0);
      Node c = circle(p.x, p.y, 5.5);
      c.fill("transparent").cls("term-hit").set("data-ref", ref).title(ref).ui();
      it->second.nodes.push_back(std::move(c));
    }
    for (auto& [owner, g] : byOwner) scene.groups.push_back(std::move(g));
  }
  return scene;
}

Json SceneCache::update(const Document& document, std::uint64_t version, std::uint64_t since,
                        const SceneOptions& options) {
  Scene next = buildScene(document, options);
  // A full reset happens on the first call, after reset(), or when the page's since differs from
  // the stored version.
  const bool reset = !version_ || *version_ != since;
  Json out;
  if (reset) {
    SceneDelta all;
    // The delta points into next.groups, so it is serialised before next is moved into scene_.
    for (const Group& g : next.groups) all.changed.push_back(&g);
    out = deltaJson(next, all);
  } else {
    out = deltaJson(next, diffScenes(scene_, next));
  }
  out["version"] = version;
  out["reset"] = reset;
  scene_ = std::move(next);
  version_ = version;
  return out;
}

namespace {

// Entries follow rail and device order and the snapshot maps' iteration order. The document
// pointer compares by identity, so another Document object always forces a redraw.
SceneCache::LiveKey liveKeyOf(const Document& document, const engine::Snapshot& snapshot) {
  SceneCache::LiveKey key;
  key.document = &document;
  for (const Rail& r : document.panel.rails) {
    for (const Device& d : r.devices) key.devices.push_back(deviceLive(document, d, snapshot));
  }
  const LiveNets nets(&snapshot);
  if (snapshot.terminals) {
    for (const auto& [ref, net] : *snapshot.terminals) key.terminals.push_back(nets.live(ref));
  }
  for (const auto& [id, l] : snapshot.lines) {
    // Flags are stored as 1.0 or 0.0 so that each line fits a fixed array of doubles.
    key.lines.push_back({l.currentA, l.voltageDropV, l.powerW, l.shorted ? 1.0 : 0.0, l.arc ? 1.0 : 0.0});
  }
  for (const auto& [id, s] : snapshot.sources) key.sources.push_back(s);
  for (const auto& [id, a] : snapshot.appliances) {
    key.appliances.push_back({a.on ? 1.0 : 0.0, a.powered ? 1.0 : 0.0, a.currentA, a.running ? 1.0 : 0.0});
  }
  return key;
}

}  // namespace

Json SceneCache::updateLive(const Document& document, std::uint64_t version, std::uint64_t since,
                            const SceneOptions& options) {
  // Without a snapshot this is a plain update, and liveKey_ is left as it was.
  if (!options.live) return update(document, version, since, options);
  LiveKey key = liveKeyOf(document, *options.live);
  // The rebuild is skipped only when the page is in sync and the key is equal. The version still
  // advances, and an empty delta keeps the current size.
  if (version_ && *version_ == since && liveKey_ && *liveKey_ == key) {
    version_ = version;
    return Json{{"width", scene_.width}, {"height", scene_.height}, {"groups", Json::array()},
                {"removed", Json::array()}, {"version", version}, {"reset", false}};
  }
  // The key is stored only after update succeeds in replacing the scene.
  Json out = update(document, version, since, options);
  liveKey_ = std::move(key);
  return out;
}

// The diff is against the stored scene even if the page is out of sync. The result carries no
// version or reset field, and nothing is stored.
Json SceneCache::preview(const Document& document, const SceneOptions& options) const {
  Scene next = buildScene(document, options);
  return deltaJson(next, diffScenes(scene_, next));
}

}  // namespace tarvel::canvas
