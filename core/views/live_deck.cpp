// The remote's chips (see live_deck.h).
#include "views/live_deck.h"

#include <cmath>

#include "i18n/number_format.h"
#include "i18n/units.h"
#include "views/json_fields.h"

namespace tarvel::views {
namespace {

// The rating as the single-line diagram writes it, for the kinds the remote shows.
std::string deckRating(const DeviceSpec& spec, const i18n::Messages& m) {
  // Amounts with their unit, formatted by the panel's "a" unit to one decimal.
  const auto amps = [&](double a) { return i18n::formatUnit(m, "panel", "a", a, 1); };
  // The bare number, with no unit, so that it can follow a curve letter directly.
  const std::string rated = spec.ratedA ? i18n::formatDecimal(m.locale(), *spec.ratedA, 1) : "";
  // With both a curve and a rating this is the curve letter followed by the bare number. With only
  // a rating it is the amount with its unit. Otherwise it is empty.
  const std::string curveRated = spec.curve && spec.ratedA ? *spec.curve + rated
                                 : spec.ratedA             ? amps(*spec.ratedA)
                                                           : "";
  const std::string residual = spec.residualMa ? i18n::formatUnit(m, "panel", "ma", *spec.residualMa, 0) : "";
  // A device with no poles set counts as single-pole, so a breaker shows its poles only when they
  // are set and are not "1P".
  const bool singlePole = !spec.poles || *spec.poles == "1P";
  std::string out;
  // Joins the non-empty parts with ", ", so a missing rating or residual current leaves no stray
  // separator.
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += ", ";
    out += part;
  };
  const std::string& kind = spec.kind;
  if (kind == "breaker") {
    add((spec.dc.value_or(false) ? "DC " : "") + curveRated);
    if (!singlePole) add(*spec.poles);
  } else if (kind == "isolator") {
    // Unlike a breaker, an isolator shows its poles whenever they are set, including "1P".
    add((spec.dc.value_or(false) ? "DC " : "") + (spec.ratedA ? amps(*spec.ratedA) : ""));
    if (spec.poles) add(*spec.poles);
  } else if (kind == "rcd") {
    if (spec.ratedA) add(amps(*spec.ratedA));
    add(residual);
  } else if (kind == "rcbo") {
    add(curveRated);
    add(residual);
  } else if (kind == "afdd") {
    add("AFDD " + curveRated);
    add(residual);
  } else if (kind == "changeover") {
    // A changeover replaces the whole text rather than adding to it. An automatic one shows the
    // translated transfer-switch label, a manual one shows "I-0-II", and either is followed by the
    // rating with its unit when one is set. Kinds outside these branches give an empty rating.
    const std::string head = spec.automatic ? m.t("panel.singleLine.ats") : "I-0-II";
    out = spec.ratedA ? head + " " + amps(*spec.ratedA) : head;
  }
  return out;
}

// One chip with the fields that live_deck.h lists. `press` is moved in whole.
Json deckChip(const std::string& id, const std::string& title, const std::string& sub, const std::string& status,
              const std::string& tone, Json press) {
  return {{"id", id}, {"title", title}, {"sub", sub}, {"status", status}, {"tone", tone}, {"press", std::move(press)}};
}

// The press that repeats the board's Live click on the item with this kind and id.
Json deckClick(const std::string& kind, const std::string& id) { return {{"click", {{"kind", kind}, {"id", id}}}}; }

// The section title is looked up as "play.deck." followed by the section id.
Json deckSection(const char* id, const i18n::Messages& m, Json chips) {
  return {{"id", id}, {"title", m.t(std::string("play.deck.") + id)}, {"chips", std::move(chips)}};
}

}  // namespace

