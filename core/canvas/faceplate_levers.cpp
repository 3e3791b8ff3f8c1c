// Switching and protective faceplates: levers with their flags and the residual test button, fuse
// carriers, surge arrester cartridges, change-over levers and knobs, the thermal overload relay.
#include <algorithm>
#include <cmath>

#include "canvas/faceplate_parts.h"
#include "canvas/theme.h"
#include "catalog/device_kinds.h"

namespace tarvel::canvas::face {

namespace {

constexpr std::string_view kFlagRed = "#d9342b";
constexpr std::string_view kFlagGreen = "#2f9e49";

// How many levers a lever device shows: one per module when the width is whole, else one per pole
// conductor when the device has poles, else the width rounded.
int leverCount(const Face& f) {
  // Whole widths give one lever per module (0 modules still gives 1). A width such as 1.5 gives
  // one lever per pole conductor when poles are set, and otherwise floor(1.5 + 0.5) = 2.
  if (std::floor(f.modules) == f.modules) return std::max(1, static_cast<int>(f.modules));
  if (f.spec.poles) return static_cast<int>(poleConductors(f.spec).size());
  return std::max(1, static_cast<int>(std::floor(f.modules + 0.5)));
}

Node leverGrip(double x, double y, double width, double height) {
  Node g = group();
  g.add(rect(x, y, width, height, 1.2)).fill(token("lever")).stroke(token("body-edge"), 0.5).cls("lever");
  for (int k = 0; k < 3; ++k) {
    const double gy = y + height * (0.3 + 0.2 * k);
    g.add(line(x + 1.5, gy, x + width - 1.5, gy)).stroke(token("body-edge"), 0.45);
  }
  return g;
}

}  // namespace

void drawLevers(Node& root, const Face& f) {
  const int n = leverCount(f);
  // pitch is the share of modules per lever; x is the grip's left edge, 4 units left of its
  // share's centre. With 2 modules and 2 levers the first grip starts at 0.5 × kModule − 4.
  const double pitch = f.modules / n;
  // The 10-unit grip moves in a 20-unit slot: top when on, halfway when tripped, bottom for any
  // other state.
  const double offset = f.state == "on" ? 0 : f.state == "tripped" ? 5 : 10;
  const bool on = f.state == "on";
  Node& levers = root.add(group());
  levers.cls("levers");
  double firstX = 0, lastX = 0;
  for (int i = 1; i <= n; ++i) {
    const double x = ((i - 1) * pitch + pitch / 2) * kModule - 4;
    if (i == 1) firstX = x;
    lastX = x;
    levers.add(rect(x, 22, 8, 20, 1)).fill(token("slot")).cls("lever-slot");
    levers.add(leverGrip(x, 22 + offset, 8, 10));
    Node& flag = levers.add(rect(x + 1, 44, 6, 3, 0.5));
    // The flag is red only when on; off and tripped both show green.
    flag.fill(on ? kFlagRed : kFlagGreen).cls("flag");
    flag.title(deviceText(f.context, on ? "on" : "off"));
  }
  // Poles of one device switch together: a tie bar joins their levers.
  if (n > 1) {
    // The bar runs from the first grip to the last through the grips' middle, and so moves with
    // the state offset.
    levers.add(rect(firstX + 2, 22 + offset + 4.3, lastX - firstX + 4, 1.4, 0.5)).fill(token("body-edge")).cls("tie");
  }
  const std::string& kind = f.spec.kind;
  if (kind == "rcd" || kind == "rcbo" || kind == "afdd") {
    // Under two modules the test button goes centred below the levers at y 48; wider devices get
    // it at the top right.
    const bool narrow = f.w < 2 * kModule;
    const double x = narrow ? f.w / 2 - 4.5 : f.w - 11;
    const double y = narrow ? 48 : 22;
    const double h = narrow ? 5.5 : 8;
    Node& button = root.add(group());
    button.cls("rcd-test").set("data-rcd-test", f.device.id);
    button.title(deviceText(f.context, kind == "afdd" ? "testAfdd" : "testRcd"));
    button.add(rect(x, y, 8, h, 1.2)).fill(kTestYellow).stroke("#a2810c", 0.5);
    button.add(text(x + 4, y + h / 2 + 1.5, "T", 4.2, "middle", true)).fill("#3b3208");
  }
}

void drawFuse(Node& root, const Face& f) {
  const int n = static_cast<int>(poleConductors(f.spec).size());
  const bool blown = f.state == "tripped";
  // An off fuse drops its carrier 4 units and shows the slot above it; a blown fuse stays seated,
  // with a dark cartridge and a red flag.
  const double drop = f.state == "off" ? 4 : 0;
  const std::string tip = deviceText(f.context, blown ? "fuseBlown" : f.state == "off" ? "fuseOpen" : "fuseClosed");
  for (int i = 0; i < n; ++i) {
    // Carriers are centred in equal shares of the body width (w − 1), one per pole conductor.
    const double cx = (i + 0.5) * (f.w - 1) / n;
    const double y = 20 + drop;
    Node& carrier = root.add(group());
    carrier.cls("fuse-carrier");
    carrier.title(tip);
    if (drop > 0) carrier.add(rect(cx - 6.5, 20, 13, 4)).fill(token("slot"));
    carrier.add(rect(cx - 6.5, y, 13, 30, 2)).fill(token("lever")).stroke(token("body-edge"), 0.5);
    carrier.add(rect(cx - 3.2, y + 6, 6.4, 17, 1)).fill("#cfe0e8").stroke(token("body-edge"), 0.4).set("opacity", 0.9);
    carrier.add(rect(cx - 2.2, y + 7, 4.4, 15, 0.8)).fill(blown ? "#3b302c" : "#f3f0e6").stroke("#9a958a", 0.3).cls("cartridge");
    carrier.add(circle(cx, y + 3, 1.5)).fill(blown ? kFlagRed : "#b9bec4").cls("fuse-flag");
    carrier.add(line(cx - 4, y + 26.5, cx + 4, y + 26.5)).stroke(token("body-edge"), 0.8);
  }
}

void drawSpd(Node& root, const Face& f) {
  const int n = static_cast<int>(poleConductors(f.spec).size());
  const bool spent = f.state == "tripped";
  for (int i = 1; i <= n; ++i) {
    // Cartridges are 9 units wide, centred in equal shares of the full width, one per pole
    // conductor.
    const double x = (i - 0.5) * f.w / n - 4.5;
    Node& cartridge = root.add(group());
    cartridge.cls("spd-cartridge");
    cartridge.title(deviceText(f.context, spent ? "spdSpent" : "spdOk"));
    cartridge.add(rect(x, 21, 9, 26, 1.5)).fill("#d4d8de").stroke(token("body-edge"), 0.5);
    cartridge.add(rect(x + 1.5, 24, 6, 5, 0.6)).fill(spent ? "#d83a2e" : "#36a852").cls("spd-window");
    for (int k = 0; k < 3; ++k) cartridge.add(line(x + 2, 35 + 3 * k, x + 7, 35 + 3 * k)).stroke(token("body-edge"), 0.45);
  }
}

namespace {

// The two source LEDs of an automatic switch, lit when that side has voltage.
void changeoverLeds(Node& root, const Face& f, bool stacked) {
  // Without live transfer data both LEDs stay dark.
  const DeviceLive::Transfer* t = f.live && f.live->transfer ? &*f.live->transfer : nullptr;
  const bool litI = t && t->voltageI;
  const bool litII = t && t->voltageII;
  if (stacked) {
    root.add(led(f.w - 9, 24, 1.8, kLedGreen, litI));
    root.add(text(f.w - 13, 25.4, "I", 3.6, "end", true)).fill(token("print-soft"));
    root.add(led(f.w - 9, 40, 1.8, kLedGreen, litII));
    root.add(text(f.w - 13, 41.4, "II", 3.6, "end", true)).fill(token("print-soft"));
  } else {
    root.add(led(5, 55, 1.6, kLedGreen, litI));
    root.add(text(5, 51.6, "I", 3, "middle", true)).fill(token("print-soft"));
    root.add(led(f.w - 6, 55, 1.6, kLedGreen, litII));
    root.add(text(f.w - 6, 51.6, "II", 3, "middle", true)).fill(token("print-soft"));
  }
}

}  // namespace

void drawChangeover(Node& root, const Face& f) {
  const std::string& position = f.state;
  // Common-top layout: one lever per pole group, at the top for I, the bottom for II and halfway
  // for any other position; the position text repeats under each lever.
  if (f.spec.layout.value_or("") == "common-top") {
    const int poles = std::max(1, poleCount(f.spec));
    const double groupModules = f.modules / poles;
    const double offset = position == "I" ? 0 : position == "II" ? 12 : 6;
    for (int i = 0; i < poles; ++i) {
      const double cx = (i + 0.5) * groupModules * kModule;
      root.add(rect(cx - 4, 21, 8, 22, 1)).fill(token("slot"));
      root.add(leverGrip(cx - 4, 21 + offset, 8, 10));
      root.add(text(cx, 51, position, 5, "middle", true)).fill(token("print")).cls("position");
    }
    // The LEDs are stacked when each pole group is at least two modules wide.
    if (f.spec.automatic) changeoverLeds(root, f, groupModules >= 2);
    return;
  }
  // A rotary switch with the positions round its upper half (I left, 0 on top, II right); the
  // knob's mark points at the position it is in, so the state shows on the knob itself.
  const double cx = f.w / 2;
  const double cy = 40;
  // The knob turns 50 degrees left for I, 50 right for II, and stays upright for any other
  // position.
  const double turn = position == "I" ? -50 : position == "II" ? 50 : 0;
  root.add(circle(cx, cy, 12.5)).fill(token("window"));
  Node& knob = root.add(group());
  knob.cls("knob");
  knob.add(circle(cx, cy, 11)).fill("#2c3036").stroke("#16181b", 0.6);
  Node& handle = knob.add(group());
  handle.set("transform", "rotate(" + number(turn) + " " + number(cx) + " " + number(cy) + ")");
  handle.add(rect(cx - 3.4, cy - 10.6, 6.8, 21.2, 3)).fill("#41474f").stroke("#16181b", 0.4);
  handle.add(line(cx, cy - 9.2, cx, cy - 4.6)).stroke("#f4f4f2", 1.5).set("stroke-linecap", "round").cls("knob-mark");
  const char* labels[] = {"I", "0", "II"};
  const double turns[] = {-50, 0, 50};
  for (int i = 0; i < 3; ++i) {
    const double a = turns[i] * 3.14159265358979323846 / 180;
    const double lx = cx + 16.5 * std::sin(a), ly = cy - 16.5 * std::cos(a) + 1.7;
    const bool current = position == labels[i];
    root.add(text(lx, ly, labels[i], 4.6, "middle", true)).fill(current ? token("print") : token("print-faint"));
  }
  // The rotary form shows source LEDs only on devices at least three modules wide.
  if (f.spec.automatic && f.w >= 3 * kModule) changeoverLeds(root, f, true);
}

void drawThermalRelay(Node& root, const Face& f) {
  root.add(cover(f, 19, 33));
  // The setting dial with its needle and the setting under it.
  const double setting = f.spec.settingA.value_or(f.spec.maxA.value_or(0));
  const double minA = f.spec.minA.value_or(0), maxA = f.spec.maxA.value_or(setting);
  // Where the setting sits in the range, clamped to 0..1, with an empty or inverted range giving
  // 1. The dial sweeps from −120° to +120°: with 6 to 10 A set at 8 A, share is 0.5 and the needle
  // points straight up.
  const double share = maxA > minA ? std::clamp((setting - minA) / (maxA - minA), 0.0, 1.0) : 1;
  const double angle = -120 + 240 * share;
  root.add(circle(12, 30, 6)).fill("#f4f4f2").stroke(token("body-edge"), 0.6);
  Node& needle = root.add(line(12, 30, 12, 25)).stroke("#1d1f23", 1).set("stroke-linecap", "round");
  needle.set("transform", "rotate(" + number(angle) + " 12 30)");
  root.add(circle(12, 30, 1.2)).fill("#1d1f23");
  root.add(text(12, 41.5, ampsText(setting), 4, "middle", true)).fill(token("print"));
  // Reset (blue) and stop (red) buttons.
  Node& reset = root.add(group());
  reset.cls("thermal-reset");
  reset.add(circle(f.w - 13, 27, 4)).fill("#2f6fd6").stroke("#1c4a96", 0.5);
  reset.add(text(f.w - 13, 28.5, "R", 4, "middle", true)).fill("#ffffff");
  root.add(circle(f.w - 24, 27, 3.2)).fill("#d64545").stroke("#8e2424", 0.5).cls("thermal-stop");
  const bool tripped = f.state == "tripped";
  Node& flag = root.add(rect(f.w - 16, 42, 8, 4.5, 0.6));
  flag.fill(tripped ? "#f08a24" : "#9aa0a7").cls("thermal-flag");
  // The tooltip says tripped, ok when on, and stop for any other state.
  flag.title(deviceText(f.context, tripped ? "thermalTripped" : f.state == "on" ? "thermalOk" : "thermalStop"));
}

}  // namespace tarvel::canvas::face
