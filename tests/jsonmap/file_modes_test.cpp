// Store files and POSIX file modes: a written file is the owner's alone, and a
// folder that refuses the write keeps the old file whole.
#include "jsonmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "temp_dir.h"
#include "title_record.h"

namespace {

using korvel::testing::kTitle;
using korvel::testing::TempDir;
using korvel::testing::Title;

TEST(JsonMapFileModesTest, WrittenFileIsTheOwnersAlone) {
    TempDir dir;
    std::string path = dir.Write("store.ini", "old content");
    Title record{};
    std::strcpy(record.title, "new");
    ASSERT_EQ(JsonObj2File(path.c_str(), kTitle, &record), 0);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(JsonMapFileModesTest, FailedWriteLeavesTheOldFileWhole) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    std::string path = dir.Write("store.ini", "old content");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
    Title record{};
    EXPECT_LT(JsonObj2File(path.c_str(), kTitle, &record), 0);
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(dir.Read("store.ini"), "old content");
}

} // namespace
