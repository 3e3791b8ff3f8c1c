// Reading the head of an HTTP/1.1 request (request line and header fields) from the bytes a
// connection has received so far, and writing an answer's head. Pure text work, so that every
// malformed or oversized head can be tried without a socket.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"

namespace tarvel::server {

// Longest request target (path and query) and whole head the service reads.
inline constexpr std::size_t kMaxTargetBytes = 8 * 1024;
inline constexpr std::size_t kMaxHeadBytes = 32 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;

struct RequestHead {
  enum class State { Incomplete, Complete, Refused };
  State state = State::Incomplete;
  int refusalStatus = 0;  // 400, 414, 431, 501 when refused
  std::size_t headBytes = 0;  // length of the head including its closing blank line
  HttpRequest request;        // method, path, query and headers; body still empty
  std::size_t contentLength = 0;
  bool keepAlive = true;        // after this request the connection may carry another
  bool expectsContinue = false;  // "Expect: 100-continue"
};

// Reads the head at the start of `received`. Incomplete while the blank line has not arrived
// (and the bytes so far are within the limits).
RequestHead readRequestHead(std::string_view received);

// Percent-decoding; `plusIsSpace` for query values. Bad escapes stay as they are.
std::string decodePercent(std::string_view text, bool plusIsSpace);

// The answer as bytes: status line, headers, Content-Length (except for 1xx, 204 and 304) and,
// unless `headOnly`, the body.
std::string writeResponse(const HttpResponse& response, bool headOnly, bool closeAfter);

// A short JSON answer for failures found before a request reaches the service.
HttpResponse listenerErrorResponse(int status);

}  // namespace tarvel::server
