// The rules every mail the service sends on request follows: how many each recipient may get and
// each client address may cause (anyone can ask for a hand-off or a registration mail), and the
// verification mail, which names the address it verifies. Subjects are fixed texts: nothing a
// requester types reaches a subject line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/services.h"
#include "http/http_types.h"
#include "http/router.h"

namespace tarvel::server {

// Counts one mail to `recipient` asked by this request; the 429 to answer when either the
// recipient or the asking address has had enough for now.
std::optional<HttpResponse> admitMail(Services& services, const RequestContext& context,
                                      const std::string& recipient);

// Mails `user` a link that verifies their current address.
void sendVerificationMail(Services& services, const UserRecord& user, int64_t nowS);

}  // namespace tarvel::server
