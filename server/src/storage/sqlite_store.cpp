// SQLite implementation of the store (see sqlite_store.h, store.h). Every value reaches SQL as a
// bound parameter; the only SQL text built at run time joins fixed column lists.
#include "storage/sqlite_store.h"

#include <filesystem>

#include "security/crypto.h"
#include "storage/migrations.h"
#include "storage/version_codec.h"
#include "time_text.h"

namespace tarvel::server {
namespace {

// The order of these names must match the column indices 0 to 6 that readUser reads.
const char* const kUserColumns =
    "id, name, email, password_hash, locale, email_verified_at, created_at";

UserRecord readUser(const Statement& q) {
  UserRecord u;
  u.id = q.integer(0);
  u.name = q.text(1);
  u.email = q.text(2);
  u.passwordHash = q.text(3);
  u.locale = q.text(4);
  // email_verified_at may be NULL for an unverified account and becomes an empty optional.
  u.emailVerifiedAt = q.optionalText(5);
  u.createdAt = q.text(6);
  return u;
}

// Prefixed with o. because these columns are selected through a join with memberships.
const char* const kOrgColumns = "o.id, o.slug, o.name, o.is_personal, o.created_at";

// Takes a start column so the organisation columns can sit anywhere in a row. Callers put them
// first and read the membership role at column 5.
OrgRecord readOrg(const Statement& q, int at) {
  OrgRecord o;
  o.id = q.integer(at);
  o.slug = q.text(at + 1);
  o.name = q.text(at + 2);
  o.isPersonal = q.integer(at + 3) != 0;
  o.createdAt = q.text(at + 4);
  return o;
}

// Order must match readSession's indices. The _s columns hold seconds.
const char* const kSessionColumns =
    "id_hash, user_id, csrf_hash, remember, created_s, last_seen_s, expires_s";

SessionRecord readSession(const Statement& q) {
  SessionRecord s;
  s.idHash = q.text(0);
  // user_id may be NULL, in which case the session has no user.
  s.userId = q.optionalInteger(1);
  s.csrfHash = q.text(2);
  s.remember = q.integer(3) != 0;
  s.createdS = q.integer(4);
  s.lastSeenS = q.integer(5);
  s.expiresS = q.integer(6);
  return s;
}

// Order must match readInvitation. expires_s is seconds for comparisons and expires_at is the same
// moment as ISO text.
const char* const kInvitationColumns =
    "id, org_id, email, role, expires_s, expires_at, accepted_at";

InvitationRecord readInvitation(const Statement& q) {
  InvitationRecord r;
  r.id = q.integer(0);
  r.orgId = q.integer(1);
  r.email = q.text(2);
  r.role = q.text(3);
  r.expiresS = q.integer(4);
  r.expiresAt = q.text(5);
  r.acceptedAt = q.optionalText(6);
  return r;
}

// The document column is replaced by an empty text where lists leave it out.
std::string projectColumns(bool withDocument) {
  // Both variants yield the same 13 columns at the same positions, so readProject serves lists and
  // single reads alike. When withDocument is false, p.document comes back empty. COALESCE turns a
  // missing creator, whether created_by is NULL or the joined user row is absent, into an empty
  // author name.
  return std::string("p.id, p.org_id, p.name, p.revision, ") + (withDocument ? "p.document" : "''") +
         ", p.created_at, p.updated_at, p.mcp_draft, p.visibility, p.public_slug,"
         " p.link_can_edit, p.created_by, COALESCE(u.name, '')";
}

// Leading and trailing spaces let this be placed between the column list and a WHERE clause.
const char* const kProjectFrom = " FROM projects p LEFT JOIN users u ON u.id = p.created_by ";

ProjectRecord readProject(const Statement& q) {
  ProjectRecord p;
  p.id = q.text(0);
  p.orgId = q.integer(1);
  p.name = q.text(2);
  p.revision = q.integer(3);
  p.document = q.text(4);
  p.createdAt = q.text(5);
  p.updatedAt = q.text(6);
  p.mcpDraft = q.integer(7) != 0;
  p.visibility = q.text(8);
  p.publicSlug = q.optionalText(9);
  p.linkCanEdit = q.integer(10) != 0;
  p.createdBy = q.optionalInteger(11);
  p.authorName = q.text(12);
  return p;
}

// Fifteen columns with the document at index 10, or an empty text when withDocument is false. The
// author name at index 8 falls back to empty text through COALESCE.
std::string templateColumns(bool withDocument) {
  return std::string(
             "t.id, t.slug, t.project_id, t.user_id, t.name, t.description, t.locale,"
             " t.show_author, COALESCE(u.name, ''), t.project_type, ") +
         (withDocument ? "t.document" : "''") + ", t.status, t.reason, t.used_count, t.created_at";
}

const char* const kTemplateFrom = " FROM community_templates t LEFT JOIN users u ON u.id = t.user_id ";

TemplateRecord readTemplate(const Statement& q) {
  TemplateRecord t;
  t.id = q.integer(0);
  t.slug = q.text(1);
  // project_id, project_type and reason may be NULL and become empty optionals.
  t.projectId = q.optionalText(2);
  t.userId = q.integer(3);
  t.name = q.text(4);
  t.description = q.text(5);
  t.locale = q.text(6);
  t.showAuthor = q.integer(7) != 0;
  t.authorName = q.text(8);
  t.projectType = q.optionalText(9);
  t.document = q.text(10);
  t.status = q.text(11);
  t.reason = q.optionalText(12);
  t.usedCount = q.integer(13);
  t.createdAt = q.text(14);
  return t;
}

// Order must match readLibraryItem's indices 0 to 6.
const char* const kLibraryColumns = "id, org_id, kind, name, data, created_at, updated_at";

LibraryItem readLibraryItem(const Statement& q) {
  LibraryItem i;
  i.id = q.integer(0);
  i.orgId = q.integer(1);
  i.kind = q.text(2);
  i.name = q.text(3);
  i.data = q.text(4);
  i.createdAt = q.text(5);
  i.updatedAt = q.text(6);
  return i;
}

// LIKE pattern that matches the text literally anywhere: %, _ and the escape itself are escaped.
std::string containsPattern(const std::string& text) {
  // Tracing "50%_off" gives "%50\%\_off%". The escape character matches the ESCAPE '\' used in
  // searchTemplates.
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('%');
  return out;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // Creates the folder that will hold the database. Its error code is not checked, so a folder
  // that cannot be made shows up as the open error that follows.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::unique_ptr<SqliteDb> db = SqliteDb::open(path, error);
  if (!db) return nullptr;
  try {
    // Migrations run on the fresh connection before any store method can use it. If they fail, the
    // error text is reported and the connection is closed when db is destroyed.
    applyMigrations(*db);
  } catch (const StoreError& e) {
    error = e.what();
    return nullptr;
  }
  return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(db)));
}

// ---- users

std::optional<UserRecord> SqliteStore::createUser(const UserRecord& user, const std::string& orgName,
                                                  const std::string& orgSlugBase) {
  std::lock_guard lock(mutex_);
  // Keeps the user row and its personal organisation together: either both are committed or, on
  // any throw or early return, neither.
  Transaction tx(*db_);
  bool inserted = db_->prepare(
                         "INSERT INTO users (name, email, password_hash, locale, created_at)"
                         " VALUES (?1, ?2, ?3, ?4, ?5)")
                      .bind(1, user.name)
                      .bind(2, user.email)
                      .bind(3, user.passwordHash)
                      .bind(4, user.locale)
                      .bind(5, user.createdAt)
                      .runUnlessDuplicate();
  // A UNIQUE or primary-key refusal of the user row ends here. The Transaction destructor then
  // rolls back.
  if (!inserted) return std::nullopt;
  UserRecord out = user;
  out.id = db_->lastInsertId();
  // Runs inside this lock and transaction. The personal organisation gets its owner membership and
  // may get a suffixed slug if slugBase is taken.
  insertOrganization(orgName, orgSlugBase, true, out.id, user.createdAt);
  tx.commit();
  return out;
}

