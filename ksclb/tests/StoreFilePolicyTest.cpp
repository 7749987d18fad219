// How the stores of the suite write their files where others share them: ini (ini_write_string),
// mini (mini_open, mini_write_string, mini_close), env (CKSEnv::WriteFile) and the registry store
// (RegSetString), and a copy over the file (fio_copy). Each keeps what the file is - its other names, its owner and group - writes a
// file in a folder that takes no new file, and refuses a file its writer may not write.
#include "ksclb/tests/StoreWriters.h"
#include "ksclb/KSEnv.h"
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "platform/file/StoreLock.h"
#include "platform/file/testing/FileIdentityFakes.h"
#include "platform/win/Registry.h"
#include "platform/win/testing/ConcurrentProcesses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ksclb::test;

namespace {

namespace fs = std::filesystem;

const uid_t kNobody = platform::file::testing::NobodyUser();
const gid_t kNogroup = platform::file::testing::NobodyGroup();
using ksclb::test::kSuiteKey;

struct Store {
    const char* name;
    const char* fileName;
    std::string contents; // a file of the store that holds the value "old"
    // Writes the value "new" into the store at the path: 0, or the writer's failure (ini: its
    // status; the others 1).
    std::function<int(const std::string&)> write;
    int refused; // the failure of a refused write
    // The store is the one that an environment variable names (KS_REGISTRY_FILE): taken only where
    // no other user than the writer and root may change the file or a folder above it, which no
    // situation below gives (each has a file or folder that others may write).
    bool namedByEnvironment = false;
};

using ksclb::test::WriteEnv;
using ksclb::test::WriteIni;
using ksclb::test::WriteMini;
using ksclb::test::WriteRegistry;

using ksclb::test::WriteCopy;

const Store kStores[] = {
    {"ini", "ks.ksini", "[s]\nk=old", WriteIni, EACCES},
    {"mini", "ks.ksini", "[s]\nk=old", WriteMini, 1},
    {"env", "data.env", "[s]\n  k =old\n", WriteEnv, 1},
    {"registry", "registry.reg",
     "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\r\n"
     "\"k\"=\"old\"\r\n",
     WriteRegistry, 1, true},
    {"copy", "data.bin", "old", WriteCopy, EACCES},
};

// Runs the write as the user nobody (group nogroup) when this test runs as root, else as this
// user: the writer's result, or 100 when the rights could not be dropped.
int WriteAs(const Store& store, const std::string& path)
{
    // The writer's own state folder, where it journals a file written in place.
    const std::string state = fs::path(path).parent_path().parent_path() / "state";
    fs::create_directories(state);
    if (::geteuid() == 0)
        (void)::chown(state.c_str(), kNobody, kNogroup);
    return platform::file::testing::RunAsNobody([&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        return store.write(path);
    });
}

struct stat Status(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

bool HoldsNew(const std::string& path)
{
    return ReadFile(path).find("new") != std::string::npos;
}

struct Situation {
    const char* what;
    bool needsRoot;       // files of other users, a writer that is another user
    mode_t folderMode;    // the folder, root's
    uid_t fileOwner;      // root: 0
    gid_t fileGroup;
    mode_t fileMode;
    bool hardLink;        // the file has a second name
    bool written;         // else refused unchanged
};

const Situation kSituations[] = {
    // A group-writable file in root's folder that takes no new file, written by a group member.
    {"shared installation", true, 0755, 0, kNogroup, 0664, false, true},
    // Both names see the new value.
    {"hard links", true, 0777, kNobody, kNogroup, 0644, true, true},
    // root's file in a folder that everybody may write keeps its owner and group.
    {"owner kept", true, 0777, 0, kNogroup, 0664, false, true},
    // The writer's own read-only file.
    {"read-only target", false, 0777, kNobody, kNogroup, 0444, false, false},
};

TEST(StoreFilePolicy, EveryStoreKeepsWhatTheFileIs)
{
    const bool root = IsRoot();
    for (const Situation& s : kSituations) {
        if (s.needsRoot && !root) {
            std::printf("skipped (needs root): %s\n", s.what);
            continue;
        }
        for (const Store& store : kStores) {
            SCOPED_TRACE(std::string(s.what) + ", " + store.name);
            TempDir dir;
            ::chmod(dir.Path().c_str(), 0755);
            const std::string source = dir.File("copy-source");
            WriteFile(source, "new");
            ::chmod(source.c_str(), 0644);
            const std::string folder = dir.MakeDir("folder");
            ::chmod(folder.c_str(), s.folderMode);
            const std::string file = folder + "/" + store.fileName;
            const std::string second = dir.File("second-name");
            WriteFile(file, store.contents);
            if (root) {
                ASSERT_EQ(::chown(file.c_str(), s.fileOwner, s.fileGroup), 0);
            }
            ASSERT_EQ(::chmod(file.c_str(), s.fileMode), 0);
            if (s.hardLink)
                fs::create_hard_link(file, second);
            const struct stat before = Status(file);

            const int result = WriteAs(store, file);
            const struct stat after = Status(file);
            const bool written = s.written && !store.namedByEnvironment;
            if (written) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(HoldsNew(file)) << ReadFile(file);
            } else {
                EXPECT_EQ(result, store.refused);
                EXPECT_EQ(ReadFile(file), store.contents);
            }
            if (s.hardLink && written) {
                EXPECT_TRUE(HoldsNew(second)) << ReadFile(second);
            }
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
                << "nothing left beside the file";
        }
    }
}

// Under a file size limit smaller than the new file, every store writer fails and keeps the file
// by rename as in place (the file with a second name): never ended by SIGXFSZ halfway.
TEST(StoreFilePolicy, AFileSizeLimitFailsTheWriteAndKeepsTheFile)
{
    for (const bool inPlace : {false, true}) {
        for (const Store& store : kStores) {
            SCOPED_TRACE(std::string(store.name) + (inPlace ? ", in place" : ", by rename"));
            TempDir dir;
            WriteFile(dir.File("copy-source"), "new");
            const std::string folder = dir.MakeDir("folder");
            const std::string file = folder + "/" + store.fileName;
            WriteFile(file, store.contents);
            if (inPlace)
                fs::create_hard_link(file, dir.File("second-name"));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_DFL);
                const rlimit limit{2, 2}; // smaller than every new file
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::_exit(store.write(file) == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(ReadFile(file), store.contents);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
                << "nothing left beside the file";
        }
    }
}

// A cache of a store (mini, env) in four steps: made, a read of the file (mini: of a section that
// it unloaded, env: ReadFile), a change, and its write back into the file (true: written).
class Cache {
public:
    virtual ~Cache() = default;
    virtual void Read() = 0;
    virtual void Change() = 0;
    virtual bool Close() = 0;
    // The mini handle, for its changes through the ini writers; null for other caches.
    virtual MINI_HANDLE Mini() { return nullptr; }
};

class MiniCache : public Cache {
public:
    explicit MiniCache(const std::string& path) : m_h(mini_open(nullptr, path.c_str(), 0)) {}
    ~MiniCache() override { mini_close_ex(&m_h); }
    // The section is looked up in the file again.
    void Read() override
    {
        (void)mini_unload_one_section(m_h, "s");
        (void)mini_get_string(m_h, "s", "k", nullptr, nullptr);
    }
    void Change() override { EXPECT_EQ(mini_write_string(m_h, "s", "k", "new"), 0); }
    bool Close() override { return mini_close(&m_h) == 1; }
    MINI_HANDLE Mini() override { return m_h; }

private:
    MINI_HANDLE m_h;
};

class EnvCache : public Cache {
public:
    explicit EnvCache(const std::string& path) : m_path(path), m_env(KS::CKSEnv::CreateEnv(0, nullptr)) {}
    ~EnvCache() override { KS::CKSEnv::DestroyEnv(m_env, false); }
    void Read() override { (void)m_env->ReadFile(m_path.c_str(), KS::CKSEnv::ENV_READ_AUTO); }
    void Change() override { EXPECT_EQ(m_env->SetString("s", "k", "new"), KS::KSENV_OK); }
    bool Close() override { return m_env->WriteFile(m_path.c_str(), true); }

private:
    std::string m_path;
    KS::CKSEnv* m_env;
};

struct CacheStore {
    const char* name;
    std::string contents; // a file of the store that holds "old"
    std::function<std::unique_ptr<Cache>(const std::string&)> make;
};

const CacheStore kCacheStores[] = {
    {"mini", "[s]\nk=old", [](const std::string& path) { return std::make_unique<MiniCache>(path); }},
    {"env", "[s]\n  k =old\n", [](const std::string& path) { return std::make_unique<EnvCache>(path); }},
};

// Another program's change of the store: a section of its own, written by the ini writer, which
// puts a new file in the old one's place.
void WriteTheirs(const std::string& path, const char* key = "k")
{
    ASSERT_EQ(ini_write_string(path.c_str(), "theirs", key, "1"), 0);
}

using platform::file::testing::InodeOf;

// Replaces the file twice by the other program's change, and again, until the file system has
// given the file that was read its inode number back: false when it never did.
bool ReplaceUntilInodeReused(const std::string& path, ino_t read)
{
    return platform::file::testing::ReplaceUntilInodeReused(path, read, [&] {
        WriteTheirs(path);
        WriteTheirs(path, "k2");
    });
}

// Holds a write lock of the whole file, as another writer in the middle of its change does.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &lock), 0);
    }
    ~HeldWriteLock() { ::close(m_fd); }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

