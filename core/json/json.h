// JSON values of the core: parsing and writing with the semantics of a browser's JSON.parse and
// JSON.stringify, so that documents move between the core, the web client and files unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvel {

// Objects keep their keys in the order they were read or inserted, as JavaScript objects do.
using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused: no project record is nested more than a few dozen levels,
// and a bound keeps every recursive walk (copy, compare, write) far from the stack limit.
inline constexpr std::size_t kMaxJsonDepth = 256;

struct JsonParseResult {
  bool ok = false;
  Json value;
  std::string error;  // parser's own wording, for logs; callers show their own message
  bool tooDeep = false;
};

// Parses JSON text. Every number becomes a double (as in JavaScript); of duplicate keys the later
// value wins and keeps the place of the first. Never throws.
JsonParseResult parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Text as a browser's UTF-8 decoder gives it: a leading byte-order mark removed and every invalid
// byte sequence replaced by U+FFFD. Returns the input unchanged when it is already clean.
std::string decodeUtf8Text(std::string_view bytes);

// JSON.stringify(value, null, indent): indent 0 writes compact text. Non-finite numbers are written
// as null; numbers use the shortest form that reads back to the same double.
std::string writeJson(const Json& value, int indent = 0);
void appendJson(std::string& out, const Json& value, int indent = 0);

// A number as JavaScript's Number.prototype.toString writes it ("16", "2.5", "1e+21", "-0" as "0").
std::string formatNumber(double value);
void appendNumber(std::string& out, double value);

// A Unicode code point appended as UTF-8 (the caller passes a valid scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// A JSON string literal with JSON.stringify's escaping.
void appendQuoted(std::string& out, std::string_view text);

// Depth of the deepest nesting inside a value (a scalar is 0, [] is 1).
std::size_t jsonDepth(const Json& value);

// Number of a value as double when it is one, for reading typed fields without exceptions.
inline bool isNumber(const Json& v) { return v.is_number(); }
inline double numberOf(const Json& v) { return v.get<double>(); }

// A member of an object read without exceptions: the text of a string member, else empty (also
// when `object` is no object).
inline std::string textMember(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace tarvel
