// Wire colours, phase names and cross-sections (see wire_conventions.h).
#include "document/wire_conventions.h"

#include <algorithm>

namespace tarvel {

bool isCustomWireColour(std::string_view value) {
  if (value.size() != 7 || value[0] != '#') return false;
  // Capital digits are refused: stored colours are compared as text, so one spelling per colour.
  return std::all_of(value.begin() + 1, value.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isWireColour(std::string_view value) {
  return std::find(kWireColourNames.begin(), kWireColourNames.end(), value) != kWireColourNames.end() ||
         isCustomWireColour(value);
}

}  // namespace tarvel
