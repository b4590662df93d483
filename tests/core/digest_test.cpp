/*
 * Checks the digest helpers in three ways. Text digests are compared against fixed hex strings.
 * File digests are compared against in-memory digests of the same bytes, at sizes around 1024
 * bytes and well beyond. The exported ZR_QM_CalcFileMD5 is checked too; it needs ZR_QM_Init to
 * have run, and the tests show it writes nothing into its output buffer when it fails.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "korvel.h"
#include "temp_dir.h"

namespace {

using korvel::testing::TempDir;

// Converts the digest to a std::string. The string constructor reads up to the terminator that
// TextDigest writes into the kDigestSize buffer.
std::string OfText(const char *text) {
    char digest[korvel::kDigestSize];
    korvel::TextDigest(text, digest);
    return digest;
}

TEST(DigestTest, Rfc1321Suite) {
    struct Case {
        const char *text;
        const char *md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) EXPECT_EQ(OfText(c.text), c.md5) << '"' << c.text << '"';
    // A null text must give the same digest as the empty text, so callers need not check for null
    // first.
    EXPECT_EQ(OfText(nullptr), OfText(""));
}

TEST(DigestTest, FilesAreDigestedWhole) {
    TempDir dir;
    // The sizes cover an empty file, one byte, one byte below, at and above 1024, and a file many
    // times that size. Each file's digest must equal the digest of the same bytes held in memory.
    for (size_t size : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{70000}}) {
        std::string content;
        // Byte i is i*7+3 cut to a char. For example, i = 40 gives 283, which is stored as 27. The
        // content therefore varies over 256 positions rather than repeating a short run.
        for (size_t i = 0; i < size; ++i) content.push_back(static_cast<char>(i * 7 + 3));
        std::string path = dir.Write("file" + std::to_string(size), content);
        char from_file[korvel::kDigestSize];
        char from_data[korvel::kDigestSize];
        // ASSERT ends the test here, because comparing an unwritten from_file buffer would read
        // unset memory.
        ASSERT_EQ(korvel::FileDigest(path.c_str(), from_file), 0);
        korvel::DataDigest(content.data(), content.size(), from_data);
        EXPECT_STREQ(from_file, from_data) << size << " bytes";
    }
}

class CalcFileMd5Test : public ::testing::Test {
protected:
    // Each test starts the manager, since the frame tests show that ZR_QM_CalcFileMD5 answers
    // ZR_QM_ERR_NOT_INIT without one.
    void SetUp() override { ASSERT_EQ(ZR_QM_Init(), 0); }
    void TearDown() override { ZR_QM_DeInit(); }
    korvel::testing::WorkingDirectory cwd_;
};

TEST_F(CalcFileMd5Test, DigestOfAFile) {
    std::string path = cwd_.Write("image.bin", "abc");
    // The buffer holds 33 bytes: 32 hex digits plus the terminator. The file holds "abc", so its
    // digest must equal the text digest of "abc" above.
    char md5[33] = {0};
    EXPECT_EQ(ZR_QM_CalcFileMD5(md5, path.c_str()), 0);
    EXPECT_STREQ(md5, "900150983cd24fb0d6963f7d28e17f72");
}

// A missing file and a folder both give -1, while a null path or null buffer gives
// ZR_QM_ERR_PARAM. In every case the buffer keeps what it held before.
TEST_F(CalcFileMd5Test, FailuresLeaveTheBufferUnchanged) {
    char md5[33] = "untouched";
    EXPECT_EQ(ZR_QM_CalcFileMD5(md5, cwd_.File("missing.bin").c_str()), -1);
    EXPECT_STREQ(md5, "untouched");
    EXPECT_EQ(ZR_QM_CalcFileMD5(md5, cwd_.Path().string().c_str()), -1) << "a folder is no file";
    EXPECT_STREQ(md5, "untouched");
    EXPECT_EQ(ZR_QM_CalcFileMD5(md5, nullptr), ZR_QM_ERR_PARAM);
    EXPECT_EQ(ZR_QM_CalcFileMD5(nullptr, "x"), ZR_QM_ERR_PARAM);
    EXPECT_STREQ(md5, "untouched");
}

} // namespace