std::optional<UserRecord> SqliteStore::findUserByEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?1");
  q.bind(1, email);
  if (!q.step()) return std::nullopt;
  return readUser(q);
}

std::optional<UserRecord> SqliteStore::findUserById(int64_t id) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return readUser(q);
}

void SqliteStore::setPasswordHash(int64_t userId, const std::string& hash) {
  std::lock_guard lock(mutex_);
  // An unknown userId changes no row and reports nothing, because the count from run() is
  // discarded. The same holds for setLocale and setName.
  db_->prepare("UPDATE users SET password_hash = ?1 WHERE id = ?2").bind(1, hash).bind(2, userId).run();
}

void SqliteStore::setLocale(int64_t userId, const std::string& locale) {
  std::lock_guard lock(mutex_);
  db_->prepare("UPDATE users SET locale = ?1 WHERE id = ?2").bind(1, locale).bind(2, userId).run();
}

void SqliteStore::setName(int64_t userId, const std::string& name) {
  std::lock_guard lock(mutex_);
  db_->prepare("UPDATE users SET name = ?1 WHERE id = ?2").bind(1, name).bind(2, userId).run();
}

// ---- sessions and tokens

void SqliteStore::createSession(const SessionRecord& s) {
  std::lock_guard lock(mutex_);
  // An empty userId binds NULL, giving a session with no user.
  db_->prepare(
         "INSERT INTO sessions (id_hash, user_id, csrf_hash, remember, created_s, last_seen_s,"
         " expires_s) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, s.idHash)
      .bind(2, s.userId)
      .bind(3, s.csrfHash)
      .bind(4, s.remember)
      .bind(5, s.createdS)
      .bind(6, s.lastSeenS)
      .bind(7, s.expiresS)
      .run();
}

std::optional<SessionRecord> SqliteStore::findSession(const std::string& idHash) {
  std::lock_guard lock(mutex_);
  Statement q =
      db_->prepare(std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id_hash = ?1");
  q.bind(1, idHash);
  if (!q.step()) return std::nullopt;
  return readSession(q);
}

void SqliteStore::touchSession(const std::string& idHash, int64_t lastSeenS, int64_t expiresS) {
  std::lock_guard lock(mutex_);
  db_->prepare("UPDATE sessions SET last_seen_s = ?1, expires_s = ?2 WHERE id_hash = ?3")
      .bind(1, lastSeenS)
      .bind(2, expiresS)
      .bind(3, idHash)
      .run();
}

void SqliteStore::setSessionCsrf(const std::string& idHash, const std::string& csrfHash) {
  std::lock_guard lock(mutex_);
  db_->prepare("UPDATE sessions SET csrf_hash = ?1 WHERE id_hash = ?2")
      .bind(1, csrfHash)
      .bind(2, idHash)
      .run();
}

void SqliteStore::deleteSession(const std::string& idHash) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM sessions WHERE id_hash = ?1").bind(1, idHash).run();
}

void SqliteStore::deleteUserSessions(int64_t userId) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM sessions WHERE user_id = ?1").bind(1, userId).run();
}

void SqliteStore::deleteOtherSessions(int64_t userId, const std::string& keepIdHash) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM sessions WHERE user_id = ?1 AND id_hash <> ?2")
      .bind(1, userId)
      .bind(2, keepIdHash)
      .run();
}

// One transaction for all five tables, so a failure leaves none of them pruned. The <= test treats
// a row whose expiry equals nowS as expired, matching the > nowS checks elsewhere.
void SqliteStore::pruneExpired(int64_t nowS) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  db_->prepare("DELETE FROM sessions WHERE expires_s <= ?1").bind(1, nowS).run();
  db_->prepare("DELETE FROM password_resets WHERE expires_s <= ?1").bind(1, nowS).run();
  db_->prepare("DELETE FROM email_verifications WHERE expires_s <= ?1").bind(1, nowS).run();
  db_->prepare("DELETE FROM handoffs WHERE expires_s <= ?1").bind(1, nowS).run();
  db_->prepare("DELETE FROM email_changes WHERE expires_s <= ?1").bind(1, nowS).run();
  tx.commit();
}

void SqliteStore::putPasswordReset(int64_t userId, const std::string& tokenHash, int64_t expiresS) {
  std::lock_guard lock(mutex_);
  // One reset row per user: a new request overwrites the token and expiry, so a link mailed
  // earlier stops matching.
  db_->prepare(
         "INSERT INTO password_resets (user_id, token_hash, expires_s) VALUES (?1, ?2, ?3)"
         " ON CONFLICT(user_id) DO UPDATE SET token_hash = excluded.token_hash,"
         " expires_s = excluded.expires_s")
      .bind(1, userId)
      .bind(2, tokenHash)
      .bind(3, expiresS)
      .run();
}

// Returns the stored hash and expiry without checking the expiry, so the caller must compare them.
std::optional<std::pair<std::string, int64_t>> SqliteStore::findPasswordReset(int64_t userId) {
  std::lock_guard lock(mutex_);
  Statement q =
      db_->prepare("SELECT token_hash, expires_s FROM password_resets WHERE user_id = ?1");
  q.bind(1, userId);
  if (!q.step()) return std::nullopt;
  return std::make_pair(q.text(0), q.integer(1));
}

void SqliteStore::deletePasswordReset(int64_t userId) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM password_resets WHERE user_id = ?1").bind(1, userId).run();
}

bool SqliteStore::takePasswordReset(int64_t userId, const std::string& tokenHash, int64_t nowS) {
  std::lock_guard lock(mutex_);
  // A single DELETE checks user, token and expiry together. The token is used up the moment it
  // matches, and a wrong or expired token leaves the row in place and returns false.
  return db_->prepare(
                "DELETE FROM password_resets WHERE user_id = ?1 AND token_hash = ?2 AND expires_s > ?3")
             .bind(1, userId)
             .bind(2, tokenHash)
             .bind(3, nowS)
             .run() > 0;
}

void SqliteStore::putEmailVerification(const std::string& tokenHash, int64_t userId,
                                       const std::string& email, int64_t expiresS) {
  std::lock_guard lock(mutex_);
  db_->prepare(
         "INSERT INTO email_verifications (token_hash, user_id, email, expires_s)"
         " VALUES (?1, ?2, ?3, ?4)")
      .bind(1, tokenHash)
      .bind(2, userId)
      .bind(3, email)
      .bind(4, expiresS)
      .run();
}

std::optional<int64_t> SqliteStore::takeEmailVerification(const std::string& tokenHash,
                                                          int64_t nowS,
                                                          const std::string& verifiedAt) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  int64_t userId = 0;
  std::string email;
  bool valid = false;
  {
    Statement q = db_->prepare(
        "SELECT user_id, email, expires_s FROM email_verifications WHERE token_hash = ?1");
    q.bind(1, tokenHash);
    // An unknown token returns before anything is written. The transaction is then rolled back
    // empty.
    if (!q.step()) return std::nullopt;
    userId = q.integer(0);
    email = q.text(1);
    valid = q.integer(2) > nowS;
  }
  // The token is deleted even when expired, and that deletion is committed. An expired link
  // therefore returns nullopt and is gone.
  db_->prepare("DELETE FROM email_verifications WHERE token_hash = ?1").bind(1, tokenHash).run();
  // Only the address the link was mailed to, and only while the account still has it.
  int verified = valid ? db_->prepare(
                                "UPDATE users SET email_verified_at = COALESCE(email_verified_at, ?1)"
                                " WHERE id = ?2 AND email = ?3")
                             .bind(1, verifiedAt)
                             .bind(2, userId)
                             .bind(3, email)
                             .run()
                       : 0;
  tx.commit();
  // Returns nullopt when the token was expired or when the account's email has changed since the
  // link was sent.
  if (verified == 0) return std::nullopt;
  return userId;
}

