// Caches on an overlay, the root file system of a container: a store that lies in the image's
// lower layer is copied up to the upper layer when it is first opened for writing (by the
// write-back's own lock, or by anyone else), which gives it a new birth time and keeps its inode
// number; an overlay gives no file handles. A copy-up is no change: the mini and env caches
// write back into a file that only moved to the upper layer, and still refuse one that was
// rewritten or replaced since they read it. Run on a real overlay, mounted in a private mount
// namespace of a child (root only).
#include "ksclb/KSEnv.h"
#include "ksclb/ksclb.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOld = "[s]\nk=old\n";

// Exit codes of the child beside the body's own (0 or 1).
constexpr int kNoNamespace = 90;
constexpr int kNoMount = 91;

// The layers of one overlay in `base`: the lower layer holds the store.
struct Layers {
    fs::path lower, upper, work, merged;
    explicit Layers(const fs::path& base)
        : lower(base / "lower"), upper(base / "upper"), work(base / "work"), merged(base / "merged")
    {
        for (const fs::path& folder : {lower, upper, work, merged})
            fs::create_directories(folder);
    }
};

// Runs `body` (its result 0 or 1 is the child's exit code) in a child with a mount namespace of
// its own, in which the layers are mounted as an overlay at `merged`.
int InOverlay(const Layers& layers, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoNamespace);
        const std::string options = "lowerdir=" + layers.lower.string() + ",upperdir=" + layers.upper.string() +
                                    ",workdir=" + layers.work.string();
        if (::mount("overlay", layers.merged.c_str(), "overlay", 0, options.c_str()) != 0)
            ::_exit(kNoMount);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A cache that reads the store, is changed, and writes back after `between` has done its part
// to the file: true when the write-back reports success.
using Cache = std::function<bool(const std::string& path, const std::function<void()>& between)>;

bool MiniWritesBack(const std::string& path, const std::function<void()>& between)
{
    MINI_HANDLE h = mini_open(nullptr, path.c_str(), 0);
    if (h == nullptr || mini_write_string(h, "s", "k", "new") != 0)
        return false;
    between();
    return mini_close(&h) == 1;
}

bool EnvWritesBack(const std::string& path, const std::function<void()>& between)
{
    KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
    bool written = env->ReadFile(path.c_str(), KS::CKSEnv::ENV_READ_AUTO) == KS::KSENV_OK &&
                   env->SetString("s", "k", "new") == KS::KSENV_OK;
    if (written) {
        between();
        written = env->WriteFile(path.c_str(), false);
    }
    KS::CKSEnv::DestroyEnv(env, false);
    return written;
}

void Write(const std::string& path, const std::string& text, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream(path, std::ios::binary | mode) << text;
}

struct Change {
    const char* what;
    // Done to the store (by another program) between the cache's read and its write-back.
    std::function<void(const std::string& path)> change;
    bool writtenBack;
};

const Change kChanges[] = {
    {"none: the write-back's own lock copies the file up", [](const std::string&) {}, true},
    {"copied up by another program that opened it for writing",
     [](const std::string& path) { ::close(::open(path.c_str(), O_WRONLY | O_CLOEXEC)); }, true},
    {"copied up and rewritten in place, the same size, other bytes",
     [](const std::string& path) { Write(path, "[s]\nk=odd\n", std::ios::in | std::ios::out); }, false},
    {"replaced by a new file with the same bytes",
     [](const std::string& path) {
         Write(path + ".new", kOld);
         fs::rename(path + ".new", path);
     },
     false},
};

struct NamedCache {
    const char* name;
    const char* fileName;
    Cache writesBack;
};

const NamedCache kCaches[] = {
    {"mini", "store.ini", MiniWritesBack},
    {"env", "store.env", EnvWritesBack},
};

TEST(CacheOnOverlay, WritesBackWhereOnlyTheLayerChangedAndRefusesAChangedFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: an overlay is mounted in a mount namespace of its own";
    for (const NamedCache& cache : kCaches) {
        for (const Change& c : kChanges) {
            SCOPED_TRACE(std::string(cache.name) + ", changed meanwhile: " + c.what);
            ks_test::TempFolder temp("ks-overlay");
            const Layers layers(temp.Path());
            Write((layers.lower / cache.fileName).string(), cache.name == std::string("env") ? "[s]\n  k =old\n" : kOld);
            const std::string path = (layers.merged / cache.fileName).string();
            const int result = InOverlay(layers, [&] {
                struct stat before {};
                if (::stat(path.c_str(), &before) != 0)
                    return 2;
                const bool written = cache.writesBack(path, [&] { c.change(path); });
                return written ? 0 : 1;
            });
            ASSERT_NE(result, kNoNamespace) << "no mount namespace of its own";
            ASSERT_NE(result, kNoMount) << "the overlay could not be mounted";
            EXPECT_EQ(result, c.writtenBack ? 0 : 1);
            const std::string upper = ks_test::ReadFile(layers.upper / cache.fileName);
            EXPECT_EQ(upper.find("new") != std::string::npos, c.writtenBack) << upper;
            // The image's layer is never written.
            EXPECT_EQ(ks_test::ReadFile(layers.lower / cache.fileName).find("new"), std::string::npos);
        }
    }
}

} // namespace
