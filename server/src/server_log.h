// The service's own log on standard error: one line per request with the method, the path with
// its secret parts masked, the status and the time taken; never bodies, queries or cookies.
#pragma once

#include <string>
#include <string_view>

namespace tarvel::server {

class ServerLog {
 public:
  explicit ServerLog(bool quiet = false) : quiet_(quiet) {}
  void request(std::string_view method, std::string_view path, int status, double ms) const;
  void info(std::string_view text) const;
  void error(std::string_view text) const;

 private:
  bool quiet_;
};

// The path with every segment that is itself a secret (invitation tokens, hand-off ids,
// verification tokens, share slugs) replaced by "***".
std::string redactPath(std::string_view path);

}  // namespace tarvel::server
