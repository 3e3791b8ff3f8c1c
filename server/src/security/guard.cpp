// Sessions, XSRF tokens, sign-in and role checks for every API route (see guard.h).
#include "security/guard.h"

#include "http/cookies.h"
#include "http/replies.h"
#include "security/crypto.h"

namespace tarvel::server {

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
  return false;
}

std::optional<SessionRecord> Guard::loadSession(RequestContext& context) {
  auto cookies = parseCookies(context.request.header("cookie"));
  auto it = cookies.find(kSessionCookie);
  if (it == cookies.end() || it->second.empty() || it->second.size() > 128) return std::nullopt;
  std::optional<SessionRecord> session = store_.findSession(sha256Hex(it->second));
  if (!session) return std::nullopt;
  if (session->expiresS <= context.nowS) {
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
  if (!context.session) return false;
  std::string header = context.request.header("x-xsrf-token");
  if (header.empty()) return false;
  auto cookies = parseCookies(context.request.header("cookie"));
  auto it = cookies.find(kXsrfCookie);
  if (it == cookies.end()) return false;
  // The header must repeat the cookie (only pages of this origin can read it) and the cookie must
  // belong to this session (a token planted from elsewhere names no session of ours).
  bool sameAsCookie = constantTimeEquals(header, it->second);
  bool ofThisSession = constantTimeEquals(sha256Hex(header), context.session->csrfHash);
  return sameAsCookie && ofThisSession;
}

std::optional<HttpResponse> Guard::admit(const Route& route, RequestContext& context) {
  context.session = loadSession(context);
  if (!context.request.isSafeMethod() && !xsrfMatches(context)) {
    return errorReply(419, "CSRF token mismatch.");
  }
  if (route.access == Access::Public) {
    if (context.session && context.session->userId) {
      context.user = store_.findUserById(*context.session->userId);
    }
    return std::nullopt;
  }
  if (!context.session || !context.session->userId) return errorReply(401, "Unauthenticated.");
  context.user = store_.findUserById(*context.session->userId);
  if (!context.user) return errorReply(401, "Unauthenticated.");
  if (route.access == Access::User) return std::nullopt;

  context.membership = store_.membershipBySlug(context.user->id, context.param("org"));
  if (!context.membership) return errorReply(404, "Not found.");
  if (!roleMay(context.membership->role, route.capability)) {
    return errorReply(403, "This action is unauthorized.");
  }
  return std::nullopt;
}

IssuedSession Guard::startSession(RequestContext& context, std::optional<int64_t> userId,
                                  bool remember) {
  if (context.session) store_.deleteSession(context.session->idHash);
  IssuedSession issued;
  issued.id = randomToken(32);
  issued.xsrfToken = randomToken(32);
  SessionRecord& s = issued.record;
  s.idHash = sha256Hex(issued.id);
  s.userId = userId;
  s.csrfHash = sha256Hex(issued.xsrfToken);
  s.remember = remember && userId.has_value();
  s.createdS = context.nowS;
  s.lastSeenS = context.nowS;
  s.expiresS = context.nowS + (s.remember ? rememberLifetimeS() : idleLifetimeS());
  store_.createSession(s);
  context.session = s;

  // A remembered session outlives the browser; any other ends with it.
  std::optional<long long> maxAge;
  if (s.remember) maxAge = rememberLifetimeS();
  CookieSpec session{kSessionCookie, issued.id, true, settings_.secureCookies, maxAge};
  // The page must read the XSRF token to send it back, so that cookie is not HttpOnly.
  CookieSpec xsrf{kXsrfCookie, issued.xsrfToken, false, settings_.secureCookies, maxAge};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(session));
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(xsrf));
  return issued;
}

void Guard::issueXsrfToken(RequestContext& context) {
  if (!context.session) {
    startSession(context, std::nullopt, false);
    return;
  }
  std::string token = randomToken(32);
  store_.setSessionCsrf(context.session->idHash, sha256Hex(token));
  context.session->csrfHash = sha256Hex(token);
  std::optional<long long> maxAge;
  if (context.session->remember) maxAge = context.session->expiresS - context.nowS;
  CookieSpec xsrf{kXsrfCookie, token, false, settings_.secureCookies, maxAge};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(xsrf));
}

void Guard::endSession(RequestContext& context) {
  if (context.session) store_.deleteSession(context.session->idHash);
  context.session.reset();
  CookieSpec gone{kSessionCookie, "", true, settings_.secureCookies, 0};
  context.replyHeaders.emplace_back("Set-Cookie", setCookieLine(gone));
}

}  // namespace tarvel::server
