// Sessions, XSRF tokens, sign-in and role checks for every API route (see guard.h).
#include "security/guard.h"

#include "http/cookies.h"
#include "http/replies.h"
#include "security/crypto.h"

namespace tarvel::server {

// Each capability goes to a nested set of roles: viewer only views, editor also edits, admin also
// deletes and manages members, and only owner manages the organisation. Any other role string gets
// false for every capability.
bool roleMay(const std::string& role, Capability capability) {
  switch (capability) {
    case Capability::View:
      return role == "owner" || role == "admin" || role == "editor" || role == "viewer";
    case Capability::Edit:
      return role == "owner" || role == "admin" || role == "editor";
    case Capability::Delete:
    case Capability::ManageMembers:
      return role == "owner" || role == "admin";
    case Capability::ManageOrg:
      return role == "owner";
  }
  // Reached only for a value outside the enum's named members.
  return false;
}

namespace {

// Guest ids carry this prefix; stored session ids (base64url) never contain a dot.
constexpr std::string_view kGuestPrefix = "g.";

// substr clips to the id's length, so an id shorter than the prefix, such as "g", is not a guest
// id.
bool isGuestId(std::string_view id) { return id.substr(0, kGuestPrefix.size()) == kGuestPrefix; }

}  // namespace

Guard::Guard(Store& store, const Settings& settings)
    : store_(store), settings_(settings), guestKey_(randomToken(32)) {}

std::string Guard::guestToken(const std::string& guestId) const {
  return keyedDigestHex(guestKey_, guestId);
}

std::string Guard::askerKey(const RequestContext& context) const {
  // A loaded user comes first, then a session's user id, so a signed-in person gets the same key
  // before and after the user row is loaded. The guest id is hashed, so the raw cookie value never
  // becomes a key.
  if (context.user) return "u:" + std::to_string(context.user->id);
  if (context.session && context.session->userId) return "u:" + std::to_string(*context.session->userId);
  if (context.guestId) return "g:" + sha256Hex(*context.guestId);
  return {};
}

std::optional<SessionRecord> Guard::loadSession(RequestContext& context) {
  auto cookies = parseCookies(context.request.header("cookie"));
  auto it = cookies.find(kSessionCookie);
  // An absent or empty cookie, or one over 128 characters, is treated as no session without
  // touching the store.
  if (it == cookies.end() || it->second.empty() || it->second.size() > 128) return std::nullopt;
  if (isGuestId(it->second)) {
    context.guestId = it->second;
    return std::nullopt;
  }
  // The store is searched by the SHA-256 hex of the cookie value, never by the value itself.
  std::optional<SessionRecord> session = store_.findSession(sha256Hex(it->second));
  if (!session) return std::nullopt;
  if (session->expiresS <= context.nowS) {
    // An expired row is removed on sight, and the request goes on without a session.
    store_.deleteSession(session->idHash);
    return std::nullopt;
  }
  // Idle sessions slide forward; at most one write a minute per session.
  if (!session->remember && context.nowS - session->lastSeenS >= 60) {
    session->lastSeenS = context.nowS;
    session->expiresS = context.nowS + idleLifetimeS();
    store_.touchSession(session->idHash, session->lastSeenS, session->expiresS);
  }
  return session;
}

bool Guard::xsrfMatches(const RequestContext& context) const {
  // Without a session or guest id there is nothing for the token to belong to, so every unsafe
  // request fails.
  if (!context.session && !context.guestId) return false;
  std::string header = context.request.header("x-xsrf-token");
  if (header.empty()) return false;
  auto cookies = parseCookies(context.request.header("cookie"));
  auto it = cookies.find(kXsrfCookie);
  if (it == cookies.end()) return false;
  // The header must repeat the cookie (only pages of this origin can read it) and the cookie must
  // belong to this session (a token planted from elsewhere names no session of ours).
  bool sameAsCookie = constantTimeEquals(header, it->second);
  // Stored sessions keep the SHA-256 of their token, so the header is hashed before comparing. A
  // guest's token must instead equal the HMAC of its guest id under guestKey_.
  bool ofThisSession = context.session
                           ? constantTimeEquals(sha256Hex(header), context.session->csrfHash)
                           : constantTimeEquals(header, guestToken(*context.guestId));
  return sameAsCookie && ofThisSession;
}

std::optional<HttpResponse> Guard::admit(const Route& route, RequestContext& context) {
  // The session is loaded before any check, because the XSRF check needs it and public routes use
  // it to find the user.
  context.session = loadSession(context);
  // The XSRF check covers unsafe methods on every route, public ones included, and runs before
  // access is considered.
  if (!context.request.isSafeMethod() && !xsrfMatches(context)) {
    return errorReply(419, "CSRF token mismatch.");
  }
  if (route.access == Access::Public) {
    if (context.session && context.session->userId) {
      context.user = store_.findUserById(*context.session->userId);
    }
    return std::nullopt;
  }
  // A guest, or a browser with no cookie, on a User or Member route gets 401, and any stale
  // signed-in marker is cleared with it.
  if (!context.session || !context.session->userId) {
    forgetSignedInMarker(context);
    return errorReply(401, "Unauthenticated.");
  }
  context.user = store_.findUserById(*context.session->userId);
  if (!context.user) return errorReply(401, "Unauthenticated.");
  if (route.access == Access::User) return std::nullopt;

  // The slug comes from the route's {org} parameter; param() gives an empty string when the route
  // has none.
  context.membership = store_.membershipBySlug(context.user->id, context.param("org"));
  if (!context.membership) return errorReply(404, "Not found.");
  if (!roleMay(context.membership->role, route.capability)) {
    return errorReply(403, "This action is unauthorized.");
  }
  return std::nullopt;
}

IssuedSession Guard::startSession(RequestContext& context, int64_t userId, bool remember) {
  // The old session row is deleted and the guest id dropped, so nothing known before sign-in
  // survives it.
  if (context.session) store_.deleteSession(context.session->idHash);
  context.guestId.reset();
  IssuedSession issued;
  issued.id = randomToken(32);
  issued.xsrfToken = randomToken(32);
  SessionRecord& s = issued.record;
  s.idHash = sha256Hex(issued.id);
  s.userId = userId;
  s.csrfHash = sha256Hex(issued.xsrfToken);
  s.remember = remember;
  s.createdS = context.nowS;
  s.lastSeenS = context.nowS;
  // Remembered sessions last rememberDays × 86400 seconds; others last sessionIdleMinutes × 60
  // seconds and then slide forward in loadSession.
  s.expiresS = context.nowS + (s.remember ? rememberLifetimeS() : idleLifetimeS());
  store_.createSession(s);
  context.session = s;

  // A remembered session outlives the browser; any other ends with it.
  std::optional<long long> maxAge;
  // maxAge stays empty for a session that is not remembered, so all three cookies below end with
  // the browser.
  if (s.remember) maxAge = rememberLifetimeS();
  CookieSpec session{kSessionCookie, issued.id, true, settings_.cookiesSecure(), maxAge};
  // The page must read the XSRF token to send it back, so that cookie is not HttpOnly.
  CookieSpec xsrf{kXsrfCookie, issued.xsrfToken, false, settings_.cookiesSecure(), maxAge};
  CookieSpec marker{kSignedInCookie, "1", false, settings_.cookiesSecure(), maxAge};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(session));
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(xsrf));
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(marker));
  return issued;
}

