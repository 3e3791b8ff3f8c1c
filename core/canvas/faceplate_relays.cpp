// Relay faceplates: voltage, phase-monitoring and phase-selector relays with their displays and
// LEDs, the intermediate relay's coil and blades, the PLC and the DIN power supply.
#include <algorithm>
#include <cmath>

#include "canvas/faceplate_parts.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"

namespace tarvel::canvas::face {

namespace {

// The status LED of voltage and phase relays: without live data green when on, else red; in Live
// amber and blinking while a restore delay runs, green when closed, red when open.
struct RelayStatus {
  std::string_view colour;
  bool blink = false;
  std::string tip;
};

// Without a live contact reading the LED follows the document state: green for "on", red
// otherwise. `restoring` is tested before `relayClosed`, so a running restore delay shows blinking
// amber whatever the contact reports.
RelayStatus relayStatus(const Face& f) {
  if (!f.live || !f.live->relayClosed) {
    return {f.state == "on" ? kLedGreen : kLedRed, false, deviceText(f.context, "contact")};
  }
  if (f.live->restoring) return {kLedAmber, true, deviceText(f.context, "contactRestoring")};
  if (*f.live->relayClosed) return {kLedGreen, false, deviceText(f.context, "contactClosed")};
  return {kLedRed, false, deviceText(f.context, "contactOpen")};
}

void addStatusLed(Node& root, const Face& f, double x, double y) {
  const RelayStatus status = relayStatus(f);
  // The bar LED is always drawn lit, because its colour, not its brightness, carries the state.
  Node led = barLed(x, y, 6, 2.8, status.colour, true);
  led.cls(status.blink ? "status-led blink" : "status-led");
  led.title(status.tip);
  root.add(std::move(led));
}

// Returns no reading when there is no live data or no phase list; otherwise it returns entry `i`,
// for indices 0 to 2.
std::optional<double> phaseReading(const Face& f, int i) {
  if (!f.live || !f.live->phaseVoltages) return std::nullopt;
  return (*f.live->phaseVoltages)[static_cast<std::size_t>(i)];
}

std::string phaseTip(const Face& f, int i) {
  const std::string phase = phaseName(f, "L" + std::to_string(i + 1));
  const std::optional<double> v = phaseReading(f, i);
  // The volts are rounded half up (229.6 → "230"), and "—" stands in when there is no reading.
  return deviceText(f.context, "phaseVolts", {{"phase", phase}, {"volts", v ? number(std::floor(*v + 0.5)) : "—"}});
}

// A tactile button of a relay's keypad.
Node keypadButton(double cx, double cy) {
  Node b = circle(cx, cy, 2.6);
  b.fill("#d9dde2").stroke(token("body-edge"), 0.5);
  return b;
}

}  // namespace

// A face 54 wide or more puts "V" outside the display, a vertical keypad at the right and the
// status LED under the display. A narrower face stretches the display across, prints "V" inside it
// in display green and lines up the keypad below.
void drawVoltageRelay(Node& root, const Face& f) {
  root.add(cover(f, 19, 13));
  const bool wide = f.w >= 54;
  const std::string digits = relayDigits(f.live);
  // The digits are dimmed when there is no live data or the live data has no display.
  const bool dim = !f.live || !f.live->hasDisplay;
  if (wide) {
    root.add(displayWindow(5, 36, 30, 14));
    root.add(displayText(7.5, 46.8, digits, 9, dim)).cls("display");
    root.add(text(37, 46.5, "V", 5, "start", true)).fill(token("print-soft"));
    for (double y : {38.0, 47.0, 56.0}) root.add(keypadButton(f.w - 9, y));
    addStatusLed(root, f, 17, 53);
  } else {
    root.add(displayWindow(3, 36, f.w - 7, 14));
    // The size lets three characters at 0.6 em fit in f.w − 14, capped at 9. f.w = 36 gives 12.2,
    // so 9 is used; f.w = 27 gives 7.2.
    const double size = std::min(9.0, (f.w - 14) / 3 / 0.6);
    root.add(displayText(5, 46.8, digits, size, dim)).cls("display");
    root.add(text(f.w - 9, 46.5, "V", 4.5, "end", true)).fill("#8cf0a0").set("opacity", 0.7);
    for (double x : {14.0, 21.5, 29.0}) root.add(keypadButton(x, 56));
    addStatusLed(root, f, 3, 54.7);
  }
  // Three-phase relays add phase LEDs at x = 27, 35 and 43. A missing lower limit is taken as 0
  // here.
  if (f.spec.phases.value_or(1) == 3) {
    for (int i = 0; i < 3; ++i) {
      const std::string_view colour = phaseLedColour(phaseReading(f, i), f.spec.uMinV.value_or(0), f.spec.uMaxV);
      // An LED counts as lit whenever its colour is anything but the off colour.
      Node l = led(27 + 8 * i, 54.3, 1.5, colour, colour != kLedOff);
      l.cls("phase-led");
      l.title(phaseTip(f, i));
      root.add(std::move(l));
    }
  }
  // The markings are hidden when a paper label covers the marking area.
  if (!f.labelShown) {
    const std::string brand = mainMarking(f);
    root.add(text(5, 64, brand, fitSize(brand, f.w - 10, 6, true), "start", true)).fill(token("print")).cls("marking");
    const std::string window = voltageWindow(f.spec);
    root.add(text(5, 69.5, window, fitSize(window, f.w - 10, 4.5, false))).fill(token("print-soft")).cls("marking");
  }
}

// The three phase LEDs are centred on the body, 9.5 apart: f.w = 36 has its middle at 17.5, giving
// x = 8, 17.5 and 27. Unlike the voltage relay, a missing lower limit defaults to 50 V. The 6-wide
// status bar starts 3 left of the middle, so it is centred, and the trimmer with its slot sits to
// the right.
void drawPhaseRelay(Node& root, const Face& f) {
  root.add(cover(f, 19, 31));
  const double minV = f.spec.uMinV.value_or(50);
  for (int i = 0; i < 3; ++i) {
    const double x = (f.w - 1) / 2 + (i - 1) * 9.5;
    const std::string_view colour = phaseLedColour(phaseReading(f, i), minV, f.spec.uMaxV);
    Node l = led(x, 30, 2.2, colour, colour != kLedOff);
    l.cls("phase-led");
    l.title(phaseTip(f, i));
    root.add(std::move(l));
    root.add(text(x, 37, phaseName(f, "L" + std::to_string(i + 1)), 3.4, "middle", true)).fill(token("print-soft"));
  }
  addStatusLed(root, f, (f.w - 1) / 2 - 3, 40);
  // The restore-delay trimmer.
  root.add(circle((f.w - 1) / 2 + 9, 46.5, 2.6)).fill("#f4f4f2").stroke(token("body-edge"), 0.5);
  root.add(line((f.w - 1) / 2 + 7.4, 48.1, (f.w - 1) / 2 + 10.6, 44.9)).stroke("#1d1f23", 0.6);
  root.add(text((f.w - 1) / 2 + 3, 48, "R", 4, "end", true)).fill(token("print-soft"));
}

void drawPhaseSelector(Node& root, const Face& f) {
  root.add(cover(f, 19, 32));
  root.add(displayWindow(5, 22, 30, 13));
  const bool dim = !f.live || !f.live->hasDisplay;
  root.add(displayText(7.5, 32.3, relayDigits(f.live), 9, dim)).cls("display");
  root.add(text(37, 32, "V", 5, "start", true)).fill(token("print-soft"));
  // With no active phase the string stays empty, so no phase gets the amber ring.
  const std::string active = f.live && f.live->activePhase ? *f.live->activePhase : "";
  for (int i = 0; i < 3; ++i) {
    const double x = 11 + 11 * i;
    const std::string conductor = "L" + std::to_string(i + 1);
    const std::string_view colour =
        phaseLedColour(phaseReading(f, i), f.spec.uMinV.value_or(0), f.spec.uMaxV);
    Node& g = root.add(group());
    g.cls("phase-led");
    std::string tip = phaseTip(f, i);
    // The phase that feeds the output gets an amber ring around its LED and an extra sentence in
    // its tooltip.
    if (conductor == active) {
      tip += deviceText(f.context, "feedsOutput");
      g.add(circle(x, 44, 4)).fill("none").stroke(kLedAmber, 1.1).cls("active-phase");
    }
    g.add(led(x, 44, 2.2, colour, colour != kLedOff));
    g.title(tip);
    root.add(text(x, 50.5, phaseName(f, conductor), 3.2, "middle", true)).fill(token("print-soft"));
  }
}

// The coil block sits at the left. Each contact's blade starts one module further right, beginning
// at kModule + 9, and the contact count defaults to 1.
void drawIntermediateRelay(Node& root, const Face& f) {
  root.add(cover(f, 19, 35));
  // The coil block over the A1–A2 module.
  root.add(rect(4, 24, 10, 14, 1)).fill("#3d5a8c").stroke("#22375a", 0.5);
  for (int k = 0; k < 4; ++k) root.add(line(5, 26.5 + 3 * k, 13, 26.5 + 3 * k)).stroke("#c98b3a", 0.7);
  // The coil counts as energised only with state "on" and a live closed contact. Without live data
  // it always shows off.
  const bool energised = f.state == "on" && f.live && f.live->relayClosed.value_or(false);
  Node l = led(10.5, 45, 1.8, kLedRed, energised);
  l.cls("coil-led");
  l.title(deviceText(f.context, energised ? "coilOn" : "coilOff"));
  root.add(std::move(l));
  const int contacts = static_cast<int>(f.spec.contacts.value_or(1));
  // The blade tip leans 4 right when energised and 4 left when released, pointing at one of the
  // two fixed contact dots.
  const double tilt = energised ? 4 : -4;
  for (int k = 1; k <= contacts; ++k) {
    const double cx = k * kModule + 9;
    Node& blade = root.add(group());
    blade.cls("blade");
    blade.add(circle(cx - 4, 50, 0.9)).fill(token("print-faint"));
    blade.add(circle(cx + 4, 50, 0.9)).fill(token("print-faint"));
    blade.add(line(cx, 27, cx + tilt, 49)).stroke("#b07a2a", 1.3).set("stroke-linecap", "round");
    blade.add(circle(cx, 27, 1.1)).fill("#b07a2a");
  }
}

void drawPlc(Node& root, const Face& f) {
  const int inputs = static_cast<int>(f.spec.inputs.value_or(0));
  const int outputs = static_cast<int>(f.spec.outputs.value_or(1));
  root.add(rect(1.2, 19, f.w - 3.4, 52, 1.5)).fill("#2d3238").stroke("#17191c", 0.5);
  const bool noLive = !f.live;
  // Without live data the PLC is taken as running whenever its state is "on", and always as
  // powered.
  const bool running = f.state == "on" && (noLive || f.live->relayClosed.value_or(false));
  // The 1e-9 tolerance lets a supply exactly at `minV` count as powered despite floating-point
  // error.
  const bool powered = noLive || f.live->voltageV >= f.spec.minV.value_or(0) - 1e-9;
  // The input strip.
  if (inputs > 0) {
    // Each input gets an equal slot of the width less 12. The bar is at most 4 wide, 1 narrower
    // than its slot, and centred in it. With f.w = 72 and 8 inputs the pitch is 7.5, the bar 4 and
    // the inset 1.75.
    const double pitch = (f.w - 12) / inputs;
    const double barW = std::min(4.0, pitch - 1);
    for (int i = 0; i < inputs; ++i) {
      root.add(rect(6 + i * pitch + (pitch - barW) / 2, 22, barW, 3, 0.4)).fill("#4a5058");
    }
  }
  const std::string cpu = "CPU " + std::to_string(inputs) + "DI/" + std::to_string(outputs) + "DO";
  root.add(text(5, 33, cpu, fitSize(cpu, f.w - 14, 5, true), "start", true)).fill("#e6e8eb");
  // Both LEDs share one tooltip: run, stop, or no power when the supply is below its minimum.
  const std::string tip = deviceText(f.context, running ? "plcRun" : powered ? "plcStop" : "plcNoPower");
  Node run = led(7, 41, 1.6, kLedGreen, running);
  run.title(tip);
  root.add(std::move(run)).cls("plc-run");
  root.add(text(10.5, 42.3, "RUN", 3.4, "start", true)).fill("#c3c8ce");
  // STOP lights amber only when the PLC has power but is not running.
  Node stop = led(7, 47, 1.6, kLedAmber, powered && !running);
  stop.title(tip);
  root.add(std::move(stop)).cls("plc-stop");
  root.add(text(10.5, 48.3, "STOP", 3.4, "start", true)).fill("#c3c8ce");
  root.add(text(f.w - 6, 47, "PLC", 6, "end", true)).fill("#e6e8eb");
  // The output strip: a bar per output, green while it is closed.
  const std::vector<bool> on = f.live && f.live->outputsOn ? *f.live->outputsOn : f.spec.outputsOn.value_or(std::vector<bool>{});
  // max(1, …) keeps the pitch finite when the output count is 0; the loop then draws no bars.
  const double pitch = (f.w - 12) / std::max(1, outputs);
  const double barW = std::min(4.0, pitch - 1);
  for (int e = 0; e < outputs; ++e) {
    // An output shows closed only while the PLC runs and the state list covers its index.
    const bool closed = running && static_cast<std::size_t>(e) < on.size() && on[static_cast<std::size_t>(e)];
    Node bar = barLed(6 + e * pitch + (pitch - barW) / 2, 56, barW, 3, kLedGreen, closed);
    // Outputs are addressed as byte.bit, eight per byte: e = 9 → "Q1.1".
    const std::string q = "Q" + std::to_string(e / 8) + "." + std::to_string(e % 8);
    bar.title(deviceText(f.context, "plcOutput",
                         {{"q", q}, {"state", deviceText(f.context, closed ? "outputClosed" : "outputOpen")}}));
    bar.cls("plc-output");
    root.add(std::move(bar));
  }
}

void drawPowerSupply(Node& root, const Face& f) {
  // Five vent slots, 3 apart, starting at y = 23.
  for (int k = 0; k < 5; ++k) {
    const double y = 23 + 3 * k;
    root.add(line(6, y, f.w - 7, y)).stroke(token("slot"), 1.2).set("stroke-linecap", "round");
  }
  // Without live data the supply is OK whenever its state is "on"; with live data it also needs a
  // closed contact.
  const bool ok = f.state == "on" && (!f.live || f.live->relayClosed.value_or(false));
  Node l = led(8, 42, 1.8, kLedGreen, ok);
  l.cls("dc-ok");
  l.title(ok ? deviceText(f.context, "psuOk", {{"v", f.spec.outputV.value_or(0)}}) : deviceText(f.context, "psuOff"));
  root.add(std::move(l));
  root.add(text(12, 43.4, "DC OK", 3.6, "start", true)).fill(token("print-soft"));
  root.add(circle(f.w - 9, 42, 2.8)).fill("#f4f4f2").stroke(token("body-edge"), 0.5);
  root.add(line(f.w - 10.8, 42, f.w - 7.2, 42)).stroke("#1d1f23", 0.7);
}

}  // namespace tarvel::canvas::face