void SqliteStore::putEmailChange(const std::string& tokenHash, int64_t userId,
                                 const std::string& newEmail, int64_t expiresS) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // Deletes any earlier pending change first, so only the newest link for a user can act.
  db_->prepare("DELETE FROM email_changes WHERE user_id = ?1").bind(1, userId).run();
  db_->prepare(
         "INSERT INTO email_changes (token_hash, user_id, new_email, expires_s)"
         " VALUES (?1, ?2, ?3, ?4)")
      .bind(1, tokenHash)
      .bind(2, userId)
      .bind(3, newEmail)
      .bind(4, expiresS)
      .run();
  tx.commit();
}

std::optional<int64_t> SqliteStore::takeEmailChange(const std::string& tokenHash, int64_t nowS,
                                                    const std::string& verifiedAt) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  int64_t userId = 0;
  std::string newEmail;
  {
    Statement q = db_->prepare(
        "SELECT user_id, new_email, expires_s FROM email_changes WHERE token_hash = ?1");
    q.bind(1, tokenHash);
    // An unknown or expired token returns before any write. Unlike takeEmailVerification, the
    // expired row is left for pruneExpired.
    if (!q.step() || q.integer(2) <= nowS) return std::nullopt;
    userId = q.integer(0);
    newEmail = q.text(1);
  }
  // Fails without throwing when another account already holds newEmail, as long as the schema
  // refuses that row with a UNIQUE constraint. Returning then rolls the transaction back.
  bool moved = db_->prepare("UPDATE users SET email = ?1, email_verified_at = ?2 WHERE id = ?3")
                   .bind(1, newEmail)
                   .bind(2, verifiedAt)
                   .bind(3, userId)
                   .runUnlessDuplicate();
  if (!moved) return std::nullopt;
  // Whatever was mailed to the old address (or asked before) must not act on the new one.
  db_->prepare("DELETE FROM email_changes WHERE user_id = ?1").bind(1, userId).run();
  db_->prepare("DELETE FROM email_verifications WHERE user_id = ?1").bind(1, userId).run();
  db_->prepare("DELETE FROM password_resets WHERE user_id = ?1").bind(1, userId).run();
  tx.commit();
  return userId;
}

void SqliteStore::cancelEmailChanges(int64_t userId) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM email_changes WHERE user_id = ?1").bind(1, userId).run();
}

// ---- organisations

OrgRecord SqliteStore::insertOrganization(const std::string& name, const std::string& slugBase,
                                          bool personal, int64_t ownerId, const std::string& at) {
  // Takes no lock and opens no transaction. createUser and createOrganization call it while
  // holding both, so a failed membership insert undoes the organisation too.
  OrgRecord org;
  org.name = name;
  org.isPersonal = personal;
  org.createdAt = at;
  for (int attempt = 0;; ++attempt) {
    // Attempt 0 tries slugBase as given. Attempts 1 to 4 add "-" and 4 random characters, and
    // later attempts add 8.
    org.slug = attempt == 0 ? slugBase : slugBase + "-" + randomSlug(attempt < 5 ? 4 : 8);
    bool inserted = db_->prepare(
                           "INSERT INTO organizations (slug, name, is_personal, created_at)"
                           " VALUES (?1, ?2, ?3, ?4)")
                        .bind(1, org.slug)
                        .bind(2, name)
                        .bind(3, personal)
                        .bind(4, at)
                        .runUnlessDuplicate();
    if (inserted) break;
    // The check follows each refused insert, so attempts 0 to 21, 22 tries in all, are made before
    // this throws.
    if (attempt > 20) throw StoreError("no free organisation slug");
  }
  // Read right after the successful insert, before the membership insert changes the last rowid.
  org.id = db_->lastInsertId();
  db_->prepare(
         "INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (?1, ?2, 'owner', ?3)")
      .bind(1, org.id)
      .bind(2, ownerId)
      .bind(3, at)
      .run();
  return org;
}

std::vector<Membership> SqliteStore::membershipsOf(int64_t userId) {
  std::lock_guard lock(mutex_);
  // The personal organisation first, then the others in the order they were joined.
  Statement q = db_->prepare(std::string("SELECT ") + kOrgColumns +
                             ", m.role FROM memberships m JOIN organizations o ON o.id = m.org_id"
                             " WHERE m.user_id = ?1 ORDER BY o.is_personal DESC, m.created_at, o.id");
  q.bind(1, userId);
  std::vector<Membership> out;
  while (q.step()) out.push_back({readOrg(q, 0), q.text(5)});
  return out;
}

std::optional<Membership> SqliteStore::membershipBySlug(int64_t userId, const std::string& slug) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(std::string("SELECT ") + kOrgColumns +
                             ", m.role FROM memberships m JOIN organizations o ON o.id = m.org_id"
                             " WHERE m.user_id = ?1 AND o.slug = ?2");
  q.bind(1, userId).bind(2, slug);
  if (!q.step()) return std::nullopt;
  // Matches both user and slug, so a slug of an organisation the user is not in gives nullopt.
  return Membership{readOrg(q, 0), q.text(5)};
}

OrgRecord SqliteStore::createOrganization(const std::string& name, const std::string& slugBase,
                                          bool personal, int64_t ownerId, const std::string& at) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  OrgRecord org = insertOrganization(name, slugBase, personal, ownerId, at);
  tx.commit();
  return org;
}

void SqliteStore::deleteOrganization(int64_t orgId) {
  std::lock_guard lock(mutex_);
  // Only the organisation row is deleted here. What happens to its memberships, projects and other
  // rows is left to the schema.
  db_->prepare("DELETE FROM organizations WHERE id = ?1").bind(1, orgId).run();
}

std::vector<MemberRecord> SqliteStore::members(int64_t orgId) {
  std::lock_guard lock(mutex_);
  // Members are listed in the order they joined, with ties broken by user id.
  Statement q = db_->prepare(
      "SELECT u.id, u.name, u.email, m.role FROM memberships m JOIN users u ON u.id = m.user_id"
      " WHERE m.org_id = ?1 ORDER BY m.created_at, u.id");
  q.bind(1, orgId);
  std::vector<MemberRecord> out;
  while (q.step()) out.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
  return out;
}

std::optional<MemberRecord> SqliteStore::member(int64_t orgId, int64_t userId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(
      "SELECT u.id, u.name, u.email, m.role FROM memberships m JOIN users u ON u.id = m.user_id"
      " WHERE m.org_id = ?1 AND m.user_id = ?2");
  q.bind(1, orgId).bind(2, userId);
  if (!q.step()) return std::nullopt;
  return MemberRecord{q.integer(0), q.text(1), q.text(2), q.text(3)};
}

void SqliteStore::setMemberRole(int64_t orgId, int64_t userId, const std::string& role) {
  std::lock_guard lock(mutex_);
  // Changes nothing, and reports nothing, when the user is not a member of orgId.
  db_->prepare("UPDATE memberships SET role = ?1 WHERE org_id = ?2 AND user_id = ?3")
      .bind(1, role)
      .bind(2, orgId)
      .bind(3, userId)
      .run();
}

void SqliteStore::removeMember(int64_t orgId, int64_t userId) {
  std::lock_guard lock(mutex_);
  db_->prepare("DELETE FROM memberships WHERE org_id = ?1 AND user_id = ?2")
      .bind(1, orgId)
      .bind(2, userId)
      .run();
}

// ---- invitations

InvitationRecord SqliteStore::createInvitation(int64_t orgId, const std::string& email,
                                               const std::string& role, const std::string& tokenHash,
                                               int64_t invitedBy, int64_t expiresS,
                                               const std::string& at) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // Replaces any unaccepted invitation for the same address in the same organisation, so only the
  // newest token for it works. Accepted invitations are kept.
  db_->prepare("DELETE FROM invitations WHERE org_id = ?1 AND email = ?2 AND accepted_at IS NULL")
      .bind(1, orgId)
      .bind(2, email)
      .run();
  InvitationRecord r;
  r.orgId = orgId;
  r.email = email;
  r.role = role;
  r.expiresS = expiresS;
  // expiresS is in seconds and isoFromMs takes milliseconds, hence the factor of 1000.
  r.expiresAt = isoFromMs(expiresS * 1000);
  db_->prepare(
         "INSERT INTO invitations (org_id, email, role, token_hash, invited_by, expires_s,"
         " expires_at, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, orgId)
      .bind(2, email)
      .bind(3, role)
      .bind(4, tokenHash)
      .bind(5, invitedBy)
      .bind(6, expiresS)
      .bind(7, r.expiresAt)
      .bind(8, at)
      .run();
  // lastInsertId is read before the commit, right after the invitation insert.
  r.id = db_->lastInsertId();
  tx.commit();
  return r;
}

