// Writes the history from the event loop: events and device memories in one
// transaction per round, the run's marks, retention. A write that fails keeps
// what it could not write for the next one; a database found damaged while
// the service runs is moved aside and a new one carries on, with every
// device's memory written again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "history_types.h"

namespace talvod {

class Database;

class HistoryWriter {
public:
    // Opens (or makes) the history at `path` (history_file.h).
    explicit HistoryWriter(const std::string &path);
    ~HistoryWriter();

    // Where the history is now (a temporary file when `path` was unusable).
    const std::string &Path() const { return path_; }
    // The devices the history remembers.
    std::vector<DeviceMemory> Devices();

    // Begins this run of the service at `now`.
    void StartRun(std::int64_t now);
    // From `settled` on, the states this run sees count.
    void MarkSettled(std::int64_t settled);

    // Writes the events and the changed device memories, and marks the run
    // alive until `alive`. False when something stays queued.
    bool Commit(std::vector<Event> events, const std::vector<DeviceMemory> &devices, std::int64_t alive);

    // Deletes what is older than `cutoff`, keeping each managed device's
    // latest state change, so its state stays known. Returns the events deleted.
    std::int64_t DeleteOlderThan(std::int64_t cutoff);

    std::uint64_t EventsWritten() const { return events_written_; }
    std::uint64_t WriteFailures() const { return write_failures_; }
    std::size_t Queued() const { return queued_.size(); }

private:
    void Open();
    void WriteAll(std::int64_t alive);
    void Reopen(const std::string &reason);

    std::string wanted_path_;
    std::string path_;
    std::unique_ptr<Database> db_;
    std::int64_t run_id_ = 0;
    std::int64_t run_started_ = 0;
    std::optional<std::int64_t> run_settled_;
    std::vector<Event> queued_;
    std::map<std::string, DeviceMemory> devices_;   // everything written, to write again after a reopen
    std::map<std::string, DeviceMemory> dirty_;     // not yet written
    std::uint64_t events_written_ = 0;
    std::uint64_t write_failures_ = 0;
};

} // namespace talvod
