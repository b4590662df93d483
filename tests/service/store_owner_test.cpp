// The lock file that gives one store folder one owner.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "store_owner/store_owner.h"
#include "temp_dir.h"

namespace talvo {
namespace {

// Another process that holds the folder until it is killed.
pid_t HoldInChild(const std::string &dir, const std::string &url) {
    // The pipe makes the parent wait until the child has tried its claim. The child writes '1'
    // when it holds the folder or '0' when it does not, then pauses forever, so the claim lasts
    // until the process is killed. A pipe failure, a failed read or a '0' all return -1.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        std::string error;
        std::unique_ptr<StoreClaim> claim = StoreClaim::Take(dir, url, error);
        char held = claim ? '1' : '0';
        // _exit skips the exit handlers that the forked copy of the test process would otherwise
        // run.
        if (write(ready[1], &held, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char held = '0';
    if (read(ready[0], &held, 1) != 1 || held != '1') pid = -1;
    close(ready[0]);
    return pid;
}

TEST(StoreOwnerTest, OneOwnerAtATimeAndNoneAfterItDied) {
    korvel::testing::TempDir folder;
    const std::string dir = folder.Path().string();
    EXPECT_FALSE(FindStoreOwner(dir).has_value());

    pid_t holder = HoldInChild(dir, "http://127.0.0.1:8740");
    ASSERT_GT(holder, 0);
    std::optional<StoreOwner> owner = FindStoreOwner(dir);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->pid, holder);
    EXPECT_EQ(owner->api_url, "http://127.0.0.1:8740");
    EXPECT_EQ(DescribeOwner(*owner, dir),
              "talvod (process " + std::to_string(holder) + ") owns the store files in " + dir +
                  "; reach it at http://127.0.0.1:8740");
    std::string error;
    // While the holder lives, a second claim fails and error names the holder's pid.
    EXPECT_EQ(StoreClaim::Take(dir, "http://127.0.0.1:9999", error), nullptr);
    EXPECT_NE(error.find("another talvod (process " + std::to_string(holder) + ")"), std::string::npos) << error;

    kill(holder, SIGKILL);
    // Reaping first makes sure the holder is gone before the lock is checked.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File(kStoreLockName))) << "a killed owner leaves its file";
    EXPECT_FALSE(FindStoreOwner(dir).has_value()) << "but no lock";
    {
        std::unique_ptr<StoreClaim> claim = StoreClaim::Take(dir, "http://127.0.0.1:9999", error);
        ASSERT_NE(claim, nullptr) << error;
        EXPECT_NE(folder.Read(kStoreLockName).find("api http://127.0.0.1:9999"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File(kStoreLockName))) << "a clean stop removes it";
}

} // namespace
} // namespace talvo
