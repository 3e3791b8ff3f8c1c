// The socket side: an HTTP/1.1 listener (cpp-httplib, confined to this one file) that turns each
// request into an HttpRequest, hands it to one function and writes back its HttpResponse.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/http_types.h"

namespace tarvel::server {

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpListener {
 public:
  // Bodies above maxBodyBytes are refused with 413 before they are read.
  HttpListener(RequestHandler handler, int workerThreads, std::size_t maxBodyBytes);
  ~HttpListener();

  // Binds the address; port 0 picks a free one. Returns the port, or -1.
  int bind(const std::string& address, int port);
  // Serves until stop(); returns false when serving could not start.
  bool run();
  void stop();
  bool running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvel::server