private:
    int m_fd;
};

#if !defined(__SANITIZE_ADDRESS__)
// The process's address space limited to what it uses now and a little more, for the time of
// one call.
class AddressSpaceLimit {
public:
    AddressSpaceLimit()
    {
        ::malloc_trim(0); // free memory of earlier work, which the limit would leave usable
        ::getrlimit(RLIMIT_AS, &m_old);
        std::ifstream status("/proc/self/status");
        std::string line;
        unsigned long long used = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0)
                used = std::stoull(line.substr(7)) * 1024;
        }
        rlimit tight = m_old;
        tight.rlim_cur = used + (8u << 20);
        ::setrlimit(RLIMIT_AS, &tight);
        // Earlier work can leave large free holes inside the heap, which count as used but which
        // malloc hands out again without a new mapping: a big read could then succeed under the
        // limit. Take every such hole for the time of the call.
        m_taken.reserve(kMostHoles);
        while (m_taken.size() < kMostHoles) {
            void* hole = std::malloc(kHole);
            if (hole == nullptr)
                break;
            m_taken.push_back(hole);
        }
    }
    ~AddressSpaceLimit()
    {
        ::setrlimit(RLIMIT_AS, &m_old);
        for (void* hole : m_taken)
            std::free(hole);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    static constexpr size_t kHole = 16u << 20; // smaller holes cannot hold the file's text
    static constexpr size_t kMostHoles = 256;
    rlimit m_old {};
    std::vector<void*> m_taken;
};
#endif

