/*
 * Keeps the history database current from the event loop: each Commit queues events and changed
 * device memories, then writes them with the run's marks in one transaction, clearing its queues
 * only once that transaction has committed. A failed write leaves everything queued for the next
 * Commit. A damaged database is closed, moved aside when it is the wanted file, and reopened, and
 * the new one gets a fresh run row and every remembered device again. DeleteOlderThan trims
 * events, runs and removed devices and prunes the in-memory copies to match.
 */
#include "history_writer.h"

#include "history_file.h"
#include "log.h"
#include "sqlite_db.h"

namespace talvod {
namespace {

// Events kept in memory while the database refuses them; beyond this the
// oldest are dropped (and that is logged) rather than the service's memory.
constexpr std::size_t kMaxQueued = 100000;

// After the event row, LastInsertId gives its id to link each of its devices; INSERT OR IGNORE
// skips a MAC already linked to that event.
void InsertEvent(Database &db, Statement &insert, Statement &link, const Event &event) {
    insert.Bind(1, event.time)
        .BindTextOrNull(2, event.mac)
        .Bind(3, event.kind)
        .BindTextOrNull(4, event.old_value)
        .BindTextOrNull(5, event.new_value)
        .BindTextOrNull(6, event.op)
        .BindTextOrNull(7, event.action)
        .BindTextOrNull(8, event.result)
        .BindTextOrNull(9, event.detail)
        .Run();
    std::int64_t id = db.LastInsertId();
    for (const std::string &mac : event.devices) link.Bind(1, id).Bind(2, mac).Run();
}

// reachable is stored as 1 or 0, or NULL while the device has never answered.
void UpsertDevice(Statement &upsert, const DeviceMemory &device) {
    upsert.Bind(1, device.mac)
        .Bind(2, device.model)
        .Bind(3, device.address)
        .Bind(4, device.version)
        .Bind(5, device.reboots)
        .Bind(6, device.reachable ? std::optional<std::int64_t>(*device.reachable ? 1 : 0) : std::nullopt)
        .Bind(7, device.state_since)
        .Bind(8, device.first_seen)
        .Bind(9, device.removed)
        .Run();
}

} // namespace

// db_ may be null after Open, which every method that touches the database checks.
HistoryWriter::HistoryWriter(const std::string &path) : wanted_path_(path) { Open(); }

HistoryWriter::~HistoryWriter() = default;

void HistoryWriter::Open() {
    OpenedHistory opened = OpenHistory(wanted_path_);
    db_ = std::move(opened.db);
    path_ = opened.path;
}

std::vector<DeviceMemory> HistoryWriter::Devices() {
    std::vector<DeviceMemory> devices;
    if (!db_) return devices;
    try {
        Statement select = db_->Prepare(
            "SELECT mac, model, address, version, reboots, reachable, state_since, first_seen, removed FROM devices");
        while (select.Step()) {
            DeviceMemory device;
            device.mac = select.Text(0);
            device.model = select.Text(1);
            device.address = select.Text(2);
            device.version = select.Text(3);
            device.reboots = select.Int(4);
            if (!select.IsNull(5)) device.reachable = select.Int(5) != 0;
            device.state_since = select.IntOrNull(6);
            device.first_seen = select.Int(7);
            device.removed = select.IntOrNull(8);
            // Each memory read is also kept in devices_, so a reopen after damage writes it again.
            devices_[device.mac] = device;
            devices.push_back(std::move(device));
        }
    } catch (const DbError &error) {
        // On a read error the devices read so far are still returned.
        Log("cannot read the devices of the history: " + std::string(error.what()));
    }
    return devices;
}

void HistoryWriter::StartRun(std::int64_t now) {
    // Zero makes the next WriteAll insert a new runs row; committing at once with nothing queued
    // records the run's start without waiting for events.
    run_id_ = 0;
    run_started_ = now;
    run_settled_.reset();
    Commit({}, {}, now);
}

void HistoryWriter::MarkSettled(std::int64_t settled) { run_settled_ = settled; }

bool HistoryWriter::Commit(std::vector<Event> events, const std::vector<DeviceMemory> &devices, std::int64_t alive) {
    for (Event &event : events) queued_.push_back(std::move(event));
    // The oldest go first. Example: 100050 queued drops 50 and keeps the newest 100000.
    if (queued_.size() > kMaxQueued) {
        std::size_t dropped = queued_.size() - kMaxQueued;
        queued_.erase(queued_.begin(), queued_.begin() + static_cast<long>(dropped));
        Log("the history database keeps refusing writes: " + std::to_string(dropped) + " oldest events dropped");
    }
    for (const DeviceMemory &device : devices) {
        devices_[device.mac] = device;
        dirty_[device.mac] = device;
    }
    // Without a database, events and devices stay queued and the call reports failure.
    if (!db_) return false;
    try {
        WriteAll(alive);
        return true;
    } catch (const DbError &error) {
        ++write_failures_;
        if (!error.Corrupt()) {
            // Logs the first failure and then every hundredth, so a database that keeps refusing
            // writes does not flood the log.
            if (write_failures_ == 1 || write_failures_ % 100 == 0) {
                Log("cannot write the history (" + std::to_string(queued_.size()) +
                    " events wait for the next try): " + error.what());
            }
            return false;
        }
        // Only damage leads to a reopen and the single retry below; other errors wait for the next
        // Commit.
        Reopen(std::string("is damaged (") + error.what() + ")");
    }
    if (!db_) return false;
    try {
        WriteAll(alive);
        return true;
    } catch (const DbError &error) {
        Log("cannot write the new history either: " + std::string(error.what()));
        return false;
    }
}

void HistoryWriter::WriteAll(std::int64_t alive) {
    Transaction transaction(*db_);
    // Zero, after StartRun or a reopen, means this database has no row for the run yet.
    if (run_id_ == 0) {
        db_->Prepare("INSERT INTO runs (started, alive) VALUES (?1, ?1)").Bind(1, run_started_).Run();
        run_id_ = db_->LastInsertId();
    }
    // max keeps alive from going back when an earlier time is passed; settled is written every
    // time, NULL until MarkSettled.
    db_->Prepare("UPDATE runs SET alive = max(alive, ?1), settled = ?2 WHERE id = ?3")
        .Bind(1, alive)
        .Bind(2, run_settled_)
        .Bind(3, run_id_)
        .Run();
    if (!queued_.empty()) {
        Statement insert = db_->Prepare(
            "INSERT INTO events (time, mac, kind, old_value, new_value, operator, action, result, detail) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        Statement link = db_->Prepare("INSERT OR IGNORE INTO action_devices (event_id, mac) VALUES (?1, ?2)");
        for (const Event &event : queued_) InsertEvent(*db_, insert, link, event);
    }
    if (!dirty_.empty()) {
        Statement upsert = db_->Prepare(
            "INSERT INTO devices (mac, model, address, version, reboots, reachable, state_since, first_seen, removed) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (mac) DO UPDATE SET model = ?2, address = ?3, "
            "version = ?4, reboots = ?5, reachable = ?6, state_since = ?7, first_seen = ?8, removed = ?9");
        for (const auto &[mac, device] : dirty_) UpsertDevice(upsert, device);
    }
    // events_written_ and the queues change only after the commit succeeds; a throw before it
    // leaves them for the next try.
    transaction.Commit();
    events_written_ += queued_.size();
    queued_.clear();
    dirty_.clear();
}

void HistoryWriter::Reopen(const std::string &reason) {
    db_.reset();
    // Only the wanted file is moved aside; a temporary fallback is just reported.
    if (path_ == wanted_path_) {
        MoveHistoryAside(path_, reason);
    } else {
        Log("the history in " + path_ + " " + reason);
    }
    Open();
    run_id_ = 0;
    // The new database starts empty, so every remembered device becomes dirty again.
    dirty_ = devices_;
}

std::int64_t HistoryWriter::DeleteOlderThan(std::int64_t cutoff) {
    if (!db_) return 0;
    try {
        Transaction transaction(*db_);
        // Deletes events before cutoff except, for each device, its latest online, offline or
        // removed event before cutoff when that event is not a removal. The inner query relies on
        // SQLite taking the bare id and kind from the row holding max(time).
        db_->Prepare(R"sql(
            DELETE FROM events WHERE time < ?1 AND id NOT IN (
                SELECT id FROM (
                    SELECT id, kind, max(time) FROM events
                    WHERE time < ?1 AND mac IS NOT NULL AND kind IN ('online', 'offline', 'removed')
                    GROUP BY mac)
                WHERE kind != 'removed'))sql")
            .Bind(1, cutoff)
            .Run();
        // changes() counts only the events delete, run just before it.
        std::int64_t deleted = db_->QueryInt("SELECT changes()");
        // The current run's row stays even when its alive time is older than cutoff.
        db_->Prepare("DELETE FROM runs WHERE alive < ?1 AND id != ?2").Bind(1, cutoff).Bind(2, run_id_).Run();
        db_->Prepare("DELETE FROM devices WHERE removed IS NOT NULL AND removed < ?1").Bind(1, cutoff).Run();
        transaction.Commit();
        // Pruned only after the commit, so devices_ matches the table and a later reopen does not
        // write the deleted devices back.
        for (auto it = devices_.begin(); it != devices_.end();) {
            it = it->second.removed && *it->second.removed < cutoff ? devices_.erase(it) : std::next(it);
        }
        return deleted;
    } catch (const DbError &error) {
        Log("cannot delete old history: " + std::string(error.what()));
        return 0;
    }
}

} // namespace talvod
