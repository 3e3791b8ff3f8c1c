// Account settings: the profile (name and e-mail) and the password. The sign-in address changes
// only through a link mailed to the new address, after the current password was given, and the
// old address is told; until the link is opened the account keeps its old address.
#include "api/fields.h"
#include "api/mail_rules.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

constexpr int64_t kEmailChangeLifetimeS = 24 * 3600;

// The current password of the request's user, counted against the attempt limit before it is
// checked; the refusal to answer when it is missing, wrong or tried too often.
std::optional<HttpResponse> refuseWithoutCurrentPassword(Services& s, RequestContext& c) {
  std::string key = "password:" + std::to_string(c.user->id);
  if (int64_t wait = s.loginThrottle.acquire(key, c.nowS)) return tooManyReply(wait);
  std::string current = textField(c.body, "current_password").value_or("");
  if (!s.passwords.verify(c.user->passwordHash, current)) {
    FieldErrors errors;
    errors.add("current_password", "The provided password does not match your current password.");
    return validationReply(errors);
  }
  s.loginThrottle.clear(key);
  return std::nullopt;
}

void mailEmailChange(Services& s, const UserRecord& user, const std::string& newEmail,
                     const std::string& token) {
  Mail confirm;
  confirm.to = newEmail;
  confirm.kind = "email-change";
  confirm.subject = "Confirm your new email for Tarvel";
  confirm.text = "Hello " + user.name +
                 ",\r\n\r\nto sign in to Tarvel with this address from now on, open this link:\r\n" +
                 s.settings.linkBase() + "/api/auth/email/change/" + token +
                 "\r\n\r\nThe link is valid for 24 hours. Until then your account keeps its old "
                 "address.\r\n";
  if (!s.mailer.send(confirm)) s.log.error("the e-mail change mail could not be written");

  Mail notice;
  notice.to = user.email;
  notice.kind = "email-notice";
  notice.subject = "Your Tarvel sign-in email is about to change";
  notice.text = "Hello " + user.name +
                ",\r\n\r\nsomeone signed in to your Tarvel account asked to change its sign-in "
                "address to " + newEmail +
                ". The change takes effect when the link mailed there is opened.\r\n\r\nIf it "
                "was not you, change your password now: a new password also stops the change.\r\n";
  if (!s.mailer.send(notice)) s.log.error("the e-mail change notice could not be written");
}

HttpResponse updateProfile(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::optional<std::string> name = requiredName(c.body, "name", 255, errors);
  std::optional<std::string> email = requiredEmail(c.body, "email", errors);
  if (!errors.empty()) return validationReply(errors);
  std::optional<std::string> pending;
  if (*email != c.user->email) {
    if (auto refusal = refuseWithoutCurrentPassword(s, c)) return *refusal;
    std::optional<UserRecord> holder = s.store.findUserByEmail(*email);
    if (holder && holder->id != c.user->id) {
      FieldErrors taken;
      taken.add("email", "The email has already been taken.");
      return validationReply(taken);
    }
    if (auto refusal = admitMail(s, c, *email)) return *refusal;
    std::string token = randomToken(32);
    s.store.putEmailChange(sha256Hex(token), c.user->id, *email, c.nowS + kEmailChangeLifetimeS);
    mailEmailChange(s, *c.user, *email, token);
    pending = *email;
  }
  if (*name != c.user->name) s.store.setName(c.user->id, *name);
  std::optional<UserRecord> user = s.store.findUserById(c.user->id);
  if (!user) return errorReply(401, "Unauthenticated.");
  Json data = userJson(*user, s.store.membershipsOf(user->id));
  if (pending) {
    data["pending_email"] = *pending;
  } else {
    data["pending_email"] = nullptr;
  }
  return dataReply(data);
}

HttpResponse confirmEmailChange(Services& s, RequestContext& c) {
  std::optional<int64_t> userId =
      s.store.takeEmailChange(sha256Hex(c.param("token")), c.nowS, isoFromMs(c.nowMs));
  return redirectReply(userId ? "/settings/profile?email_changed=1" : "/settings/profile?email_changed=0");
}

HttpResponse updatePassword(Services& s, RequestContext& c) {
  if (auto refusal = refuseWithoutCurrentPassword(s, c)) return *refusal;
  FieldErrors errors;
  std::optional<std::string> password = newPassword(c.body, errors);
  if (!errors.empty()) return validationReply(errors);
  std::optional<std::string> hash = s.passwords.hash(*password);
  if (!hash) return errorReply(500, "The password could not be stored.");
  s.store.setPasswordHash(c.user->id, *hash);
  // Other browsers signed in with the old password are signed out; this one stays. A change of
  // address asked with the old password no longer stands either.
  s.store.deleteOtherSessions(c.user->id, c.session->idHash);
  s.store.cancelEmailChanges(c.user->id);
  return noContentReply();
}

}  // namespace

void addAccountRoutes(Router& router, Services& s) {
  router.add("PUT", "/api/auth/user/profile-information", Access::User,
             [&s](RequestContext& c) { return updateProfile(s, c); });
  router.add("GET", "/api/auth/email/change/{token}", Access::Public,
             [&s](RequestContext& c) { return confirmEmailChange(s, c); });
  router.add("PUT", "/api/auth/user/password", Access::User,
             [&s](RequestContext& c) { return updatePassword(s, c); });
}

}  // namespace tarvel::server
