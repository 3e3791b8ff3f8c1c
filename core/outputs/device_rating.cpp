// Rating texts of rail devices (see device_rating.h).
#include "outputs/device_rating.h"

#include "i18n/number_format.h"
#include "i18n/units.h"

namespace tarvel::outputs {

// The text is chosen by spec.kind alone. A missing optional reads as 0 or "", so a device without
// a recorded rating still gets a text such as a zero current rather than none. Numbers without a
// unit go through num with one decimal place. Numbers with a unit go through the "panel" unit
// messages.
std::string deviceRatingText(const DeviceSpec& s, const i18n::Messages& messages) {
  const auto unit = [&](const char* u, double v) { return i18n::formatUnit(messages, "panel", u, v); };
  const auto num = [&](double v) { return i18n::formatDecimal(messages.locale(), v, 1); };
  const auto amps = [&](const std::optional<double>& v) { return unit("a", v.value_or(0)); };
  // DC applies only when the flag is present and true, so an unset flag reads as AC.
  const bool dc = s.dc && *s.dc;
  const std::string poles = s.poles.value_or("");
  const std::string curveRating = s.curve.value_or("") + num(s.ratedA.value_or(0));
  const std::string& kind = s.kind;
  if (kind == "breaker") {
    if (s.motor) {
      // A motor breaker shows its rated current, then its setting range in brackets. Only the
      // upper bound carries the unit.
      return amps(s.ratedA) + " (" + num(s.motor->minA) + "\u2013" + unit("a", s.motor->maxA) + ")";
    }
    std::string text = (dc ? "DC " : "") + curveRating;
    // A single pole is the common case, so "1P" and an empty pole count are left out. Any other
    // pole count is appended, as in "C16, 2P".
    if (!poles.empty() && poles != "1P") text += ", " + poles;
    return text;
  }
  // A fuse that is not DC is given the gG prefix.
  if (kind == "fuse") return (dc ? "DC " : "gG ") + amps(s.ratedA);
  if (kind == "isolator") return (dc ? "DC " : "") + amps(s.ratedA) + (poles.empty() ? "" : ", " + poles);
  if (kind == "rcd") return amps(s.ratedA) + ", " + unit("ma", s.residualMa.value_or(0));
  if (kind == "rcbo") return curveRating + ", " + unit("ma", s.residualMa.value_or(0));
  if (kind == "afdd") return "AFDD " + curveRating + (s.residualMa ? ", " + unit("ma", *s.residualMa) : "");
  if (kind == "spd") return s.testClass.value_or("") + ", " + unit("ka", s.maxKa.value_or(0));
  if (kind == "changeover") {
    return (s.automatic ? messages.t("panel.singleLine.ats") : std::string("I-0-II")) + " " + amps(s.ratedA);
  }
  const auto window = [&] { return num(s.uMinV.value_or(0)) + "\u2013" + unit("v", s.uMaxV.value_or(0)); };
  if (kind == "voltage_relay") return window();
  if (kind == "phase_relay") {
    if (s.asymmetryV) return messages.t("panel.singleLine.phaseControlAsym", Json{{"v", unit("v", *s.asymmetryV)}});
    return messages.t("panel.singleLine.phaseControl");
  }
  if (kind == "phase_selector") return amps(s.ratedA) + ", " + window();
  // The threshold is preferred when set, and the rated current is used otherwise. Both are
  // optionals, so the choice is made on presence, not on value.
  if (kind == "current_relay") return "> " + amps(s.thresholdA ? s.thresholdA : s.ratedA);
  if (kind == "time_relay") return messages.t("panel.singleLine.timeRelay");
  if (kind == "meter" || kind == "socket") return amps(s.ratedA);
  // The primary side is written as a bare number and the secondary side with its unit, so the text
  // reads as a ratio.
  if (kind == "current_transformer") return num(s.ratedA.value_or(0)) + "/" + amps(s.secondaryA);
  if (kind == "contactor") return amps(s.ratedA) + (poles.empty() ? "" : ", " + poles);
  if (kind == "thermal_relay") return amps(s.settingA ? s.settingA : s.maxA);
  // Unlisted kinds give an empty text, and deviceLabelCells then adds nothing after the
  // designation.
  return {};
}

}  // namespace tarvel::outputs
