// The message syntax of the catalogues: {name} placeholders, {'text'} literals and plural forms
// separated by " | ".
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace tarvel::i18n {

// Fills a message: `{name}` takes the parameter `name` of `params` (a JSON object; strings as they
// are, numbers as JavaScript writes them, booleans as true/false; missing or null gives ""), and
// `{'text'}` stands for `text` itself. Anything else in braces, and an unclosed brace, is kept as
// written so that a broken message still shows what it says.
std::string formatMessage(std::string_view message, const Json& params);

// The forms of a plural message ("{n} room | {n} rooms" gives two); a message without " | " is one.
std::vector<std::string_view> splitPluralForms(std::string_view message);

// The placeholder names a message uses (literals excluded), for comparing translations.
std::set<std::string> placeholderNames(std::string_view message);

}  // namespace tarvel::i18n
