// Measuring and passive faceplates: the energy meter, the current transformer, indicator lamps,
// the modular socket with its plugged appliances, blanking plates and terminal blocks.
#include <algorithm>
#include <cmath>

#include "canvas/faceplate_parts.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"

namespace tarvel::canvas::face {

namespace {

// 9 999 Wh → "9.999", 10 000 Wh → "10.0": three decimals below 10 kWh, one from there on.
std::string meterEnergyText(double wh) {
  const double kwh = wh / 1000;
  const std::string fine = fixed(kwh, 3);
  // At three decimals a value just under 10 kWh can round up to "10.000". For example, 9 999.6 Wh
  // gives 9.9996 kWh, which `fixed` turns into "10.000". The prefix check catches that case, so it
  // falls through to one decimal and reads "10.0", the same as 10 000 Wh.
  if (kwh < 10 && fine.rfind("10.", 0) != 0) return fine;
  return fixed(kwh, 1);
}

// Maps a spec colour name to the lamp's fill. Any other name, including "green" or a misspelt one,
// falls through to the last colour.
std::string_view lampColour(std::string_view name) {
  if (name == "red") return "#ee3b2f";
  if (name == "yellow") return "#f5cf2a";
  if (name == "blue") return "#3b7be0";
  if (name == "white") return "#f4f4f0";
  if (name == "orange") return "#ec8a2c";
  return "#3fcf5c";
}

// Layers are drawn in this order: bezel ring, glow halo (lit only), dark base disc, colour disc,
// highlight (lit only). The colour disc sits on the dark base, so an unlit lamp shows its colour
// at 0.32 opacity over grey rather than vanishing. The tooltip is set on the whole group, and the
// "lit" class marks the lit state.
Node lamp(double cx, double cy, double r, std::string_view colour, bool lit, const std::string& tip) {
  Node g = group();
  g.cls(lit ? "lamp lit" : "lamp");
  g.add(circle(cx, cy, r + 1.6)).fill("#c9ced4").stroke(token("body-edge"), 0.5);
  if (lit) g.add(circle(cx, cy, r + 3.5)).fill(colour).set("opacity", 0.3);
  g.add(circle(cx, cy, r)).fill("#4a4f56");
  g.add(circle(cx, cy, r)).fill(colour).set("opacity", lit ? 1 : 0.32);
  if (lit) g.add(circle(cx - r * 0.35, cy - r * 0.35, r * 0.35)).fill("#ffffff").set("opacity", 0.65);
  g.title(tip);
  return g;
}

// A clamp colour and the text colour on it: N blue, PE yellow (with a green stripe drawn by the
// caller), DC+ red, DC− dark; phases as given.
struct ClampLook {
  std::string_view fill;
  std::string_view ink;
};

// N, PE and the two DC poles are tested before `distribution`, so they keep their colours on both
// kinds of block. On a plain block every other conductor is grey. On a distribution block L2 and
// L3 get their own colours, and anything else, such as "L1", "L" or an unknown name, gets the
// brown look.
ClampLook clampLook(std::string_view conductor, bool distribution) {
  if (conductor == "N") return {"#2f6fd6", "#ffffff"};
  if (conductor == "PE") return {"#e8c61e", "#1d1f23"};
  if (conductor == "DC+") return {"#c93a3a", "#ffffff"};
  if (conductor == "DC-") return {"#202227", "#ffffff"};
  if (!distribution) return {"#b4b9c0", "#1d1f23"};
  if (conductor == "L2") return {"#2a2d33", "#ffffff"};
  if (conductor == "L3") return {"#8b9098", "#ffffff"};
  return {"#8a5a3c", "#ffffff"};
}

// Draws the clamp body, a PE stripe when needed and two ridges. The ridges sit 8 units above and 9
// below the clamp's vertical centre, so they move with `y` and `h`.
void addClamp(Node& root, double x, double y, double w, double h, std::string_view conductor, bool distribution) {
  const ClampLook look = clampLook(conductor, distribution);
  root.add(rect(x, y, w, h, 1.2)).fill(look.fill).stroke("#000000", 0.4).set("stroke-opacity", 0.25).cls("clamp");
  // The green PE stripe covers the middle 24% of the clamp width, from 38% to 62%. With w = 13 it
  // runs from 4.94 to 8.06.
  if (conductor == "PE") root.add(rect(x + w * 0.38, y, w * 0.24, h)).fill("#3f9d4a").set("opacity", 0.9);
  // Moulded ridges of the clamp housing.
  root.add(line(x + 0.8, y + h * 0.5 - 8, x + w - 0.8, y + h * 0.5 - 8)).stroke("#000000", 0.4).set("stroke-opacity", 0.2);
  root.add(line(x + 0.8, y + h * 0.5 + 9, x + w - 0.8, y + h * 0.5 + 9)).stroke("#000000", 0.4).set("stroke-opacity", 0.2);
}

}  // namespace

// Without live meter data the face still draws: dashes stand in for the energy and "---W" for the
// power, and the LED stays dark. A face narrower than two modules stacks the power reading and the
// LED in the centre. A wider face puts the LED at the left and right-aligns the power.
void drawMeter(Node& root, const Face& f) {
  const bool narrow = f.w < 2 * kModule;
  const DeviceLive::Meter* m = f.live && f.live->meter ? &*f.live->meter : nullptr;
  root.add(displayWindow(4, 22, f.w - 9, 15));
  // A narrow face gets unspaced dashes so the placeholder fits its smaller window.
  const std::string energy = m ? meterEnergyText(m->wh) : narrow ? "-----" : "- - - - -";
  // The size is the preferred size (5.5 narrow, 8 wide), shrunk so the digits fit: char count ×
  // 0.6 × size must not exceed f.w − 13. For example, "12.345" (6 chars) on a wide face with f.w =
  // 35 gives 22 / 3.6 ≈ 6.11, so 6.11 is used.
  const double size = std::min(narrow ? 5.5 : 8.0, (f.w - 13) / (charCount(energy) * 0.6));
  // The baseline shifts down by 0.36 × size to keep digits of any size centred in the window. The
  // text is dimmed when there is no reading.
  root.add(displayText(f.w - 7, 29.5 + size * 0.36, energy, size, !m, "end")).cls("meter-energy");
  root.add(text(6, 35.6, "kWh", 2.6)).fill("#8cf0a0").set("opacity", 0.6);
  // The LED only runs on strictly positive power; zero or negative power leaves it dark.
  const bool running = m && m->powerW > 0;
  // Power is rounded half up through floor(x + 0.5): 1234.5 W shows "1235W".
  const std::string power = m ? number(std::floor(m->powerW + 0.5)) + "W" : "---W";
  // The LED is built at the origin and placed afterwards by a transform, because its position
  // depends on the layout branch below.
  Node l = led(0, 0, 1.6, kLedRed, running);
  l.cls("meter-led");
  if (narrow) {
    root.add(text(f.mid(), 45, power, fitSize(power, f.w - 5, 4.5, true), "middle", true)).fill(m ? token("print") : token("print-faint")).cls("meter-power");
    l.set("transform", "translate(" + number(f.mid()) + " 50)");
  } else {
    root.add(text(f.w - 8, 45, power, fitSize(power, f.w - 24, 5.5, true), "end", true)).fill(m ? token("print") : token("print-faint")).cls("meter-power");
    l.set("transform", "translate(9 43.4)");
  }
  root.add(std::move(l));
  // The I1–I3 labels appear only on a three-phase meter flagged for current transformers. A
  // missing phase count is treated as 1 and a missing ct flag as false.
  if (f.spec.phases.value_or(1) == 3 && f.spec.ct.value_or(false)) {
    for (int k = 1; k <= 3; ++k) {
      // The labels sit 1.25 modules apart: k = 1, 2, 3 give 0.275, 1.525 and 2.775 modules, plus
      // 9.
      const double x = ((k - 1) * 1.25 + 0.275) * kModule + 9;
      root.add(text(x, 75.8, " I" + std::to_string(k), 3.4, "middle", true)).fill(token("print-soft"));
    }
  }
}

// Draws a primary bar threaded through a ring core, with the ratio printed as rated over secondary
// amps. A missing rating shows 0 and a missing secondary shows 5.
void drawCurrentTransformer(Node& root, const Face& f) {
  root.add(rect(6.5, 12, 5, 66, 0.8)).fill("#c07a3a").stroke("#7d4c22", 0.5).cls("primary");
  root.add(circle(9, 45, 8)).fill("none").stroke("#3b4047", 3.4).cls("core");
  root.add(circle(9, 45, 9.7)).fill("none").stroke("#23272c", 0.4);
  // The ratio column is centred at 74% of the width, clear of the core on the left.
  const double x = 0.74 * f.w;
  root.add(text(x, 40, number(f.spec.ratedA.value_or(0)), 6, "middle", true)).fill(token("print"));
  root.add(line(x - 6, 42.2, x + 6, 42.2)).stroke(token("print-soft"), 0.4);
  root.add(text(x, 48.5, "/" + number(f.spec.secondaryA.value_or(5)), 5, "middle", true)).fill(token("print-soft"));
  if (f.live && f.live->primaryA) {
    const double a = *f.live->primaryA;
    // Currents of 10 A or more are rounded to whole amps, smaller ones get one decimal: 123.4 →
    // "123 A", 7.25 → "7.3 A". The reading appears only when a primary current is present.
    const std::string shown = (a >= 10 ? number(std::floor(a + 0.5)) : fixed(a, 1)) + " A";
    root.add(text(f.mid(), 58, shown, 5, "middle", true)).fill(token("print")).cls("primary-current");
  }
}

void drawIndicator(Node& root, const Face& f) {
  // The tooltip is the generic "indicator" text unless live data carries a `lit` value. Only then
  // does it pick the on or off text by the lamp's own flag. This also holds in the three-phase
  // branch, which lights its lamps from `lamps`.
  const auto tip = [&](bool lit) {
    return deviceText(f.context, !f.live || !f.live->lit ? "indicator" : lit ? "voltageOn" : "voltageOff");
  };
  if (f.spec.phases.value_or(1) == 3) {
    static constexpr std::string_view kPhaseLamps[] = {"yellow", "green", "red"};
    // The three phase lamps share the width in equal thirds and are centred in each third. With
    // f.w = 54 a third is 17.67, giving x ≈ 8.8, 26.5 and 44.2.
    const double third = (f.w - 1) / 3;
    for (int i = 0; i < 3; ++i) {
      // Each lamp reads its own flag from `lamps`, indices 0 to 2. It stays dark when there is no
      // live data or no list.
      const bool lit = f.live && f.live->lamps && (*f.live->lamps)[static_cast<std::size_t>(i)];
      // A spec colour paints all three lamps alike; otherwise L1–L3 are yellow, green and red.
      const std::string_view colour = lampColour(f.spec.color ? std::string_view(*f.spec.color) : kPhaseLamps[i]);
      const double x = (i + 0.5) * third;
      root.add(lamp(x, 34, 5, colour, lit, tip(lit)));
      root.add(text(x, 47, phaseName(f, "L" + std::to_string(i + 1)), 3.6, "middle", true)).fill(token("print-soft"));
    }
    return;
  }
  // The single lamp lights only on an explicit true `lit`, and its colour defaults to green.
  const bool lit = f.live && f.live->lit.value_or(false);
  root.add(lamp(f.mid(), 36, 6, lampColour(f.spec.color.value_or("green")), lit, tip(lit)));
}

void drawSocket(Node& root, const Face& f) {
  const double cx = f.mid();
  // The local empty list gives `plugged` something to refer to when there is no live data. It
  // lives to the end of the function, so the reference stays valid throughout.
  const std::vector<DeviceLive::Plugged> none;
  const std::vector<DeviceLive::Plugged>& plugged = f.live && f.live->plugged ? *f.live->plugged : none;
  // The socket face with its round earthing recess.
  root.add(rect(cx - 13, 20, 26, 29, 4)).fill("#f6f6f4").stroke(token("body-edge"), 0.6).cls("socket-face");
  root.add(circle(cx, 34.5, 10.5)).fill("#dcdfe3").stroke(token("body-edge"), 0.5);
  root.add(rect(cx - 2, 23.7, 4, 2, 0.4)).fill("#b8bcc2").stroke("#7d858f", 0.3);
  root.add(rect(cx - 2, 43.3, 4, 2, 0.4)).fill("#b8bcc2").stroke("#7d858f", 0.3);
  // An empty socket shows its two pin holes. Any plugged appliance replaces them with a plug body
  // and three grip lines on its left.
  if (plugged.empty()) {
    root.add(circle(cx - 4.6, 34.5, 1.7)).fill("#2a2d33");
    root.add(circle(cx + 4.6, 34.5, 1.7)).fill("#2a2d33");
  } else {
    Node& plug = root.add(group());
    plug.cls("plug");
    plug.add(circle(cx, 34.5, 9)).fill("#2f3338").stroke("#16181b", 0.5);
    plug.add(circle(cx, 34.5, 4.5)).fill("#3d434b");
    for (int k = -1; k <= 1; ++k) plug.add(line(cx - 6.5, 34.5 + 2.4 * k, cx - 5, 34.5 + 2.4 * k)).stroke("#5b626b", 0.6);
  }
  const bool live = f.live && f.live->socketLive.value_or(false);
  root.add(led(f.w - 6, 24, 1.5, kLedRed, live)).cls("socket-led");
  // The rating text defaults to 16 A when the spec has none.
  root.add(text(3.5, 25.4, ampsText(f.spec.ratedA.value_or(16)), 3.8, "start", true)).fill(token("print-soft"));
  // Rows of what is plugged in: two at most; with more, one row and how many are left.
  const std::size_t rows = plugged.size() > 2 ? 1 : plugged.size();
  for (std::size_t i = 0; i < rows; ++i) {
    const DeviceLive::Plugged& p = plugged[i];
    // Rows stack 6 units apart from y = 51.5, so a second row starts at 57.5.
    const double y = 51.5 + 6 * static_cast<double>(i);
    const bool selected = f.context.selectedAppliance && *f.context.selectedAppliance == p.id;
    Node& row = root.add(group());
    // The selected class and a highlighted edge mark the row whose id matches the context's
    // selected appliance. The id is carried on the row as a data attribute.
    row.cls(selected ? "appliance-row selected" : "appliance-row").set("data-appliance-id", p.id);
    row.title(p.name);
    Node& box = row.add(rect(2.5, y, f.w - 6, 5.4, 1));
    box.fill(token("box"));
    if (selected) box.stroke(token("accent"), 0.8);
    else box.stroke(token("box-edge"), 0.3);
    // The status dot is green when the appliance is powered, orange when it is switched on but
    // unpowered, and grey otherwise.
    const std::string_view dot = p.powered ? "#2e9a4a" : p.on ? "#ec8a2c" : "#9aa0a7";
    row.add(circle(5.6, y + 2.7, 1.3)).fill(dot);
    row.add(text(8, y + 3.9, fitLine(p.name, f.w - 12.5, 3.4, false), 3.4)).fill(token("print"));
  }
  if (plugged.size() > 2) {
    // The count passed is everything except the one row shown: four appliances give n = 3.
    const std::string more = deviceText(f.context, "more", {{"n", plugged.size() - 1}});
    root.add(text(cx, 61.5, more, 3.6, "middle", true)).fill(token("print-soft")).cls("more");
  }
}

// Draws a plain plate with three grooves at y 40, 44 and 48. Each groove is a dark line with a
// white highlight 0.7 below it, to suggest depth.
void drawBlank(Node& root, const Face& f) {
  root.add(rect(0, 21, f.w - 1, 48, 1.5)).fill(token("body")).stroke(token("body-edge"), 0.5).cls("body");
  for (double y : {40.0, 44.0, 48.0}) {
    root.add(line(3, y, f.w - 4, y)).stroke(token("body-edge"), 0.7);
    root.add(line(3, y + 0.7, f.w - 4, y + 0.7)).stroke("#ffffff", 0.5).set("opacity", 0.7);
  }
}

// There are two layouts. A spec with `outputs` present draws one full-height distribution clamp
// for its first conductor. Otherwise the width is split into one plain clamp per conductor, with
// an optional red input band.
void drawTerminalBlock(Node& root, const Face& f) {
  const DeviceSpec& s = f.spec;
  // A spec without a conductor list is drawn as a single "L" clamp.
  const std::vector<std::string> conductors = s.conductors.value_or(std::vector<std::string>{"L"});
  if (s.outputs) {
    // An empty list on a distribution block falls back to "L" as well.
    const std::string c = conductors.empty() ? "L" : conductors.front();
    root.add(rect(0, 0, f.w - 1, kDeviceHeight, 2)).fill(token("strip")).stroke(token("body-edge"), 0.5).cls("body");
    addClamp(root, 2, 15, f.w - 5, 60, c, true);
    const ClampLook look = clampLook(c, true);
    // The phase name and rating are inked in the clamp's text colour so they stay readable on dark
    // and light clamps.
    root.add(text(f.mid(), 44, phaseName(f, c), 8, "middle", true)).fill(look.ink);
    root.add(text(f.mid(), 53, ampsText(s.ratedA.value_or(0)), fitSize(ampsText(s.ratedA.value_or(0)), f.w - 7, 5, true), "middle", true))
        .fill(look.ink);
    return;
  }
  // n is at least 1 so the width never divides by zero. The loop still runs over the real list, so
  // an empty list draws no clamps.
  const std::size_t n = std::max<std::size_t>(1, conductors.size());
  // For example, f.w = 37 with three conductors gives clamps 12 wide.
  const double width = (f.w - 1) / static_cast<double>(n);
  for (std::size_t i = 0; i < conductors.size(); ++i) {
    const double x = static_cast<double>(i) * width;
    addClamp(root, x + 0.3, 0.5, width - 0.6, 89, conductors[i], false);
    const ClampLook look = clampLook(conductors[i], false);
    // The label size is 55% of the clamp width, capped at 6: a 12-wide clamp gets 6, an 8-wide one
    // 4.4.
    const double size = std::min(6.0, width * 0.55);
    root.add(text(x + width / 2, 47 + size * 0.35, phaseName(f, conductors[i]), size, "middle", true)).fill(look.ink);
  }
  // The input band is drawn after the clamps so it lies across their tops.
  if (s.input.value_or(false)) {
    root.add(rect(0, 15.5, f.w - 1, 6, 1)).fill("#d64545").cls("input-band");
    const std::string mark = deviceText(f.context, "inputMark");
    root.add(text(f.mid(), 19.9, mark, fitSize(mark, f.w - 4, 4.2, true), "middle", true)).fill("#ffffff");
  }
}

}  // namespace tarvel::canvas::face
