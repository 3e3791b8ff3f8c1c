// cpp-httplib server glue (see http_listener.h).
#include "http/http_listener.h"

#include <httplib.h>

namespace tarvel::server {
namespace {

std::string lowerName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

HttpRequest toRequest(const httplib::Request& in) {
  HttpRequest out;
  out.method = in.method;
  out.path = in.path;
  for (const auto& [k, v] : in.params) out.query.emplace(k, v);
  for (const auto& [name, value] : in.headers) {
    std::string key = lowerName(name);
    auto it = out.headers.find(key);
    if (it == out.headers.end()) {
      out.headers.emplace(key, value);
    } else {
      // Repeated headers fold into one; cookies are joined the way a single header lists them.
      it->second += key == "cookie" ? "; " + value : ", " + value;
    }
  }
  out.body = in.body;
  out.remoteAddr = in.remote_addr;
  return out;
}

void writeResponse(const HttpResponse& in, httplib::Response& out) {
  out.status = in.status;
  for (const auto& [name, value] : in.headers) out.headers.emplace(name, value);
  if (!in.body.empty() || !in.contentType.empty()) {
    out.set_content(in.body, in.contentType.empty() ? "application/octet-stream" : in.contentType.c_str());
  }
}

}  // namespace

struct HttpListener::Impl {
  httplib::Server server;
  RequestHandler handler;
};

HttpListener::HttpListener(RequestHandler handler, int workerThreads, std::size_t maxBodyBytes)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  httplib::Server& server = impl_->server;
  server.new_task_queue = [workerThreads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(workerThreads));
  };
  server.set_payload_max_length(maxBodyBytes);
  server.set_tcp_nodelay(true);
  // Each wait for the next piece of a request or for the peer to take the answer; generous
  // enough for a large document over a slow line, short enough to drop a stalled connection.
  server.set_read_timeout(20, 0);
  server.set_write_timeout(20, 0);
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    writeResponse(impl_->handler(toRequest(req)), res);
  };
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Options(".*", dispatch);
  // Errors raised by the listener itself (oversized or malformed requests) answer in JSON too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* message = "Bad request.";
    if (res.status == 413) message = "The request body is too large.";
    if (res.status == 404) message = "Not found.";
    if (res.status == 414) message = "The address is too long.";
    if (res.status >= 500) message = "Server error.";
    res.set_content(std::string("{\"message\":\"") + message + "\"}", "application/json");
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("{\"message\":\"Server error.\"}", "application/json");
  });
}

HttpListener::~HttpListener() { stop(); }

int HttpListener::bind(const std::string& address, int port) {
  if (port == 0) return impl_->server.bind_to_any_port(address);
  return impl_->server.bind_to_port(address, port) ? port : -1;
}

bool HttpListener::run() { return impl_->server.listen_after_bind(); }

void HttpListener::stop() {
  if (impl_->server.is_running()) impl_->server.stop();
}

bool HttpListener::running() const { return impl_->server.is_running(); }

}  // namespace tarvel::server
