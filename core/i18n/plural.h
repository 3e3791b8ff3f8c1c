// Plural categories of the interface languages and which form of a " | "-separated message a
// count takes.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvel::i18n {

enum class PluralCategory { One, Few, Many, Other };

// The CLDR cardinal category of |n| in a locale, as a browser's plural rules give it for a number
// (a whole number has no visible fraction digits; 1.5 has one). Ukrainian and Polish distinguish
// one, few and many; English and German only one and other.
PluralCategory pluralCategory(std::string_view locale, double n);

// Index of the form to use among `formCount` forms. Three-form languages map one, few and anything
// else to forms 0, 1, 2; a message with fewer forms (or a two-form language) uses form 0 for
// exactly 1 and form 1 otherwise. Always below formCount (0 when formCount is 0 or 1).
std::size_t pluralFormIndex(std::string_view locale, std::size_t formCount, double n);

}  // namespace tarvel::i18n
