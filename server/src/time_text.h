// Wall-clock time as the service stores and answers it: milliseconds since 1970 and ISO 8601 UTC.
#pragma once

#include <cstdint>
#include <string>

namespace tarvel::server {

int64_t nowMs();
// "2024-05-01T12:00:00.000Z": sorts as text in time order, which the store relies on.
std::string isoFromMs(int64_t ms);

}  // namespace tarvel::server
