// A thin RAII layer over one SQLite connection: prepared statements with bound parameters (the
// only way values reach SQL here), cached per statement text, and transactions that roll back
// unless committed. Not thread-safe: the store holds its own lock around every use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvel::server {

// An SQLite failure other than a constraint the caller expects; the request that met it fails
// with a 500 and nothing of its transaction stays.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt);
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();  // resets and clears bindings; the cache keeps the compiled statement

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::nullptr_t);
  Statement& bindBlob(int index, std::string_view bytes);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind(index, nullptr);
  }

  // Next row: true while there is one. Throws StoreError on failure.
  bool step();
  // Runs a statement that returns no rows; returns the number of rows it changed.
  int run();
  // Runs it and returns false instead of throwing when a UNIQUE constraint refused the row.
  bool runUnlessDuplicate();

  int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::string blob(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::optional<int64_t> optionalInteger(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class SqliteDb {
 public:
  // Opens (creating when missing) with WAL, foreign keys and a busy timeout.
  static std::unique_ptr<SqliteDb> open(const std::string& path, std::string& error);
  ~SqliteDb();

  Statement prepare(const std::string& sql);
  // For fixed SQL without parameters (schema, pragmas).
  void exec(const std::string& sql);
  int64_t lastInsertId() const;
  int changes() const;

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class Transaction {
 public:
  explicit Transaction(SqliteDb& db);
  ~Transaction();
  void commit();

 private:
  SqliteDb& db_;
  bool done_ = false;
};

}  // namespace tarvel::server