void Guard::startGuest(RequestContext& context) {
  // An existing guest id is kept, so its cookie and token are simply sent again.
  if (!context.guestId) context.guestId = std::string(kGuestPrefix) + randomToken(32);
  bool secure = settings_.cookiesSecure();
  CookieSpec id{kSessionCookie, *context.guestId, true, secure, std::nullopt};
  CookieSpec xsrf{kXsrfCookie, guestToken(*context.guestId), false, secure, std::nullopt};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(id));
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(xsrf));
}

void Guard::issueXsrfToken(RequestContext& context) {
  if (!context.session) {
    startGuest(context);
    return;
  }
  std::string token = randomToken(32);
  // The store and the context get the same digest, so a later check within this request sees the
  // new token.
  store_.setSessionCsrf(context.session->idHash, sha256Hex(token));
  context.session->csrfHash = sha256Hex(token);
  std::optional<long long> maxAge;
  // For a remembered session the cookie lives exactly the seconds left before expiresS; otherwise
  // it ends with the browser.
  if (context.session->remember) maxAge = context.session->expiresS - context.nowS;
  CookieSpec xsrf{kXsrfCookie, token, false, settings_.cookiesSecure(), maxAge};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(xsrf));
}

void Guard::endSession(RequestContext& context) {
  if (context.session) store_.deleteSession(context.session->idHash);
  context.session.reset();
  context.user.reset();
  // A new guest id: the one of the signed-in session is not reused in any form.
  context.guestId.reset();
  // guestId was cleared above, so startGuest makes a new id here.
  startGuest(context);
  // A maxAge of 0 with an empty value is sent to remove the signed-in marker.
  CookieSpec marker{kSignedInCookie, "", false, settings_.cookiesSecure(), 0};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(marker));
}

// A marker whose session has ended (expired, signed out elsewhere) goes with the 401 that says so.
void Guard::forgetSignedInMarker(RequestContext& context) const {
  auto cookies = parseCookies(context.request.header("cookie"));
  // No Set-Cookie is added when the browser sent no marker to clear.
  if (cookies.find(kSignedInCookie) == cookies.end()) return;
  CookieSpec marker{kSignedInCookie, "", false, settings_.cookiesSecure(), 0};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(marker));
}

}  // namespace tarvel::server