std::vector<InvitationRecord> SqliteStore::pendingInvitations(int64_t orgId, int64_t nowS) {
  std::lock_guard lock(mutex_);
  // Only open invitations are listed: not yet accepted and expiring after nowS, oldest first by
  // id.
  Statement q = db_->prepare(std::string("SELECT ") + kInvitationColumns +
                             " FROM invitations WHERE org_id = ?1 AND accepted_at IS NULL"
                             " AND expires_s > ?2 ORDER BY id");
  q.bind(1, orgId).bind(2, nowS);
  std::vector<InvitationRecord> out;
  while (q.step()) out.push_back(readInvitation(q));
  return out;
}

bool SqliteStore::deleteInvitation(int64_t orgId, int64_t invitationId) {
  std::lock_guard lock(mutex_);
  // Matches on org_id as well, so an id belonging to another organisation deletes nothing and
  // returns false.
  return db_->prepare("DELETE FROM invitations WHERE org_id = ?1 AND id = ?2")
             .bind(1, orgId)
             .bind(2, invitationId)
             .run() > 0;
}

std::optional<InvitationRecord> SqliteStore::findInvitation(const std::string& tokenHash) {
  std::lock_guard lock(mutex_);
  // No filter on expiry or acceptance: the caller must check expiresS and acceptedAt on the
  // record.
  Statement q = db_->prepare(std::string("SELECT ") + kInvitationColumns +
                             " FROM invitations WHERE token_hash = ?1");
  q.bind(1, tokenHash);
  if (!q.step()) return std::nullopt;
  return readInvitation(q);
}

void SqliteStore::acceptInvitation(const InvitationRecord& invitation, int64_t userId,
                                   const std::string& at) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // A user who is already a member keeps their existing role. The invitation is marked accepted in
  // either case.
  db_->prepare(
         "INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (?1, ?2, ?3, ?4)"
         " ON CONFLICT(org_id, user_id) DO NOTHING")
      .bind(1, invitation.orgId)
      .bind(2, userId)
      .bind(3, invitation.role)
      .bind(4, at)
      .run();
  db_->prepare("UPDATE invitations SET accepted_at = ?1 WHERE id = ?2")
      .bind(1, at)
      .bind(2, invitation.id)
      .run();
  tx.commit();
}

// ---- projects

std::vector<ProjectRecord> SqliteStore::listProjects(int64_t orgId) {
  std::lock_guard lock(mutex_);
  // Lists without documents, most recently updated first, with ties broken by id.
  Statement q = db_->prepare("SELECT " + projectColumns(false) + kProjectFrom +
                             "WHERE p.org_id = ?1 ORDER BY p.updated_at DESC, p.id");
  q.bind(1, orgId);
  std::vector<ProjectRecord> out;
  while (q.step()) out.push_back(readProject(q));
  return out;
}

ProjectRecord SqliteStore::createProject(const ProjectRecord& project, int64_t userId) {
  // Compressing is the slow part of a save: done before taking the lock, so saves of different
  // projects compress side by side.
  const std::string compressed = compressDocument(project.document);
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // The projects row keeps the plain document as text, while project_versions keeps the compressed
  // blob. Revision 1 and updated_at equal to created_at are set in SQL.
  db_->prepare(
         "INSERT INTO projects (id, org_id, name, revision, document, created_by, created_at,"
         " updated_at, mcp_draft) VALUES (?1, ?2, ?3, 1, ?4, ?5, ?6, ?6, ?7)")
      .bind(1, project.id)
      .bind(2, project.orgId)
      .bind(3, project.name)
      .bind(4, project.document)
      .bind(5, userId)
      .bind(6, project.createdAt)
      .bind(7, project.mcpDraft)
      .run();
  // saved_ms and opened_ms both start at this clock reading, while saved_at takes
  // project.createdAt.
  int64_t ms = nowMs();
  db_->prepare(
         "INSERT INTO project_versions (project_id, revision, name, document, encoding, saved_at,"
         " saved_ms, opened_ms, saved_by) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)")
      .bind(1, project.id)
      .bind(2, project.name)
      .bindBlob(3, compressed)
      .bind(4, kBrotliEncoding)
      .bind(5, project.createdAt)
      .bind(6, ms)
      .bind(7, userId)
      .run();
  tx.commit();
  ProjectRecord out = project;
  out.revision = 1;
  out.updatedAt = project.createdAt;
  out.createdBy = userId;
  return out;
}

// Takes no lock: callers hold mutex_. The where text must use ?1 for key and, when orgId is given,
// ?2 for the organisation. Only the first matching row is read.
std::optional<ProjectRecord> SqliteStore::projectWhere(const std::string& where,
                                                       const std::string& key,
                                                       std::optional<int64_t> orgId,
                                                       bool withDocument) {
  Statement q = db_->prepare("SELECT " + projectColumns(withDocument) + kProjectFrom + where);
  q.bind(1, key);
  if (orgId) q.bind(2, *orgId);
  if (!q.step()) return std::nullopt;
  return readProject(q);
}

std::optional<ProjectRecord> SqliteStore::findProject(int64_t orgId, const std::string& id,
                                                      bool withDocument) {
  std::lock_guard lock(mutex_);
  return projectWhere("WHERE p.id = ?1 AND p.org_id = ?2", id, orgId, withDocument);
}

std::optional<ProjectRecord> SqliteStore::findProjectAnywhere(const std::string& id) {
  std::lock_guard lock(mutex_);
  return projectWhere("WHERE p.id = ?1", id, std::nullopt, true);
}

