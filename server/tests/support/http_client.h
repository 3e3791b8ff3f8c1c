// A loopback HTTP client for the service's tests and load benchmark: one cookie jar per client,
// like one browser, and the XSRF token echoed on unsafe requests the way the web client does it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel::server::testing {

struct ClientResponse {
  int status = 0;  // 0 when the request did not get an answer
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

  Json json() const;  // null when the body is not JSON
  std::string header(const std::string& lowerName) const;
  std::vector<std::string> headerValues(const std::string& lowerName) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

class ApiClient {
 public:
  ApiClient(std::string host, int port);
  ~ApiClient();
  ApiClient(ApiClient&&) noexcept;
  ApiClient& operator=(ApiClient&&) noexcept;

  // Sends a request as it stands: the jar's cookies go along; the XSRF header only when
  // echoXsrf is on and the method is unsafe.
  ClientResponse send(const std::string& method, const std::string& path, const std::string& body,
                      const Headers& headers = {}, const std::string& contentType = "application/json");
  ClientResponse get(const std::string& path, const Headers& headers = {});
  ClientResponse post(const std::string& path, const Json& body, const Headers& headers = {});
  ClientResponse put(const std::string& path, const Json& body, const Headers& headers = {});
  ClientResponse patch(const std::string& path, const Json& body, const Headers& headers = {});
  ClientResponse del(const std::string& path, const Headers& headers = {});

  // GET /sanctum/csrf-cookie, as the web client does before its first unsafe request.
  void fetchXsrf();

  std::map<std::string, std::string> cookies;
  bool echoXsrf = true;
  bool keepAlive = false;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A plain TCP connection to 127.0.0.1:port for speaking raw HTTP (or not quite HTTP); reads give
// up after `readTimeoutS`. -1 when the service does not accept it.
int connectLoopback(int port, int readTimeoutS = 10);

}  // namespace tarvel::server::testing
