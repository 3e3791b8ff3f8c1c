// Schema migrations of the SQLite store (see migrations.h).
#include "storage/migrations.h"

#include <string>
#include <vector>

#include "time_text.h"

namespace tarvel::server {
namespace {

// Versions must be unique and ascending in the list: applyMigrations runs entries in list order,
// and latestSchemaVersion takes the last entry's version.
struct Migration {
  int version;
  std::string sql;
};

// `column` with every line break (CR, LF, VT, FF, NEL, the Unicode line and paragraph separators)
// turned into a space, as SQL.
std::string oneLineSql(const std::string& column) {
  std::string expr = column;
  // Each code wraps one more replace() around the expression, giving eight nested calls; "13, 10"
  // comes first because char(13, 10) is the CR LF pair, so that pair becomes one space, not two.
  for (const char* code : {"13, 10", "13", "10", "11", "12", "133", "8232", "8233"}) {
    expr = "replace(" + expr + ", char(" + code + "), ' ')";
  }
  // trim removes the spaces at both ends, including those the replacements made at the edges.
  return "trim(" + expr + ")";
}

std::string oneLineNames() {
  std::string sql;
  for (const char* table : {"users", "organizations", "projects", "project_versions", "handoffs",
                            "community_templates", "library_items"}) {
    // The WHERE uses the same expression, so only rows whose name actually changes are written;
    // "Kitchen\r\n" becomes "Kitchen " and then, trimmed, "Kitchen".
    sql += std::string("UPDATE ") + table + " SET name = " + oneLineSql("name") +
           " WHERE name <> " + oneLineSql("name") + ";\n";
  }
  return sql;
}

const std::vector<Migration>& migrations() {
  // Built once on the first call as a function-local static; migration 2 appends the oneLineNames
  // statements to its text, so they run inside that migration's transaction.
  static const std::vector<Migration> list = {
      {1, R"SQL(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  locale TEXT NOT NULL DEFAULT 'uk',
  email_verified_at TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE organizations (
  id INTEGER PRIMARY KEY,
  slug TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  is_personal INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE memberships (
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'editor', 'viewer')),
  created_at TEXT NOT NULL,
  PRIMARY KEY (org_id, user_id)
);
CREATE INDEX memberships_by_user ON memberships(user_id);
CREATE TABLE invitations (
  id INTEGER PRIMARY KEY,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('admin', 'editor', 'viewer')),
  token_hash TEXT NOT NULL UNIQUE,
  invited_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  expires_s INTEGER NOT NULL,
  expires_at TEXT NOT NULL,
  accepted_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX invitations_by_org ON invitations(org_id);
CREATE TABLE sessions (
  id_hash TEXT PRIMARY KEY,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  csrf_hash TEXT NOT NULL,
  remember INTEGER NOT NULL DEFAULT 0,
  created_s INTEGER NOT NULL,
  last_seen_s INTEGER NOT NULL,
  expires_s INTEGER NOT NULL
);
CREATE INDEX sessions_by_user ON sessions(user_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_s);
CREATE TABLE password_resets (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  expires_s INTEGER NOT NULL
);
CREATE TABLE email_verifications (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_s INTEGER NOT NULL
);
CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  revision INTEGER NOT NULL,
  document TEXT NOT NULL,
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  mcp_draft INTEGER NOT NULL DEFAULT 0,
  visibility TEXT NOT NULL DEFAULT 'private' CHECK (visibility IN ('private', 'link')),
  public_slug TEXT UNIQUE,
  link_can_edit INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX projects_by_org ON projects(org_id, updated_at);
CREATE TABLE project_versions (
  id INTEGER PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  revision INTEGER NOT NULL,
  name TEXT NOT NULL,
  document TEXT NOT NULL,
  saved_at TEXT NOT NULL,
  saved_ms INTEGER NOT NULL,
  opened_ms INTEGER NOT NULL,
  saved_by INTEGER REFERENCES users(id) ON DELETE SET NULL
);
CREATE INDEX project_versions_by_project ON project_versions(project_id, revision);
CREATE TABLE community_templates (
  id INTEGER PRIMARY KEY,
  slug TEXT NOT NULL UNIQUE,
  project_id TEXT REFERENCES projects(id) ON DELETE SET NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  locale TEXT NOT NULL,
  show_author INTEGER NOT NULL DEFAULT 0,
  project_type TEXT,
  document TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending'
    CHECK (status IN ('pending', 'approved', 'rejected', 'withdrawn')),
  reason TEXT,
  used_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX community_templates_by_status ON community_templates(status);
CREATE TABLE handoffs (
  id_hash TEXT PRIMARY KEY,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  locale TEXT NOT NULL,
  document TEXT NOT NULL,
  news INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  expires_s INTEGER NOT NULL,
  expires_at TEXT NOT NULL
);
CREATE TABLE catalog_entries (
  position INTEGER PRIMARY KEY,
  slug TEXT NOT NULL UNIQUE,
  entry TEXT NOT NULL
);
CREATE TABLE library_items (
  id INTEGER PRIMARY KEY,
  org_id INTEGER NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  data TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX library_items_by_org ON library_items(org_id, kind);
)SQL"},
      {2, std::string(R"SQL(
-- Versions are stored compressed from now on ('br'); older rows keep their plain text ('').
-- A sealed version takes no more folded saves: a conflict came after it.
ALTER TABLE project_versions ADD COLUMN encoding TEXT NOT NULL DEFAULT '';
ALTER TABLE project_versions ADD COLUMN sealed INTEGER NOT NULL DEFAULT 0;
CREATE INDEX project_versions_by_time ON project_versions(saved_ms);

-- A verification link verifies the address it was mailed to. Links mailed before named none and
-- could verify a later address: they are void (a new one is a click away).
ALTER TABLE email_verifications ADD COLUMN email TEXT NOT NULL DEFAULT '';
DELETE FROM email_verifications;
CREATE INDEX email_verifications_by_user ON email_verifications(user_id);
CREATE TABLE email_changes (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  new_email TEXT NOT NULL,
  expires_s INTEGER NOT NULL
);
CREATE INDEX email_changes_by_user ON email_changes(user_id);

-- Guests no longer have stored sessions.
DELETE FROM sessions WHERE user_id IS NULL;

-- Each account or browser session counts once per template.
CREATE TABLE template_uses (
  template_id INTEGER NOT NULL REFERENCES community_templates(id) ON DELETE CASCADE,
  user_key TEXT NOT NULL,
  PRIMARY KEY (template_id, user_key)
) WITHOUT ROWID;

-- A revoked link never comes back: private projects forget their old slug.
UPDATE projects SET public_slug = NULL WHERE visibility = 'private';
-- Words of the gallery's routes are no template slugs.
UPDATE community_templates SET slug = slug || '-' || id WHERE slug IN ('mine', 'used');
)SQL") + oneLineNames()},
      {3, R"SQL(
-- Photos of the real boards, one per panel id of a project. The image sits last in the row so
-- that lists, which leave it out, never read its overflow pages.
CREATE TABLE panel_photos (
  id INTEGER PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  panel TEXT NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  dx INTEGER NOT NULL DEFAULT 0,
  dy INTEGER NOT NULL DEFAULT 0,
  caption TEXT,
  image_hash TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  image BLOB NOT NULL,
  UNIQUE (project_id, panel)
);
)SQL"},
      {4, R"SQL(
-- Everything the history asks about a version but its document, in one index: listing, thinning
-- and folding read no document pages (a version's document sits before these columns in its
-- row, so reading them from the row walks the whole stored document).
DROP INDEX project_versions_by_project;
CREATE INDEX project_versions_history
  ON project_versions(project_id, revision, saved_ms, opened_ms, sealed, saved_by, saved_at, name);
-- The same for projects: looking one up or listing an organisation's reads no documents.
DROP INDEX projects_by_org;
CREATE INDEX projects_listed ON projects(org_id, updated_at, id, name, revision, created_at,
  mcp_draft, visibility, public_slug, link_can_edit, created_by);
CREATE INDEX projects_found ON projects(id, org_id, name, revision, created_at, updated_at,
  mcp_draft, visibility, public_slug, link_can_edit, created_by);
-- Versions older builds stored as plain text, found without reading every stored document; the
-- service compresses them at start.
CREATE INDEX project_versions_plain ON project_versions(id) WHERE encoding = '';
)SQL"},
      {5, R"SQL(
-- The picture link previews show, and the last design check a client ran on an assistant's
-- draft; one of each per project, going with it.
CREATE TABLE project_previews (
  project_id TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  image_hash TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  image BLOB NOT NULL
);
CREATE TABLE project_checks (
  project_id TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
  revision INTEGER NOT NULL,
  report TEXT NOT NULL,
  checked_at TEXT NOT NULL,
  checked_by INTEGER REFERENCES users(id) ON DELETE SET NULL
);
)SQL"},
  };
  return list;
}

}  // namespace

// Relies on the list being non-empty and on its last entry holding the highest version.
int latestSchemaVersion() { return migrations().back().version; }

int applyMigrations(SqliteDb& db) { return applyMigrations(db, latestSchemaVersion()); }

int applyMigrations(SqliteDb& db, int upTo) {
  // The bookkeeping table is created outside any migration transaction, so a new database simply
  // reads as version 0.
  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
  int current = 0;
  {
    // COALESCE turns the NULL that MAX gives on an empty table into 0; the braces end q's life
    // before any migration runs.
    Statement q = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (q.step()) current = static_cast<int>(q.integer(0));
  }
  // A database already moved on by a newer build stops here instead of running against a schema
  // this build does not know.
  if (current > latestSchemaVersion()) {
    throw StoreError("the database has schema version " + std::to_string(current) +
                     ", newer than this build knows (" + std::to_string(latestSchemaVersion()) +
                     ")");
  }
  for (const Migration& m : migrations()) {
    // Skips versions already applied and those above upTo: with current 2 and upTo 4, migrations 3
    // and 4 run and 4 is returned; an upTo below current runs nothing and returns current.
    if (m.version <= current || m.version > upTo) continue;
    // One transaction per migration: the schema change and its schema_migrations row are committed
    // together, so a version is never recorded without its changes or changed without its record.
    Transaction tx(db);
    // Each migration text holds several statements separated by semicolons, so exec has to run a
    // whole script, not one statement.
    db.exec(m.sql);
    db.prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)")
        .bind(1, m.version)
        .bind(2, isoFromMs(nowMs()))
        .run();
    // If exec or the insert throws, commit is never reached and the exception leaves this
    // function; later migrations do not run, and the next start resumes from the last committed
    // version.
    tx.commit();
    // current moves only after the commit, so the value returned is always the last version
    // actually committed, or the stored version when nothing ran.
    current = m.version;
  }
  return current;
}

}  // namespace tarvel::server
