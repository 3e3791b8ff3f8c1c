// Text matching for the catalog search box: case folding over the scripts of the interface
// languages and one spelling for the apostrophe, so that "комп'ютер" finds "Комп’ютер".
#pragma once

#include <string>
#include <string_view>

namespace tarvel {

// Lower case for Latin (with the Latin-1 and Extended-A letters of German and Polish), Greek and
// Cyrillic; other characters pass unchanged. Invalid UTF-8 bytes pass unchanged too.
std::string lowerCaseText(std::string_view utf8);
// Upper case over the same letters (ß and ÿ stay as they are: their capitals are not one letter of
// these alphabets).
std::string upperCaseText(std::string_view utf8);

// A text as the search compares it: lower case, every apostrophe-like mark (’ ‘ ʼ ` ´ ′ ＇) written
// as ', runs of white space (including no-break spaces) as one space, trimmed at both ends.
std::string normalizeSearchText(std::string_view utf8);

// Whether `haystack`, normalised, contains the already normalised `query`. An empty query is
// contained in everything.
bool searchTextContains(std::string_view haystack, std::string_view normalizedQuery);

}  // namespace tarvel