std::optional<int64_t> SqliteStore::projectRevision(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare("SELECT revision FROM projects WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return q.integer(0);
}

SaveResult SqliteStore::saveProject(const std::string& id, int64_t expectedRevision,
                                    const std::string& name, const std::string& document,
                                    std::optional<int64_t> userId, int64_t ms, int coalesceS) {
  // As in createProject, compression happens before the lock is taken.
  const std::string compressed = compressDocument(document);
  std::lock_guard lock(mutex_);
  SaveResult result;
  Transaction tx(*db_);
  int64_t current = 0;
  {
    Statement q = db_->prepare("SELECT revision FROM projects WHERE id = ?1");
    q.bind(1, id);
    // A missing project returns result untouched. The transaction rolls back with nothing written.
    if (!q.step()) return result;
    current = q.integer(0);
  }
  if (current != expectedRevision) {
    // On a revision mismatch, seals this user's newest unsealed version so their next save starts
    // a fresh version. The commit happens only when sealNewest wrote something; otherwise the
    // destructor rolls back the unchanged transaction.
    if (coalesceS > 0 && userId && sealNewest(id, *userId)) tx.commit();
    result.outcome = SaveOutcome::Conflict;
    result.project.id = id;
    result.project.revision = current;
    return result;
  }
  std::string at = isoFromMs(ms);
  int64_t next = current + 1;
  // The revision condition repeats the value read just above, inside the same write transaction.
  db_->prepare(
         "UPDATE projects SET name = ?1, document = ?2, revision = ?3, updated_at = ?4"
         " WHERE id = ?5 AND revision = ?6")
      .bind(1, name)
      .bind(2, document)
      .bind(3, next)
      .bind(4, at)
      .bind(5, id)
      .bind(6, current)
      .run();

  // A burst of saves by one person folds into one version, counted from the first save of the
  // burst so that steady editing still leaves one version per window.
  std::optional<int64_t> foldInto;
  if (coalesceS > 0 && userId) {
    Statement q = db_->prepare(
        "SELECT id, saved_by, opened_ms, sealed FROM project_versions WHERE project_id = ?1"
        " ORDER BY revision DESC LIMIT 1");
    q.bind(1, id);
    // The newest version is reused only if it is by the same user, still unsealed, and opened less
    // than coalesceS seconds before ms. With coalesceS 60 and opened_ms 1000000, ms 1050000 folds
    // (50000 < 60000) and ms 1070000 inserts a new row.
    if (q.step() && q.optionalInteger(1) == userId && q.integer(3) == 0 &&
        ms - q.integer(2) < static_cast<int64_t>(coalesceS) * 1000) {
      foldInto = q.integer(0);
    }
  }
  if (foldInto) {
    // opened_ms is left unchanged, so the fold window keeps counting from the first save of the
    // burst.
    db_->prepare(
           "UPDATE project_versions SET revision = ?1, name = ?2, document = ?3, encoding = ?4,"
           " saved_at = ?5, saved_ms = ?6 WHERE id = ?7")
        .bind(1, next)
        .bind(2, name)
        .bindBlob(3, compressed)
        .bind(4, kBrotliEncoding)
        .bind(5, at)
        .bind(6, ms)
        .bind(7, *foldInto)
        .run();
  } else {
    // A new version starts with opened_ms equal to saved_ms. An empty userId binds NULL for
    // saved_by.
    db_->prepare(
           "INSERT INTO project_versions (project_id, revision, name, document, encoding, saved_at,"
           " saved_ms, opened_ms, saved_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)")
        .bind(1, id)
        .bind(2, next)
        .bind(3, name)
        .bindBlob(4, compressed)
        .bind(5, kBrotliEncoding)
        .bind(6, at)
        .bind(7, ms)
        .bind(8, userId)
        .run();
  }
  // Reads back the stored row, without its document, inside the transaction so it reflects this
  // save.
  std::optional<ProjectRecord> saved = projectWhere("WHERE p.id = ?1", id, std::nullopt, false);
  tx.commit();
  result.outcome = SaveOutcome::Saved;
  result.project = *saved;
  return result;
}

// Takes no lock: saveProject and sealNewestVersion call it under mutex_. Returns true only when it
// actually marked a version sealed.
bool SqliteStore::sealNewest(const std::string& projectId, int64_t userId) {
  int64_t versionId = 0;
  {
    // Conflicts come in storms under load: most find the version sealed already and write nothing.
    Statement q = db_->prepare(
        "SELECT id, sealed, saved_by FROM project_versions WHERE project_id = ?1"
        " ORDER BY revision DESC LIMIT 1");
    q.bind(1, projectId);
    // Writes nothing unless the newest version is unsealed and saved by userId. A version with a
    // NULL saved_by never matches.
    if (!q.step() || q.integer(1) != 0 || q.optionalInteger(2) != userId) return false;
    versionId = q.integer(0);
  }
  db_->prepare("UPDATE project_versions SET sealed = 1 WHERE id = ?1").bind(1, versionId).run();
  return true;
}

void SqliteStore::sealNewestVersion(const std::string& projectId, int64_t userId) {
  std::lock_guard lock(mutex_);
  // The boolean result is dropped, and no transaction is opened around the single UPDATE.
  sealNewest(projectId, userId);
}

int64_t SqliteStore::pruneHistory(int64_t nowMs, int historyDays) {
  std::lock_guard lock(mutex_);
  // Bound below as the bucket divisors and cut-offs. With historyDays 30, ?1 is one hour before
  // nowMs, ?2 one day before and ?3 30 days before.
  constexpr int64_t kHourMs = 3600 * 1000;
  constexpr int64_t kDayMs = 24 * kHourMs;
  // Each version falls into a bucket by its age: its own in the last hour, its hour in the last
  // day, its day in the history window, one common bucket beyond. The newest version of each
  // bucket stays, except beyond the window; the newest of the project stays whatever its age.
  return db_->prepare(
                "DELETE FROM project_versions WHERE id IN ("
                " SELECT id FROM ("
                "  SELECT id, bucket,"
                "   ROW_NUMBER() OVER (PARTITION BY project_id ORDER BY revision DESC) AS recency,"
                "   ROW_NUMBER() OVER (PARTITION BY project_id, bucket ORDER BY revision DESC)"
                "    AS in_bucket"
                "  FROM (SELECT id, project_id, revision,"
                "    CASE WHEN saved_ms >= ?1 THEN 'v' || id"
                "         WHEN saved_ms >= ?2 THEN 'h' || (saved_ms / ?4)"
                "         WHEN saved_ms >= ?3 THEN 'd' || (saved_ms / ?5)"
                "         ELSE 'old' END AS bucket"
                "   FROM project_versions WHERE project_id IN"
                "    (SELECT DISTINCT project_id FROM project_versions WHERE saved_ms < ?1)))"
                " WHERE recency > 1 AND (bucket = 'old' OR in_bucket > 1))")
      .bind(1, nowMs - kHourMs)
      .bind(2, nowMs - kDayMs)
      .bind(3, nowMs - static_cast<int64_t>(historyDays) * kDayMs)
      .bind(4, kHourMs)
      .bind(5, kDayMs)
      .run();
}

int64_t SqliteStore::compressPlainVersions() {
  // A batch at a time, compressed outside the lock and written in a transaction of its own, so
  // that a long plain history never holds the store for long. A row saved over in between is no
  // longer plain and is left as it is.
  constexpr int kBatch = 64;
  int64_t compressed = 0;
  // The highest id already looked at. Paging by id keeps each pass moving forward even when a row
  // in the batch is no longer plain by the time it is written.
  int64_t after = 0;
  for (;;) {
    std::vector<std::pair<int64_t, std::string>> plain;
    {
      std::lock_guard lock(mutex_);
      Statement q = db_->prepare(
          "SELECT id, document FROM project_versions WHERE encoding = '' AND id > ?1"
          " ORDER BY id LIMIT ?2");
      q.bind(1, after).bind(2, kBatch);
      while (q.step()) plain.emplace_back(q.integer(0), q.text(1));
    }
    // Ends when a pass finds no plain rows above after. Returns the number of rows actually
    // rewritten.
    if (plain.empty()) return compressed;
    after = plain.back().first;
    // Compression runs here with no lock held.
    for (auto& [id, document] : plain) document = compressDocument(document);
    std::lock_guard lock(mutex_);
    Transaction tx(*db_);
    for (const auto& [id, bytes] : plain) {
      // The encoding = '' test skips a row that was rewritten while the lock was released, adding
      // 0 for it.
      compressed += db_->prepare(
                           "UPDATE project_versions SET document = ?1, encoding = ?2"
                           " WHERE id = ?3 AND encoding = ''")
                        .bindBlob(1, bytes)
                        .bind(2, kBrotliEncoding)
                        .bind(3, id)
                        .run();
    }
    tx.commit();
  }
}

bool SqliteStore::deleteProject(int64_t orgId, const std::string& id) {
  std::lock_guard lock(mutex_);
  // Matches on org_id as well, so another organisation's project is not deleted and false is
  // returned.
  return db_->prepare("DELETE FROM projects WHERE id = ?1 AND org_id = ?2")
             .bind(1, id)
             .bind(2, orgId)
             .run() > 0;
}

VersionList SqliteStore::listVersions(const std::string& projectId, const std::string& sinceIso,
                                      int limit) {
  std::lock_guard lock(mutex_);
  VersionList out;
  int64_t total = 0;
  {
    // Counts every version of the project, whatever the since date or limit.
    Statement q = db_->prepare("SELECT COUNT(*) FROM project_versions WHERE project_id = ?1");
    q.bind(1, projectId);
    if (q.step()) total = q.integer(0);
  }
  // Lists newest first, only versions saved at or after sinceIso, and at most limit of them. The
  // saver's name is empty when the joined user is missing.
  Statement q = db_->prepare(
      "SELECT v.id, v.project_id, v.revision, v.name, v.saved_at, u.name"
      " FROM project_versions v LEFT JOIN users u ON u.id = v.saved_by"
      " WHERE v.project_id = ?1 AND v.saved_at >= ?2 ORDER BY v.revision DESC LIMIT ?3");
  q.bind(1, projectId).bind(2, sinceIso).bind(3, limit);
  while (q.step()) {
    VersionRecord v;
    v.id = q.integer(0);
    v.projectId = q.text(1);
    v.revision = q.integer(2);
    v.name = q.text(3);
    v.savedAt = q.text(4);
    v.savedBy = q.optionalText(5);
    out.versions.push_back(std::move(v));
  }
  // Covers versions both older than sinceIso and beyond limit. With 40 versions, 25 since the date
  // and limit 10, 10 are listed and hidden is 30.
  out.hidden = total - static_cast<int64_t>(out.versions.size());
  return out;
}

std::optional<VersionRecord> SqliteStore::findVersion(const std::string& projectId,
                                                      int64_t versionId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(
      "SELECT v.id, v.project_id, v.revision, v.name, v.saved_at, u.name, v.document, v.encoding"
      " FROM project_versions v LEFT JOIN users u ON u.id = v.saved_by"
      " WHERE v.project_id = ?1 AND v.id = ?2");
  q.bind(1, projectId).bind(2, versionId);
  if (!q.step()) return std::nullopt;
  VersionRecord v;
  v.id = q.integer(0);
  v.projectId = q.text(1);
  v.revision = q.integer(2);
  v.name = q.text(3);
  v.savedAt = q.text(4);
  v.savedBy = q.optionalText(5);
  // Only rows whose encoding equals kBrotliEncoding are decompressed. Any other value, including
  // the plain rows compressPlainVersions looks for, is read as text.
  if (q.text(7) == kBrotliEncoding) {
    std::optional<std::string> text = decompressDocument(q.blob(6));
    if (!text) throw StoreError("version " + std::to_string(v.id) + " cannot be decompressed");
    v.document = std::move(*text);
  } else {
    v.document = q.text(6);
  }
  return v;
}

ProjectRecord SqliteStore::setVisibility(const std::string& projectId,
                                         const std::string& visibility, bool reissue,
                                         std::optional<bool> canEdit) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  std::optional<ProjectRecord> project =
      projectWhere("WHERE p.id = ?1", projectId, std::nullopt, false);
  // The project is re-read inside the write transaction. Its absence is thrown as an error rather
  // than returned.
  if (!project) throw StoreError("project vanished");
  // A link once turned off is gone for good, with the rights it gave: sharing again makes a new
  // one that allows viewing only unless the request says otherwise.
  if (visibility == "private") {
    // Going private clears the slug and the edit right together.
    db_->prepare("UPDATE projects SET public_slug = NULL, link_can_edit = 0 WHERE id = ?1")
        .bind(1, projectId)
        .run();
    project->publicSlug.reset();
    // Resetting canEdit makes the final COALESCE keep the 0 just written.
    canEdit.reset();
  }
  // A link made where none was (also for a project an older build turned private while keeping
  // the edit right) starts as view-only.
  if (visibility == "link" && !project->publicSlug && !canEdit) canEdit = false;
  // A slug is made when sharing by link and either reissue is asked for or no slug exists. With an
  // existing slug, reissue false and canEdit empty, only visibility is rewritten and link_can_edit
  // stays.
  bool needSlug = visibility == "link" && (reissue || !project->publicSlug);
  if (needSlug) {
    // A refused slug is retried with a new random one. After attempts 0 to 11 fail, it throws.
    for (int attempt = 0;; ++attempt) {
      // 16 characters of [a-z0-9] carry about 82 bits: a link cannot be guessed.
      bool ok = db_->prepare("UPDATE projects SET public_slug = ?1 WHERE id = ?2")
                    .bind(1, randomSlug(16))
                    .bind(2, projectId)
                    .runUnlessDuplicate();
      if (ok) break;
      if (attempt > 10) throw StoreError("no free share slug");
    }
  }
  // An empty canEdit binds NULL, so COALESCE leaves link_can_edit as stored.
  db_->prepare(
         "UPDATE projects SET visibility = ?1, link_can_edit = COALESCE(?2, link_can_edit)"
         " WHERE id = ?3")
      .bind(1, visibility)
      .bind(2, canEdit)
      .bind(3, projectId)
      .run();
  // Read back before the commit so the returned record shows the new slug and rights.
  project = projectWhere("WHERE p.id = ?1", projectId, std::nullopt, false);
  tx.commit();
  return *project;
}

