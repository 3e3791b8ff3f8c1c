// Conventions shared wherever wires and circuits are made, drawn, checked or listed: wire colour
// names, phase colours and names, standard cross-sections and the cross-section/rating table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel {

// The closed list of wire colour names, in the picker's order.
inline constexpr std::array<std::string_view, 13> kWireColourNames = {
    "brown", "black", "grey", "blue", "yellow-green", "red", "yellow",
    "green", "white", "orange", "violet", "pink", "light-blue"};

// One of the names, or a custom colour: '#' and exactly six lower-case hexadecimal digits.
bool isWireColour(std::string_view value);
bool isCustomWireColour(std::string_view value);

}  // namespace tarvel
