// Texts of the board views (see board_view_texts.h).
#include "canvas/board_view_texts.h"

#include <cmath>
#include <cstdio>

#include "i18n/units.h"

namespace tarvel::canvas {
namespace {

// Without a catalogue every text shows as its key: callers that draw for a person pass one.
const i18n::Messages& noMessages() {
  static const i18n::Messages messages;
  return messages;
}

}  // namespace

BoardViewTexts::BoardViewTexts(const i18n::Messages* messages)
    : messages_(messages ? messages : &noMessages()) {}

std::string BoardViewTexts::t(std::string_view key, const Json& params) const { return messages_->t(key, params); }

bool BoardViewTexts::has(std::string_view key) const { return messages_->find(key).has_value(); }

std::string BoardViewTexts::power(double watts) const { return i18n::formatPower(*messages_, watts); }

std::string BoardViewTexts::unit(std::string_view unit, double value, int digits) const {
  return i18n::formatUnit(*messages_, "panel", unit, value, digits);
}

std::string formatDuration(double seconds) {
  const long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(std::floor(seconds + 0.5)) : 0;
  const long h = total / 3600;
  const long m = total / 60 % 60;
  const long s = total % 60;
  char buf[32];
  if (h > 0) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", h, m, s);
  else std::snprintf(buf, sizeof buf, "%02ld:%02ld", m, s);
  return buf;
}

}  // namespace tarvel::canvas
