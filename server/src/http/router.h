// The table of the service's routes: each names its method, its path pattern ("/api/orgs/{org}"),
// who may call it and how large its body may be. Matching is by path segments, so a parameter
// never spans a slash.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "http/multipart.h"
#include "json/json.h"
#include "storage/store.h"

namespace tarvel::server {

// Who may call a route. Member routes carry an {org} parameter: the caller must belong to that
// organisation and hold a role that has the route's capability.
enum class Access { Public, User, Member };

enum class Capability { View, Edit, Delete, ManageMembers, ManageOrg };

// Bodies of ordinary forms stay small; routes that carry a project document allow 6 MiB, enough
// for the largest document a client may save (5,242,880 bytes) and its envelope.
inline constexpr std::size_t kFormBodyLimit = 64 * 1024;
inline constexpr std::size_t kDocumentBodyLimit = 6 * 1024 * 1024;

struct RequestContext {
  explicit RequestContext(const HttpRequest& r) : request(r) {}

  const HttpRequest& request;
  std::map<std::string, std::string> params;
  std::optional<SessionRecord> session;
  std::optional<std::string> guestId;  // a guest's id from the session cookie (never stored)
  std::optional<UserRecord> user;
  std::optional<Membership> membership;
  Json body = Json::object();  // the request's JSON object, or empty
  // On document routes: the text of the body's "document" member, which `body` leaves out.
  std::optional<std::string_view> rawDocument;
  // On form routes: the parts of the multipart/form-data body (pointing into the request's body).
  std::vector<FormPart> form;
  // Headers every reply to this request must carry (new cookies from a sign-in, for example).
  std::vector<std::pair<std::string, std::string>> replyHeaders;

  const std::string& param(const std::string& name) const;
  int64_t nowS = 0;
  int64_t nowMs = 0;
};

using Handler = std::function<HttpResponse(RequestContext&)>;

struct Route {
  std::string method;
  std::vector<std::string> segments;  // "{name}" marks a parameter
  Access access = Access::Public;
  Capability capability = Capability::View;
  std::size_t maxBody = kFormBodyLimit;
  // The body carries a project document, kept as sent (see json_body.h).
  bool documentBody = false;
  // The body is multipart/form-data (file uploads), read into the context's `form`.
  bool formBody = false;
  Handler handler;
};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> params;
  bool pathKnown = false;  // some route has this path under another method (405 rather than 404)
};

class Router {
 public:
  void add(std::string method, const std::string& pattern, Access access, Capability capability,
           std::size_t maxBody, Handler handler);
  void add(std::string method, const std::string& pattern, Access access, Handler handler) {
    add(std::move(method), pattern, access, Capability::View, kFormBodyLimit, std::move(handler));
  }
  // A route whose body carries a project document (6 MiB at most).
  void addDocumentRoute(std::string method, const std::string& pattern, Access access,
                        Capability capability, Handler handler);
  // A route whose body is a multipart/form-data upload of at most maxBody bytes.
  void addFormRoute(std::string method, const std::string& pattern, Access access,
                    Capability capability, std::size_t maxBody, Handler handler);
  // The first route, in the order added, whose method and path match.
  RouteMatch match(const std::string& method, const std::string& path) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace tarvel::server
