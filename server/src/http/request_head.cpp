// Request heads and answer heads as text (see request_head.h).
#include "http/request_head.h"

#include <charconv>

namespace tarvel::server {
namespace {

// Trims only spaces and tabs, the white space allowed around header values.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Method names and header names must be at least one character, all from the set above.
bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

// -1 marks a non-hex byte, so decodePercent copies the '%' unchanged.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a comma-separated header value lists `word` (case-insensitive).
bool listsToken(std::string_view value, std::string_view word) {
  // Lowering the whole value makes the match case-insensitive; `word` must be given in lower case.
  // E.g. "Keep-Alive, Upgrade" lists "keep-alive".
  std::string lower = lowerAscii(value);
  std::string_view rest = lower;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    if (trimSpace(rest.substr(0, comma)) == word) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// keepAlive is false, so the connection is closed after the refusal is answered.
RequestHead refuse(int status) {
  RequestHead head;
  head.state = RequestHead::State::Refused;
  head.refusalStatus = status;
  head.keepAlive = false;
  return head;
}

// Pairs split on '&', and empty pairs as in "a=1&&b=2" are skipped. A pair without '=' gives an
// empty value. '+' becomes a space in keys and values, and repeated keys are all kept.
void readQuery(std::string_view query, HttpRequest& request) {
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = decodePercent(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : decodePercent(pair.substr(eq + 1), true);
    request.query.emplace(std::move(key), std::move(value));
  }
}

// Text for the status line only; an unlisted code still has its number written, followed by
// "Unknown".
const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 419: return "Page Expired";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

}  // namespace

// A '%' without two hex digits after it is copied as is, e.g. "%zz" stays "%zz". A '+' made by
// "%2B" stays '+', since decoded bytes skip the plus rule. Decoding can yield any byte, NUL
// included.
std::string decodePercent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

// While the blank line has not arrived, a default head is returned, unless the bytes already pass
// a limit. A finished head fills the request, contentLength, keepAlive and expectsContinue;
// headBytes says where the body starts.
RequestHead readRequestHead(std::string_view received) {
  std::size_t end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    std::size_t firstLine = received.find("\r\n");
    // With no CRLF yet, more than the target limit plus 64 bytes of room for method and version
    // means the request line alone is too long.
    if (firstLine == std::string_view::npos && received.size() > kMaxTargetBytes + 64) return refuse(414);
    if (received.size() > kMaxHeadBytes) return refuse(431);
    return RequestHead{};
  }
  // Counts the head including its blank line.
  if (end + 4 > kMaxHeadBytes) return refuse(431);
  RequestHead head;
  head.headBytes = end + 4;
  // Keeps the last header's CRLF, so every line ends in CRLF and the loop below can strip exactly
  // two bytes per line.
  std::string_view text = received.substr(0, end + 2);  // every line ends with CRLF

