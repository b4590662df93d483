// The history database's schema, versioned by SQLite's user_version. Each
// version's step runs once, in order, inside one transaction, when the
// service opens an older database; new versions only ever add steps.
#pragma once

namespace talvod {

class Database;

// The version this service writes.
int LatestSchemaVersion();

// Brings the database to the latest version. Throws DbError; throws
// NewerSchema for a database written by a later service.
void Migrate(Database &db);

struct NewerSchema {
    int version;
};

} // namespace talvod
