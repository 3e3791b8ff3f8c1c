// Sorting texts the way the interface language sorts them: a numeric-aware collation that orders
// names as a browser's Intl.Collator(locale, {numeric: true}) does, so that "C6" comes before "C10",
// Ukrainian "ґ" follows "г" and Polish "ł" follows "l" in lists built by the core.
#pragma once

#include <string_view>

namespace tarvel::i18n {

// Negative when a sorts before b, 0 when they collate equal, positive otherwise. Compares letters
// first (case and accents ignored), then accents, then case (lower case first); runs of digits
// compare by their value. Spaces and punctuation sort before digits, digits before letters, Latin
// before Greek before Cyrillic, except in Ukrainian, which puts Cyrillic first.
int collate(std::string_view locale, std::string_view a, std::string_view b);

}  // namespace tarvel::i18n
