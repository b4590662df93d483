/*
 * Opens the SQLite history with fallbacks. The file is made private, quick-checked, switched to
 * WAL and migrated. If it is damaged, cannot be opened or has a newer schema, it is renamed aside
 * with its WAL and a new file is created at the same path. If that fails too, a per-process file
 * under TMPDIR holds this run's history. If even that fails, the run has none. OpenHistoryReader
 * opens a separate read-only connection.
 */
#include "history_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "log.h"
#include "schema.h"
#include "sqlite_db.h"

namespace talvod {
namespace {

void Configure(Database &db) {
    db.Exec("PRAGMA journal_mode = WAL");
    db.Exec("PRAGMA synchronous = NORMAL"); // a commit survives the process dying, which is what matters here
    db.Exec("PRAGMA foreign_keys = ON");
}

// The history holds the receivers' passwords of password-change jobs and the
// operators' actions: only the service's user may read it. SQLite gives its
// -wal and -shm files the mode of the database file.
void KeepPrivate(const std::string &path) {
    // O_CREAT gives a new file mode 0600; fchmod also narrows an existing file whose mode was
    // wider.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return; // the open that follows reports why
    if (fchmod(fd, 0600) != 0) Log("cannot make " + path + " private: " + std::strerror(errno));
    close(fd);
    // Errors are ignored because the side files may not exist yet.
    for (const char *suffix : {"-wal", "-shm"}) chmod((path + suffix).c_str(), 0600);
}

// Opens, checks and migrates; throws DbError or NewerSchema.
std::unique_ptr<Database> OpenChecked(const std::string &path) {
    KeepPrivate(path);
    std::unique_ptr<Database> db = Database::Open(path, true);
    std::string verdict;
    {
        // The block ends the check statement before Configure and Migrate use the same connection.
        Statement check = db->Prepare("PRAGMA quick_check");
        verdict = check.Step() ? check.Text(0) : "no answer";
    }
    // Any answer but "ok" counts as corruption, so OpenHistory moves the file aside.
    if (verdict != "ok") throw DbError(SQLITE_CORRUPT, "integrity check: " + verdict);
    Configure(*db);
    Migrate(*db);
    return db;
}

std::string DateTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    // Digits only, most significant first, so the names of files moved aside sort by time.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

bool Exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string FreeBadName(const std::string &path) {
    std::string base = path + ".bad-" + DateTimeText();
    std::string name = base;
    // Adds -2, -3 and so on when several files are moved aside within the same second.
    for (int n = 2; Exists(name) && n < 1000; ++n) name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

std::string MoveHistoryAside(const std::string &path, const std::string &reason) {
    std::string aside = FreeBadName(path);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) {
        Log("cannot move the history database " + path + " aside (" + reason + "): " + error.message());
        // The empty string tells the caller that nothing was moved.
        return "";
    }
    std::error_code ignored;
    // The WAL may hold committed pages that are not yet in the main file, so it moves with it; the
    // -shm index is rebuilt by SQLite and can be removed.
    if (Exists(path + "-wal")) std::filesystem::rename(path + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(path + "-shm", ignored);
    Log("the history database " + path + " " + reason + "; moved aside to " + aside + ", a new one is started");
    return aside;
}

OpenedHistory OpenHistory(const std::string &path) {
    OpenedHistory opened;
    opened.path = path;
    opened.fresh = !Exists(path);
    std::string reason;
    try {
        opened.db = OpenChecked(path);
        return opened;
    } catch (const DbError &error) {
        reason = std::string(error.Corrupt() ? "is damaged" : "cannot be opened") + " (" + error.what() + ")";
    } catch (const NewerSchema &newer) {
        reason = "was written by a newer talvod (schema " + std::to_string(newer.version) + ", this one knows " +
                 std::to_string(LatestSchemaVersion()) + ")";
    }
    // From here on the history starts empty, whichever way opening ends.
    opened.fresh = true;
    // Reopening at the same path is tried only if the old file left it; otherwise the same failure
    // would recur.
    if (!MoveHistoryAside(path, reason).empty()) {
        try {
            opened.db = OpenChecked(path);
            return opened;
        } catch (const DbError &error) {
            Log("the new history database " + path + " cannot be made either: " + error.what());
        }
    }
    const char *tmp = std::getenv("TMPDIR");
    // The pid keeps concurrent runs apart; removing the name first ensures the file starts empty.
    opened.path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/talvod-history-" +
                  std::to_string(getpid()) + ".sqlite";
    std::error_code ignored;
    std::filesystem::remove(opened.path, ignored);
    Log("keeping this run's history in " + opened.path + "; the fleet is watched all the same");
    try {
        opened.db = OpenChecked(opened.path);
    } catch (const DbError &error) {
        // opened.db stays null, and callers then work without a history.
        Log("no history for this run: " + std::string(error.what()));
    }
    return opened;
}

std::unique_ptr<Database> OpenHistoryReader(const std::string &path) {
    std::unique_ptr<Database> db = Database::Open(path, false);
    // Any write through this connection then fails.
    db->Exec("PRAGMA query_only = ON");
    return db;
}

} // namespace talvod
