// The database schema as an ordered list of migrations, applied on start: each runs once, in its
// own transaction, and is recorded in schema_migrations. Never edit a released migration; add one.
#pragma once

#include "storage/sqlite_db.h"

namespace tarvel::server {

// Applies the migrations the database has not seen; returns the schema version reached.
// Throws StoreError when one fails (its transaction is rolled back) or when the database comes
// from a newer build than this one.
int applyMigrations(SqliteDb& db);
// The same, stopping at `upTo` (to build a database as an older build left it).
int applyMigrations(SqliteDb& db, int upTo);

int latestSchemaVersion();

}  // namespace tarvel::server
