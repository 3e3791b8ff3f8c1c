// The colours of the board drawing that follow the interface theme. Drawings name them as CSS
// variables (`var(--tv-body)`); the page sets the variables from this table for the light or the
// dark theme, and exports resolve them to the light values. Colours that belong to the real thing
// (conductor colours, LEDs, the yellow test button) are written as they are, not as tokens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::canvas {

struct ThemeToken {
  std::string_view name;   // without the --tv- prefix
  std::string_view light;
  std::string_view dark;
};

const std::vector<ThemeToken>& themeTokens();
// "var(--tv-<name>)"; the name must be in the table (tests check every token used is).
std::string token(std::string_view name);
// The light value of a token name, or empty when there is none.
std::string_view lightValue(std::string_view name);

}  // namespace tarvel::canvas
