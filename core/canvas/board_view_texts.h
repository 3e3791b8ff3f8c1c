// The words of the board views (rails, sources, lines, bars, combs, frames): lookups in the
// interface language, and the number shapes these views share (powers, currents, durations).
#pragma once

#include <string>
#include <string_view>

#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::canvas {

class BoardViewTexts {
 public:
  // Without a catalogue the texts show as their keys.
  explicit BoardViewTexts(const i18n::Messages* messages);

  // A full key (panel.source.grid).
  std::string t(std::string_view key, const Json& params = Json::object()) const;
  bool has(std::string_view key) const;
  // W below 1000, kW with one decimal from 1000.
  std::string power(double watts) const;
  // A value in the unit table panel.units (a, v, l, percent…) with at most `digits` decimals.
  std::string unit(std::string_view unit, double value, int digits) const;
  const i18n::Messages& messages() const { return *messages_; }

 private:
  const i18n::Messages* messages_;
};

// h:mm:ss, or mm:ss below an hour; whole seconds, negative and non-finite values as 00:00.
std::string formatDuration(double seconds);

}  // namespace tarvel::canvas