  std::size_t lineEnd = text.find("\r\n");
  std::string_view line = text.substr(0, lineEnd);
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are allowed. "GET  / HTTP/1.1" parses but leaves an empty target, refused
  // below, and a third space is refused here.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return refuse(400);
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!isToken(method)) return refuse(400);
  if (target.size() > kMaxTargetBytes) return refuse(414);
  if (target.empty() || target.front() != '/') return refuse(400);
  // "HTTP/2.0" gets 505; a version not starting with "HTTP/" gets 400.
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(version.rfind("HTTP/", 0) == 0 ? 505 : 400);
  // Spaces, control bytes and DEL are checked in the raw target. The decoded path can still hold
  // them, except NUL, which is checked next.
  for (char c : target) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return refuse(400);
  }

  HttpRequest& request = head.request;
  request.method = std::string(method);
  std::size_t question = target.find('?');
  // Decoded without the plus rule, so '+' stays in the path, and "%2F" becomes '/' only after the
  // target was checked.
  request.path = decodePercent(target.substr(0, question), false);
  if (request.path.find('\0') != std::string::npos) return refuse(400);
  if (question != std::string_view::npos) readQuery(target.substr(question + 1), request);

  std::size_t fields = 0;
  std::optional<std::size_t> length;
  std::string_view rest = text.substr(lineEnd + 2);
  while (!rest.empty()) {
    std::size_t eol = rest.find("\r\n");
    std::string_view field = rest.substr(0, eol);
    // eol is never npos: `text` ends in CRLF.
    rest.remove_prefix(eol + 2);
    // Every header line counts, including those refused just after.
    if (++fields > kMaxHeaderFields) return refuse(431);
    std::size_t colon = field.find(':');
    // A name must be a token and start the line: folded continuation lines are refused.
    if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) return refuse(400);
    std::string name = lowerAscii(field.substr(0, colon));
    std::string_view value = trimSpace(field.substr(colon + 1));
    for (char c : value) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return refuse(400);
    }
    if (name == "content-length") {
      std::size_t n = 0;
      // from_chars accepts plain digits only: "+5" and "5, 5" are refused, "05" reads as 5, and a
      // number too large for size_t is refused.
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) return refuse(400);
      // Two different lengths would let a proxy and the service split the stream differently.
      if (length && *length != n) return refuse(400);
      length = n;
    }
    auto it = request.headers.find(name);
    if (it == request.headers.end()) {
      request.headers.emplace(name, std::string(value));
    } else if (name != "content-length") {
      // Repeated fields fold into one; cookies are joined the way a single header lists them.
      it->second += name == "cookie" ? "; " : ", ";
      it->second += value;
    }
  }
  // Any Transfer-Encoding is refused, since bodies are framed here by Content-Length alone.
  if (request.headers.count("transfer-encoding")) return refuse(501);
  // No Content-Length means a body of zero bytes.
  head.contentLength = length.value_or(0);
  std::string connection = request.header("connection");
  // HTTP/1.1 stays open unless "close" is listed; HTTP/1.0 stays open only when "keep-alive" is.
  head.keepAlive = version == "HTTP/1.1" ? !listsToken(connection, "close") : listsToken(connection, "keep-alive");
  head.expectsContinue = listsToken(request.header("expect"), "100-continue");
  head.state = RequestHead::State::Complete;
  return head;
}

// Always answers as HTTP/1.1, whatever the request's version. Headers are written in the order
// set, followed by the framing headers.
std::string writeResponse(const HttpResponse& response, bool headOnly, bool closeAfter) {
  std::string out;
  // The reserve omits the body for HEAD answers, whose bytes are not written.
  out.reserve(256 + (headOnly ? 0 : response.body.size()));
  out += "HTTP/1.1 ";
  out += std::to_string(response.status);
  out += ' ';
  out += reasonPhrase(response.status);
  out += "\r\n";
  for (const auto& [name, value] : response.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  // 1xx, 204 and 304 answers get no Content-Type, no Content-Length and no body.
  bool bodyless = response.status < 200 || response.status == 204 || response.status == 304;
  if (!bodyless) {
    // An empty body without a type gets only "Content-Length: 0"; a body without a type is sent as
    // octet-stream.
    if (!response.body.empty() || !response.contentType.empty()) {
      out += "Content-Type: ";
      out += response.contentType.empty() ? "application/octet-stream" : response.contentType;
      out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(response.body.size());
    out += "\r\n";
  }
  if (closeAfter) out += "Connection: close\r\n";
  out += "\r\n";
  // A HEAD answer keeps the body's Content-Length but omits its bytes.
  if (!headOnly && !bodyless) out += response.body;
  return out;
}

// Every message text has no quote or backslash, so plain concatenation gives valid JSON. Statuses
// not listed, such as 400, get "Bad request.".
HttpResponse listenerErrorResponse(int status) {
  const char* message = "Bad request.";
  switch (status) {
    case 408: message = "The request took too long to arrive."; break;
    case 413: message = "The request body is too large."; break;
    case 414: message = "The address is too long."; break;
    case 431: message = "The request headers are too large."; break;
    case 501: message = "Chunked request bodies are not supported."; break;
    case 503: message = "Too many connections. Please try again shortly."; break;
    case 505: message = "Only HTTP/1.1 and HTTP/1.0 are spoken here."; break;
    default: break;
  }
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json";
  r.body = std::string("{\"message\":\"") + message + "\"}";
  // Only the 503 answer tells the client how long to wait.
  if (status == 503) r.setHeader("Retry-After", "5");
  // The same framing rule as every answer of the service, for these that never reach it.
  r.setHeader("X-Frame-Options", "DENY");
  r.setHeader("Content-Security-Policy", "frame-ancestors 'none'");
  r.setHeader("X-Content-Type-Options", "nosniff");
  return r;
}

}  // namespace tarvel::server
