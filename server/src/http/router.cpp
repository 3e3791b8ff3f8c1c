// Route table and segment matching (see router.h).
#include "http/router.h"

namespace tarvel::server {
namespace {

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> out;
  // Position 1 skips the leading slash, and each slash or the end of the text closes a segment. So
  // "/" yields one empty segment, and "/a/" yields "a" plus an empty one, which keeps "/a/" from
  // matching a route for "/a".
  std::size_t start = 1;  // paths begin with '/'
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool isParam(const std::string& segment) {
  // There must be at least one character between the braces, so "{}" is matched as literal text.
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

bool matches(const Route& route, const std::vector<std::string>& parts,
             std::map<std::string, std::string>& params) {
  if (route.segments.size() != parts.size()) return false;
  // Cleared for every route of the same length, so a failed attempt leaves no names behind for the
  // next one.
  params.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& want = route.segments[i];
    if (isParam(want)) {
      // An empty segment, as in "/api/orgs//x", never fills a parameter.
      if (parts[i].empty()) return false;
      params[want.substr(1, want.size() - 2)] = parts[i];
    } else if (want != parts[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

const std::string& RequestContext::param(const std::string& name) const {
  // A missing name yields a reference to this static empty string, which stays valid after the
  // call returns.
  static const std::string kEmpty;
  auto it = params.find(name);
  return it == params.end() ? kEmpty : it->second;
}

void Router::add(std::string method, const std::string& pattern, Access access,
                 Capability capability, std::size_t maxBody, Handler handler) {
  Route route;
  route.method = std::move(method);
  route.segments = splitPath(pattern);
  route.access = access;
  route.capability = capability;
  route.maxBody = maxBody;
  route.handler = std::move(handler);
  routes_.push_back(std::move(route));
}

void Router::addDocumentRoute(std::string method, const std::string& pattern, Access access,
                              Capability capability, Handler handler) {
  add(std::move(method), pattern, access, capability, kDocumentBodyLimit, std::move(handler));
  // add() has just appended the route, so back() is the one being registered.
  routes_.back().documentBody = true;
}

void Router::addFormRoute(std::string method, const std::string& pattern, Access access,
                          Capability capability, std::size_t maxBody, Handler handler) {
  add(std::move(method), pattern, access, capability, maxBody, std::move(handler));
  routes_.back().formBody = true;
}

RouteMatch Router::match(const std::string& method, const std::string& path) const {
  RouteMatch out;
  if (path.empty() || path.front() != '/') return out;
  std::vector<std::string> parts = splitPath(path);
  std::map<std::string, std::string> params;
  // HEAD is answered by the GET route; the listener drops the body.
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  for (const Route& route : routes_) {
    if (!matches(route, parts, params)) continue;
    if (route.method == wanted) {
      out.route = &route;
      out.params = std::move(params);
      return out;
    }
    // A route with this path under another method marks the path as known, so the caller can
    // answer 405 instead of 404. A later route with the right method still wins.
    out.pathKnown = true;
  }
  return out;
}

}  // namespace tarvel::server
