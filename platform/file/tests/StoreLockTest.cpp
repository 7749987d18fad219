#include "platform/file/StoreLock.h"

#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::file::CStoreLock;

TEST(StoreLock, LocksRegularFilesAndTheCreationOfMissingOnes)
{
    ks_test::TempFolder temp("ks-storelock");
    const fs::path file = temp.Path() / "store.ini";
    std::ofstream(file, std::ios::binary) << "[s]\nk=1\n";
    const fs::path readOnly = temp.Path() / "read-only.ini";
    std::ofstream(readOnly, std::ios::binary) << "x";
    ::chmod(readOnly.c_str(), 0444);
    const fs::path pipe = temp.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path link = temp.Path() / "link.ini";
    fs::create_symlink(file, link);

    struct Case {
        const char* name;
        fs::path path;
        int error;
        bool exists;
        int read; // the result of Read
        const char* content;
    } cases[] = {
        {"regular file", file, 0, true, 0, "[s]\nk=1\n"},
        {"link to it", link, 0, true, 0, "[s]\nk=1\n"},
        {"missing file", temp.Path() / "new.ini", 0, false, ENOENT, ""},
        {"missing folder", temp.Path() / "none" / "new.ini", ENOENT, false, ENOENT, ""},
        {"folder", temp.Path(), EISDIR, false, ENOENT, ""},
        {"named pipe", pipe, EINVAL, false, ENOENT, ""},
        {"device", "/dev/null", EINVAL, false, ENOENT, ""},
    };
    for (const Case& c : cases) {
        const CStoreLock lock(c.path.string());
        EXPECT_EQ(lock.Error(), c.error) << c.name;
        EXPECT_EQ(lock.Exists(), c.exists) << c.name;
        std::string content = "old";
        EXPECT_EQ(lock.Read(content, 1024), c.read) << c.name;
        EXPECT_EQ(content, c.content) << c.name;
    }
    const CStoreLock lock(file.string());
    std::string content;
    EXPECT_EQ(lock.Read(content, 5), EFBIG);
    EXPECT_EQ(content, "");
    if (::geteuid() != 0) { // root may write any file
        EXPECT_EQ(CStoreLock(readOnly.string()).Error(), EACCES);
    }
}

// Contents read from the locked file go only where that file still is: a file that another
// program put at the name after the lock was taken (one of its own, whose owner and permissions a
// new file would take, or a second name of it, which would be written in place) is not written,
// and stays as it was.
TEST(StoreLock, WritesOnlyWhereTheLockedFileStillIs)
{
    ks_test::TempFolder temp("ks-storelock");
    const fs::path file = temp.Path() / "store.ini";
    const fs::path theirs = temp.Path() / "theirs";
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "their file has a second name" : "their own file");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "private";
        ::chmod(file.c_str(), 0600);
        std::ofstream(theirs, std::ios::binary | std::ios::trunc) << "theirs";
        ::chmod(theirs.c_str(), 0644);
        const CStoreLock lock(file.string());
        ASSERT_EQ(lock.Error(), 0);
        std::string read;
        ASSERT_EQ(lock.Read(read, 1024), 0);
        if (secondName)
            fs::create_hard_link(theirs, temp.Path() / "their-second-name");
        fs::rename(theirs, file);
        platform::file::FileIdentity written;
        EXPECT_EQ(lock.Replace(read + " and more", written), ESTALE);
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
        fs::remove(temp.Path() / "their-second-name");
    }
}

TEST(StoreLock, ThreadsThatChangeOneFileLoseNoChange)
{
    // Two threads count in one file, each by reading it under the lock and putting a new file
    // in its place, so that each waits on a file that the other has replaced meanwhile.
    constexpr int kRounds = 200;
    ks_test::TempFolder temp("ks-storelock");
    const std::string file = (temp.Path() / "count").string();
    const auto count = [&] {
        for (int round = 0; round < kRounds; ++round) {
            const CStoreLock lock(file);
            std::string text;
            if (lock.Error() != 0 || (lock.Read(text, 100) != 0 && lock.Exists()))
                return;
            const int value = text.empty() ? 0 : std::stoi(text);
            if (platform::file::ReplaceFileAtomically(file, std::to_string(value + 1)) != 0)
                return;
        }
    };
    std::thread other(count);
    count();
    other.join();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::to_string(2 * kRounds));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

// A lock of the open file description that another holder takes on `length` bytes from `start`.
class OtherHolder {
public:
    OtherHolder(const fs::path& path, short type, off_t start, off_t length)
        : m_fd(::open(path.c_str(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &lock), 0);
    }
    ~OtherHolder() { ::close(m_fd); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

private:
    int m_fd;
};

// What other holders' locks do to a writer and a reader. A writer waits for the readers in (and
// gives up with ETIMEDOUT, also in errno); a reader steps back while a writer waits. The byte
// that tells readers that a writer waits (the last byte a lock can name) holds nobody up when a
// user who may only read the file takes a read lock there.
TEST(StoreLock, WritersGoFirstAndTheirSignCannotBeTakenByReaders)
{
    constexpr off_t kLast = std::numeric_limits<off_t>::max();
    struct Case {
        const char* what;
        short type;
        off_t start;
        off_t length;
        int writer; // the store lock's error
        int reader; // ReadRegularFile's
    } cases[] = {
        {"nobody", F_UNLCK, 0, 0, 0, 0},
        {"a reader in", F_RDLCK, 0, 1, ETIMEDOUT, 0},
        {"a read lock of the writers' sign", F_RDLCK, kLast, 1, 0, 0},
        // Readers step back for half their wait, then read: the contents are as they were, and a
        // writer held up itself keeps nobody out for longer.
        {"a writer waiting (its sign up)", F_WRLCK, kLast, 1, 0, 0},
    };
    ks_test::TempFolder temp("ks-storelock");
    const fs::path file = temp.Path() / "store.ini";
    std::ofstream(file, std::ios::binary) << "[s]\nk=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto holder = c.type == F_UNLCK ? nullptr : std::make_unique<OtherHolder>(file, c.type, c.start, c.length);
        std::string content;
        EXPECT_EQ(platform::file::ReadRegularFile(file.string(), content, 1024), c.reader);
        errno = 0;
        const CStoreLock lock(file.string());
        EXPECT_EQ(lock.Error(), c.writer);
        if (c.writer != 0) {
            EXPECT_EQ(errno, c.writer);
        }
    }
}

} // namespace
