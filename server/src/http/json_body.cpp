// Splitting document bodies without building a tree (see json_body.h).
#include "http/json_body.h"

namespace tarvel::server {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view t, std::size_t i) {
  while (i < t.size() && isSpace(t[i])) ++i;
  return i;
}

// Index after the string that starts at t[i] == '"'.
std::size_t skipString(std::string_view t, std::size_t i) {
  ++i;
  while (i < t.size()) {
    if (t[i] == '\\') {
      i += 2;
    } else if (t[i] == '"') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return t.size();
}

// Index after the value that starts at t[i], found by its nesting and strings alone; what it spans
// is checked by whoever parses it.
std::size_t skipValue(std::string_view t, std::size_t i) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return skipString(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = skipString(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        --depth;
        if (depth == 0) return i + 1;
      }
      ++i;
    }
    return t.size();
  }
  while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isSpace(t[i])) ++i;
  return i;
}

}  // namespace

bool objectMembers(std::string_view t, std::vector<std::pair<std::string, std::string_view>>& out) {
  std::size_t i = skipSpace(t, 0);
  if (i >= t.size() || t[i] != '{') return false;
  i = skipSpace(t, i + 1);
  bool closed = i < t.size() && t[i] == '}';
  while (!closed) {
    if (i >= t.size() || t[i] != '"') return false;
    std::size_t keyEnd = skipString(t, i);
    JsonParseResult key = parseJson(t.substr(i, keyEnd - i));
    if (!key.ok || !key.value.is_string()) return false;
    i = skipSpace(t, keyEnd);
    if (i >= t.size() || t[i] != ':') return false;
    i = skipSpace(t, i + 1);
    std::size_t valueEnd = skipValue(t, i);
    if (valueEnd == i) return false;
    out.emplace_back(key.value.get<std::string>(), t.substr(i, valueEnd - i));
    i = skipSpace(t, valueEnd);
    if (i >= t.size()) return false;
    closed = t[i] == '}';
    if (!closed && t[i] != ',') return false;
    if (!closed) i = skipSpace(t, i + 1);
  }
  // The object is the whole text: nothing but white space may follow it.
  return skipSpace(t, i + 1) == t.size();
}

DocumentBody splitDocumentBody(std::string_view body) {
  DocumentBody out;
  // The document, nearly all of a save's bytes, stays text for the document reader that every
  // route keeping it runs, so that it is read once and not twice. Every other member is parsed
  // here, and the object around them must be well formed.
  std::vector<std::pair<std::string, std::string_view>> members;
  if (!objectMembers(body, members)) return out;
  for (const auto& [name, value] : members) {
    if (name == "document") {
      out.hasDocument = true;
      out.document = value;
      out.fields.erase("document");
      continue;
    }
    JsonParseResult parsed = parseJson(value);
    if (!parsed.ok) return out;  // not JSON, or too deep for the service's parser
    out.fields[name] = std::move(parsed.value);
  }
  out.ok = true;
  return out;
}

}  // namespace tarvel::server
