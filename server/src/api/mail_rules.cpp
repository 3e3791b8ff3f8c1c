// Mail limits and the verification mail (see mail_rules.h).
#include "api/mail_rules.h"

#include "http/replies.h"
#include "security/crypto.h"
#include "security/throttle.h"

namespace tarvel::server {
namespace {

constexpr int64_t kVerificationLifetimeS = 24 * 3600;

// The mailbox an address reaches, for counting: most mail hosts deliver "name+anything@host" to
// "name@host", so a tag must not open a fresh allowance for the same inbox.
std::string mailboxOf(const std::string& address) {
  std::size_t at = address.rfind('@');
  if (at == std::string::npos) return address;
  std::size_t plus = address.find('+');
  if (plus == std::string::npos || plus > at || plus == 0) return address;
  return address.substr(0, plus) + address.substr(at);
}

}  // namespace

std::optional<HttpResponse> admitMail(Services& s, const RequestContext& c,
                                      const std::string& recipient) {
  std::string senderKey = "mail-from:" + clientNetwork(c.request.remoteAddr);
  if (int64_t wait = s.senderThrottle.acquire(senderKey, c.nowS)) return tooManyReply(wait);
  if (int64_t wait = s.recipientThrottle.acquire("mail-to:" + mailboxOf(recipient), c.nowS)) {
    s.senderThrottle.refund(senderKey);
    return tooManyReply(wait);
  }
  return std::nullopt;
}

void sendVerificationMail(Services& s, const UserRecord& user, int64_t nowS) {
  std::string token = randomToken(32);
  s.store.putEmailVerification(sha256Hex(token), user.id, user.email, nowS + kVerificationLifetimeS);
  Mail mail;
  mail.to = user.email;
  mail.kind = "verify";
  mail.subject = "Confirm your email for Tarvel";
  mail.text = "Hello " + user.name + ",\r\n\r\nconfirm your email address by opening this link:\r\n" +
              s.settings.linkBase() + "/api/auth/email/verify/" + token +
              "\r\n\r\nThe link is valid for 24 hours.\r\n";
  if (!s.mailer.send(mail)) s.log.error("the verification mail could not be written");
}

}  // namespace tarvel::server
