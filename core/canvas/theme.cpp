#include "canvas/theme.h"

namespace tarvel::canvas {

const std::vector<ThemeToken>& themeTokens() {
  // Keep names short and by role; each part of the drawing adds the ones it needs.
  static const std::vector<ThemeToken> tokens = {
      // The canvas and its common marks.
      {"canvas", "#f4f5f7", "#16181c"},
      {"grid-dot", "#c9ced6", "#30343b"},
      {"ink", "#23262b", "#e6e8eb"},
      {"ink-soft", "#5b616b", "#a3a9b3"},
      {"ink-faint", "#8b919b", "#6d737d"},
      {"accent", "#2f6fd6", "#5b93f0"},
      {"danger", "#d64545", "#f06a6a"},
      {"ok", "#2e9a4a", "#4cc46a"},
      {"warn", "#d9901a", "#f0ad3c"},
      {"halo", "#ffffff", "#16181c"},
      // Device bodies: a light grey moulding with darker terminal strips.
      {"body", "#eef0f2", "#d9dcdf"},
      {"body-edge", "#a4aab2", "#7c838c"},
      {"strip", "#d9dde2", "#c3c8ce"},
      {"window", "#c8cdd3", "#b3b9c0"},
      {"slot", "#30343a", "#202328"},
      {"lever", "#fafafa", "#f0f0f0"},
      {"display", "#1f2a22", "#131a15"},
      {"display-digit", "#8cf0a0", "#8cf0a0"},
      {"paper", "#fffdf4", "#f3efdc"},
      // Print on a device's moulding: the body stays light in both themes, so its print stays dark.
      {"print", "#23262b", "#1f2226"},
      {"print-soft", "#5b616b", "#4a5058"},
      {"print-faint", "#8b919b", "#7a808a"},
      {"screw", "#dfe3e8", "#c9ced4"},
      {"screw-edge", "#7d858f", "#5d646d"},
      {"screw-slot", "#4a5058", "#3a3f46"},
      {"cover", "#dde2e7", "#c5cbd1"},
      {"cover-edge", "#b3bac2", "#8f969f"},
      // Boxes: rails, sources, lines, frames.
      {"rail-bed", "#e7eaee", "#24272d"},
      {"rail-tick", "#d3d8de", "#32363d"},
      {"din", "#b9bfc7", "#5b626b"},
      {"din-edge", "#9aa1ab", "#474d56"},
      {"din-web", "#aab1ba", "#50565f"},
      {"din-slot", "#8e959f", "#3b4048"},
      {"grip", "#dfe3e8", "#3a3f47"},
      {"grip-edge", "#8b919b", "#8b919b"},
      {"row", "#f5f7f9", "#282c33"},
      {"row-edge", "#dde1e6", "#3a3f48"},
      {"box", "#ffffff", "#20232a"},
      {"box-edge", "#b5bcc6", "#444a54"},
      {"frame", "#8b93a0", "#6e7685"},
      {"frame-facade", "#d9901a", "#f0ad3c"},
      {"dead", "#b8bec7", "#59606b"},
      // The page's panels around the drawing: hover washes, input fields and focus rings (written
      // out, as the desktop host's web view has no colour mixing).
      {"wash", "rgba(35, 38, 43, 0.06)", "rgba(230, 232, 235, 0.07)"},
      {"wash-strong", "rgba(35, 38, 43, 0.09)", "rgba(230, 232, 235, 0.11)"},
      {"field", "#f4f4f5", "#2a2d34"},
      {"accent-wash", "rgba(47, 111, 214, 0.09)", "rgba(91, 147, 240, 0.13)"},
      {"accent-ring", "rgba(47, 111, 214, 0.2)", "rgba(91, 147, 240, 0.28)"},
  };
  return tokens;
}

std::string token(std::string_view name) {
  std::string out = "var(--tv-";
  out += name;
  out += ')';
  return out;
}

std::string_view lightValue(std::string_view name) {
  for (const ThemeToken& t : themeTokens()) {
    if (t.name == name) return t.light;
  }
  return {};
}

}  // namespace tarvel::canvas
