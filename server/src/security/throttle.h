// Counting failed attempts per key (an e-mail and address pair, an address) in a fixed window:
// after `maxAttempts` failures the key is refused until the window that began with the first
// failure has passed. Kept in memory: a restart forgets it, as a restart of a rate limiter should.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarvel::server {

// The part of a client address that limits per address count under: an IPv4 address whole, an
// IPv6 address by its /64 network (one subscriber usually holds a whole /64, so counting single
// IPv6 addresses would give one client endless fresh allowances), an IPv4-mapped IPv6 address as
// the IPv4 address it maps. Text that is no address is returned as it is.
std::string clientNetwork(const std::string& address);

class Throttle {
 public:
  Throttle(int maxAttempts, int decayS) : maxAttempts_(maxAttempts), decayS_(decayS) {}

  // Check and count in one step: 0 when the attempt may go ahead (and is counted already), else
  // the seconds until the key may try again. Parallel attempts can never all pass a check made
  // before any of them was counted.
  int64_t acquire(const std::string& key, int64_t nowS);
  // Gives back one counted attempt (the attempt turned out not to be a failure).
  void refund(const std::string& key);
  void clear(const std::string& key);

 private:
  struct Window {
    int64_t startS = 0;
    int count = 0;
  };
  void prune(int64_t nowS);

  int maxAttempts_;
  int decayS_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace tarvel::server
