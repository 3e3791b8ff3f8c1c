// Fixed-window attempt counting (see throttle.h).
#include "security/throttle.h"

#include <algorithm>

namespace tarvel::server {

int64_t Throttle::acquire(const std::string& key, int64_t nowS) {
  std::lock_guard lock(mutex_);
  // A spray of distinct keys must not grow the table without bound.
  if (windows_.size() > 50000) prune(nowS);
  Window& w = windows_[key];
  if (w.count == 0 || nowS >= w.startS + decayS_) {
    w.startS = nowS;
    w.count = 0;
  }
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
