// Session routes: the XSRF cookie, who am I, sign-in, registration, sign-out, e-mail verification,
// forgotten passwords and the interface language.
#include <string>

#include "api/fields.h"
#include "api/mail_rules.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "security/throttle.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// One hour in seconds, added to the current time to give a reset token's expiry; the mail text
// states the same 60 minutes.
constexpr int64_t kResetLifetimeS = 60 * 60;

// Returns the user together with all their memberships; status defaults to 200 and registration
// passes 201.
HttpResponse userReply(Services& s, const UserRecord& user, int status = 200) {
  return dataReply(userJson(user, s.store.membershipsOf(user.id)), status);
}

HttpResponse login(Services& s, RequestContext& c) {
  FieldErrors errors;
  // The password is only required to be non-empty here, with no length rule, so any stored
  // password can still be entered.
  std::optional<std::string> emailText = requiredText(c.body, "email", 255, errors);
  std::optional<std::string> password = textField(c.body, "password");
  if (!password || password->empty()) errors.add("password", "The password field is required.");
  if (!errors.empty()) return validationReply(errors);

  // The e-mail is lower-cased so the throttle keys and the lookup do not depend on letter case.
  std::string email = lowerAscii(*emailText);
  const std::string ip = clientNetwork(c.request.remoteAddr);
  std::string accountKey = "login:" + email + "|" + ip;
  std::string addressKey = "login-ip:" + ip;
  // Every attempt is counted before its password is checked, so that parallel guesses cannot all
  // pass the check while none of them has been counted yet; a success gives its count back.
  if (int64_t wait = s.loginThrottle.acquire(accountKey, c.nowS)) return tooManyReply(wait);
  // When the address counter refuses, the attempt just counted for the account is given back, so a
  // refused attempt does not count against the account.
  if (int64_t wait = s.addressThrottle.acquire(addressKey, c.nowS)) {
    s.loginThrottle.refund(accountKey);
    return tooManyReply(wait);
  }

  // An unknown address still runs a dummy verification, so both paths check a password before
  // answering.
  std::optional<UserRecord> user = s.store.findUserByEmail(email);
  bool ok = false;
  if (user) {
    ok = s.passwords.verify(user->passwordHash, *password);
  } else {
    s.passwords.verifyDummy(*password);
  }
  // Unknown address and wrong password get the same message, and a failure keeps both of its
  // counts.
  if (!ok) {
    FieldErrors refused;
    refused.add("email", "These credentials do not match our records.");
    return validationReply(refused);
  }
  // Success clears the account's counter entirely but gives back only this one attempt on the
  // address counter, so other failures from the same network still count.
  s.loginThrottle.clear(accountKey);
  s.addressThrottle.refund(addressKey);
  // A stored hash the hasher marks as outdated is replaced with a fresh one; if hashing fails the
  // old hash stays.
  if (s.passwords.needsRehash(user->passwordHash)) {
    if (auto rehashed = s.passwords.hash(*password)) s.store.setPasswordHash(user->id, *rehashed);
  }
  // remember defaults to false at sign-in, while registration defaults it to true.
  bool remember = boolField(c.body, "remember").value_or(false);
  s.guard.startSession(c, user->id, remember);
  Json body = Json::object();
  // two_factor is always false in this reply.
  body["two_factor"] = false;
  body["data"] = userJson(*user, s.store.membershipsOf(user->id));
  return jsonReply(200, body);
}

HttpResponse registerUser(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> name = requiredName(c.body, "name", 255, errors);
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  std::optional<std::string> password = newPassword(c.body, errors);
  if (!errors.empty()) return validationReply(errors);
  // admitMail runs before any hashing or storing, so a refused address leaves nothing behind.
  if (auto refusal = admitMail(s, c, *email)) return *refusal;

  std::optional<std::string> hash = s.passwords.hash(*password);
  // A failed hash answers 500 and no user is created.
  if (!hash) return errorReply(500, "The password could not be stored.");
  UserRecord record;
  record.name = *name;
  record.email = *email;
  record.passwordHash = *hash;
  record.locale = requestLocale(c.request);
  record.createdAt = isoFromMs(c.nowMs);
  // An empty result is treated as the e-mail being taken; the personal organisation gets the
  // user's name and a slug from it, with "personal" passed as the fallback.
  std::optional<UserRecord> user = s.store.createUser(record, *name, slugify(*name, "personal"));
  if (!user) {
    FieldErrors taken;
    taken.add("email", "The email has already been taken.");
    return validationReply(taken);
  }
  sendVerificationMail(s, *user, c.nowS);
  s.guard.startSession(c, user->id, boolField(c.body, "remember").value_or(true));
  return userReply(s, *user, 201);
}

HttpResponse verificationNotification(Services& s, RequestContext& c) {
  // An already verified user gets 204 with no mail and nothing counted.
  if (c.user->emailVerifiedAt) return noContentReply();
  // The key is per user id, so repeated requests from one account are throttled whatever address
  // they come from.
  std::string key = "verify:" + std::to_string(c.user->id);
  if (int64_t wait = s.mailThrottle.acquire(key, c.nowS)) return tooManyReply(wait);
  if (auto refusal = admitMail(s, c, c.user->email)) return *refusal;
  sendVerificationMail(s, *c.user, c.nowS);
  Json body = Json::object();
  body["message"] = "verification-link-sent";
  return jsonReply(202, body);
}

