#include "WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Failure = WholeFile::Failure;

class WholeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another run of the suite may be under way on the same machine.
        m_dir = fs::path(::testing::TempDir()) / ("velmora-whole-file-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const char* name, const std::string& bytes) const
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

// Regular files are read up to the limit; everything else is refused
// before a byte of it is read, and at once: a FIFO without a writer, a
// device that never ends, a file whose size alone is past the limit.
TEST_F(WholeFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    const std::string fifo = (m_dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = write("sparse", "");
    ASSERT_EQ(::truncate(sparse.c_str(), 1 << 30), 0);
    struct Case {
        std::string path;
        Failure failure;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {write("small", "abc\n"), Failure::None, "abc\n", ""},
        {write("empty", ""), Failure::None, "", ""},
        {write("at-limit", std::string(1024, 'x')), Failure::None, std::string(1024, 'x'), ""},
        {write("past-limit", std::string(1025, 'x')), Failure::TooLarge, "",
         "larger than the 1 KiB allowed for a test file"},
        {sparse, Failure::TooLarge, "", "larger than the 1 KiB allowed for a test file"},
        {(m_dir / "missing").string(), Failure::System, "", "no such file or directory"},
        {m_dir.string(), Failure::System, "", "is a directory"},
        {fifo, Failure::NotAFile, "", "not a regular file"},
        {"/dev/zero", Failure::NotAFile, "", "not a regular file"},
        {"/dev/urandom", Failure::NotAFile, "", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WholeFile file = ReadWholeFile(c.path, 1024);
        EXPECT_EQ(file.failure, c.failure);
        EXPECT_EQ(file.ok(), c.failure == Failure::None);
        EXPECT_EQ(file.bytes, c.bytes);
        EXPECT_EQ(file.reason(1024, "a test file"), c.reason);
    }
}

// Files the kernel makes as they are read state no size; the limit holds
// for what they give.
TEST_F(WholeFiles, FileThatStatesNoSizeIsReadToItsEndOrToTheLimit)
{
    const WholeFile status = ReadWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.ok());
    EXPECT_NE(status.bytes.find("Name:"), std::string::npos);
    EXPECT_EQ(ReadWholeFile("/proc/self/status", 16).failure, Failure::TooLarge);
}

// A stream (standard input) is read to its end, and refused once it gives
// more than the limit: an endless one ends there.
TEST_F(WholeFiles, StreamIsReadToItsEndOrRefusedPastTheLimit)
{
    const std::string small = write("small", "{}\n");
    const int smallFd = ::open(small.c_str(), O_RDONLY);
    ASSERT_GE(smallFd, 0);
    const WholeFile read = ReadWholeStream(smallFd, 1024);
    ::close(smallFd);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, "{}\n");

    const int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    const WholeFile endless = ReadWholeStream(zero, 1 << 20);
    ::close(zero);
    EXPECT_EQ(endless.failure, Failure::TooLarge);
    EXPECT_TRUE(endless.bytes.empty());
    EXPECT_EQ(endless.reason(1 << 20, "a scene file"), "larger than the 1 MiB allowed for a scene file");
}

}