std::optional<ProjectRecord> SqliteStore::findSharedProject(const std::string& slug) {
  std::lock_guard lock(mutex_);
  // Both the slug and the 'link' visibility must match, so a project set back to another
  // visibility no longer resolves.
  return projectWhere("WHERE p.public_slug = ?1 AND p.visibility = 'link'", slug, std::nullopt,
                      true);
}

// ---- community templates

TemplateRecord SqliteStore::createTemplate(const TemplateRecord& record) {
  std::lock_guard lock(mutex_);
  TemplateRecord out = record;
  // Slug retries follow the same scheme as insertOrganization: the bare slug first, then 4 and
  // later 8 random characters, throwing after 22 refusals. No transaction is opened because there
  // is only one insert.
  for (int attempt = 0;; ++attempt) {
    out.slug = attempt == 0 ? record.slug : record.slug + "-" + randomSlug(attempt < 5 ? 4 : 8);
    bool ok = db_->prepare(
                     "INSERT INTO community_templates (slug, project_id, user_id, name, description,"
                     " locale, show_author, project_type, document, status, created_at)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'pending', ?10)")
                  .bind(1, out.slug)
                  .bind(2, record.projectId)
                  .bind(3, record.userId)
                  .bind(4, record.name)
                  .bind(5, record.description)
                  .bind(6, record.locale)
                  .bind(7, record.showAuthor)
                  .bind(8, record.projectType)
                  .bind(9, record.document)
                  .bind(10, record.createdAt)
                  .runUnlessDuplicate();
    if (ok) break;
    if (attempt > 20) throw StoreError("no free template slug");
  }
  out.id = db_->lastInsertId();
  // Every new template starts pending, whatever record.status held.
  out.status = "pending";
  return out;
}

std::vector<TemplateRecord> SqliteStore::searchTemplates(const std::string& query, int limit) {
  std::lock_guard lock(mutex_);
  // An empty query matches every approved template. Otherwise the name or description must contain
  // the query literally. The most used come first, then the newest.
  Statement q = db_->prepare("SELECT " + templateColumns(true) + kTemplateFrom +
                             "WHERE t.status = 'approved' AND (?1 = '' OR t.name LIKE ?2 ESCAPE '\\'"
                             " OR t.description LIKE ?2 ESCAPE '\\')"
                             " ORDER BY t.used_count DESC, t.id DESC LIMIT ?3");
  q.bind(1, query).bind(2, containsPattern(query)).bind(3, limit);
  std::vector<TemplateRecord> out;
  while (q.step()) out.push_back(readTemplate(q));
  return out;
}

std::vector<TemplateRecord> SqliteStore::templatesOf(int64_t userId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare("SELECT " + templateColumns(true) + kTemplateFrom +
                             "WHERE t.user_id = ?1 ORDER BY t.id DESC");
  q.bind(1, userId);
  std::vector<TemplateRecord> out;
  while (q.step()) out.push_back(readTemplate(q));
  return out;
}

std::vector<TemplateRecord> SqliteStore::templatesWithStatus(const std::string& status) {
  std::lock_guard lock(mutex_);
  // Lists without documents, oldest first.
  Statement q = db_->prepare("SELECT " + templateColumns(false) + kTemplateFrom +
                             "WHERE t.status = ?1 ORDER BY t.id");
  q.bind(1, status);
  std::vector<TemplateRecord> out;
  while (q.step()) out.push_back(readTemplate(q));
  return out;
}

