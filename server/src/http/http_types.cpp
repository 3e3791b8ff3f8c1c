// Accessors of requests and replies (see http_types.h).
#include "http/http_types.h"

namespace tarvel::server {

// Only the 26 ASCII capitals are shifted by their offset. Every other byte passes through
// unchanged, including UTF-8 sequences, so "Content-Type" becomes "content-type".
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Exact lookup in a case-sensitive map. A missing header and a header sent with an empty value
// both come back as an empty string.
std::string HttpRequest::header(std::string_view name) const {
  auto it = headers.find(std::string(name));
  return it == headers.end() ? std::string() : it->second;
}

// Gives one value for the name; when a parameter repeats, its other values are reachable only
// through `query` itself.
std::optional<std::string> HttpRequest::queryValue(std::string_view name) const {
  auto it = query.find(std::string(name));
  if (it == query.end()) return std::nullopt;
  return it->second;
}

// Reply headers keep the case they were set with, so names are compared with ASCII case folded on
// both sides. The first matching pair in insertion order wins, so a second Set-Cookie is never
// returned here.
std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.size() && same; ++i) {
      char a = k[i], b = name[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      same = a == b;
    }
    if (same) return v;
  }
  return {};
}

}  // namespace tarvel::server