// A cache writes what it holds back only into the file it read: never into another file that got
// the read file's inode number, nor after its read failed (it may lack what the file holds), and
// a cache that found no file only where there is still none. What the other program wrote stays.
// All of it also where the file system gives no handles and files are told apart by birth time,
// size and checksum.
TEST(StoreFilePolicy, CachesWriteBackOnlyIntoTheFileTheyRead)
{
    struct Case {
        const char* what;
        bool fileAtRead;    // a file of the store is there when the cache reads
        // What happens around the cache's read of the file: before it (returning what lasts
        // over the read), and after it.
        std::function<std::shared_ptr<void>(const std::string&)> aroundRead;
        std::function<void(const std::string&, Cache&, ino_t)> afterRead;
        bool written;       // the cache is written back
        const char* holds;  // what the file holds at the end
    };
    const Case cases[] = {
        {"the file it read, unchanged", true, nullptr, nullptr, true, "new"},
        {"no file, still none", false, nullptr, nullptr, true, "new"},
        {"the file replaced twice, its inode number reused", true, nullptr,
         [](const std::string& path, Cache&, ino_t read) {
             if (!ReplaceUntilInodeReused(path, read))
                 std::printf("the file system gave the inode number to no new file\n");
         },
         false, "theirs"},
        {"no file at the read, one made meanwhile", false, nullptr,
         [](const std::string& path, Cache&, ino_t) { WriteTheirs(path); }, false, "theirs"},
        {"the read failed: another writer held the lock", true,
         [](const std::string& path) { return std::make_shared<HeldWriteLock>(path); }, nullptr, false, "old"},
#if !defined(__SANITIZE_ADDRESS__)
        // The file has grown by 60 MiB (in place, the same file) when it is read. (AddressSanitizer
        // reserves far more address space than it uses and ends the process when a limit meets it.)
        {"the read failed: the address space was too small", true,
         [](const std::string& path) {
             std::ofstream(path, std::ios::app) << "\n[big]\n  v =" << std::string(60u << 20, 'x') << "\n";
             return std::make_shared<AddressSpaceLimit>();
         },
         nullptr, false, "old"},
#endif
    };
    for (const bool handles : {true, false}) {
        std::optional<platform::file::testing::NoFileHandles> noHandles;
        if (!handles)
            noHandles.emplace();
        for (const CacheStore& store : kCacheStores) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(store.name) + ": " + c.what + (handles ? "" : ", without handles"));
                TempDir dir;
                const std::string path = dir.File("store");
                if (c.fileAtRead)
                    WriteFile(path, store.contents);
                const ino_t read = InodeOf(path);
                const std::unique_ptr<Cache> cache = store.make(path);
                {
                    const std::shared_ptr<void> around = c.aroundRead ? c.aroundRead(path) : nullptr;
                    cache->Read();
                }
                if (c.afterRead)
                    c.afterRead(path, *cache, read);
                cache->Change();
                EXPECT_EQ(cache->Close(), c.written);
                EXPECT_NE(ReadFile(path).find(c.holds), std::string::npos) << ReadFile(path).substr(0, 200);
            }
        }
    }
}

