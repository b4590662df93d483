// The history database with a real SQLite: what is written reads back, the
// schema migrates, retention keeps what availability needs, and a damaged
// or foreign file is moved aside for a new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "availability.h"
#include "history_file.h"
#include "history_reader.h"
#include "history_writer.h"
#include "schema.h"
#include "sqlite_db.h"
#include "temp_dir.h"

namespace talvod {
namespace {

// Two device MACs. B appears only in events and in the removed device memory.
constexpr const char *kA = "02:54:56:00:00:0A";
constexpr const char *kB = "02:54:56:00:00:0B";

Event DeviceEvent(std::int64_t time, const char *mac, const char *kind) { return DeviceChange(time, mac, kind); }

// An admin "remove" action on several devices. It is the one event that names more than one MAC,
// so it exercises action_devices, the per-device queries and retention.
Event Action(std::int64_t time, std::vector<std::string> devices) {
    Event event;
    event.time = time;
    event.kind = kAction;
    event.op = "admin";
    event.action = "remove";
    event.devices = std::move(devices);
    event.result = "ok";
    return event;
}

// Reduces events to their times so that a whole ordering compares in one EXPECT_EQ.
std::vector<std::int64_t> Times(const std::vector<Event> &events) {
    std::vector<std::int64_t> times;
    for (const Event &event : events) times.push_back(event.time);
    return times;
}

// Files the writer moved aside are recognised by their name prefix; rfind from position 0 is a
// starts-with test.
std::vector<std::string> BadFiles(const std::filesystem::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("history.sqlite.bad-", 0) == 0) names.push_back(name);
    }
    return names;
}

class HistoryTest : public ::testing::Test {
protected:
    std::string Path() const { return folder_.File(kHistoryFileName); }
    korvel::testing::TempDir folder_;
};

// Only the permission bits. A failed stat gives 0, which fails the 0600 checks instead of reading
// garbage.
mode_t ModeOf(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// The history keeps receivers' passwords of jobs: a new file and one found
// readable by others both end up the service user's alone, WAL included.
TEST_F(HistoryTest, TheFilesAreTheOwnersAlone) {
    // Two passes: a new file, and an existing one made 0644. Under umask 022 a plain create would
    // also give 0644, so 0600 must come from the writer itself. The old mask is restored after
    // each pass.
    for (bool existed_open : {false, true}) {
        std::filesystem::remove_all(Path());
        if (existed_open) {
            { HistoryWriter make(Path()); }
            chmod(Path().c_str(), 0644);
        }
        mode_t old_mask = umask(022);
        {
            HistoryWriter writer(Path());
            writer.StartRun(100);
            ASSERT_TRUE(writer.Commit({DeviceEvent(200, kA, kOnline)}, {}, 300));
            // Checked while the writer is open, when the -wal file exists.
            EXPECT_EQ(ModeOf(Path()), 0600u) << "existed open: " << existed_open;
            EXPECT_EQ(ModeOf(Path() + "-wal"), 0600u) << "existed open: " << existed_open;
        }
        umask(old_mask);
    }
}

TEST_F(HistoryTest, EventsAndDevicesReadBackAsWritten) {
    {
        HistoryWriter writer(Path());
        writer.StartRun(100);
        writer.MarkSettled(150);
        DeviceMemory a;
        a.mac = kA;
        a.model = "TALVO_JX";
        a.reboots = 3;
        a.reachable = false;
        a.state_since = 400;
        a.first_seen = 100;
        ASSERT_TRUE(writer.Commit({DeviceEvent(200, kA, kOnline), DeviceEvent(300, kB, kOnline),
                                   Action(350, {kA, kB}), DeviceEvent(400, kA, kOffline)},
                                  {a}, 500));
        EXPECT_EQ(writer.EventsWritten(), 4u);
    }
    // A second writer on the same file reads the device memory back from disk.
    HistoryWriter again(Path());
    std::vector<DeviceMemory> devices = again.Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].reboots, 3);
    EXPECT_EQ(devices[0].reachable, false);
    EXPECT_EQ(devices[0].state_since, 400);
    EXPECT_FALSE(devices[0].removed.has_value());

    std::unique_ptr<Database> db = OpenHistoryReader(Path());
    EventsQuery latest;
    latest.limit = 2;
    // With only a limit, the latest two events come back, oldest first. With since 300, the first
    // two from 300 on come back instead.
    EXPECT_EQ(Times(FleetEvents(*db, latest)), (std::vector<std::int64_t>{350, 400})) << "the latest, oldest first";
    EventsQuery since;
    since.since = 300;
    since.limit = 2;
    EXPECT_EQ(Times(FleetEvents(*db, since)), (std::vector<std::int64_t>{300, 350})) << "from since on";
    EventsQuery all;
    std::vector<Event> of_b = DeviceEvents(*db, kB, all);
    // The action at 350 named B among its devices, so it belongs to B's events next to B's own
    // online at 300.
    ASSERT_EQ(Times(of_b), (std::vector<std::int64_t>{300, 350})) << "its events and the actions on it";
    EXPECT_EQ(of_b[1].op, "admin");
    EXPECT_EQ(of_b[1].devices.size(), 2u);

    // The watched interval begins at the settle time 150, not at the run start 100, and ends at
    // the last commit, 500.
    std::vector<Interval> watched = WatchedIntervals(*db, 0, 1000);
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].begin, 150);
    EXPECT_EQ(watched[0].end, 500);
    std::vector<DeviceTimeline> timelines = Timelines(*db, 250, 1000, {kA});
    ASSERT_EQ(timelines.size(), 1u);
    // From 250, A's online at 200 is carried in as its state, followed by the offline at 400.
    // Watched time ends at 500, so unreachable is 400..500 = 100 ms.
    ASSERT_EQ(timelines[0].changes.size(), 2u) << "the state before the window, and the change in it";
    EXPECT_EQ(timelines[0].changes[0].reach, Reach::Up);
    EXPECT_EQ(ComputeAvailability(timelines[0], watched, 250, 1000).unreachable_ms, 100);
}

