// cpp-httplib client glue for tests and the benchmark (see http_client.h).
#include "http_client.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tarvel::server::testing {
namespace {

// Lower-cases ASCII only. It is used for header names and for the Max-Age check on cookies.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Every method other than GET, HEAD and OPTIONS counts as unsafe, so POST, PUT, PATCH and DELETE
// get the XSRF echo.
bool isUnsafe(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

}  // namespace

// A body that does not parse yields a default Json instead of an error.
Json ClientResponse::json() const {
  JsonParseResult parsed = parseJson(body);
  return parsed.ok ? parsed.value : Json();
}

// Names are stored in lower case, so the caller must pass a lower-case name. The first match wins.
// An absent header and an empty one both return "".
std::string ClientResponse::header(const std::string& lowerName) const {
  for (const auto& [k, v] : headers) {
    if (k == lowerName) return v;
  }
  return {};
}

// Returns every value of the name in the order received, for example several set-cookie lines.
std::vector<std::string> ClientResponse::headerValues(const std::string& lowerName) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers) {
    if (k == lowerName) out.push_back(v);
  }
  return out;
}

struct ApiClient::Impl {
  Impl(const std::string& host, int port) : client(host, port) {
    // httplib takes these values in seconds.
    client.set_connection_timeout(30);
    client.set_read_timeout(120);
    client.set_write_timeout(120);
  }
  httplib::Client client;
};

ApiClient::ApiClient(std::string host, int port) : impl_(std::make_unique<Impl>(host, port)) {}
ApiClient::~ApiClient() = default;
ApiClient::ApiClient(ApiClient&&) noexcept = default;
ApiClient& ApiClient::operator=(ApiClient&&) noexcept = default;

ClientResponse ApiClient::send(const std::string& method, const std::string& path,
                               const std::string& body, const Headers& headers,
                               const std::string& contentType) {
  // keepAlive is read on each send, so changing the field takes effect from the next request on.
  impl_->client.set_keep_alive(keepAlive);
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.set_header("Accept", "application/json");
  if (!cookies.empty()) {
    std::string cookie;
    // The jar is a std::map, so cookies go out sorted by name, for example "XSRF-TOKEN=x;
    // session=y".
    for (const auto& [k, v] : cookies) {
      if (!cookie.empty()) cookie += "; ";
      cookie += k + "=" + v;
    }
    req.set_header("Cookie", cookie);
  }
  if (echoXsrf && isUnsafe(method)) {
    auto it = cookies.find("XSRF-TOKEN");
    if (it != cookies.end()) req.set_header("X-XSRF-TOKEN", it->second);
  }
  for (const auto& [k, v] : headers) req.set_header(k, v);
  // Content-Type is set only when there is a body, so GET and DELETE carry none.
  if (!body.empty()) {
    req.body = body;
    req.set_header("Content-Type", contentType);
  }
  httplib::Response res;
  httplib::Error error = httplib::Error::Success;
  ClientResponse out;
  // When the transport fails, the answer keeps status 0, an empty body and no headers. The jar is
  // left untouched.
  if (!impl_->client.send(req, res, error)) return out;
  out.status = res.status;
  out.body = res.body;
  for (const auto& [k, v] : res.headers) {
    std::string name = lower(k);
    out.headers.emplace_back(name, v);
    if (name != "set-cookie") continue;
    // The name runs up to the first '=' and the value up to the first ';'. "XSRF-TOKEN=ab%3D;
    // Path=/" stores XSRF-TOKEN → "ab%3D". Other attributes are ignored.
    std::size_t eq = v.find('=');
    std::size_t semi = v.find(';');
    if (eq == std::string::npos) continue;
    std::string cname = v.substr(0, eq);
    std::string cvalue = v.substr(eq + 1, semi == std::string::npos ? std::string::npos : semi - eq - 1);
    // "max-age=0" anywhere in the line, in any case, or an empty value such as "session=; Path=/"
    // removes the cookie from the jar.
    if (lower(v).find("max-age=0") != std::string::npos || cvalue.empty()) {
      cookies.erase(cname);
    } else {
      cookies[cname] = cvalue;
    }
  }
  return out;
}

ClientResponse ApiClient::get(const std::string& path, const Headers& headers) {
  return send("GET", path, "", headers);
}
ClientResponse ApiClient::post(const std::string& path, const Json& body, const Headers& headers) {
  return send("POST", path, writeJson(body), headers);
}
ClientResponse ApiClient::put(const std::string& path, const Json& body, const Headers& headers) {
  return send("PUT", path, writeJson(body), headers);
}
ClientResponse ApiClient::patch(const std::string& path, const Json& body, const Headers& headers) {
  return send("PATCH", path, writeJson(body), headers);
}
ClientResponse ApiClient::del(const std::string& path, const Headers& headers) {
  return send("DELETE", path, "", headers);
}

// The answer is discarded. The call matters only for the Set-Cookie lines that send() puts into
// the jar.
void ApiClient::fetchXsrf() { get("/sanctum/csrf-cookie"); }

int connectLoopback(int port, int readTimeoutS) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{readTimeoutS, 0};
  // The receive timeout makes recv return instead of blocking when the service keeps the
  // connection open without answering.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On failure the socket is closed before returning -1, so callers only close descriptors that
  // connected.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace tarvel::server::testing
