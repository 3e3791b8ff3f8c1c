// A power source's box on the board drawing: title, ratings or live readings, a state badge,
// in/out marks and the terminals on its bottom edge.
#include <cmath>
#include <optional>
#include <vector>

#include "canvas/board_view_parts.h"
#include "canvas/board_view_texts.h"
#include "canvas/board_views.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "catalog/catalog_search.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

// Used when the box brings no positive height. Terminals then sit at 47, which is 9 above the
// bottom.
constexpr double kSourceHeight = 56;
constexpr std::string_view kPartSeparator = " · ";

// The tone of a source's badge.
enum class Tone { Ok, Warn, Bad, Off };

// Off and Bad share the danger colour. toneName still keeps them apart in the tone-<name> class.
std::string_view toneToken(Tone tone) {
  switch (tone) {
    case Tone::Ok: return "ok";
    case Tone::Warn: return "warn";
    case Tone::Bad: return "danger";
    case Tone::Off: return "danger";
  }
  return "ok";
}

std::string_view toneName(Tone tone) {
  switch (tone) {
    case Tone::Ok: return "ok";
    case Tone::Warn: return "warn";
    case Tone::Bad: return "bad";
    case Tone::Off: return "off";
  }
  return "ok";
}

struct Badge {
  std::string text;
  Tone tone = Tone::Ok;
};