// Cutoff 50. Of the seven events, five are deleted: A's online at 10 and reboot at 25, B's online
// and removal, and the action at 40. A's offline at 20 stays as its last state before the cutoff,
// and the 60 event stays.
TEST_F(HistoryTest, RetentionKeepsEachDevicesLatestState) {
    HistoryWriter writer(Path());
    writer.StartRun(0);
    writer.MarkSettled(0);
    DeviceMemory gone;
    gone.mac = kB;
    gone.removed = 30;
    ASSERT_TRUE(writer.Commit({DeviceEvent(10, kA, kOnline), DeviceEvent(20, kA, kOffline), DeviceEvent(25, kA, kReboot),
                               DeviceEvent(10, kB, kOnline), DeviceEvent(30, kB, kRemoved), Action(40, {kA}),
                               DeviceEvent(60, kA, kOnline)},
                              {gone}, 100));
    EXPECT_EQ(writer.DeleteOlderThan(50), 5);
    std::unique_ptr<Database> db = OpenHistoryReader(Path());
    EventsQuery all;
    EXPECT_EQ(Times(FleetEvents(*db, all)), (std::vector<std::int64_t>{20, 60}))
        << "A's offline stays: it says how A was until 60";
    EXPECT_EQ(db->QueryInt("SELECT count(*) FROM action_devices"), 0) << "the action's devices went with it";
    // B's memory row was removed at 30, before the cutoff 50, so it goes too.
    EXPECT_EQ(db->QueryInt("SELECT count(*) FROM devices"), 0) << "B was removed before the cutoff";
    EXPECT_EQ(WatchedIntervals(*db, 0, 1000).size(), 1u) << "the current run stays";
}

// The first writer creates the file at the latest schema in WAL mode, and Migrate on it changes
// nothing. A user_version of 99, newer than the code knows, makes the next writer move the file
// aside and start a new one at the same path.
TEST_F(HistoryTest, MigratesOnceAndMovesANewerSchemaAside) {
    { HistoryWriter first(Path()); }
    {
        std::unique_ptr<Database> db = Database::Open(Path(), false);
        EXPECT_EQ(db->QueryInt("PRAGMA user_version"), LatestSchemaVersion());
        Statement mode = db->Prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "wal");
        Migrate(*db); // nothing to do
        db->Exec("PRAGMA user_version = 99");
    }
    HistoryWriter writer(Path());
    EXPECT_EQ(BadFiles(folder_.Path()).size(), 1u);
    EXPECT_EQ(writer.Path(), Path());
    EXPECT_TRUE(writer.Commit({DeviceEvent(1, kA, kOnline)}, {}, 2));
}

TEST_F(HistoryTest, ADamagedFileIsMovedAsideAndANewOneStarted) {
    struct Case {
        const char *what;
        std::string content;
    };
    // The 16-byte SQLite magic string, including its NUL, plus 84 filler bytes makes a full
    // 100-byte header, so the file looks like SQLite until its pages are read.
    std::string header_only = std::string("SQLite format 3") + '\0' + std::string(84, '\x7f');
    const Case cases[] = {
        {"no database at all", "this is no database, only text that someone wrote here\n"},
        {"a header and garbage", header_only + std::string(8000, 'x')},
    };
    for (const Case &c : cases) {
        // Clears the previous case's moved file, so the count of one refers to this case alone.
        for (const std::string &bad : BadFiles(folder_.Path())) std::filesystem::remove(folder_.Path() / bad);
        folder_.Write(kHistoryFileName, c.content);
        HistoryWriter writer(Path());
        std::vector<std::string> bad = BadFiles(folder_.Path());
        ASSERT_EQ(bad.size(), 1u) << c.what;
        // The moved file keeps its content byte for byte.
        EXPECT_EQ(folder_.Read(bad[0]), c.content) << c.what << ": kept as it was";
        EXPECT_TRUE(writer.Commit({DeviceEvent(1, kA, kOnline)}, {}, 2)) << c.what;
        EXPECT_EQ(writer.EventsWritten(), 1u);
    }
}

} // namespace
} // namespace talvod