std::optional<TemplateRecord> SqliteStore::findTemplate(const std::string& slug) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare("SELECT " + templateColumns(true) + kTemplateFrom + "WHERE t.slug = ?1");
  q.bind(1, slug);
  if (!q.step()) return std::nullopt;
  return readTemplate(q);
}

bool SqliteStore::withdrawTemplate(int64_t userId, int64_t id) {
  std::lock_guard lock(mutex_);
  // Only the owner can withdraw, and only from pending or approved. Any other status stays and
  // false is returned.
  return db_->prepare(
                "UPDATE community_templates SET status = 'withdrawn' WHERE id = ?1 AND user_id = ?2"
                " AND status IN ('pending', 'approved')")
             .bind(1, id)
             .bind(2, userId)
             .run() > 0;
}

bool SqliteStore::markTemplateUsed(const std::string& slug, const std::string& userKey) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  int64_t id = 0;
  {
    Statement q = db_->prepare(
        "SELECT id FROM community_templates WHERE slug = ?1 AND status = 'approved'");
    q.bind(1, slug);
    // Returns false without writing when the slug is unknown or the template is not approved.
    if (!q.step()) return false;
    id = q.integer(0);
  }
  // run() returns 0 when ON CONFLICT DO NOTHING skipped the row, so used_count grows only for a
  // pair of template and userKey not recorded before.
  int counted = db_->prepare(
                       "INSERT INTO template_uses (template_id, user_key) VALUES (?1, ?2)"
                       " ON CONFLICT DO NOTHING")
                    .bind(1, id)
                    .bind(2, userKey)
                    .run();
  if (counted > 0) {
    db_->prepare("UPDATE community_templates SET used_count = used_count + 1 WHERE id = ?1")
        .bind(1, id)
        .run();
  }
  tx.commit();
  // True whenever the template is approved, whether or not this use was newly counted.
  return true;
}

bool SqliteStore::setTemplateStatus(const std::string& slug, const std::string& status,
                                    const std::optional<std::string>& reason) {
  std::lock_guard lock(mutex_);
  // An empty reason binds NULL, clearing any earlier reason.
  return db_->prepare("UPDATE community_templates SET status = ?1, reason = ?2 WHERE slug = ?3")
             .bind(1, status)
             .bind(2, reason)
             .bind(3, slug)
             .run() > 0;
}

// ---- hand-offs

void SqliteStore::createHandoff(const HandoffRecord& r) {
  std::lock_guard lock(mutex_);
  // An empty userId binds NULL.
  db_->prepare(
         "INSERT INTO handoffs (id_hash, user_id, email, name, locale, document, news, created_at,"
         " expires_s, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .bind(1, r.idHash)
      .bind(2, r.userId)
      .bind(3, r.email)
      .bind(4, r.name)
      .bind(5, r.locale)
      .bind(6, r.document)
      .bind(7, r.news)
      .bind(8, r.createdAt)
      .bind(9, r.expiresS)
      .bind(10, r.expiresAt)
      .run();
}

std::optional<HandoffRecord> SqliteStore::findHandoff(const std::string& idHash, int64_t nowS) {
  std::lock_guard lock(mutex_);
  // Expired hand-offs are filtered out by the query. A found hand-off is not deleted by reading
  // it.
  Statement q = db_->prepare(
      "SELECT id_hash, user_id, email, name, locale, document, news, created_at, expires_s,"
      " expires_at FROM handoffs WHERE id_hash = ?1 AND expires_s > ?2");
  q.bind(1, idHash).bind(2, nowS);
  if (!q.step()) return std::nullopt;
  HandoffRecord r;
  r.idHash = q.text(0);
  r.userId = q.optionalInteger(1);
  r.email = q.text(2);
  r.name = q.text(3);
  r.locale = q.text(4);
  r.document = q.text(5);
  r.news = q.integer(6) != 0;
  r.createdAt = q.text(7);
  r.expiresS = q.integer(8);
  r.expiresAt = q.text(9);
  return r;
}

// ---- catalog

void SqliteStore::replaceCatalog(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // The whole catalog is replaced inside one transaction, so a failure leaves the previous catalog
  // in place.
  db_->exec("DELETE FROM catalog_entries");
  // Counts every entry, duplicates included. For entries a, b, a, slug a stays at position 0 with
  // the third entry's text, b is at 1, and position 2 stays unused.
  int position = 0;
  for (const auto& [slug, entry] : entries) {
    // A repeated slug keeps its first place and takes the later entry, as the client's overlay
    // would have merged them.
    db_->prepare(
           "INSERT INTO catalog_entries (position, slug, entry) VALUES (?1, ?2, ?3)"
           " ON CONFLICT(slug) DO UPDATE SET entry = excluded.entry")
        .bind(1, position++)
        .bind(2, slug)
        .bind(3, entry)
        .run();
  }
  tx.commit();
}

std::vector<std::string> SqliteStore::catalogEntries() {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare("SELECT entry FROM catalog_entries ORDER BY position");
  std::vector<std::string> out;
  while (q.step()) out.push_back(q.text(0));
  return out;
}

// ---- libraries

std::vector<LibraryItem> SqliteStore::listLibrary(int64_t orgId, const std::string& kind) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(std::string("SELECT ") + kLibraryColumns +
                             " FROM library_items WHERE org_id = ?1 AND kind = ?2 ORDER BY id");
  q.bind(1, orgId).bind(2, kind);
  std::vector<LibraryItem> out;
  while (q.step()) out.push_back(readLibraryItem(q));
  return out;
}

// Takes no lock: updateLibraryItem calls it while holding mutex_.
std::optional<LibraryItem> SqliteStore::libraryItem(int64_t orgId, const std::string& kind,
                                                    int64_t id) {
  Statement q = db_->prepare(std::string("SELECT ") + kLibraryColumns +
                             " FROM library_items WHERE org_id = ?1 AND kind = ?2 AND id = ?3");
  q.bind(1, orgId).bind(2, kind).bind(3, id);
  if (!q.step()) return std::nullopt;
  return readLibraryItem(q);
}

LibraryItem SqliteStore::createLibraryItem(const LibraryItem& item) {
  std::lock_guard lock(mutex_);
  db_->prepare(
         "INSERT INTO library_items (org_id, kind, name, data, created_at, updated_at)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?5)")
      .bind(1, item.orgId)
      .bind(2, item.kind)
      .bind(3, item.name)
      .bind(4, item.data)
      .bind(5, item.createdAt)
      .run();
  LibraryItem out = item;
  out.id = db_->lastInsertId();
  // A new item's updated_at equals its created_at, which the SQL also writes through ?5 twice.
  out.updatedAt = item.createdAt;
  return out;
}

std::optional<LibraryItem> SqliteStore::updateLibraryItem(int64_t orgId, const std::string& kind,
                                                          int64_t id,
                                                          const std::optional<std::string>& name,
                                                          const std::optional<std::string>& data,
                                                          const std::string& at) {
  std::lock_guard lock(mutex_);
  // An empty name or data binds NULL and COALESCE keeps the stored value, while updated_at is
  // always set. Both org and kind must match the id.
  int changed = db_->prepare(
                       "UPDATE library_items SET name = COALESCE(?1, name), data = COALESCE(?2, data),"
                       " updated_at = ?3 WHERE org_id = ?4 AND kind = ?5 AND id = ?6")
                    .bind(1, name)
                    .bind(2, data)
                    .bind(3, at)
                    .bind(4, orgId)
                    .bind(5, kind)
                    .bind(6, id)
                    .run();
  // Zero rows changed means no item with that id, kind and organisation.
  if (changed == 0) return std::nullopt;
  return libraryItem(orgId, kind, id);
}

bool SqliteStore::deleteLibraryItem(int64_t orgId, const std::string& kind, int64_t id) {
  std::lock_guard lock(mutex_);
  return db_->prepare("DELETE FROM library_items WHERE org_id = ?1 AND kind = ?2 AND id = ?3")
             .bind(1, orgId)
             .bind(2, kind)
             .bind(3, id)
             .run() > 0;
}


