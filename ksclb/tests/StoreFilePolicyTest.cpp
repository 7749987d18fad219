// How the stores of the suite write their files where others share them: ini (ini_write_string),
// mini (mini_open, mini_write_string, mini_close), env (CKSEnv::WriteFile) and the registry store
// (RegSetString), and a copy over the file (fio_copy). Each keeps what the file is - its other names, its owner and group - writes a
// file in a folder that takes no new file, and refuses a file its writer may not write.
#include "ksclb/tests/StoreWriters.h"
#include "ksclb/KSEnv.h"
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
     WriteRegistry, 1},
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
            if (s.written) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(HoldsNew(file)) << ReadFile(file);
            } else {
                EXPECT_EQ(result, store.refused);
                EXPECT_EQ(ReadFile(file), store.contents);
            }
            if (s.hardLink) {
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

} // namespace
