// Account settings: the profile (name and e-mail) and the password.
#include "api/fields.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

constexpr int64_t kVerificationLifetimeS = 24 * 3600;

HttpResponse updateProfile(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> name = requiredText(c.body, "name", 255, errors);
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  if (!errors.empty()) return validationReply(errors);
  if (!s.store.updateProfile(c.user->id, *name, *email)) {
    FieldErrors taken;
    taken.add("email", "The email has already been taken.");
    return validationReply(taken);
  }
  std::optional<UserRecord> user = s.store.findUserById(c.user->id);
  if (*email != c.user->email) {
    // The new address must be confirmed like the first one was.
    std::string token = randomToken(32);
    s.store.putEmailVerification(sha256Hex(token), user->id, c.nowS + kVerificationLifetimeS);
    Mail mail;
    mail.to = user->email;
    mail.kind = "verify";
    mail.subject = "Confirm your new email for Tarvel";
    mail.text = "Hello " + user->name + ",\r\n\r\nconfirm this address for your account by opening:\r\n" +
                s.settings.linkBase() + "/api/auth/email/verify/" + token +
                "\r\n\r\nThe link is valid for 24 hours.\r\n";
    if (!s.mailer.send(mail)) s.log.error("the verification mail could not be written");
  }
  return dataReply(userJson(*user, s.store.membershipsOf(user->id)));
}

HttpResponse updatePassword(Services& s, RequestContext& c) {
  std::string key = "password:" + std::to_string(c.user->id);
  if (int64_t wait = s.loginThrottle.retryAfter(key, c.nowS)) return tooManyReply(wait);
  FieldErrors errors;
  std::string current = textField(c.body, "current_password").value_or("");
  if (!s.passwords.verify(c.user->passwordHash, current)) {
    s.loginThrottle.hit(key, c.nowS);
    errors.add("current_password", "The provided password does not match your current password.");
    return validationReply(errors);
  }
  std::optional<std::string> password = newPassword(c.body, errors);
  if (!errors.empty()) return validationReply(errors);
  std::optional<std::string> hash = s.passwords.hash(*password);
  if (!hash) return errorReply(500, "The password could not be stored.");
  s.loginThrottle.clear(key);
  s.store.setPasswordHash(c.user->id, *hash);
  // Other browsers signed in with the old password are signed out; this one stays.
  s.store.deleteOtherSessions(c.user->id, c.session->idHash);
  return noContentReply();
}

}  // namespace

void addAccountRoutes(Router& router, Services& s) {
  router.add("PUT", "/api/auth/user/profile-information", Access::User,
             [&s](RequestContext& c) { return updateProfile(s, c); });
  router.add("PUT", "/api/auth/user/password", Access::User,
             [&s](RequestContext& c) { return updatePassword(s, c); });
}

}  // namespace tarvel::server
