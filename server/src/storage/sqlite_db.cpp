// SQLite connection, statements and transactions (see sqlite_db.h).
#include "storage/sqlite_db.h"

#include <sqlite3.h>

namespace tarvel::server {
namespace {

// Builds the exception text as the step name, a colon and SQLite's latest message for this
// connection, such as "bind: ...". Being [[noreturn]] lets step() and runUnlessDuplicate() end on
// a call to it without a return statement.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

// The moved-from object keeps db_ but loses stmt_, so its destructor skips the reset. The
// statement is never finalized here, because SqliteDb's cache owns it.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

// prepare() hands out the same compiled statement for the same SQL text. Resetting it and clearing
// its bindings here means the next user of that text starts unbound and not in the middle of a
// step.
Statement::~Statement() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement& Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns. That is why the view may
  // point into a temporary string, such as a slug made inline at the call site.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

// Any result other than a row or done goes to fail(), including SQLITE_BUSY once the busy timeout
// has run out.
bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

// Steps past any rows until done. sqlite3_changes counts the rows changed by the latest INSERT,
// UPDATE or DELETE on the connection, so an UPDATE whose WHERE matched nothing returns 0. Callers
// test run() > 0 on exactly that.
int Statement::run() {
  while (step()) {
  }
  return sqlite3_changes(db_);
}

bool Statement::runUnlessDuplicate() {
  int rc = sqlite3_step(stmt_);
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) return true;
  // The extended code separates UNIQUE and PRIMARY KEY refusals from other constraint failures,
  // such as a foreign key or NOT NULL, which still throw.
  if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
      sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY) {
    return false;
  }
  fail(db_, "step");
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
  // SQL NULL gives a null pointer and so an empty string. The length comes from
  // sqlite3_column_bytes, called after the text, so bytes past an embedded NUL are kept.
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  if (!p) return {};
  return std::string(static_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
  // Tells NULL apart from empty text, which text() alone cannot do.
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::optional<int64_t> Statement::optionalInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::unique_ptr<SqliteDb> SqliteDb::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own locking, so every use must
  // already be serialised by the caller.
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, and that handle still has to be
    // closed. A null handle means SQLite could not allocate one.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteDb> out(new SqliteDb(db));
  try {
    // In milliseconds: a lock held by another connection is waited on for up to 5 s before
    // SQLITE_BUSY is reported.
    sqlite3_busy_timeout(db, 5000);
    // WAL lets a backup or a second reader run while the service writes; FULL sync makes an
    // acknowledged save survive a power cut, which matters more here than a few milliseconds.
    out->exec("PRAGMA journal_mode = WAL");
    out->exec("PRAGMA synchronous = FULL");
    // Foreign-key enforcement is a per-connection setting in SQLite, so it is switched on at every
    // open.
    out->exec("PRAGMA foreign_keys = ON");
  } catch (const StoreError& e) {
    // Returning here destroys out, whose destructor closes the connection.
    error = e.what();
    return nullptr;
  }
  return out;
}

SqliteDb::~SqliteDb() {
  // Every cached statement is finalized before the close, because sqlite3_close refuses to close a
  // connection that still has unfinalized statements.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Statement SqliteDb::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  // A cache hit reuses the compiled statement. Two Statements taken from the same text share one
  // sqlite3_stmt.
  if (it != cache_.end()) return Statement(db_, it->second);
  sqlite3_stmt* stmt = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused for a long time.
  // A statement that fails to compile is not cached.
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt, nullptr) != SQLITE_OK) {
    fail(db_, "prepare");
  }
  cache_.emplace(sql, stmt);
  return Statement(db_, stmt);
}

void SqliteDb::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is allocated by SQLite and must be released with sqlite3_free. It is copied into
    // text first so it can be thrown.
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError("exec: " + text);
  }
}

int64_t SqliteDb::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDb::changes() const { return sqlite3_changes(db_); }

// BEGIN IMMEDIATE takes the write lock at the start, waiting within the busy timeout, so a
// transaction that reads before it writes cannot fail later when upgrading its lock.
Transaction::Transaction(SqliteDb& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

// Rolls back anything not committed, including when a StoreError is unwinding through the caller.
// Errors are swallowed because a destructor must not throw.
Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeds. If COMMIT throws, the destructor still tries a ROLLBACK.
  done_ = true;
}

}  // namespace tarvel::server