HttpResponse verifyEmail(Services& s, RequestContext& c) {
  // Only the SHA-256 of the token is looked up; either outcome is a redirect, with verified=1 or
  // verified=0.
  std::optional<int64_t> userId =
      s.store.takeEmailVerification(sha256Hex(c.param("token")), c.nowS, isoFromMs(c.nowMs));
  return redirectReply(userId ? "/projects?verified=1" : "/projects?verified=0");
}

HttpResponse forgotPassword(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  if (!errors.empty()) return validationReply(errors);
  // Keyed by address and client network together.
  std::string key = "forgot:" + *email + "|" + clientNetwork(c.request.remoteAddr);
  if (int64_t wait = s.mailThrottle.acquire(key, c.nowS)) return tooManyReply(wait);
  // Counted whether or not the address has an account, so that the answer tells nothing.
  if (auto refusal = admitMail(s, c, *email)) return *refusal;

  // The answer is the same whether or not the address has an account.
  if (std::optional<UserRecord> user = s.store.findUserByEmail(*email)) {
    // The raw token goes only into the mail; the store keeps its SHA-256 hash with an expiry one
    // hour from now.
    std::string token = randomToken(32);
    s.store.putPasswordReset(user->id, sha256Hex(token), c.nowS + kResetLifetimeS);
    Mail mail;
    mail.to = user->email;
    mail.kind = "reset";
    mail.subject = "Set a new password for Tarvel";
    // The address is percent-encoded so characters such as + survive in the link's query.
    mail.text = "Hello " + user->name +
                ",\r\n\r\nsomeone asked to set a new password for this address. If it was you, "
                "open this link:\r\n" +
                s.settings.linkBase() + "/reset-password?token=" + token +
                "&email=" + percentEncode(user->email) +
                "\r\n\r\nThe link is valid for 60 minutes. If it was not you, ignore this mail.\r\n";
    // A failed send is only logged; the reply stays the same.
    if (!s.mailer.send(mail)) s.log.error("the password reset mail could not be written");
  }
  Json body = Json::object();
  body["message"] =
      "If an account with this address exists, we have sent it a link to set a new password.";
  return jsonReply(200, body);
}

HttpResponse resetPassword(Services& s, RequestContext& c) {
  FieldErrors errors;
  // The token is required and must be non-empty.
  std::optional<std::string> token = textField(c.body, "token");
  if (!token || token->empty()) errors.add("token", "The token field is required.");
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  std::optional<std::string> password = newPassword(c.body, errors);
  if (!errors.empty()) return validationReply(errors);

  // An unknown address and an invalid token get the same refusal.
  std::optional<UserRecord> user = s.store.findUserByEmail(*email);
  // The token is used up by the request that takes it: parallel requests with one token cannot
  // each set a password.
  if (!user || !s.store.takePasswordReset(user->id, sha256Hex(*token), c.nowS)) {
    FieldErrors refused;
    refused.add("email", "This password reset token is invalid.");
    return validationReply(refused);
  }
  std::optional<std::string> hash = s.passwords.hash(*password);
  if (!hash) return errorReply(500, "The password could not be stored.");
  s.store.setPasswordHash(user->id, *hash);
  // Whoever knew the old password is signed out everywhere, and a change of address they asked
  // for with it does not take effect.
  s.store.deleteUserSessions(user->id);
  s.store.cancelEmailChanges(user->id);
  Json body = Json::object();
  body["message"] = "Your password has been reset.";
  return jsonReply(200, body);
}

}  // namespace

void addSessionRoutes(Router& router, Services& s) {
  // Public, so a browser without a session can fetch a token before signing in.
  router.add("GET", "/sanctum/csrf-cookie", Access::Public, [&s](RequestContext& c) {
    s.guard.issueXsrfToken(c);
    return noContentReply();
  });
  router.add("GET", "/api/me", Access::User,
             [&s](RequestContext& c) { return userReply(s, *c.user); });
  // The locale is trimmed and lower-cased first, so " DE " is checked as "de". c.user is updated
  // as well so the reply shows the new locale without reading the user again.
  router.add("PUT", "/api/me/locale", Access::User, [&s](RequestContext& c) {
    std::string locale = lowerAscii(trimmed(textField(c.body, "locale").value_or("")));
    if (!knownLocale(locale)) {
      FieldErrors errors;
      errors.add("locale", "The selected locale is invalid.");
      return validationReply(errors);
    }
    s.store.setLocale(c.user->id, locale);
    c.user->locale = locale;
    return userReply(s, *c.user);
  });
  router.add("POST", "/api/auth/login", Access::Public,
             [&s](RequestContext& c) { return login(s, c); });
  router.add("POST", "/api/auth/register", Access::Public,
             [&s](RequestContext& c) { return registerUser(s, c); });
  // Public, so signing out works whether or not a session is still valid.
  router.add("POST", "/api/auth/logout", Access::Public, [&s](RequestContext& c) {
    // The browser becomes a new guest with a valid XSRF token, so it can sign in again at once.
    s.guard.endSession(c);
    return noContentReply();
  });
  router.add("POST", "/api/auth/email/verification-notification", Access::User,
             [&s](RequestContext& c) { return verificationNotification(s, c); });
  router.add("GET", "/api/auth/email/verify/{token}", Access::Public,
             [&s](RequestContext& c) { return verifyEmail(s, c); });
  router.add("POST", "/api/auth/forgot-password", Access::Public,
             [&s](RequestContext& c) { return forgotPassword(s, c); });
  router.add("POST", "/api/auth/reset-password", Access::Public,
             [&s](RequestContext& c) { return resetPassword(s, c); });
}

}  // namespace tarvel::server
