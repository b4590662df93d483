// The history database file: opened for the writer with its checks, the
// move aside of a damaged one, and read connections for queries.
#pragma once

#include <memory>
#include <string>

namespace talvod {

class Database;

inline constexpr const char kHistoryFileName[] = "history.sqlite";

struct OpenedHistory {
    std::unique_ptr<Database> db;
    std::string path;  // where it is: the given path, or a temporary one when that was unusable
    bool fresh = false; // started empty (new, or after a damaged file was moved aside)
};

// Opens the history at `path` for writing, making and migrating it as needed.
// A file that cannot be opened, fails SQLite's check or comes from a newer
// service is moved aside to "<path>.bad-<date-time>" and a new one started;
// when even that fails, the history lives in a temporary file for this run.
// Every such step is logged. Never throws.
OpenedHistory OpenHistory(const std::string &path);

// A read connection to the history at `path` (for a worker thread). Throws DbError.
std::unique_ptr<Database> OpenHistoryReader(const std::string &path);

// Moves `path` and its WAL file aside as "<path>.bad-<date-time>"; the name
// it got, or "" when the move failed. Logged.
std::string MoveHistoryAside(const std::string &path, const std::string &reason);

} // namespace talvod