// Members of a source's live record.
std::optional<double> liveNumber(const Json& entry, const char* key) {
  // A key that is missing or holds any non-number, JSON null included, reads as absent. For
  // example, a null remainingS produces no "left" part.
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// True only for a JSON boolean true. A missing key or any other value reads as false.
bool liveFlag(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// A rating as the message shows it: the number as stored, nothing when it is missing.
Json rating(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

const SourceSpec& specOf(const Source& source) {
  // A shared empty spec, so a source without one reads every rating as missing rather than needing
  // null checks.
  static const SourceSpec kNone;
  return source.spec ? *source.spec : kNone;
}

// Empty parts are skipped, and the separator goes only between non-empty ones. A line therefore
// never starts with or repeats " · ".
void appendPart(std::string& out, std::string_view part) {
  if (part.empty()) return;
  if (!out.empty()) out += kPartSeparator;
  out += part;
}

// The second line without live data: the source's ratings.
std::string ratingLine(const Source& source, const BoardViewTexts& texts) {
  const SourceSpec& spec = specOf(source);
  // Missing ratings become JSON null parameters, which the message leaves blank. A generator with
  // no spec reads " W · tank  L".
  Json p = Json::object();
  if (source.type == "grid") {
    const double v = source.voltageV.value_or(230);
    p["v"] = v;
    p["hz"] = source.frequencyHz.value_or(50);
    if (source.phases.value_or(1) == 3) {
      // The line-to-line voltage is rounded to the nearest 10: 230 × √3 = 398.4, /10 + 0.5 = 40.3,
      // floor 40, × 10 = 400, which gives "3 × 230/400 V".
      p["lv"] = std::floor(v * std::sqrt(3.0) / 10 + 0.5) * 10;
      return texts.t("panel.source.gridSub3", p);
    }
    return texts.t("panel.source.gridSub", p);
  }
  if (source.type == "generator") {
    p["w"] = rating(spec.ratedOutputW);
    p["l"] = rating(spec.tankL);
    return texts.t("panel.source.generatorSub", p);
  }
  if (source.type == "battery") {
    p["v"] = rating(spec.voltageV);
    p["ah"] = rating(spec.capacityAh);
    p["a"] = rating(spec.maxDischargeA);
    return texts.t("panel.source.batterySub", p);
  }
  if (source.type == "inverter") {
    p["w"] = rating(spec.ratedOutputW);
    // The DC range, joined by an en dash as in "40–60", is used only when both bounds are known.
    // Otherwise the single DC voltage is shown, or blank.
    if (spec.dcMinV && spec.dcMaxV) {
      p["v"] = formatNumber(*spec.dcMinV) + "–" + formatNumber(*spec.dcMaxV);
    } else {
      p["v"] = rating(spec.dcVoltageV);
    }
    std::string out;
    // A PV rating selects the PV text with the operating mode. The mode defaults to "backup" and
    // is translated when a message exists, otherwise shown raw. Without a PV rating, the AC charge
    // limit is shown instead.
    if (spec.pvMaxW) {
      p["pv"] = *spec.pvMaxW;
      const std::string mode = spec.mode.value_or("backup");
      const std::string modeKey = "panel.source.inverterModes." + mode;
      p["mode"] = texts.has(modeKey) ? texts.t(modeKey) : mode;
      out = texts.t("panel.source.inverterPvSub", p);
    } else {
      p["c"] = rating(spec.acChargeMaxW);
      out = texts.t("panel.source.inverterSub", p);
    }
    // These suffixes follow the message text. The test's hybrid ends "· 3~ · parallel sys1, L2".
    if (spec.phases.value_or(1) == 3) out += " · 3~";
    if (source.parallel) {
      Json q = Json::object();
      q["group"] = source.parallel->group;
      q["phase"] = source.parallel->phase;
      out += kPartSeparator;
      out += texts.t("panel.source.parallel", q);
    }
    return out;
  }
  if (source.type == "solar") {
    p["w"] = rating(spec.peakW);
    p["n"] = rating(spec.panels);
    p["v"] = rating(spec.voltageV);
    return texts.t("panel.source.solarSub", p);
  }
  if (source.type == "pv_inverter") {
    p["w"] = rating(spec.ratedOutputW);
    // A PV inverter tied to a fixture reads as plugged into a socket. Otherwise it reads as
    // grid-tie.
    return texts.t(source.fixtureId ? "panel.source.pvInverterPlugSub" : "panel.source.pvInverterSub", p);
  }
  if (source.type == "stabilizer") {
    // Watts are shown as kVA by dividing by 1000, so 2000 W becomes "2 kVA".
    p["kva"] = spec.ratedOutputW ? Json(*spec.ratedOutputW / 1000) : Json(nullptr);
    p["min"] = rating(spec.inputMinV);
    p["max"] = rating(spec.inputMaxV);
    return texts.t("panel.source.stabilizerSub", p);
  }
  if (source.type == "power_station") {
    p["wh"] = rating(spec.capacityWh);
    p["w"] = rating(spec.ratedOutputW);
    return texts.t("panel.source.stationSub", p);
  }
  // An unrecognised type has an empty second line.
  return {};
}

std::string withPower(const BoardViewTexts& texts, std::string_view key, double watts) {
  Json p = Json::object();
  p["w"] = texts.power(watts);
  return texts.t(key, p);
}

std::string timeLeft(const BoardViewTexts& texts, double seconds) {
  Json p = Json::object();
  p["t"] = formatDuration(seconds);
  return texts.t("panel.source.left", p);
}

// The second line in Live: what the source gives now.
std::string liveLine(const Source& source, const Json& live, const BoardViewTexts& texts) {
  // A missing outputW counts as 0, and a missing remainingS adds no time part.
  const double output = liveNumber(live, "outputW").value_or(0);
  const std::optional<double> remaining = liveNumber(live, "remainingS");
  std::string out;
  if (source.type == "battery") {
    appendPart(out, texts.unit("a", liveNumber(live, "currentA").value_or(0), 1));
    // Battery power is shown without its sign. The current keeps its sign, so −12.46 A and −1500 W
    // read "-12.5 A · 1.5 kW".
    appendPart(out, texts.power(std::fabs(output)));
    if (remaining) appendPart(out, timeLeft(texts, *remaining));
    return out;
  }
  if (source.type == "stabilizer") {
    if (liveFlag(live, "available")) {
      appendPart(out, texts.power(output));
      appendPart(out, texts.t("panel.source.stabilizerOutput"));
    } else {
      // An unavailable stabilizer shows 0 W whatever outputW holds.
      out = texts.power(0);
    }
    return out;
  }
  if (source.type == "solar") {
    return texts.power(output) + " / " + texts.power(liveNumber(live, "availableW").value_or(0));
  }
  // This is the branch for grid, inverter, generator, power station and the rest. Negative output
  // is shown as export, so −999 W becomes "export 999 W".
  out = output < 0 ? withPower(texts, "panel.source.export", -output) : texts.power(output);
  if (liveFlag(live, "onGenerator")) appendPart(out, texts.t("panel.source.onGenerator"));
  // pvW is shown whenever it is a number, even 0. Charging and export appear only when positive.
  if (const auto pv = liveNumber(live, "pvW")) appendPart(out, withPower(texts, "panel.source.pv", *pv));
  if (const auto charging = liveNumber(live, "chargingW"); charging && *charging > 0) {
    appendPart(out, withPower(texts, "panel.source.charge", *charging));
  }
  if (const auto exported = liveNumber(live, "exportW"); exported && *exported > 0) {
    appendPart(out, withPower(texts, "panel.source.export", *exported));
  }
  if (remaining) appendPart(out, timeLeft(texts, *remaining));
  auto bank = live.find("bank");
  if (bank != live.end() && bank->is_object()) {
    const double batteries = liveNumber(*bank, "batteries").value_or(0);
    // A bank part appears only for more than one battery. The layout reads "4S2P" when both counts
    // are numbers; otherwise it is the battery count, so a null parallel gives "3".
    if (batteries > 1) {
      const std::optional<double> series = liveNumber(*bank, "series");
      const std::optional<double> parallel = liveNumber(*bank, "parallel");
      Json p = Json::object();
      p["v"] = liveNumber(*bank, "voltageV").value_or(0);
      p["layout"] = series && parallel ? formatNumber(*series) + "S" + formatNumber(*parallel) + "P"
                                       : formatNumber(batteries);
      appendPart(out, texts.t("panel.source.bank", p));
    }
  }
  return out;
}

std::string percent(const BoardViewTexts& texts, double value) { return texts.unit("percent", value, 0); }

std::string withSoc(const BoardViewTexts& texts, const std::string& text, const Json& live) {
  // A missing socPercent reads 0%. Zero decimals round 80.4 to "80%".
  return text + std::string(kPartSeparator) + percent(texts, liveNumber(live, "socPercent").value_or(0));
}

// The badge: the source's state in capitals, coloured by how things stand.
Badge liveBadge(const Source& source, const Json& live, const BoardViewTexts& texts) {
  // The solar branch comes first because it ignores mode entirely. Every later branch depends on
  // the mode member.
  const std::string mode = textMember(live, "mode");
  const bool available = liveFlag(live, "available");
  const double output = liveNumber(live, "outputW").value_or(0);
  if (source.type == "solar") {
    if (!available) return {texts.t("panel.source.night"), Tone::Off};
    Json p = Json::object();
    p["p"] = liveNumber(live, "cloudPercent").value_or(0);
    return {texts.t("panel.source.sun") + std::string(kPartSeparator) + texts.t("panel.source.clouds", p), Tone::Ok};
  }
  // Sources whose record has no mode, such as the grid, are judged only by whether voltage is
  // available.
  if (live.find("mode") == live.end()) {
    return available ? Badge{texts.t("panel.source.voltageOn"), Tone::Ok}
                     : Badge{texts.t("panel.source.voltageOff"), Tone::Off};
  }
  if (source.type == "battery") {
    if (mode == "bms_off") return {withSoc(texts, texts.t("panel.source.bmsOff"), live), Tone::Bad};
    if (mode == "empty") return {withSoc(texts, texts.t("panel.source.flat"), live), Tone::Bad};
    // Positive output means the battery gives power (warn), and negative means it takes power
    // (ok). bms_off and empty are checked earlier and override both.
    if (output > 0) return {withSoc(texts, texts.t("panel.source.discharging"), live), Tone::Warn};
    if (output < 0) return {withSoc(texts, texts.t("panel.source.charging"), live), Tone::Ok};
    return {withSoc(texts, texts.t("panel.source.ready"), live), Tone::Ok};
  }
  if (source.type == "pv_inverter") {
    if (mode == "producing") return {texts.t("panel.source.pvModes.producing"), Tone::Ok};
    if (mode == "no_grid") return {texts.t("panel.source.pvModes.no_grid"), Tone::Warn};
    if (mode == "islanding") return {texts.t("panel.source.pvModes.islanding"), Tone::Bad};
    // Any other PV inverter mode, for example anti_islanding, reads as standby with the off tone.
    return {texts.t("panel.source.pvModes.standby"), Tone::Off};
  }
  if (source.type == "stabilizer") {
    const SourceSpec& spec = specOf(source);
    const double input = liveNumber(live, "inputVoltageV").value_or(0);
    Json v = Json::object();
    v["v"] = input;
    const std::string inputText = texts.t("panel.source.stabilizerInput", v);
    const auto with = [&](const std::string& head) { return head + std::string(kPartSeparator) + inputText; };
    if (mode == "passthrough") return {with(texts.t("panel.source.stabilizerModes.working")), Tone::Ok};
    // Protection counts as low or high only when the matching spec bound is known and the input
    // lies beyond it. Protection at 230 V with a restore countdown falls through to "starting".
    if (mode == "protection" && spec.inputMinV && input < *spec.inputMinV) {
      return {with(texts.t("panel.source.low")), Tone::Bad};
    }
    if (mode == "protection" && spec.inputMaxV && input > *spec.inputMaxV) {
      return {with(texts.t("panel.source.high")), Tone::Bad};
    }
    if (mode == "overload") return {texts.t("panel.source.overload"), Tone::Bad};
    const std::optional<double> restore = liveNumber(live, "restoreInS");
    // A record without a numeric restoreInS, null included, reads as simply off.
    if (!restore) return {texts.t("panel.source.off"), Tone::Off};
    Json s = Json::object();
    // The countdown is rounded up, so 4.2 s reads "in 5 s".
    s["s"] = std::ceil(*restore);
    return {with(texts.t("panel.source.starting")) + std::string(kPartSeparator) + texts.t("panel.source.stabilizerIn", s),
            Tone::Warn};
  }
  if (source.type == "generator") {
    const std::string key = "panel.source.generatorModes." + mode;
    // An unknown mode is shown raw but still capitalised, so out_of_fuel falls back to its message
    // and an unlisted mode still reads in capitals.
    const std::string word = upperCaseText(texts.has(key) ? texts.t(key) : mode);
    const std::string fuel = texts.unit("l", liveNumber(live, "fuelL").value_or(0), 1);
    // Only running, starting and stopped have their own tones. Every other mode, including out of
    // fuel, gets the bad tone.
    const Tone tone = mode == "running"    ? Tone::Ok
                      : mode == "starting" ? Tone::Warn
                      : mode == "stopped"  ? Tone::Off
                                           : Tone::Bad;
    return {word + std::string(kPartSeparator) + fuel, tone};
  }
  // Inverters, power stations and any other type with a mode land here. An untranslated mode stays
  // raw and lowercase, as in "warming · 50%".
  const std::string key = "panel.source.modes." + mode;
  const std::string word = texts.has(key) ? texts.t(key) : mode;
  const Tone tone = mode == "overload" || mode == "empty" ? Tone::Bad : mode == "inverter" ? Tone::Warn : Tone::Ok;
  return {withSoc(texts, word, live), tone};
}

// Where a run of terminals sits on the box: the middle of their x.
std::optional<double> middleOf(const SourceBox& box, std::string_view keyPrefix) {
  // lo and hi start from the first matching terminal instead of 0, so positions far from the
  // origin are measured correctly.
  double lo = 0;
  double hi = 0;
  bool any = false;
  for (const EdgeTerminal& t : box.terminals) {
    // rfind with position 0 tests whether the key starts with the prefix, so "ac_in." matches
    // ac_in.L but not ac_out.L.
    if (t.key.rfind(keyPrefix, 0) != 0) continue;
    lo = any ? std::min(lo, t.x) : t.x;
    hi = any ? std::max(hi, t.x) : t.x;
    any = true;
  }
  if (!any) return std::nullopt;
  // The midpoint of the outermost matching terminals: ac_in at 9, 27 and 45 gives 27.
  return (lo + hi) / 2;
}

}  // namespace

// Grid titles are built from the id. Other known types pass the id to their message, and an
// unknown type shows the bare id.
std::string sourceTitle(const Source& source, const i18n::Messages* messages) {
  const BoardViewTexts texts(messages);
  if (source.type == "grid") {
    const std::string grid = texts.t("panel.source.grid");
    const std::string& id = source.id;
    if (id == "grid") return grid;
    // The id counts as numbered only when it is longer than "grid", starts with it, and has
    // nothing but digits after it: "grid3" gives "3", while "gridA" is appended whole.
    const bool numbered = id.size() > 4 && id.rfind("grid", 0) == 0 &&
                          id.find_first_not_of("0123456789", 4) == std::string::npos;
    return grid + " " + (numbered ? id.substr(4) : id);
  }
  static constexpr std::pair<std::string_view, std::string_view> kTitleKeys[] = {
      {"battery", "panel.source.battery"},        {"inverter", "panel.source.inverter"},
      {"solar", "panel.source.solar"},            {"pv_inverter", "panel.source.pvInverter"},
      {"stabilizer", "panel.source.stabilizer"},  {"generator", "panel.source.generator"},
      {"power_station", "panel.source.station"},
  };
  Json p = Json::object();
  p["id"] = source.id;
  for (const auto& [type, key] : kTitleKeys) {
    if (type == source.type) return texts.t(key, p);
  }
  return source.id;
}

// Nodes are pushed in drawing order: box, selection outline, title, second line, badge, side
// marks, then terminals on top.
Group sourceView(const SourceBox& box, const Document& /*document*/, const ViewContext& context) {
  const Source& source = *box.source;
  const BoardViewTexts texts(context.messages);
  Group g = sceneGroup("source:" + source.id, Layer::Sources, box.x, box.y);
  g.data.emplace_back("source-id", source.id);

  const double width = box.width;
  const double height = box.height > 0 ? box.height : kSourceHeight;
  g.nodes.push_back(rect(0, 0, width, height, 4));
  g.nodes.back().cls("source-box").fill(token("box")).stroke(token("box-edge"), 0.8);
  // The outline sits 1.5 outside the box on every side, with a slightly larger corner radius.
  g.nodes.push_back(selectionOutline(-1.5, -1.5, width + 3, height + 3, 5.5));

  const std::string title = sourceTitle(source, context.messages);
  // The title is cut to the box width minus 6 on each side. The full title stays as the node's
  // tooltip.
  Node& titleNode = g.nodes.emplace_back(text(6, 11, fitLine(title, width - 12, 7, true), 7, "start", true));
  titleNode.fill(token("ink")).title(title);

  const Json* live = nullptr;
  if (context.live) {
    live = engine::findEntry(context.live->sources, source.id);
    // A snapshot entry that is not an object counts as no live data. The view then shows the
    // rating line and no badge.
    if (live && !live->is_object()) live = nullptr;
  }
  const std::string second = live ? liveLine(source, *live, texts) : ratingLine(source, texts);
  Node& secondNode = g.nodes.emplace_back(fittedText(6, 20, second, width - 12, 5.5, false));
  secondNode.fill(token("ink-soft"));

  if (live) {
    const Badge badge = liveBadge(source, *live, texts);
    Node& b = g.nodes.emplace_back(fittedText(6, 30, badge.text, width - 12, 5.5, true));
    b.cls(std::string("source-badge tone-") + std::string(toneName(badge.tone))).fill(token(toneToken(badge.tone)));
  }

  // Stations name their two sides under the box; an inverter with a generator input marks it.
  if (source.type == "stabilizer" || source.type == "power_station") {
    // The 27 and 117 fallbacks apply when the box has no terminals with that prefix.
    const double inX = middleOf(box, "ac_in.").value_or(27);
    const double outX = middleOf(box, "ac_out.").value_or(117);
    g.nodes.push_back(text(inX, height + 9, texts.t("panel.source.input"), 5, "middle", true));
    g.nodes.back().fill(token("ink-faint"));
    g.nodes.push_back(text(outX, height + 9, texts.t("panel.source.output"), 5, "middle", true));
    g.nodes.back().fill(token("ink-faint"));
  }
  if (source.type == "inverter") {
    if (const std::optional<double> genX = middleOf(box, "gen.")) {
      // The GEN mark sits 19 above the box bottom, over the middle of the gen.* terminals.
      g.nodes.push_back(text(*genX, height - 19, texts.t("panel.source.gen"), 4.5, "middle", true));
      g.nodes.back().fill(token("ink-soft"));
    }
  }

  const FaceplateContext terminals = terminalContextOf(context);
  for (const EdgeTerminal& t : box.terminals) {
    // Terminal refs take the form "<source id>:<key>". Every terminal sits 9 above the bottom
    // edge, without a label override, at scale 1.
    g.nodes.push_back(screwTerminal(source.id + ":" + t.key, t.conductor, t.x, height - 9, "", false, 1, terminals));
  }
  return g;
}

}  // namespace tarvel::canvas
