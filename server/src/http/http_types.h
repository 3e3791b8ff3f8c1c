// Requests and replies as the service's own code sees them: plain values, free of the HTTP
// library, so that routing, guards and handlers can be read and tested without the socket layer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::server {

// ASCII letters in lower case, the rest unchanged: header names, e-mail addresses, languages.
std::string lowerAscii(std::string_view text);

struct HttpRequest {
  std::string method;  // upper case
  std::string path;    // URL-decoded, without the query
  std::multimap<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string remoteAddr;

  // The header's value, or empty when absent. `name` must be lower case.
  std::string header(std::string_view name) const;
  std::optional<std::string> queryValue(std::string_view name) const;
  bool isSafeMethod() const { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }
};

struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // several Set-Cookie lines allowed

  void setHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  // The first value of a header set on this reply, or empty.
  std::string header(std::string_view name) const;
};

}  // namespace tarvel::server
