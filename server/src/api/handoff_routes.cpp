// Hand-offs: a project sent by e-mail link to continue on another device. The link's id is the
// only key, so it is long, random and stored as a digest; hand-offs expire after a week.
#include "api/fields.h"
#include "api/mail_rules.h"
#include "api/project_documents.h"
#include "api/routes.h"
#include "api/views.h"
#include "http/replies.h"
#include "security/crypto.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// Seven days in seconds.
constexpr int64_t kHandoffLifetimeS = 7 * 24 * 3600;

HttpResponse createHandoff(Services& s, RequestContext& c) {
  FieldErrors errors;
  std::string email;
  // A signed-in user's own address is used and any email field in the body is ignored; only guests
  // must give one.
  if (c.user) {
    email = c.user->email;
  } else if (std::optional<std::string> given = requiredEmail(c.body, "email", errors)) {
    email = *given;
  }
  std::string document;
  std::string name = oneLine(textField(c.body, "name").value_or(""));
  if (std::optional<std::string> projectId = textField(c.body, "project")) {
    std::optional<ProjectRecord> p;
    // Only a signed-in member of the project's org can send a stored project; a guest naming a
    // project always gets the same 404 as an unknown or foreign one.
    if (c.user) {
      p = s.store.findProjectAnywhere(*projectId);
      bool member = false;
      if (p) {
        for (const Membership& m : s.store.membershipsOf(c.user->id)) member |= m.org.id == p->orgId;
      }
      if (!member) p.reset();
    }
    if (!p) return errorReply(404, "Not found.");
    if (auto refusal = refuseUnreadableDocument(c, p->document)) return *refusal;
    document = p->document;
    if (name.empty()) name = p->name;
  } else {
    DocumentInput input = readDocumentField(c);
    if (input.refusal) {
      // Only a 422 refusal is merged, so its field messages are reported together with an e-mail
      // error; any other status is returned at once.
      if (input.refusal->status != 422) return *input.refusal;
      errors.merge(input.fieldErrors);
    } else {
      document = std::move(input.text);
      if (name.empty()) name = projectName(c.body, input, "Project");
    }
  }
  if (!errors.empty()) return validationReply(errors);
  // The "Project" fallback covers an empty name from any source; the name is then cut to 255
  // characters.
  if (name.empty()) name = "Project";
  name = truncateChars(name, 255);
  // Anyone may ask for one: each recipient and each asking address get only a few per window.
  if (auto refusal = admitMail(s, c, email)) return *refusal;

  std::string id = randomToken(24);
  HandoffRecord r;
  // Only the digest of the id is stored; the plain id travels only in the mail's link, so lookups
  // hash the id from the path.
  r.idHash = sha256Hex(id);
  if (c.user) r.userId = c.user->id;
  r.email = email;
  r.name = name;
  std::string locale = textField(c.body, "locale").value_or("");
  // A body locale outside the supported ones falls back to Accept-Language, and from there to uk.
  r.locale = knownLocale(locale) ? locale : requestLocale(c.request);
  r.document = std::move(document);
  r.news = boolField(c.body, "news").value_or(false);
  r.createdAt = isoFromMs(c.nowMs);
  r.expiresS = c.nowS + kHandoffLifetimeS;
  r.expiresAt = isoFromMs(r.expiresS * 1000);
  s.store.createHandoff(r);

  Mail mail;
  mail.to = email;
  mail.kind = "handoff";
  mail.subject = "Continue your project on a computer";
  mail.text = "Open this link on the computer where you want to continue the project \"" + name +
              "\":\r\n" + s.settings.linkBase() + "/app?handoff=" + id +
              "\r\n\r\nThe link is valid for 7 days.\r\n";
  // A failed send is only logged: the hand-off stays stored and the reply is still 201.
  if (!s.mailer.send(mail)) s.log.error("the hand-off mail could not be written");

  Json data = Json::object();
  data["email"] = email;
  data["expires_at"] = r.expiresAt;
  return dataReply(data, 201);
}

HttpResponse getHandoff(Services& s, RequestContext& c) {
  std::optional<HandoffRecord> r = s.store.findHandoff(sha256Hex(c.param("id")), c.nowS);
  if (!r) return errorReply(404, "Not found.");
  Json data = Json::object();
  data["name"] = r->name;
  data["locale"] = r->locale;
  data["expires_at"] = r->expiresAt;
  // The stored document text is inserted as a raw member instead of being parsed and written
  // again.
  return rawJsonReply(200, dataEnvelope(writeWithRawMember(data, "document", r->document)));
}

}  // namespace

void addHandoffRoutes(Router& router, Services& s) {
  router.addDocumentRoute("POST", "/api/handoffs", Access::Public, Capability::View,
                          [&s](RequestContext& c) { return createHandoff(s, c); });
  router.add("GET", "/api/handoffs/{id}", Access::Public,
             [&s](RequestContext& c) { return getHandoff(s, c); });
}

}  // namespace tarvel::server
