// Unit tables (see units.h).
#include "i18n/units.h"

#include <cmath>

#include "i18n/number_format.h"

namespace tarvel::i18n {

// The number is formatted once, so the fallbacks and the template get the same text. A template
// without {v} is a bare symbol placed after a space. Only a real template goes through t, with v
// bound to the formatted string.
std::string formatUnit(const Messages& messages, std::string_view table, std::string_view unit, double value,
                       int maxFractionDigits) {
  const std::string number = formatDecimal(messages.locale(), value, maxFractionDigits);
  const std::string key = std::string(table) + ".units." + std::string(unit);
  const auto found = messages.find(key);
  if (!found) return number + " " + std::string(unit);
  if (found->text.find("{v}") == std::string_view::npos) return number + " " + std::string(found->text);
  Json params = Json::object();
  params["v"] = number;
  return messages.t(key, params);
}

std::string formatPower(const Messages& messages, double watts) {
  // Decided on the value as printed, so 999.96 W becomes "1 kW" rather than "1000 W".
  if (std::round(std::fabs(watts) * 10) / 10 < 1000) return formatUnit(messages, "panel", "w", watts, 1);
  // Dividing before formatting keeps one decimal of kilowatts, so 1500 prints "1.5". A negative
  // value keeps its sign, because only the test above uses fabs.
  return formatUnit(messages, "panel", "kw", watts / 1000, 1);
}

}  // namespace tarvel::i18n
