// What the route handlers work with: the settings, the store, the gate, mail, password hashing,
// the attempt limits and the log. Owned by the App; handlers hold references.
#pragma once

#include "mail/mailer.h"
#include "security/guard.h"
#include "security/passwords.h"
#include "security/throttle.h"
#include "server_log.h"
#include "settings.h"
#include "storage/store.h"

namespace tarvel::server {

struct Services {
  const Settings& settings;
  Store& store;
  Guard& guard;
  Mailer& mailer;
  PasswordHasher& passwords;
  Throttle& loginThrottle;    // failed sign-ins per account and address
  Throttle& addressThrottle;  // failed sign-ins per address, whatever the account
  Throttle& mailThrottle;   // mails one address or account may cause
  Throttle& recipientThrottle;  // mails one recipient may receive on others' request
  Throttle& senderThrottle;     // mails one client address may cause, whoever receives them
  const ServerLog& log;
};

}  // namespace tarvel::server
