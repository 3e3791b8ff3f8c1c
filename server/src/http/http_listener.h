// The socket side: an HTTP/1.1 listener that turns each request into an HttpRequest, hands it to
// one function on a worker thread and writes back its HttpResponse.
//
// One thread owns every socket and reads and writes them without blocking; workers only run
// handlers on requests that have fully arrived. A client that sends its request slowly therefore
// costs a socket, never a worker, and it is dropped when its head or body misses a deadline that
// runs from its first byte (a trickle of header lines does not restart it). Each peer address may
// hold only so many connections at once, and the service as a whole no more than it has file
// descriptors for (past either, a new connection is answered 503 at once).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/http_types.h"

namespace tarvel::server {

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

struct ListenerLimits {
  int workerThreads = 16;
  std::size_t maxBodyBytes = 6 * 1024 * 1024;  // larger bodies get 413 and are not kept
  int headTimeoutMs = 10000;   // request line and headers, from their first byte
  int bodyTimeoutMs = 120000;  // the whole body, from the end of the head
  int idleTimeoutMs = 5000;    // an open connection waiting for its next request
  int writeTimeoutMs = 60000;  // the whole answer
  int connectionsPerPeer = 64;  // an office behind one router opens several per browser
  int maxConnections = 2048;
};

class HttpListener {
 public:
  HttpListener(RequestHandler handler, ListenerLimits limits);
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
