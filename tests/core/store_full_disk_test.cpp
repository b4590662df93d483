// Saves on a full disk, on a small memory file system of the test's own: the
// old file stays whole, the cause is logged, and the change held in memory
// is written once there is room again (next change, or stop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library_fixture.h"
#include "log_capture.h"
#include "private_mounts.h"

namespace {

using namespace korvel::testing;
namespace fs = std::filesystem;

constexpr size_t kDiskBytes = 1024 * 1024;
const char kFiller[] = "filler";

class StoreFullDiskTest : public LibraryTest {
protected:
    void SetUp() override {
        std::string why;
        if (!PrivateMountsAvailable(&why)) GTEST_SKIP() << why;
        disk_ = std::make_unique<SmallFileSystem>(cwd_.Path().string(), kDiskBytes);
        ASSERT_TRUE(disk_->Mounted());
        ASSERT_EQ(chdir(cwd_.Path().c_str()), 0); // into the new file system
        Start();
        std::vector<DeviceInfo> records;
        for (int i = 1; i <= 20; ++i) {
            char mac[18];
            std::snprintf(mac, sizeof mac, "aa:bb:cc:00:00:%02d", i);
            records.push_back(Record(mac));
        }
        Manage(records);
        Login();
    }

    void TearDown() override {
        LibraryTest::TearDown();
        if (chdir("/") != 0) ADD_FAILURE() << "chdir";
        disk_.reset();
    }

    void Fill() { FillDisk(cwd_.Path().string(), kFiller); }
    void Free() { fs::remove(cwd_.File(kFiller)); }

    bool TemporaryFilesLeft() {
        for (const auto &entry : fs::directory_iterator(cwd_.Path()))
            if (entry.path().filename().string().find(".tmp.") != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<SmallFileSystem> disk_;
};

TEST_F(StoreFullDiskTest, AChangeOnAFullDiskIsWrittenWithTheNextChange) {
    const std::string devices = cwd_.Read("DevsInfo.ini");
    Fill();
    LogCapture log;
    EXPECT_EQ(ZR_QM_SaveDevAlias("aa:bb:cc:00:00:07", "Hall"), 0); // the export's result stays
    EXPECT_TRUE(log.Contains("JsonObj2File failed, write DevsInfo.ini failed: No space left on device.\n"));
    EXPECT_TRUE(log.Contains("DevsInfo.ini keeps changes that are not written yet"));
    EXPECT_EQ(cwd_.Read("DevsInfo.ini"), devices); // the old file is whole
    EXPECT_FALSE(TemporaryFilesLeft());

    Free();
    log.Clear();
    ASSERT_EQ(ZR_QM_AddDevGroup("Floor 2"), 0); // a change of another store
    EXPECT_NE(cwd_.Read("DevsInfo.ini").find("\"Device_Alias\":\t\"Hall\""), std::string::npos);
    EXPECT_NE(cwd_.Read("GroupsInfo.ini").find("Floor 2"), std::string::npos);
    EXPECT_FALSE(log.Contains("failed"));
}

TEST_F(StoreFullDiskTest, ChangesOnAFullDiskAreWrittenAtStop) {
    Fill();
    EXPECT_EQ(ZR_QM_SaveDevAlias("aa:bb:cc:00:00:03", "Lobby"), 0);
    EXPECT_EQ(ZR_QM_AddUser("bob", "secret", 2), 0);
    EXPECT_EQ(ZR_QM_AddDevGroup("Annex"), 0);
    EXPECT_EQ(cwd_.Read("AccountInfo.ini").find("bob"), std::string::npos);
    Free();
    ZR_QM_DeInit(); // the account store is written at stop only when a save of it failed

    Start();
    EXPECT_EQ(ZR_QM_Login("bob", "secret"), 2);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Annex"}));
    DeviceInfo info{};
    ASSERT_EQ(ZR_QM_GetDeviceInfo("aa:bb:cc:00:00:03", &info), 0);
    EXPECT_STREQ(info.Device_Alias, "Lobby");
}

// Still full at stop: the change is lost, but every file stays whole and the
// next start loads what was written before.
TEST_F(StoreFullDiskTest, ADiskStillFullAtStopLeavesTheOldStoresWhole) {
    ASSERT_EQ(ZR_QM_SaveDevAlias("aa:bb:cc:00:00:01", "Before"), 0);
    Fill();
    ASSERT_EQ(ZR_QM_SaveDevAlias("aa:bb:cc:00:00:01", "After"), 0);
    ZR_QM_DeInit();
    Free();
    EXPECT_FALSE(TemporaryFilesLeft());

    LogCapture log;
    Start();
    EXPECT_EQ(ManagedDevices().size(), 20u);
    DeviceInfo info{};
    ASSERT_EQ(ZR_QM_GetDeviceInfo("aa:bb:cc:00:00:01", &info), 0);
    EXPECT_STREQ(info.Device_Alias, "Before");
    EXPECT_FALSE(log.Contains("did not load whole"));
}

} // namespace