Json liveDeck(const Document& document, const Json& snapshot, const LiveNames& names) {
  const i18n::Messages& m = names.messages();
  const Json& terminals = memberOf(snapshot, "terminals");
  // Maps a terminal reference such as "id:L.out" to its net name in the snapshot. A missing or
  // non-string entry gives an empty string, which the callers treat as "not connected".
  const auto netOf = [&](const std::string& ref) -> std::string {
    const Json& n = memberOf(terminals, ref);
    return n.is_string() ? n.get<std::string>() : std::string();
  };

  // Only the six switching kinds get a chip, in rail order and then in device order within each
  // rail.
  Json breakers = Json::array();
  for (const Rail& rail : document.panel.rails) {
    for (const Device& d : rail.devices) {
      const std::string& kind = d.spec.kind;
      if (kind != "breaker" && kind != "isolator" && kind != "rcd" && kind != "rcbo" && kind != "afdd" &&
          kind != "changeover") {
        continue;
      }
      const std::string rating = deckRating(d.spec, m);
      const std::string title = names.nameOf(d.id) + (rating.empty() ? "" : " " + rating);
      // Sub-line: the label, else the circuits its outputs feed, else what it is.
      std::string sub = d.label.value_or("");
      if (sub.empty()) {
        std::vector<std::string> outNets;
        // Output terminals are named "out.L" on a changeover and "L.out" on every other kind. All
        // four poles are tried.
        for (const char* pole : {"L", "L1", "L2", "L3"}) {
          const std::string n =
              netOf(d.id + ":" + (kind == "changeover" ? std::string("out.") + pole : std::string(pole) + ".out"));
          if (!n.empty()) outNets.push_back(n);
        }
        // A line is listed when the net at its L or L1 start is one of the device's output nets.
        // The break keeps a line from being listed twice when both of its poles match. Names
        // follow the order of the document's lines.
        for (const Line& line : document.lines) {
          for (const char* pole : {"L", "L1"}) {
            const std::string n = netOf(line.id + ":" + pole + ".start");
            if (n.empty() || std::find(outNets.begin(), outNets.end(), n) == outNets.end()) continue;
            if (!sub.empty()) sub += ", ";
            sub += line.name.empty() ? line.id : line.name;
            break;
          }
        }
      }
      if (sub.empty()) {
        const std::string key = "panel.singleLine.kinds." + kind;
        sub = m.find(key) ? m.t(key) : kind;
      }
      // The snapshot's state wins over the document's. A device missing from the snapshot falls
      // back to its saved state, a current of 0 and, further down, a voltage of 0.
      const Json& live = memberOf(memberOf(snapshot, "devices"), d.id);
      const std::string state = memberOf(live, "state").is_string() ? live["state"].get<std::string>() : d.state;
      const double current = numberMember(live, "currentA").value_or(0);
      std::string status, tone;
      // The order decides which status shows. Tripped beats off, and off beats no supply. Only a
      // supplied device shows its position, its current or "on".
      if (state == "tripped") {
        status = m.t("play.deck.tripped");
        tone = "danger";
      } else if (state == "off" || state == "0") {
        // A changeover in its middle position shows a literal "0" instead of the translated "off".
        status = kind == "changeover" ? "0" : m.t("play.deck.off");
        tone = "muted";
      } else if (numberMember(live, "voltageV").value_or(0) <= 0) {
        status = m.t("play.deck.noSupply");
        tone = "warning";
      } else if (kind == "changeover") {
        status = state;
        tone = "live";
      } else if (current >= 0.05) {
        status = i18n::formatUnit(m, "panel", "a", current, 1);
        tone = "live";
      } else {
        status = m.t("play.deck.on");
        tone = "live";
      }
      breakers.push_back(deckChip(d.id, title, sub, status, tone, deckClick("device", d.id)));
    }
  }

  // An appliance's sub-line is its rated power from the document, and its status is the live power
  // from the snapshot.
  Json appliances = Json::array();
  for (const Appliance& a : document.appliances) {
    const Json& live = memberOf(memberOf(snapshot, "appliances"), a.id);
    std::string status, tone;
    if (!flagMember(live, "on")) {
      status = m.t("play.deck.off");
      tone = "muted";
    } else if (!flagMember(live, "powered")) {
      status = m.t("play.deck.noSupply");
      tone = "warning";
    } else {
      status = i18n::formatPower(m, numberMember(live, "powerW").value_or(0));
      tone = "live";
    }
    appliances.push_back(
        deckChip(a.id, names.nameOf(a.id), i18n::formatPower(m, a.powerW), status, tone, deckClick("appliance", a.id)));
  }

  // Only grid and generator sources get a chip, and each press sends a source click.
  Json power = Json::array();
  for (const Source& s : document.sources) {
    if (s.type != "grid" && s.type != "generator") continue;
    const Json& live = memberOf(memberOf(snapshot, "sources"), s.id);
    bool on = false;
    if (s.type == "grid") {
      // A grid takes the snapshot's boolean when there is one, else the document's `available`,
      // which defaults to on.
      on = memberOf(live, "available").is_boolean() ? live["available"].get<bool>() : s.available.value_or(true);
    } else {
      const Json& mode = memberOf(live, "mode");
      // A generator counts as on only while its mode is "running" or "starting". A missing mode
      // counts as off.
      on = mode.is_string() && (mode == "running" || mode == "starting");
    }
    const std::string key = s.type == "grid" ? (on ? "gridOn" : "gridOff") : (on ? "generatorOn" : "generatorOff");
    power.push_back(deckChip(s.id, names.nameOf(s.id), "", m.t("play.deck." + key), on ? "live" : "muted",
                             deckClick("source", s.id)));
  }

  Json fault = Json::array();
  for (const Line& line : document.lines) {
    // Lines with a non-empty `feeds` list are left out, so only lines with no feeds get a fault
    // chip.
    if (line.feeds && !line.feeds->empty()) continue;
    const bool shorted = flagMember(memberOf(memberOf(snapshot, "lines"), line.id), "shorted");
    // The press toggles: on a shorted line it sends fault.clear, and on any other line it sends
    // fault.short.
    Json command = {{"type", shorted ? "fault.clear" : "fault.short"}, {"target", line.id}};
    fault.push_back(deckChip(line.id, names.nameOf(line.id), "",
                             m.t(shorted ? "play.deck.shortClear" : "play.deck.short"), shorted ? "danger" : "neutral",
                             {{"command", std::move(command)}}));
  }

  // Sections keep a fixed order: breakers, appliances, power, fault.
  Json sections = Json::array();
  if (!breakers.empty()) sections.push_back(deckSection("breakers", m, std::move(breakers)));
  if (!appliances.empty()) sections.push_back(deckSection("appliances", m, std::move(appliances)));
  if (!power.empty()) sections.push_back(deckSection("power", m, std::move(power)));
  if (!fault.empty()) sections.push_back(deckSection("fault", m, std::move(fault)));
  return {{"sections", std::move(sections)}};
}

}  // namespace tarvel::views
