// Message filling (see message_format.h).
#include "i18n/message_format.h"

#include <cctype>

namespace tarvel::i18n {
namespace {

// Name characters are ASCII letters and digits plus '_', '-' and '.', so "{a.b}" counts as a name.
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// A placeholder body: a parameter name, or a single-quoted literal.
enum class Body { Name, Literal, Other };

Body classify(std::string_view body) {
  // The literal test runs before the empty test: "{''}" is an empty literal, while a lone "'" body
  // is Other.
  if (body.size() >= 2 && body.front() == '\'' && body.back() == '\'') return Body::Literal;
  if (body.empty()) return Body::Other;
  for (char c : body) {
    if (!isNameChar(c)) return Body::Other;
  }
  return Body::Name;
}

void appendParam(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      out += value.get_ref<const std::string&>();
      return;
    // All numeric kinds are formatted through appendNumber as a double. Null and discarded values
    // append nothing, and arrays and objects go through appendJson.
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      appendNumber(out, value.get<double>());
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
    case Json::value_t::discarded:
      return;
    default:
      appendJson(out, value);
      return;
  }
}

// Where the placeholder opened at `open` closes: a quoted literal runs to the next "'}" (so it
// may hold braces), a name to the next "}".
std::size_t closingBrace(std::string_view message, std::size_t open) {
  // The returned index is that of the closing '}'. An unterminated literal or placeholder gives
  // npos.
  if (open + 1 < message.size() && message[open + 1] == '\'') {
    const auto end = message.find("'}", open + 2);
    return end == std::string_view::npos ? end : end + 1;
  }
  return message.find('}', open + 1);
}

}  // namespace

// An unterminated '{' copies the rest of the message verbatim. A name that params lacks, or any
// name when params is not an object, yields nothing. An Other body is kept with its braces. For
// example, "{n} of {'{x}'}" with n=3 gives "3 of {x}".
std::string formatMessage(std::string_view message, const Json& params) {
  std::string out;
  out.reserve(message.size() + 16);
  std::size_t i = 0;
  while (i < message.size()) {
    const char c = message[i];
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    const auto close = closingBrace(message, i);
    if (close == std::string_view::npos) {
      out.append(message.substr(i));
      break;
    }
    const std::string_view body = message.substr(i + 1, close - i - 1);
    switch (classify(body)) {
      case Body::Literal:
        out.append(body.substr(1, body.size() - 2));
        break;
      case Body::Name:
        if (params.is_object()) {
          const auto it = params.find(std::string(body));
          if (it != params.end()) appendParam(out, *it);
        }
        break;
      case Body::Other:
        out.append(message.substr(i, close - i + 1));
        break;
    }
    i = close + 1;
  }
  return out;
}

// Forms are split only on " | " with both spaces; a message without it is a single form, and a
// trailing " | " leaves an empty last form.
std::vector<std::string_view> splitPluralForms(std::string_view message) {
  std::vector<std::string_view> forms;
  std::size_t start = 0;
  while (true) {
    const auto bar = message.find(" | ", start);
    if (bar == std::string_view::npos) {
      forms.push_back(message.substr(start));
      return forms;
    }
    forms.push_back(message.substr(start, bar - start));
    start = bar + 3;
  }
}

// Placeholders are scanned the same way formatMessage does, so the set holds exactly the names it
// would look up; literals and Other bodies are skipped.
std::set<std::string> placeholderNames(std::string_view message) {
  std::set<std::string> names;
  std::size_t i = 0;
  while ((i = message.find('{', i)) != std::string_view::npos) {
    const auto close = closingBrace(message, i);
    if (close == std::string_view::npos) break;
    const std::string_view body = message.substr(i + 1, close - i - 1);
    if (classify(body) == Body::Name) names.emplace(body);
    i = close + 1;
  }
  return names;
}

}  // namespace tarvel::i18n
