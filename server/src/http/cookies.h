// Reading the Cookie header and writing Set-Cookie lines with the attributes the service uses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"

namespace tarvel::server {

// name → value of every cookie in a Cookie header; of repeated names the first wins, as browsers
// send the most specific path first.
std::map<std::string, std::string> parseCookies(std::string_view header);

struct CookieSpec {
  std::string name;
  std::string value;
  bool httpOnly = true;
  bool secure = false;
  std::optional<long long> maxAgeS;  // none: a browser-session cookie
};

// Always Path=/ and SameSite=Lax: the client and the service share one origin, and Lax keeps the
// session off cross-site sub-requests while links from mails and other sites still open pages.
std::string setCookieLine(const CookieSpec& cookie);
void addCookie(HttpResponse& response, const CookieSpec& cookie);
void expireCookie(HttpResponse& response, std::string_view name, bool httpOnly, bool secure);

}  // namespace tarvel::server
