// The one gate every API request passes before its handler runs: it finds the session behind the
// session cookie, refuses unsafe requests whose X-XSRF-TOKEN does not match the XSRF-TOKEN cookie
// and the session (419), guests on routes for users (401), non-members of an organisation (404:
// its existence is nobody else's business) and members whose role lacks the route's capability
// (403). It also makes sessions and their cookies, so that their shape is decided in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/http_types.h"
#include "http/router.h"
#include "settings.h"
#include "storage/store.h"

namespace tarvel::server {

inline constexpr const char* kSessionCookie = "tarvel_session";
inline constexpr const char* kXsrfCookie = "XSRF-TOKEN";

// The roles' rights: edit projects (all but viewer), delete projects and manage members (owner,
// admin), manage the organisation (owner).
bool roleMay(const std::string& role, Capability capability);

struct IssuedSession {
  SessionRecord record;
  std::string id;         // the cookie's value; only its digest is stored
  std::string xsrfToken;  // the XSRF-TOKEN cookie's value
};

class Guard {
 public:
  Guard(Store& store, const Settings& settings) : store_(store), settings_(settings) {}

  // Runs the checks for a matched route, filling the context's session, user and membership.
  // Returns the refusal, or none when the handler may run.
  std::optional<HttpResponse> admit(const Route& route, RequestContext& context);

  // A new session (for a guest when userId is none) with a new id and XSRF token; the old
  // session, if any, is deleted so that an id known before sign-in is worthless after it.
  IssuedSession startSession(RequestContext& context, std::optional<int64_t> userId,
                             bool remember);
  // A fresh XSRF token for the request's session (a new guest session when there is none).
  void issueXsrfToken(RequestContext& context);
  // Ends the request's session and clears its cookies.
  void endSession(RequestContext& context);

 private:
  std::optional<SessionRecord> loadSession(RequestContext& context);
  bool xsrfMatches(const RequestContext& context) const;
  int64_t idleLifetimeS() const { return static_cast<int64_t>(settings_.sessionIdleMinutes) * 60; }
  int64_t rememberLifetimeS() const {
    return static_cast<int64_t>(settings_.rememberDays) * 86400;
  }

  Store& store_;
  const Settings& settings_;
};

}  // namespace tarvel::server
