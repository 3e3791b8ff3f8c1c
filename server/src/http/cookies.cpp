// Cookie header parsing and Set-Cookie lines.
#include "http/cookies.h"

namespace tarvel::server {
namespace {

// Strips only spaces and tabs, from both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Pairs are split on ';'. A pair with no '=' or with an empty name is skipped. Quotes around a
// whole value are removed, and emplace keeps the first of repeated names: `a=1; b="x y"; a=2`
// gives a=1 and b=x y.
std::map<std::string, std::string> parseCookies(std::string_view header) {
  std::map<std::string, std::string> out;
  while (!header.empty()) {
    std::size_t end = header.find(';');
    std::string_view pair = trim(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string_view name = trim(pair.substr(0, eq));
    std::string_view value = trim(pair.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    out.emplace(std::string(name), std::string(value));
  }
  return out;
}

std::string setCookieLine(const CookieSpec& cookie) {
  // The name and value are written as given, with no escaping, so callers must pass text that is
  // valid in a cookie.
  std::string line = cookie.name + "=" + cookie.value + "; Path=/; SameSite=Lax";
  // A maxAgeS of 0 is set and so writes Max-Age=0, which tells the browser to delete the cookie.
  if (cookie.maxAgeS) line += "; Max-Age=" + std::to_string(*cookie.maxAgeS);
  if (cookie.httpOnly) line += "; HttpOnly";
  if (cookie.secure) line += "; Secure";
  return line;
}

void addCookie(HttpResponse& response, const CookieSpec& cookie) {
  response.setHeader("Set-Cookie", setCookieLine(cookie));
}

// Writes an empty value with Max-Age=0. Path is always /, and httpOnly and secure are taken from
// the caller, so they can match the cookie as it was set.
void expireCookie(HttpResponse& response, std::string_view name, bool httpOnly, bool secure) {
  CookieSpec spec;
  spec.name = std::string(name);
  spec.httpOnly = httpOnly;
  spec.secure = secure;
  spec.maxAgeS = 0;
  addCookie(response, spec);
}

}  // namespace tarvel::server
