// Clock and ISO 8601 text (see time_text.h).
#include "time_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tarvel::server {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoFromMs(int64_t ms) {
  // Whole seconds go to gmtime_r; the milliseconds come back through the %03d field below.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // gmtime_r breaks the seconds down in UTC, which is why the text ends in Z.
  gmtime_r(&seconds, &tm);
  char buf[64];
  // Zero-padded fixed-width fields give each text the same length, so text order follows time
  // order; 1714564800123 gives 2024-05-01T12:00:00.123Z.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace tarvel::server
