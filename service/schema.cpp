/*
 * Keeps the history database's migrations as an ordered table of version numbers and SQL, and
 * applies the ones a database lacks. Migrate reads SQLite's user_version and refuses a database
 * newer than the last step. It then runs each later step in a transaction of its own, which also
 * records that step's version. LatestSchemaVersion reads the last entry, so the table must stay
 * sorted by ascending version.
 */
#include "schema.h"

#include <string>

#include "sqlite_db.h"

namespace talvod {
namespace {

// One migration: `sql` brings a database to `version`. Entries in kSteps must ascend by version,
// because Migrate applies them in array order and LatestSchemaVersion takes the last one.
struct Step {
    int version;
    const char *sql;
};

// Times are milliseconds since 1970 UTC; MACs upper case with ":".
constexpr Step kSteps[] = {
    {1, R"sql(
        -- What the service remembers of each device it has watched.
        CREATE TABLE devices (
            mac TEXT PRIMARY KEY,
            model TEXT NOT NULL DEFAULT '',
            address TEXT NOT NULL DEFAULT '',
            version TEXT NOT NULL DEFAULT '',
            reboots INTEGER NOT NULL DEFAULT 0,   -- every reboot the service has counted
            reachable INTEGER,                    -- last known: 1 or 0; NULL before the first answer
            state_since INTEGER,                  -- when it last became reachable or unreachable
            first_seen INTEGER NOT NULL,
            removed INTEGER                       -- when it left the managed devices; NULL while managed
        ) WITHOUT ROWID;

        -- One row per change the service saw and per operator action.
        -- kind: online, offline, reboot, version, address, added, removed, action.
        CREATE TABLE events (
            id INTEGER PRIMARY KEY,
            time INTEGER NOT NULL,
            mac TEXT,                 -- NULL for an operator action
            kind TEXT NOT NULL,
            old_value TEXT,
            new_value TEXT,
            operator TEXT,            -- operator actions: who,
            action TEXT,              -- what,
            result TEXT,              -- "ok" or the library's error name,
            detail TEXT               -- and with which arguments
        );
        CREATE INDEX events_by_device ON events(mac, time);
        CREATE INDEX events_by_time ON events(time);

        -- The devices an operator action concerned.
        CREATE TABLE action_devices (
            mac TEXT NOT NULL,
            event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
            PRIMARY KEY (mac, event_id)
        ) WITHOUT ROWID;
        CREATE INDEX action_devices_by_event ON action_devices(event_id);

        -- Each run of the service: from when the states it saw count
        -- (settled) to the last round it wrote (alive). Time outside the
        -- runs was not watched and counts neither way in availability.
        CREATE TABLE runs (
            id INTEGER PRIMARY KEY,
            started INTEGER NOT NULL,
            settled INTEGER,
            alive INTEGER NOT NULL
        );
    )sql"},
    {2, R"sql(
        -- Jobs: an operation over a target, run now, once at a time or by
        -- cron, in waves, within a window. `spec` is the request as JSON.
        -- state: scheduled, running, done, stopped, cancelled, refused.
        CREATE TABLE jobs (
            id INTEGER PRIMARY KEY,
            created INTEGER NOT NULL,
            operator TEXT NOT NULL,     -- who created it; it runs under this name
            spec TEXT NOT NULL,
            state TEXT NOT NULL,
            paused INTEGER NOT NULL DEFAULT 0,
            reason TEXT,                -- why it stopped, was refused or ended so
            next_run INTEGER,           -- when it runs next; NULL when it will not
            run INTEGER NOT NULL DEFAULT 0, -- its runs so far; the devices below belong to one
            run_started INTEGER,
            window_end INTEGER,         -- when this run's window closes
            stage INTEGER NOT NULL DEFAULT 0,
            finished INTEGER            -- when the last run ended
        );

        -- Each device of a job's run and its outcome: queued, running, done,
        -- verified, failed, skipped offline, window closed, stopped.
        CREATE TABLE job_devices (
            job_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
            run INTEGER NOT NULL,
            mac TEXT NOT NULL,
            position INTEGER NOT NULL,  -- order in the target
            stage INTEGER NOT NULL,
            outcome TEXT NOT NULL,
            error TEXT,                 -- the library's error name, or why it was not verified
            sent INTEGER NOT NULL DEFAULT 0, -- the library accepted the command
            started INTEGER,
            finished INTEGER,
            base_run_time INTEGER,      -- run time and reboot count before the command,
            base_reboots INTEGER,       -- to see a restart
            PRIMARY KEY (job_id, run, mac)
        ) WITHOUT ROWID;
    )sql"},
};

} // namespace

// The last entry's version, which is 2 for the two steps here. kSteps must therefore be non-empty
// and sorted.
int LatestSchemaVersion() { return kSteps[std::size(kSteps) - 1].version; }

void Migrate(Database &db) {
    // A new database reads as user_version 0, so every step runs. A database at version 1 runs
    // only step 2.
    int version = static_cast<int>(db.QueryInt("PRAGMA user_version"));
    // Stops before touching a database that a later service wrote, since its tables may not match
    // what this code reads and writes.
    if (version > LatestSchemaVersion()) throw NewerSchema{version};
    for (const Step &step : kSteps) {
        if (step.version <= version) continue;
        // Each step has its own transaction. If step 2 fails, version 1 stays committed and the
        // next open retries only step 2.
        Transaction transaction(db);
        // Exec goes through sqlite3_exec, which runs every statement in the text, so one step may
        // hold several CREATE statements.
        db.Exec(step.sql);
        // Setting user_version inside the same transaction ties the recorded version to the step's
        // tables: both commit or neither does.
        db.Exec("PRAGMA user_version = " + std::to_string(step.version));
        transaction.Commit();
    }
}

} // namespace talvod
