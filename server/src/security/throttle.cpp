// Fixed-window attempt counting (see throttle.h).
#include "security/throttle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace tarvel::server {

std::string clientNetwork(const std::string& address) {
  in6_addr v6{};
  // Text without a colon, or text that does not parse as IPv6, is returned as it came, so IPv4
  // addresses pass through unchanged.
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1) {
    return address;
  }
  char text[INET6_ADDRSTRLEN] = {0};
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    in_addr v4{};
    std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
    return inet_ntop(AF_INET, &v4, text, sizeof text) ? std::string(text) : address;
  }
  // Zeroing the low eight bytes keeps only the /64 prefix: 2001:db8::1:2 becomes "2001:db8::/64".
  std::memset(v6.s6_addr + 8, 0, 8);
  if (!inet_ntop(AF_INET6, &v6, text, sizeof text)) return address;
  return std::string(text) + "/64";
}

int64_t Throttle::acquire(const std::string& key, int64_t nowS) {
  std::lock_guard lock(mutex_);
  // A spray of distinct keys must not grow the table without bound.
  if (windows_.size() > 50000) prune(nowS);
  Window& w = windows_[key];
  // An entry that is new (count 0) or whose window has passed starts a fresh window at nowS.
  if (w.count == 0 || nowS >= w.startS + decayS_) {
    w.startS = nowS;
    w.count = 0;
  }
  // With startS 100, decayS_ 60 and nowS 130 this returns 30; the max with 1 keeps a refusal from
  // ever reading as 0, which means go ahead.
  if (w.count >= maxAttempts_) return std::max<int64_t>(1, w.startS + decayS_ - nowS);
  ++w.count;
  return 0;
}

void Throttle::refund(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(key);
  if (it != windows_.end() && it->second.count > 0) --it->second.count;
}

void Throttle::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  windows_.erase(key);
}

// Runs with mutex_ already held by acquire and drops every window whose period has ended.
void Throttle::prune(int64_t nowS) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (nowS >= it->second.startS + decayS_) {
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tarvel::server