// A mini handle that changes the file itself through the ini writers (deletes a loaded section)
// finds the section that another program added to the file after the open, and writes into it.
// The file has a second name, so that every writer writes it in place and it stays the file that
// the handle read.
TEST(StoreFilePolicy, AMiniHandleFindsSectionsAddedBesideItsOwnChangeOfTheFile)
{
    TempDir dir;
    const std::string path = dir.Write("store.ini", "[S]\na=1\n");
    fs::create_hard_link(path, dir.File("second-name"));
    MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ini_write_string(path.c_str(), "X", "k1", "1"), 0);
    EXPECT_EQ(mini_delete_section(h, "S"), 0);
    EXPECT_EQ(mini_write_string(h, "X", "k2", "2"), 0);
    EXPECT_EQ(mini_close(&h), 1);
    EXPECT_EQ(ReadFile(path), "[X]\nk1=1\nk2=2");
}

// A mini handle changes the file through the ini writers (deletes a section it does not hold),
// and another program puts a file of its own at the name right behind that writer, before the
// handle goes on: the handle goes on with the file its writer wrote, not with the other program's,
// so it writes nothing at mini_close and what the other program wrote into a section the handle
// holds stays.
TEST(StoreFilePolicy, AMiniHandleLeavesAFileReplacedRightBehindItsOwnIniChange)
{
    TempDir dir;
    const std::string path = dir.Write("store.ini", "[S]\na=1\n[T]\nb=2\n");
    MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mini_write_string(h, "T", "b", "mine"), 0);
    bool replaced = false;
    platform::file::SetStoreWrittenHook([&](const platform::file::HeldName&) {
        if (!replaced) {
            replaced = true; // before the other writer's own write comes here
            EXPECT_EQ(ini_write_string(path.c_str(), "T", "b", "theirs"), 0);
        }
    });
    EXPECT_EQ(mini_delete_section(h, "S"), 0);
    platform::file::SetStoreWrittenHook({});
    ASSERT_TRUE(replaced);
    EXPECT_EQ(mini_close(&h), 0);
    EXPECT_EQ(ReadFile(path), "[T]\nb=theirs\n");
}

// Caches of one store in processes of their own, each counting its own key up by read, change
// and write back: every write back that reports success is in the file at the end (a cache that
// lost its file to another writer meanwhile reports failure and counts nothing).
TEST(StoreFilePolicy, ConcurrentCachesLoseNoWriteThatSucceeded)
{
    constexpr int kWriters = 6;
    constexpr int kRounds = 150;
    struct Counter {
        const char* name;
        std::function<long(const std::string&, const std::string&)> count; // the key's new value, or -1
        std::function<long(const std::string&, const std::string&)> value;
    };
    const Counter counters[] = {
        {"mini",
         [](const std::string& path, const std::string& key) -> long {
             MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
             long value = 0;
             if (h == nullptr)
                 return -1;
             (void)mini_read_long(h, "s", key.c_str(), &value);
             if (mini_write_long(h, "s", key.c_str(), value + 1) != 0 || mini_close(&h) != 1)
                 return -1;
             return value + 1;
         },
         [](const std::string& path, const std::string& key) -> long {
             long value = 0;
             return ini_read_long(path.c_str(), "s", key.c_str(), &value) == 0 ? value : 0;
         }},
        {"env",
         [](const std::string& path, const std::string& key) -> long {
             KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
             (void)env->ReadFile(path.c_str(), KS::CKSEnv::ENV_READ_AUTO);
             long value = 0;
             (void)env->GetLong("s", key.c_str(), value);
             const bool written = env->SetLong("s", key.c_str(), value + 1) == KS::KSENV_OK &&
                                  env->WriteFile(path.c_str(), true);
             KS::CKSEnv::DestroyEnv(env, false);
             return written ? value + 1 : -1;
         },
         [](const std::string& path, const std::string& key) -> long {
             KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
             (void)env->ReadFile(path.c_str(), KS::CKSEnv::ENV_READ_AUTO);
             long value = 0;
             (void)env->GetLong("s", key.c_str(), value);
             KS::CKSEnv::DestroyEnv(env, false);
             return value;
         }},
    };
    for (const Counter& counter : counters) {
        SCOPED_TRACE(counter.name);
        TempDir dir;
        const std::string path = dir.File("store");
        const std::string results = dir.MakeDir("results");
        ASSERT_TRUE(platform::win::testing::RunInProcesses(kWriters, [&](int writer) {
            const std::string key = "k" + std::to_string(writer);
            long last = 0;
            for (int round = 0; round < kRounds; ++round) {
                const long value = counter.count(path, key);
                if (value >= 0)
                    last = value;
            }
            std::ofstream(results + "/" + key) << last;
            return true;
        }));
        for (int writer = 0; writer < kWriters; ++writer) {
            const std::string key = "k" + std::to_string(writer);
            // The last value that a successful write back put in the file is there.
            EXPECT_EQ(std::to_string(counter.value(path, key)), ReadFile(results + "/" + key)) << key;
        }
    }
}

} // namespace
