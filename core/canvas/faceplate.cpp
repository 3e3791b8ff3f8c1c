// The faceplate of a rail device: the common frame (body, terminal strips, markings, paper label,
// terminals, drop highlight, outlines, ghosts) and the choice of operating parts by kind.
#include "canvas/faceplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "canvas/faceplate_parts.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/wire_conventions.h"
#include "i18n/message_format.h"

namespace tarvel::canvas {
namespace face {

namespace {

// Whole hours of a second of the day, for time-relay windows.
std::string faceplateHours(double seconds) {
  // Rounds half up to whole hours: 27000 s gives 7.5 and so "8", 25200 s gives "7".
  return number(std::floor(seconds / 3600 + 0.5));
}

}  // namespace

// Looks up "panel.device." plus the key with the given params; without a catalogue the params are
// dropped and the bare key is returned.
std::string deviceText(const FaceplateContext& context, std::string_view key, const Json& params) {
  // Without a catalogue the key shows: every drawing made for a person is given one.
  if (context.messages) return context.messages->t("panel.device." + std::string(key), params);
  return std::string(key);
}

std::string phaseName(const Face& face, std::string_view conductor) {
  // An empty project naming falls back to "L" naming.
  return phaseLabel(conductor, face.context.phaseNaming.empty() ? "L" : face.context.phaseNaming);
}

std::string ampsText(double amps) { return number(amps) + "A"; }

// Rounds half up before printing, then prints exactly `decimals` digits: fixed(3.25, 1) takes
// floor(32.5 + 0.5) = 33 and gives "3.3"; fixed(3, 2) gives "3.00".
std::string fixed(double value, int decimals) {
  // Halves go up, as everywhere on the board (printf would round 3.25 to 3.2).
  const double scale = std::pow(10.0, decimals);
  value = std::floor(value * scale + 0.5) / scale;
  // −0.000 reads as a fault on a display.
  if (value == 0) value = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string voltageWindow(const DeviceSpec& spec) {
  // A missing limit prints as 0, e.g. uMinV 195 and uMaxV 250 give "195–250 V".
  return number(spec.uMinV.value_or(0)) + "–" + number(spec.uMaxV.value_or(0)) + " V";
}

// When lit, a halo of twice the radius at 0.28 opacity and a small white highlight up and left of
// centre are added; when dark, only the body is drawn, in kLedOff, and `colour` is ignored.
Node led(double cx, double cy, double r, std::string_view colour, bool lit) {
  Node g = group();
  if (lit) g.add(circle(cx, cy, r * 2)).fill(colour).set("opacity", 0.28);
  g.add(circle(cx, cy, r)).fill(lit ? colour : kLedOff).stroke("#2b2f35", 0.3);
  if (lit) g.add(circle(cx - r * 0.3, cy - r * 0.3, r * 0.35)).fill("#ffffff").set("opacity", 0.7);
  return g;
}

// Like led, with a rectangular glow one unit larger than the bar on each side.
Node barLed(double x, double y, double w, double h, std::string_view colour, bool lit) {
  Node g = group();
  if (lit) g.add(rect(x - 1, y - 1, w + 2, h + 2, 1.2)).fill(colour).set("opacity", 0.3);
  g.add(rect(x, y, w, h, 0.6)).fill(lit ? colour : kLedOff).stroke("#2b2f35", 0.3);
  return g;
}

Node cover(const Face& face, double y, double height) {
  Node c = rect(1.6, y, face.w - 4.2, height, 1.2);
  c.fill(token("cover")).stroke(token("cover-edge"), 0.5);
  return c;
}

Node displayWindow(double x, double y, double w, double h) {
  Node d = rect(x, y, w, h, 0.8);
  d.fill(token("display")).stroke("#0c0f0d", 0.5);
  return d;
}

// The monospace font and xml:space="preserve" keep the leading spaces that relayDigits pads with,
// so right-aligned digits stay in their columns.
Node displayText(double x, double y, std::string_view digits, double size, bool dim, std::string_view anchor) {
  Node t = text(x, y, digits, size, anchor, true);
  t.fill(token("display-digit")).set("font-family", "DejaVu Sans Mono, Consolas, monospace");
  t.set("xml:space", "preserve");
  if (dim) t.set("opacity", 0.3);
  return t;
}

// No live data or no display entry gives "- - -"; a display with no value gives "" (dark).
// Otherwise the value is rounded half up and left-padded to three characters: 7.6 gives "  8" and
// 231.4 gives "231". A longer number is not cut.
std::string relayDigits(const DeviceLive* live) {
  if (!live || !live->hasDisplay) return "- - -";
  if (!live->display) return "";
  std::string digits = number(std::floor(*live->display + 0.5));
  while (charCount(digits) < 3) digits.insert(digits.begin(), ' ');
  return digits;
}

std::string_view phaseLedColour(std::optional<double> volts, double minV, std::optional<double> maxV) {
  // Missing, zero or negative voltage leaves the LED dark; below minV, or above maxV when a
  // maximum is given, is red. With minV 180 and maxV 260, 230 V is green and 170 V is red.
  if (!volts || *volts <= 0) return kLedOff;
  if (*volts < minV || (maxV && *volts > *maxV)) return kLedRed;
  return kLedGreen;
}

std::string mainMarking(const Face& face) {
  const DeviceSpec& s = face.spec;
  const std::string& kind = s.kind;
  const double r = s.ratedA.value_or(0);
  // Curve letter followed by the rating, e.g. curve "C" and 16 A give "C16"; without a curve only
  // "16" is left.
  const std::string curveRated = s.curve.value_or("") + number(r);
  if (kind == "breaker") {
    // A motor breaker shows its setting range, e.g. "6–10A", instead of curve and rating.
    if (s.motor) return number(s.motor->minA) + "–" + ampsText(s.motor->maxA);
    return curveRated;
  }
  if (kind == "rcbo" || kind == "afdd") return curveRated;
  if (kind == "spd") return s.testClass.value_or("");
  if (kind == "changeover") {
    // An automatic switch with live transfer data swaps the rating for a manual mark, or for a
    // countdown when both the target and the remaining seconds are known.
    if (s.automatic && face.live && face.live->transfer) {
      const DeviceLive::Transfer& t = *face.live->transfer;
      if (t.manual) return deviceText(face.context, "manualMark", {{"state", face.state}});
      if (t.to && t.inS) {
        // The 1e-9 keeps an exact whole from rounding up: 3.0 s shows 3 and 2.1 s shows 3.
        return deviceText(face.context, "countdownMark", {{"to", *t.to}, {"seconds", std::ceil(*t.inS - 1e-9)}});
      }
    }
    return ampsText(r);
  }
  if (kind == "voltage_relay") {
    std::string mark = deviceText(face.context, "voltageRelayMark");
    // phases defaults to 1, so only an explicit 3 adds " 3F"; a contact output shows contact
    // numbers 11-14 instead of the rating.
    if (s.phases.value_or(1) == 3) mark += " 3F";
    mark += s.output.value_or("") == "contact" ? " 11-14" : " " + ampsText(r);
    return mark;
  }
  if (kind == "current_relay") return deviceText(face.context, "currentRelayMark") + " " + ampsText(s.thresholdA.value_or(0));
  if (kind == "phase_relay") return deviceText(face.context, "phaseRelayMark");
  if (kind == "phase_selector") return deviceText(face.context, "phaseSelectorMark") + " " + ampsText(r);
  if (kind == "time_relay") return deviceText(face.context, "timeRelayMark");
  if (kind == "meter") return "kWh";
  if (kind == "contactor") return "KM " + ampsText(r);
  if (kind == "intermediate_relay") return "KL " + number(s.contacts.value_or(1)) + "CO";
  if (kind == "power_supply") return number(s.outputV.value_or(0)) + "V DC";
  if (kind == "thermal_relay") return number(s.minA.value_or(0)) + "–" + ampsText(s.maxA.value_or(0));
  // An empty marking makes drawFaceplateMarkings skip the main line; a kind not listed here falls
  // through to the bare rating.
  if (kind == "indicator" || kind == "socket" || kind == "current_transformer") return "";
  if (kind == "plc" || kind == "blank" || kind == "terminal_block") return "";
  return ampsText(r);
}

// Second, smaller marking, printed in the band that the paper label covers, so it is drawn only
// when no label shows.
std::string secondMarking(const Face& face) {
  const DeviceSpec& s = face.spec;
  const std::string& kind = s.kind;
  // E.g. residualMa 30 gives "30mA"; no residual value gives an empty text.
  const std::string residual = s.residualMa ? number(*s.residualMa) + "mA" : "";
  if (kind == "breaker") {
    if (s.motor) return "Ir " + ampsText(s.ratedA.value_or(0));
    return s.dc.value_or(false) ? "DC" : "";
  }
  if (kind == "rcbo" || kind == "rcd") return residual;
  if (kind == "afdd") return residual.empty() ? "AFDD" : "AFDD " + residual;
  if (kind == "fuse") return s.dc.value_or(false) ? "DC" : "gG";
  if (kind == "isolator") return s.dc.value_or(false) ? "DC · I-0" : "I-0";
  if (kind == "spd") return s.maxKa ? number(*s.maxKa) + "kA" : "";
  if (kind == "changeover") {
    if (s.automatic) {
      const bool manual = face.live && face.live->transfer && face.live->transfer->manual;
      return deviceText(face.context, manual ? "atsManual" : "atsAuto");
    }
    return s.layout.value_or("") == "common-top" ? "I-0-II" : "";
  }
  if (kind == "current_relay") return deviceText(face.context, "priority", {{"amps", s.ratedA.value_or(0)}});
  if (kind == "phase_relay") return s.asymmetryV ? "11-14 · ΔU " + number(*s.asymmetryV) + "V" : "11-14";
  if (kind == "phase_selector") return voltageWindow(s);
  if (kind == "time_relay") {
    std::string out;
    // Each window prints as start and end hours, joined by ", ", e.g. 7:00–23:00 gives "7–23"; no
    // windows give "".
    for (const TimeWindow& win : s.windows.value_or(std::vector<TimeWindow>{})) {
      if (!out.empty()) out += ", ";
      out += faceplateHours(win.fromS) + "–" + faceplateHours(win.toS);
    }
    return out;
  }
  if (kind == "contactor") return "A1–A2 " + number(s.coilMinV.value_or(0)) + "V+";
  if (kind == "intermediate_relay") return ampsText(s.ratedA.value_or(0));
  if (kind == "power_supply") return number(s.ratedW.value_or(0)) + "W";
  if (kind == "thermal_relay") return "95-96 · 97-98";
  return "";
}

}  // namespace face

namespace {

using face::Face;

// These kinds share drawLevers; a kind not known at all also ends up there, through the fallback
// in deviceFaceplate.
bool faceplateIsLeverKind(std::string_view kind) {
  return kind == "breaker" || kind == "rcd" || kind == "rcbo" || kind == "afdd" || kind == "isolator" ||
         kind == "contactor" || kind == "current_relay" || kind == "time_relay";
}

// Body, moulded front and the two darker terminal strips.
void drawFaceplateBody(Node& root, const Face& f) {
  // The body is drawn one unit narrower than f.w; the front band runs from y 17 to 73, with the
  // terminal strips above and below it.
  const double bw = f.w - 1;
  root.add(rect(0, 0, bw, kDeviceHeight, 2)).fill(token("strip")).stroke(token("body-edge"), 0.5).cls("body");
  root.add(rect(0.25, 17, bw - 0.5, 56)).fill(token("body"));
  // The shoulders of the moulding where the front steps down to the terminal strips.
  root.add(line(0.4, 17, bw - 0.4, 17)).stroke(token("body-edge"), 0.4);
  root.add(line(0.4, 73, bw - 0.4, 73)).stroke(token("body-edge"), 0.4);
  root.add(line(0.8, 17.6, bw - 0.8, 17.6)).stroke("#ffffff", 0.5).set("opacity", 0.7);
}

void drawFaceplateMarkings(Node& root, const Face& f) {
  const std::string& kind = f.spec.kind;
  // These kinds print no rating markings at all.
  if (kind == "voltage_relay" || kind == "plc" || kind == "blank" || kind == "terminal_block") return;
  // fitSize shrinks each marking from its nominal size (8.5 bold, 5.5 plain) to fit the width less
  // 7 units.
  const double available = f.w - 7;
  const std::string main = face::mainMarking(f);
  if (!main.empty()) {
    const double size = fitSize(main, available, 8.5, true);
    root.add(text(f.mid(), 60, main, size, "middle", true)).fill(token("print")).cls("marking");
  }
  const std::string second = face::secondMarking(f);
  // The second marking sits at y 68, inside the paper label's rectangle (62.5 to 71.5), so it is
  // skipped when a label is shown.
  if (!second.empty() && !f.labelShown) {
    const double size = fitSize(second, available, 5.5, false);
    root.add(text(f.mid(), 68, second, size, "middle")).fill(token("print-soft")).cls("marking").set("data-marking", "2");
  }
}

// The first `n` characters of a text (code points).
std::string faceplateLeadingChars(std::string_view text, std::size_t n) {
  // Counts UTF-8 code points: each step moves one byte, then over the continuation bytes
  // (10xxxxxx), so a multi-byte character counts once. An n of at least the length gives the whole
  // text; n 0 gives "".
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return std::string(text.substr(0, i));
}

struct LabelLines {
  std::vector<std::string> lines;
  double size = 5;
};

// One line at 5 when it fits, else one at 3.4, else two at 3.4: whole words on the first, the
// rest ellipsised on the second (a word longer than a line is split at the limit).
LabelLines faceplateLabelLines(const std::string& text, double width) {
  const std::size_t length = charCount(text);
  // Estimated characters per line at a font size: width 31 fits floor(31 / 2.8) = 11 at size 5 and
  // floor(31 / 1.904) = 16 at size 3.4.
  const auto limit = [&](double size) { return static_cast<std::size_t>(std::floor(width / (size * 0.56))); };
  if (length <= limit(5)) return {{text}, 5};
  const std::size_t n = limit(3.4);
  if (length <= n) return {{text}, 3.4};
  std::string first;
  std::size_t used = 0;  // bytes of `text` taken by the first line
  std::size_t i = 0;
  // Greedy: whole words are added while the joined line stays within n characters; `used` ends
  // just after the last word taken.
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string candidate = first.empty() ? text.substr(i, end - i) : first + " " + text.substr(i, end - i);
    if (charCount(candidate) > n) break;
    first = std::move(candidate);
    used = end;
    i = end + 1;
  }
  // The first word alone is longer than a line, so it is cut at n characters.
  if (first.empty()) {
    first = faceplateLeadingChars(text, n);
    used = first.size();
  }
  // The second line starts where the first line stopped, with its spaces collapsed, and is
  // ellipsised to the same n characters.
  std::string rest = text.substr(std::min(used, text.size()));
  rest = collapseSpaces(rest);
  return {{first, ellipsize(rest, n)}, 3.4};
}

void drawFaceplateLabel(Node& root, const Face& f, const std::string& label) {
  Node& g = root.add(group());
  g.cls("paper-label");
  g.title(label);
  g.add(rect(1, 62.5, f.w - 3, 9, 0.6)).fill(token("paper")).stroke(token("body-edge"), 0.3);
  // Five units less than the width leave a margin inside the paper rectangle, which is itself w -
  // 3 wide.
  const LabelLines fitted = faceplateLabelLines(label, f.w - 5);
  // The baseline sits 0.35 font sizes below y 67 so the text looks centred; with two lines they
  // sit 1.85 above and below that base.
  const double base = 67 + 0.35 * fitted.size;
  for (std::size_t i = 0; i < fitted.lines.size(); ++i) {
    const double y = fitted.lines.size() == 1 ? base : base + (i == 0 ? -1.85 : 1.85);
    g.add(text(f.mid(), y, fitted.lines[i], fitted.size, "middle")).fill("#1d1f23");
  }
}

// Terminal scales: compact ones 0.8; the outputs of a distribution block and every terminal of a
// PLC shrink with their count.
void drawFaceplateTerminals(Node& root, const Face& f) {
  // Each terminal is centred in its module (slot × kModule + 9), at y 9 on the top strip and y 81
  // on the bottom strip.
  const std::vector<TerminalDescriptor> terminals = deviceTerminals(f.device);
  const DeviceSpec& s = f.spec;
  const bool distribution = s.kind == "terminal_block" && s.outputs;
  double plcScale = 0;
  if (s.kind == "plc") {
    const double outputs = s.outputs.value_or(1), inputs = s.inputs.value_or(0);
    // The count is the larger of 3 + outputs + one per four outputs and 3 + inputs; the scale
    // spreads them over w − 18 at 12 units per terminal, capped at 0.8. With w 72 and 8 outputs
    // and 8 inputs: n = 13 and the scale is 54 / 12 / 12 = 0.375.
    const double n = std::max(3 + outputs + std::ceil(outputs / 4), 3 + inputs);
    plcScale = std::min(0.8, (f.w - 18) / std::max(1.0, n - 1) / 12);
  }
  Node& g = root.add(group());
  g.cls("terminals");
  for (const TerminalDescriptor& t : terminals) {
    const bool top = t.side == "top";
    double scale = t.compact ? 0.8 : 1;
    bool hideLabel = false;
    if (distribution && !top) {
      // The bottom terminals of a distribution block share the width by output count, e.g. w 36
      // with 6 outputs gives 36 / 6 / 12 = 0.5, and lose their labels.
      scale = std::min(0.8, (f.w / std::max(1.0, s.outputs.value_or(1))) / 12);
      hideLabel = true;
    }
    // The PLC scale overrides both the compact and the distribution scales.
    if (plcScale > 0) scale = plcScale;
    Node term = screwTerminal(t.ref, t.conductor, t.slot * kModule + 9, top ? 9 : 81, t.label.value_or(""), top, scale,
                              f.context);
    if (hideLabel) {
      // Drops the screw terminal's children of class "term-label", keeping ring, screw and hit
      // circle.
      std::erase_if(term.children, [](const Node& n) {
        const std::string* c = n.attr("class");
        return c && *c == "term-label";
      });
    }
    g.add(std::move(term));
  }
}

}  // namespace

// The drawing order sets what paints over what: body, operating parts, markings, paper label,
// terminals, drop overlay, outline. The engine's state, when given, replaces the document's for
// every part.
Node deviceFaceplate(const Device& device, const FaceplateContext& context) {
  const DeviceSpec& spec = device.spec;
  const double modules = moduleWidth(spec);
  const DeviceLive* live = context.live;
  const bool ghost = context.ghost != Ghost::None;
  std::string state = live && live->state ? *live->state : device.state;
  // Whitespace in the label is collapsed; the label shows only when non-empty, and never on a
  // ghost or a thumbnail.
  const std::string label = device.label ? collapseSpaces(*device.label) : std::string();
  const bool labelShown = !label.empty() && !ghost && !context.thumbnail;
  Face f{device, spec, context, live, modules, modules * kModule, std::move(state), labelShown};

  Node root = group();
  root.set("data-device-id", device.id);
  root.cls("device kind-" + spec.kind);
  if (context.ghost == Ghost::Ok) root.set("opacity", 0.6);
  if (context.ghost == Ghost::Blocked) root.set("opacity", 0.55);

  const std::string& kind = spec.kind;
  // Blank plates and terminal blocks skip the moulded body and strips.
  if (kind != "blank" && kind != "terminal_block") drawFaceplateBody(root, f);

  if (faceplateIsLeverKind(kind)) face::drawLevers(root, f);
  else if (kind == "fuse") face::drawFuse(root, f);
  else if (kind == "spd") face::drawSpd(root, f);
  else if (kind == "changeover") face::drawChangeover(root, f);
  else if (kind == "voltage_relay") face::drawVoltageRelay(root, f);
  else if (kind == "phase_relay") face::drawPhaseRelay(root, f);
  else if (kind == "phase_selector") face::drawPhaseSelector(root, f);
  else if (kind == "intermediate_relay") face::drawIntermediateRelay(root, f);
  else if (kind == "plc") face::drawPlc(root, f);
  else if (kind == "power_supply") face::drawPowerSupply(root, f);
  else if (kind == "thermal_relay") face::drawThermalRelay(root, f);
  else if (kind == "meter") face::drawMeter(root, f);
  else if (kind == "current_transformer") face::drawCurrentTransformer(root, f);
  else if (kind == "indicator") face::drawIndicator(root, f);
  else if (kind == "socket") face::drawSocket(root, f);
  else if (kind == "blank") face::drawBlank(root, f);
  else if (kind == "terminal_block") face::drawTerminalBlock(root, f);
  else face::drawLevers(root, f);  // a kind this version does not know: drawn as a switch

  drawFaceplateMarkings(root, f);
  if (labelShown) drawFaceplateLabel(root, f, label);
  // Ghosts draw no terminals, so a dragged device offers no terminal hit circles.
  if (!ghost) drawFaceplateTerminals(root, f);
  if (context.dropActive) {
    root.add(rect(0.5, 0.5, f.w - 2, kDeviceHeight - 1, 2))
        .fill(token("accent"))
        .set("fill-opacity", 0.08)
        .stroke(token("accent"), 1)
        .set("stroke-dasharray", "3 2")
        .cls("drop-target");
  }
  // A ghost always shows its outline, in the danger colour when placement is blocked; any other
  // faceplate except a thumbnail gets the selection outline, tagged ui.
  if (ghost) {
    const bool blocked = context.ghost == Ghost::Blocked;
    root.add(rect(-0.7, -0.7, f.w + 0.4, kDeviceHeight + 1.4, 2.6))
        .fill("none")
        .stroke(blocked ? token("danger") : token("accent"), 1.4)
        .cls("ghost-outline");
  } else if (!context.thumbnail) {
    root.add(rect(-0.7, -0.7, f.w + 0.4, kDeviceHeight + 1.4, 2.6))
        .fill("none")
        .stroke(token("accent"), 1.4)
        .cls("sel-outline")
        .ui();
  }
  return root;
}

}  // namespace tarvel::canvas
