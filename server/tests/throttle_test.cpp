// The attempt counter behind every limit of the service, on a clock the test sets, and the part
// of a client address those limits count under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/throttle.h"

namespace tarvel::server {
namespace {

TEST(Throttle, AddressesCountByTheirSubscriberNetwork) {
  struct Case {
    const char* address;
    const char* network;
  };
  std::vector<Case> cases = {
      {"203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"", ""},
      {"not an address", "not an address"},
      {"2001:db8::zz", "2001:db8::zz"},
  };
  // IPv6 addresses fold to their /64, while IPv4 and IPv4-mapped addresses stay whole. Empty or
  // unparseable input comes back unchanged.
  for (const Case& k : cases) EXPECT_EQ(clientNetwork(k.address), k.network) << k.address;
}

TEST(Throttle, RefusesAfterTheLimitUntilItsWindowIsOver) {
  Throttle t(3, 60);
  // The window opens at 1000 with the first attempt. At 1010 the refusal returns 50 seconds left
  // (1060 − 1010), and at 1059 it returns 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.acquire("a", 1000 + i), 0) << i;
  EXPECT_EQ(t.acquire("a", 1010), 50) << "the window began with the first attempt";
  EXPECT_EQ(t.acquire("a", 1059), 1);
  EXPECT_EQ(t.acquire("b", 1010), 0) << "keys count apart";
  // At 1060 the window is over, so three attempts fit again and the fourth is refused.
  EXPECT_EQ(t.acquire("a", 1060), 0) << "a new window";
  EXPECT_EQ(t.acquire("a", 1061), 0);
  EXPECT_EQ(t.acquire("a", 1062), 0);
  EXPECT_GT(t.acquire("a", 1063), 0);
}

TEST(Throttle, AGivenBackAttemptFreesItsPlaceAndClearingForgetsTheKey) {
  Throttle t(2, 60);
  EXPECT_EQ(t.acquire("k", 0), 0);
  EXPECT_EQ(t.acquire("k", 1), 0);
  EXPECT_GT(t.acquire("k", 2), 0);
  // refund takes back one counted attempt, so exactly one more fits. clear forgets the count, and
  // refunding an unknown key changes nothing.
  t.refund("k");
  EXPECT_EQ(t.acquire("k", 3), 0);
  EXPECT_GT(t.acquire("k", 4), 0);
  t.clear("k");
  EXPECT_EQ(t.acquire("k", 5), 0);
  t.refund("never seen");
  EXPECT_EQ(t.acquire("never seen", 5), 0);
}

}  // namespace
}  // namespace tarvel::server
