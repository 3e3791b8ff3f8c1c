// How commands clean the texts users type: trimmed as a browser trims (every Unicode space and
// line break), whitespace runs collapsed.
#pragma once

#include <string>
#include <string_view>

namespace tarvel::editing {

// Without leading and trailing white space (ASCII, no-break and the other Unicode spaces, line
// and paragraph separators, the byte-order mark).
std::string trimText(std::string_view text);

// Trimmed, with every run of white space inside turned into one space.
std::string collapseWhitespace(std::string_view text);

// Length in UTF-16 code units, as the interface counts characters against a limit.
std::size_t textLength(std::string_view text);

}  // namespace tarvel::editing
