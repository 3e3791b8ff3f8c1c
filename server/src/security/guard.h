// The one gate every API request passes before its handler runs: it finds the session behind the
// session cookie, refuses unsafe requests whose X-XSRF-TOKEN does not match the XSRF-TOKEN cookie
// and the session (419), guests on routes for users (401), non-members of an organisation (404:
// its existence is nobody else's business) and members whose role lacks the route's capability
// (403). It also makes sessions and their cookies, so that their shape is decided in one place.
//
// Only signed-in sessions are stored. A guest gets a random guest id in the session cookie and an
// XSRF token that is a keyed digest of that id: it proves the token came from this service for
// this browser without keeping a row per visitor.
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
// Readable by the page and holding no secret: it tells the client that a session may exist, so a
// guest's page does not ask for the signed-in user and draw a 401 on every visit.
inline constexpr const char* kSignedInCookie = "tarvel_signed_in";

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
  Guard(Store& store, const Settings& settings);

  // Runs the checks for a matched route, filling the context's session, user and membership.
  // Returns the refusal, or none when the handler may run.
  std::optional<HttpResponse> admit(const Route& route, RequestContext& context);

  // A new stored session for the user with a new id and XSRF token; the old session, if any, is
  // deleted so that an id known before sign-in is worthless after it.
  IssuedSession startSession(RequestContext& context, int64_t userId, bool remember);
  // A fresh XSRF token for the request's session, or for its guest id (a new one when it has
  // none). Stores nothing for a guest.
  void issueXsrfToken(RequestContext& context);
  // Ends the request's session and makes the browser a new guest with a working XSRF token.
  void endSession(RequestContext& context);
  // Who is asking, for counting things once per person: "u:<id>" for a user, a digest of the
  // guest id for a guest, empty when neither.
  std::string askerKey(const RequestContext& context) const;

 private:
  std::optional<SessionRecord> loadSession(RequestContext& context);
  bool xsrfMatches(const RequestContext& context) const;
  void forgetSignedInMarker(RequestContext& context) const;
  std::string guestToken(const std::string& guestId) const;
  void startGuest(RequestContext& context);
  int64_t idleLifetimeS() const { return static_cast<int64_t>(settings_.sessionIdleMinutes) * 60; }
  int64_t rememberLifetimeS() const {
    return static_cast<int64_t>(settings_.rememberDays) * 86400;
  }

  Store& store_;
  const Settings& settings_;
  std::string guestKey_;  // per process: a restart asks guests for a new token (419, then retry)
};

}  // namespace tarvel::server
