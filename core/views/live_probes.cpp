// Probe readings (see live_probes.h).
#include "views/live_probes.h"

#include <cmath>

#include "canvas/board_view_texts.h"
#include "i18n/number_format.h"
#include "i18n/units.h"
#include "views/json_fields.h"

namespace tarvel::views {
namespace {

// The snapshot's net of a terminal, as its record; null when the terminal or net is unknown.
const Json& probeNet(const Json& snapshot, const std::string& terminal) {
  // Takes two lookups: the terminal maps to a net id string under "terminals", and that id is
  // looked up under "nets". A missing or non-string entry returns a static null, so the returned
  // reference stays valid.
  const Json& net = memberOf(memberOf(snapshot, "terminals"), terminal);
  static const Json kNone;
  if (!net.is_string()) return kNone;
  return memberOf(memberOf(snapshot, "nets"), net.get<std::string>());
}

// A net is live when its energizedBy list is non-empty. A null net is never live.
bool probeEnergised(const Json& net) {
  const Json& by = memberOf(net, "energizedBy");
  return by.is_array() && !by.empty();
}

struct ProbeValues {
  std::optional<double> v, a, w;
};

// The terminals at the probed end of a line (its start) or an appliance (its point).
struct ProbeEnd {
  // Terminal ids of the phase, neutral and protective earth conductors.
  std::string l, n, pe;
};

std::optional<ProbeEnd> probeEndOf(const Json& probe, const Document& document) {
  const std::string target = memberOf(probe, "target").is_string() ? probe["target"].get<std::string>() : "";
  const std::string kind = memberOf(probe, "kind").is_string() ? probe["kind"].get<std::string>() : "";
  // A line is probed at its start terminals. An appliance is probed at its fixture's terminals
  // rather than its own id. Other kinds, and appliances absent from the document, give nullopt, so
  // no earthing note is made.
  if (kind == "line") return ProbeEnd{target + ":L.start", target + ":N.start", target + ":PE.start"};
  if (kind == "appliance") {
    for (const Appliance& a : document.appliances) {
      if (a.id == target) return ProbeEnd{a.fixtureId + ":L", a.fixtureId + ":N", a.fixtureId + ":PE"};
    }
  }
  return std::nullopt;
}

ProbeValues probeValues(const Json& probe, const Document& document, const Json& snapshot) {
  const std::string target = memberOf(probe, "target").is_string() ? probe["target"].get<std::string>() : "";
  const std::string kind = memberOf(probe, "kind").is_string() ? probe["kind"].get<std::string>() : "";
  ProbeValues out;
  // Reads voltage, current and power from the snapshot's own record. Fields that are absent or not
  // numbers stay empty.
  if (kind == "device" || kind == "appliance") {
    const Json& rec = memberOf(memberOf(snapshot, kind == "device" ? "devices" : "appliances"), target);
    if (!rec.is_object()) return out;
    out.v = numberMember(rec, "voltageV");
    out.a = numberMember(rec, "currentA");
    out.w = numberMember(rec, "powerW");
  } else if (kind == "line") {
    const Json& rec = memberOf(memberOf(snapshot, "lines"), target);
    if (!rec.is_object()) return out;
    // A line reads the higher voltage of its L and L1 start nets, counting only live ones. It
    // therefore shows 0, not empty, when neither is live. Current and power come from the line
    // record.
    double best = 0;
    for (const char* phase : {"L", "L1"}) {
      const Json& net = probeNet(snapshot, target + ":" + phase + ".start");
      if (probeEnergised(net)) best = std::max(best, numberMember(net, "voltageV").value_or(0));
    }
    out.v = best;
    out.a = numberMember(rec, "currentA");
    out.w = numberMember(rec, "powerW");
  } else if (kind == "wire") {
    // A wire reads only the voltage of the net at its `from` terminal, or 0 when that net is
    // unknown. The loop does not stop at a match, so a later wire with the same id overwrites.
    for (const Wire& w : document.wires) {
      if (w.id != target) continue;
      const Json& net = probeNet(snapshot, w.from);
      out.v = numberMember(net, "voltageV").value_or(0);
    }
  }
  return out;
}

}  // namespace

Json advanceProbe(const Json& probe, const Document& document, const Json& snapshot) {
  Json out = probe.is_object() ? probe : Json::object();
  // A missing timeS counts as 0. A missing lastS counts as now, so the first advance adds no
  // energy.
  const double now = numberMember(snapshot, "timeS").value_or(0);
  const double last = numberMember(out, "lastS").value_or(now);
  // Time went backwards, so energy counting restarts from this snapshot's time.
  if (now < last) {
    out["sinceS"] = now;
    out["wh"] = 0.0;
  } else {
    const double w = probeValues(out, document, snapshot).w.value_or(0);
    // Adds watt-hours, taking the power read now as the power over the whole interval. For
    // example, 1200 W over 90 s adds 1200 × 90 / 3600 = 30 Wh.
    out["wh"] = numberMember(out, "wh").value_or(0) + w * (now - last) / 3600;
  }
  out["lastS"] = now;
  return out;
}

Json addProbe(const Json& probes, const Json& probe, double timeS) {
  Json out = Json::array();
  if (probes.is_array()) {
    for (const Json& p : probes) {
      if (!p.is_object()) continue;
      // Target and kind are compared as JSON values, so two nulls also match. On a match the input
      // list comes back untouched.
      if (memberOf(p, "target") == memberOf(probe, "target") && memberOf(p, "kind") == memberOf(probe, "kind")) {
        return probes;  // already measured there
      }
      out.push_back(p);
    }
  }
  Json added = Json::object();
  added["target"] = memberOf(probe, "target");
  added["kind"] = memberOf(probe, "kind");
  added["sinceS"] = timeS;
  added["lastS"] = timeS;
  added["wh"] = 0.0;
  out.push_back(std::move(added));
  while (out.size() > kMaxProbes) out.erase(out.begin());
  return out;
}

Json probeCard(const Json& probe, const Document& document, const Json& snapshot, const LiveNames& names) {
  const i18n::Messages& m = names.messages();
  const std::string target = memberOf(probe, "target").is_string() ? probe["target"].get<std::string>() : "";
  const std::string kind = memberOf(probe, "kind").is_string() ? probe["kind"].get<std::string>() : "";
  const ProbeValues v = probeValues(probe, document, snapshot);
  const bool wire = kind == "wire";
  const double wh = numberMember(probe, "wh").value_or(0);

  Json values = Json::object();
  // Volts are rounded to whole numbers and amps to one decimal. A wire shows voltage only.
  values["v"] = v.v ? Json(std::round(*v.v)) : Json(nullptr);
  values["a"] = !wire && v.a ? Json(std::round(*v.a * 10) / 10) : Json(nullptr);
  values["w"] = !wire && v.w ? Json(*v.w) : Json(nullptr);
  // For example, 1234.6 Wh rounds to 1235 Wh, which gives 1.235 kWh.
  values["kwh"] = std::round(wh) / 1000;  // three decimals of a kilowatt-hour
  const std::string dash = "—";
  Json texts = Json::object();
  texts["v"] = v.v ? i18n::formatUnit(m, "panel", "v", std::round(*v.v), 0) : dash;
  texts["a"] = !wire && v.a ? i18n::formatUnit(m, "panel", "a", *v.a, 1) : dash;
  texts["w"] = !wire && v.w ? i18n::formatPower(m, *v.w) : dash;
  texts["kwh"] = i18n::formatUnit(m, "panel", "kwh", wh / 1000, 3);

  // Earthing at the probed end, while its phase is live and its earth voltage is known.
  Json note = nullptr;
  // A note is made only when the probed end is known, its phase net is live, and that net has an
  // earth voltage.
  if (const auto end = probeEndOf(probe, document)) {
    const Json& lNet = probeNet(snapshot, end->l);
    const auto lpe = numberMember(lNet, "earthV");
    if (probeEnergised(lNet) && lpe) {
      const Json& peNet = probeNet(snapshot, end->pe);
      const Json& earthed = memberOf(peNet, "earth");
      // An earthed PE net gives a note with the L–PE and N–PE voltages; N–PE above 1 V adds the
      // floating text and raises the level to warning. A PE net that is false or lacks the flag
      // gives the no-earth warning instead.
      if (earthed.is_boolean() && earthed.get<bool>()) {
        const double npe = numberMember(probeNet(snapshot, end->n), "earthV").value_or(0);
        Json p = Json::object();
        p["lpe"] = i18n::formatDecimal(m.locale(), std::round(*lpe), 0);
        p["npe"] = i18n::formatDecimal(m.locale(), std::round(npe), 0);
        std::string text = m.t("simulation.probes.earthNote", p);
        const bool floating = npe > 1;
        if (floating) text += " · " + m.t("simulation.probes.floating");
        note = {{"text", text}, {"level", floating ? "warning" : "info"}};
      } else {
        note = {{"text", m.t("simulation.probes.noEarth")}, {"level", "warning"}};
      }
    }
  }
  Json since = Json::object();
  // Counts from sinceS up to the last advanced snapshot, not up to this snapshot's time.
  since["time"] =
      canvas::formatDuration(numberMember(probe, "lastS").value_or(0) - numberMember(probe, "sinceS").value_or(0));

  Json card = Json::object();
  card["target"] = target;
  card["kind"] = kind;
  card["name"] = names.nameOf(target);
  card["kindText"] = m.t("simulation.probes.kinds." + kind);
  card["values"] = std::move(values);
  card["texts"] = std::move(texts);
  card["note"] = std::move(note);
  // A wire gets a fixed note in place of the counting time.
  card["since"] = wire ? m.t("simulation.probes.wireNote") : m.t("simulation.probes.since", since);
  return card;
}

}  // namespace tarvel::views
