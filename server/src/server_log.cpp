// Request log with secrets masked (see server_log.h).
#include "server_log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "time_text.h"

namespace tarvel::server {
namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

void writeLine(std::string_view text) {
  std::lock_guard lock(logMutex());
  std::string line = isoFromMs(nowMs()) + " " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Segments after which the next segment is a bearer secret: /api/invitations/{token},
// /invitations/{token} (the client's page), /api/handoffs/{id}, /api/auth/email/verify/{token},
// /api/auth/email/change/{token}, /api/p/{slug} and /p/{slug}.
bool secretFollows(std::string_view segment) {
  return segment == "invitations" || segment == "handoffs" || segment == "verify" ||
         segment == "change" || segment == "p";
}

}  // namespace

std::string redactPath(std::string_view path) {
  std::string out;
  bool maskNext = false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (maskNext && !segment.empty()) {
      out += "***";
    } else {
      out.append(segment);
    }
    // /api/orgs/{org}/invitations/{id} names an id, not a token, but masking it costs nothing.
    maskNext = secretFollows(segment);
    if (end == path.size()) break;
    out.push_back('/');
    start = end + 1;
  }
  return out;
}

void ServerLog::request(std::string_view method, std::string_view path, int status,
                        double ms) const {
  if (quiet_) return;
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d %.1fms", status, ms);
  writeLine(std::string(method) + " " + redactPath(path) + tail);
}

void ServerLog::info(std::string_view text) const {
  if (!quiet_) writeLine(text);
}

void ServerLog::error(std::string_view text) const { writeLine(std::string("error: ") + std::string(text)); }

}  // namespace tarvel::server
