// Fitting text into the drawing without a browser: widths from the metrics of Liberation Sans
// (Arial's), shrinking to fit and cutting with an ellipsis. Lengths count characters, not bytes.
#pragma once

#include <string>
#include <string_view>

namespace tarvel::canvas {

// Width of `text` at font size 1 (in units of the font size).
double textWidthPerUnit(std::string_view text, bool bold);
// The font size at which `text` fits `available`, at most `maxSize`.
double fitSize(std::string_view text, double available, double maxSize, bool bold);
// Characters (UTF-8 code points) in `text`.
std::size_t charCount(std::string_view text);
// Cut to n characters: n − 1 characters, trailing spaces trimmed, then "…"; n ≤ 1 gives "…";
// text of at most n characters is returned as it is.
std::string ellipsize(std::string_view text, std::size_t n);
// One-line texts of boxes: cut to floor(width / (size × 0.6)) characters (× 0.64 when bold).
std::string fitLine(std::string_view text, double width, double size, bool bold);
// Runs of white space become one space; ends trimmed.
std::string collapseSpaces(std::string_view text);

}  // namespace tarvel::canvas