// ---- panel photos

namespace {

// The image column comes last so readPanelPhoto can read it at index 9 only when it was selected.
std::string panelPhotoColumns(bool withImage) {
  return std::string("project_id, panel, width, height, dx, dy, caption, image_hash, updated_at") +
         (withImage ? ", image" : "");
}

PanelPhotoRecord readPanelPhoto(const Statement& q, bool withImage) {
  PanelPhotoRecord p;
  p.projectId = q.text(0);
  p.panel = q.text(1);
  p.width = q.integer(2);
  p.height = q.integer(3);
  p.dx = q.integer(4);
  p.dy = q.integer(5);
  p.caption = q.optionalText(6);
  p.imageHash = q.text(7);
  p.updatedAt = q.text(8);
  // Without the image, p.image is left as default-constructed.
  if (withImage) p.image = q.blob(9);
  return p;
}

}  // namespace

std::vector<PanelPhotoRecord> SqliteStore::listPanelPhotos(const std::string& projectId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare("SELECT " + panelPhotoColumns(false) +
                             " FROM panel_photos WHERE project_id = ?1 ORDER BY panel");
  // Lists without image bytes, ordered by panel.
  q.bind(1, projectId);
  std::vector<PanelPhotoRecord> out;
  while (q.step()) out.push_back(readPanelPhoto(q, false));
  return out;
}

// Takes no lock: findPanelPhoto, putPanelPhoto and changePanelPhoto call it under mutex_.
std::optional<PanelPhotoRecord> SqliteStore::panelPhoto(const std::string& projectId,
                                                        const std::string& panel, bool withImage) {
  Statement q = db_->prepare("SELECT " + panelPhotoColumns(withImage) +
                             " FROM panel_photos WHERE project_id = ?1 AND panel = ?2");
  q.bind(1, projectId).bind(2, panel);
  if (!q.step()) return std::nullopt;
  return readPanelPhoto(q, withImage);
}

std::optional<PanelPhotoRecord> SqliteStore::findPanelPhoto(const std::string& projectId,
                                                            const std::string& panel,
                                                            bool withImage) {
  std::lock_guard lock(mutex_);
  return panelPhoto(projectId, panel, withImage);
}

PanelPhotoRecord SqliteStore::putPanelPhoto(const PanelPhotoRecord& photo) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // On an existing panel, only size, hash, updated_at and image are replaced. dx, dy, caption and
  // created_at keep their stored values.
  db_->prepare(
         "INSERT INTO panel_photos (project_id, panel, width, height, dx, dy, caption, image_hash,"
         " created_at, updated_at, image) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10)"
         " ON CONFLICT(project_id, panel) DO UPDATE SET width = excluded.width,"
         " height = excluded.height, image_hash = excluded.image_hash,"
         " updated_at = excluded.updated_at, image = excluded.image")
      .bind(1, photo.projectId)
      .bind(2, photo.panel)
      .bind(3, photo.width)
      .bind(4, photo.height)
      .bind(5, photo.dx)
      .bind(6, photo.dy)
      .bind(7, photo.caption)
      .bind(8, photo.imageHash)
      .bind(9, photo.updatedAt)
      .bindBlob(10, photo.image)
      .run();
  // Read back without the image inside the transaction, then committed before the result is
  // checked.
  std::optional<PanelPhotoRecord> stored = panelPhoto(photo.projectId, photo.panel, false);
  tx.commit();
  if (!stored) throw StoreError("a panel photo just stored cannot be read back");
  return *stored;
}

std::optional<PanelPhotoRecord> SqliteStore::changePanelPhoto(const std::string& projectId,
                                                              const std::string& panel,
                                                              const PanelPhotoChange& change,
                                                              const std::string& at) {
  std::lock_guard lock(mutex_);
  Transaction tx(*db_);
  // A NULL ?1 or ?2 keeps the stored dx or dy. The caption is written only when setCaption is
  // true, which allows setting it to NULL. updated_at is always set.
  int changed = db_->prepare(
                       "UPDATE panel_photos SET dx = COALESCE(?1, dx), dy = COALESCE(?2, dy),"
                       " caption = CASE WHEN ?3 THEN ?4 ELSE caption END, updated_at = ?5"
                       " WHERE project_id = ?6 AND panel = ?7")
                    .bind(1, change.dx)
                    .bind(2, change.dy)
                    .bind(3, change.setCaption)
                    .bind(4, change.caption)
                    .bind(5, at)
                    .bind(6, projectId)
                    .bind(7, panel)
                    .run();
  // No row means no photo for that project and panel. The transaction is rolled back.
  if (changed == 0) return std::nullopt;
  std::optional<PanelPhotoRecord> out = panelPhoto(projectId, panel, false);
  tx.commit();
  return out;
}

bool SqliteStore::deletePanelPhoto(const std::string& projectId, const std::string& panel) {
  std::lock_guard lock(mutex_);
  return db_->prepare("DELETE FROM panel_photos WHERE project_id = ?1 AND panel = ?2")
             .bind(1, projectId)
             .bind(2, panel)
             .run() > 0;
}

void SqliteStore::putProjectPreview(const ProjectPreviewRecord& preview) {
  std::lock_guard lock(mutex_);
  // Keeps one preview per project: a new one replaces every stored field.
  db_->prepare(
         "INSERT INTO project_previews (project_id, width, height, image_hash, updated_at, image)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(project_id) DO UPDATE SET"
         " width = excluded.width, height = excluded.height, image_hash = excluded.image_hash,"
         " updated_at = excluded.updated_at, image = excluded.image")
      .bind(1, preview.projectId)
      .bind(2, preview.width)
      .bind(3, preview.height)
      .bind(4, preview.imageHash)
      .bind(5, preview.updatedAt)
      .bindBlob(6, preview.image)
      .run();
}

std::optional<ProjectPreviewRecord> SqliteStore::findProjectPreview(const std::string& projectId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(
      "SELECT width, height, image_hash, updated_at, image FROM project_previews"
      " WHERE project_id = ?1");
  q.bind(1, projectId);
  if (!q.step()) return std::nullopt;
  ProjectPreviewRecord p;
  p.projectId = projectId;
  p.width = q.integer(0);
  p.height = q.integer(1);
  p.imageHash = q.text(2);
  p.updatedAt = q.text(3);
  p.image = q.blob(4);
  return p;
}

bool SqliteStore::putCheckReport(const CheckReportRecord& report) {
  std::lock_guard lock(mutex_);
  // The SELECT produces a row only while the project's current revision equals report.revision. A
  // report for a stale revision inserts nothing and returns false. Otherwise it replaces any
  // earlier report.
  return db_->prepare(
                "INSERT INTO project_checks (project_id, revision, report, checked_at, checked_by)"
                " SELECT id, ?2, ?3, ?4, ?5 FROM projects WHERE id = ?1 AND revision = ?2"
                " ON CONFLICT(project_id) DO UPDATE SET revision = excluded.revision,"
                " report = excluded.report, checked_at = excluded.checked_at,"
                " checked_by = excluded.checked_by")
             .bind(1, report.projectId)
             .bind(2, report.revision)
             .bind(3, report.report)
             .bind(4, report.checkedAt)
             .bind(5, report.checkedBy)
             .run() > 0;
}

std::optional<CheckReportRecord> SqliteStore::findCheckReport(const std::string& projectId) {
  std::lock_guard lock(mutex_);
  Statement q = db_->prepare(
      "SELECT revision, report, checked_at, checked_by FROM project_checks WHERE project_id = ?1");
  q.bind(1, projectId);
  if (!q.step()) return std::nullopt;
  CheckReportRecord r;
  r.projectId = projectId;
  r.revision = q.integer(0);
  r.report = q.text(1);
  r.checkedAt = q.text(2);
  // checked_by may be NULL and becomes an empty optional.
  r.checkedBy = q.optionalInteger(3);
  return r;
}

}  // namespace tarvel::server
