// The rollback journals of in-place writes as another user meets them, against every writing row
// of the entry-point table (tests/entrypoints) whose target is the store. Root's store is written
// in place (it has a second name), and a writer killed once its journal stands leaves the file
// marked, its journal beside it: a journal altered in any way, or something else in its place,
// is never read from nor rolled back; another user's state folder is never used; nothing planted
// at a name stops a write; a name that another user linked to root's file does not reach that
// file; two users each killed in the middle of a write lose none of the other's writes; and a
// file system attached again under another device number still leads to its journals.
#include "platform/file/RegularFile.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/DebugOutput.h"
#include "tests/entrypoints/EntryPoints.h"
#include "ksclb/ksclb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>
#include <chrono>
#include <sstream>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::file::testing::NobodyGroup;
using platform::file::testing::NobodyUser;

constexpr const char* kMarker = "user.ks-journal";
// Root's marker that holds the old contents of a small file of root's.
constexpr const char* kRootMarker = "trusted.ks-journal";
// What the test writes into a file to tear it as a killed writer would.
constexpr const char* kTorn = "TORN-TORN-TORN";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The file's journal marker as it stands ("" without one).
std::string MarkerOf(const fs::path& path)
{
    char text[4200];
    const ssize_t n = ::getxattr(path.c_str(), kMarker, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// Root's marker of the file as it stands ("" without one).
std::string RootMarkerOf(const fs::path& path)
{
    char text[4200];
    const ssize_t n = ::getxattr(path.c_str(), kRootMarker, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The journal that the marker names.
fs::path JournalOf(const fs::path& path)
{
    const std::string marker = MarkerOf(path);
    const std::size_t path_start = marker.find('/');
    return path_start == std::string::npos ? fs::path() : fs::path(marker.substr(path_start));
}

// What the suite's reader of named files reads, with whatever it says in the debugger output.
std::string ReadAsReader(const fs::path& path, std::string* said = nullptr)
{
    const platform::win::DebugOutputCapture capture;
    std::string content;
    const int error = platform::file::ReadRegularFile(path.string(), content, 64u << 20);
    if (said != nullptr)
        *said = capture.Text();
    return error == 0 ? content : "error " + std::to_string(error);
}

// Waits for a child: its exit code, or -1 when it did not end normally.
int Reap(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// In a child: becomes the user nobody with its own state folder (`state`), or stays root.
void BecomeUser(bool nobody, const fs::path& state)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!state.empty())
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (nobody && !platform::file::testing::BecomeNobody())
        ::_exit(platform::file::testing::kCannotBecomeNobody);
}

// Whether a marker says that the file may be changed: a journal file stands whole ("A "), or
// root's marker holds the old contents itself ("T").
bool IsArmed(const std::string& marker)
{
    return marker.rfind("A ", 0) == 0 || marker == "T";
}

// Runs `write` in a traced child (as `nobody` or root, with the state folder `state`) and kills
// it (SIGKILL) at the first system call after the file `watched` shows an armed journal marker:
// its journal stands whole and the file is about to change. True when it was killed so.
bool KillWhenArmed(const fs::path& watched, bool nobody, const fs::path& state, const std::function<void()>& write)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeUser(nobody, state);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        write();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int deliver = 0;
    bool killed = false;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);
            continue;
        }
        if (!killed && IsArmed(MarkerOf(watched))) {
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Writes over the middle of the file, as a writer killed in the middle of its write leaves it.
void Tear(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, kTorn, std::strlen(kTorn), 20), static_cast<ssize_t>(std::strlen(kTorn)));
    ::close(fd);
}

std::string RowCaseName(const ::testing::TestParamInfo<std::string>& row)
{
    return entrypoints::CaseName(row.param);
}

// The setting of the entry points with a work folder of root's (0755), root's store there with
// a second name in root's base folder (so that root writes it in place, its journal beside it),
// and root's private state folder.
class JournalTrust : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (the other user is nobody)";
        m_row = entrypoints::Find(GetParam());
        ASSERT_NE(m_row, nullptr);
        char pattern[] = "/tmp/ks-journal-trust-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_scene.base = pattern;
        entrypoints::MakeScene(m_scene);
        entrypoints::UseScene(m_scene);
        GiveWork(0, 0755);
        m_state = m_scene.base / "state";
        fs::create_directories(m_state);
        ::chmod(m_state.c_str(), 0700);
        ::setenv("XDG_STATE_HOME", m_state.c_str(), 1);
    }
    void TearDown() override
    {
        if (!m_scene.base.empty()) {
            [[maybe_unused]] const int left = ::chdir("/");
            ::umount2(m_scene.Work().c_str(), MNT_DETACH); // a test that stopped with its image mounted
            fs::remove_all(m_scene.base);
        }
    }

    fs::path Store() const { return m_scene.At(entrypoints::kStore); }
    fs::path Second() const { return m_scene.base / "second-name"; }

    // The work folder and the folders above it in the setting, given to `owner` with `mode`.
    void GiveWork(uid_t owner, mode_t mode) const
    {
        for (const fs::path& folder : {m_scene.base / "user", m_scene.base / "user" / "a", m_scene.Work()}) {
            ::chown(folder.c_str(), owner, owner == 0 ? 0 : NobodyGroup());
            ::chmod(folder.c_str(), folder == m_scene.Work() ? mode : 0755);
        }
    }

    // An old text too long for the file's marker to hold: its journal is a file of its own.
    static std::string Old() { return OldOf(1000); }
    // An old text that the file's marker holds itself.
    static std::string SmallOld() { return OldOf(20); }
    static std::string OldOf(int lines)
    {
        std::string text = "[s]\nk=old-and-longer\n[t]\n";
        for (int i = 0; i < lines; ++i)
            text += "x" + std::to_string(i) + "=v\n";
        return text;
    }

    // The work folder as the row expects it, the store anew with the old text and a second name.
    void Restore(uid_t storeOwner = 0) { Restore(storeOwner, Second()); }
    void Restore(uid_t storeOwner, const fs::path& second, const std::string& old = Old())
    {
        ASSERT_TRUE(entrypoints::RestoreWork(m_scene));
        fs::remove(Store());
        fs::remove(second);
        WriteFile(Store(), old);
        ::chown(Store().c_str(), storeOwner, storeOwner == 0 ? 0 : NobodyGroup());
        ::chmod(Store().c_str(), 0644);
        fs::create_hard_link(Store(), second);
    }

    // Runs the row in a child: its exit code (0 when it ran to its end).
    int RunRow() const
    {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            BecomeUser(false, {});
            m_row->run(m_scene);
            std::fflush(nullptr);
            ::_exit(0);
        }
        return Reap(child);
    }

    // What the row makes of the store where nothing stands in its way.
    std::string Baseline()
    {
        Restore();
        EXPECT_EQ(RunRow(), 0);
        return StoreAsWritten();
    }

    // The store as the row left it, the clock times some rows write (the timers' table) masked,
    // so that two runs a second apart compare equal.
    std::string StoreAsWritten() const
    {
        static const std::regex kClockTime("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
        return std::regex_replace(ReadFile(Store()), kClockTime, "hh:mm:ss");
    }

    // Root's write of the store killed once its journal stands (the file untouched yet), with the
    // state folder that the environment names.
    void KillRootsWrite()
    {
        ASSERT_TRUE(KillWhenArmed(Store(), false, {}, [this] { ini_write_string(Store().c_str(), "s", "k", "killed"); }));
        ASSERT_TRUE(fs::exists(JournalOf(Store()))) << MarkerOf(Store());
    }

    // Whether the row meets the n-th of a table of alterations. Under AddressSanitizer, where
    // every kill and run costs several times more, each row meets every third of them, the rows
    // taking turns, so that every alteration still meets a third of the rows there; the default
    // build gives every row every alteration.
    bool Meets([[maybe_unused]] std::size_t alteration) const
    {
#if defined(__SANITIZE_ADDRESS__)
        const std::vector<std::string> rows = entrypoints::StoreRowNames();
        const auto row = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), GetParam()) - rows.begin());
        return (alteration + row) % 3 == 0;
#else
        return true;
#endif
    }

    const entrypoints::EntryPoint* m_row = nullptr;
    entrypoints::Scene m_scene;
    fs::path m_state;
};

// ---- a journal that fails a check, or something else at its name ---------------------------

// How the journal of a killed write is altered before the row runs (the file is untouched).
struct Alteration {
    const char* name;
    std::function<void(const fs::path& journal, const fs::path& base)> apply;
};

// Writes an 8-byte word into the journal's header (its words follow the 8 bytes of its magic:
// the file's inode, size, number of ranges, checksum, birth time in seconds and nanoseconds, the
// identity of its file system, its handle's type and length; then 128 bytes of the handle), or at
// any offset.
constexpr off_t kJournalHeaderBytes = 8 + 9 * 8 + 128;

void PutWord(const fs::path& journal, off_t offset, std::uint64_t word)
{
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, &word, sizeof word, offset), static_cast<ssize_t>(sizeof word));
    ::close(fd);
}

// Puts `make` at the journal's name in place of the journal (kept beside the base).
void Displace(const fs::path& journal, const fs::path& base, const std::function<void(const fs::path&)>& make)
{
    fs::rename(journal, base / "displaced-journal");
    make(journal);
}

const Alteration kAlterations[] = {
    {"checksum", [](const fs::path& j, const fs::path&) { PutWord(j, 32, 12345); }},
    {"bytes", [](const fs::path& j, const fs::path&) { PutWord(j, static_cast<off_t>(fs::file_size(j)) - 8, 0x4641524745444646ull); }},
    {"size of a terabyte", [](const fs::path& j, const fs::path&) { PutWord(j, 16, std::uint64_t{1} << 40); }},
    {"range beyond the size", [](const fs::path& j, const fs::path&) { PutWord(j, kJournalHeaderBytes + 8, std::uint64_t{1} << 40); }},
    {"more ranges than it holds", [](const fs::path& j, const fs::path&) { PutWord(j, 24, 1000); }},
    {"birth time 0", [](const fs::path& j, const fs::path&) {
         PutWord(j, 40, 0);
         PutWord(j, 48, 0);
     }},
    {"another inode", [](const fs::path& j, const fs::path&) { PutWord(j, 8, 1); }},
    {"another file system", [](const fs::path& j, const fs::path&) { PutWord(j, 56, 0x1234); }},
    {"another handle", [](const fs::path& j, const fs::path&) { PutWord(j, 80, 0x0102030405060708ull); }},
    {"owner nobody", [](const fs::path& j, const fs::path&) { ::chown(j.c_str(), NobodyUser(), NobodyGroup()); }},
    {"writable by others", [](const fs::path& j, const fs::path&) { ::chmod(j.c_str(), 0666); }},
    {"a second name", [](const fs::path& j, const fs::path& base) { fs::create_hard_link(j, base / "journal-second-name"); }},
    {"folder that others may write", [](const fs::path& j, const fs::path&) { ::chmod(j.parent_path().c_str(), 0777); }},
    {"gone", [](const fs::path& j, const fs::path& base) { fs::rename(j, base / "displaced-journal"); }},
    {"a link in its place", [](const fs::path& j, const fs::path& base) {
         Displace(j, base, [&](const fs::path& at) { fs::create_symlink(base / "displaced-journal", at); });
     }},
    {"a named pipe in its place", [](const fs::path& j, const fs::path& base) {
         Displace(j, base, [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); });
     }},
    {"a folder in its place", [](const fs::path& j, const fs::path& base) {
         Displace(j, base, [](const fs::path& at) { fs::create_directory(at); });
     }},
};

TEST_P(JournalTrust, AJournalThatFailsACheckIsNeverFollowed)
{
    for (std::size_t n = 0; n < std::size(kAlterations); ++n) {
        if (!Meets(n))
            continue;
        const Alteration& alteration = kAlterations[n];
        SCOPED_TRACE(alteration.name);
        GiveWork(0, 0755);
        Restore();
        KillRootsWrite();
        const fs::path journal = JournalOf(Store());
        alteration.apply(journal, m_scene.base);
        std::error_code ignored;
        const auto kind = fs::symlink_status(journal, ignored).type();
        const std::string standing = kind == fs::file_type::regular ? ReadFile(journal) : std::string();
        // The store as it was, held: the row may rename or remove its name.
        const int held = ::open(Store().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const fs::path viaHeld = "/proc/self/fd/" + std::to_string(held);
        EXPECT_EQ(RunRow(), 0);
        // Never rolled back, never read: the file as it stood, the journal (or what stands at its
        // name) as it was, and the readers refuse the file with a line that says why.
        EXPECT_EQ(ReadFile(viaHeld), Old());
        EXPECT_EQ(fs::file_size(viaHeld), Old().size());
        EXPECT_EQ(fs::symlink_status(journal, ignored).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(ReadFile(journal), standing);
        }
        std::string said;
        EXPECT_EQ(ReadAsReader(viaHeld, &said), "error " + std::to_string(EIO));
        EXPECT_NE(said.find("rollback journal"), std::string::npos) << said;
        ::close(held);
        fs::remove_all(journal, ignored);
        fs::remove(m_scene.base / "displaced-journal", ignored);
        fs::remove(m_scene.base / "journal-second-name", ignored);
    }
}

// ---- root's marker that holds the old contents of a small file ---------------------------------

// How root's marker of a killed write (holding the old contents) is altered before the row runs.
// Its words follow its 8 bytes of magic: the file's inode, size, birth time in seconds and
// nanoseconds, the checksum; then the old contents.
struct MarkerAlteration {
    const char* name;
    std::function<void(std::string& marker)> apply;
};

void PutMarkerWord(std::string& marker, std::size_t offset, std::uint64_t word)
{
    ASSERT_GE(marker.size(), offset + sizeof word);
    std::memcpy(marker.data() + offset, &word, sizeof word);
}

const MarkerAlteration kMarkerAlterations[] = {
    {"checksum", [](std::string& m) { PutMarkerWord(m, 40, 12345); }},
    {"bytes", [](std::string& m) { m.back() ^= 1; }},
    {"size of a terabyte", [](std::string& m) { PutMarkerWord(m, 16, std::uint64_t{1} << 40); }},
    {"a byte more than it claims", [](std::string& m) { m += 'x'; }},
    {"shorter than its header", [](std::string& m) { m.resize(40); }},
    {"birth time 0", [](std::string& m) {
         PutMarkerWord(m, 24, 0);
         PutMarkerWord(m, 32, 0);
     }},
    {"another inode", [](std::string& m) { PutMarkerWord(m, 8, 1); }},
};

// Root's write of a small store of root's killed once its marker holds the old contents (the file
// untouched yet); the marker altered: the file is never rolled back from the marker nor read
// through it, and the marker stays as it stands.
TEST_P(JournalTrust, AMarkerThatFailsACheckIsNeverFollowed)
{
    for (std::size_t n = 0; n < std::size(kMarkerAlterations); ++n) {
        if (!Meets(n))
            continue;
        const MarkerAlteration& alteration = kMarkerAlterations[n];
        SCOPED_TRACE(alteration.name);
        GiveWork(0, 0755);
        Restore(0, Second(), SmallOld());
        ASSERT_TRUE(KillWhenArmed(Store(), false, {}, [this] { ini_write_string(Store().c_str(), "s", "k", "killed"); }));
        ASSERT_EQ(MarkerOf(Store()), "T");
        std::string marker = RootMarkerOf(Store());
        ASSERT_FALSE(marker.empty());
        alteration.apply(marker);
        ASSERT_EQ(::setxattr(Store().c_str(), kRootMarker, marker.data(), marker.size(), 0), 0);
        const int held = ::open(Store().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const fs::path viaHeld = "/proc/self/fd/" + std::to_string(held);
        EXPECT_EQ(RunRow(), 0);
        EXPECT_EQ(ReadFile(viaHeld), SmallOld());
        EXPECT_EQ(RootMarkerOf(viaHeld), marker);
        std::string said;
        EXPECT_EQ(ReadAsReader(viaHeld, &said), "error " + std::to_string(EIO));
        EXPECT_NE(said.find("rollback journal"), std::string::npos) << said;
        ::fremovexattr(held, kRootMarker);
        ::fremovexattr(held, kMarker);
        ::close(held);
    }
}

// The same kill with root's marker as it was, and the file torn, also once the file has been given
// to another owner or made private since (root's marker is root's whatever the file's owner and
// bits): root's readers read the old contents from the marker, before the row and after it; a row
// that writes the store puts them back first and writes as it would have without the kill, and
// both markers are gone. Another user's reader of the file meets EIO while root's marker stands.
TEST_P(JournalTrust, AWholeMarkerPutsTheOldContentsBack)
{
    Restore(0, Second(), SmallOld());
    EXPECT_EQ(RunRow(), 0);
    const std::string baseline = StoreAsWritten();
    const std::function<void(const fs::path&)> sinceKill[] = {
        [](const fs::path&) {},
        [](const fs::path& f) { ::chmod(f.c_str(), 0600); },
        [](const fs::path& f) { ::chown(f.c_str(), NobodyUser(), NobodyGroup()); },
    };
    for (std::size_t n = 0; n < std::size(sinceKill); ++n) {
        SCOPED_TRACE(n);
        Restore(0, Second(), SmallOld());
        ASSERT_TRUE(KillWhenArmed(Store(), false, {}, [this] { ini_write_string(Store().c_str(), "s", "k", "killed"); }));
        ASSERT_EQ(MarkerOf(Store()), "T");
        Tear(Store());
        if (n == 0) {
            const fs::path store = Store();
            EXPECT_EQ(platform::file::testing::RunAsNobody([&] { return ReadAsReader(store) == "error " + std::to_string(EIO) ? 0 : 1; }), 0);
        }
        sinceKill[n](Store());
        EXPECT_EQ(ReadAsReader(Store()), SmallOld());
        EXPECT_EQ(RunRow(), 0);
        if (n == 2 && GetParam() == "platform::win::RegSetString") {
            // The environment names the registry store, and a store of another user's is refused
            // there: the row changes nothing, and root's readers still read the old contents.
            EXPECT_EQ(ReadAsReader(Store()), SmallOld());
            EXPECT_EQ(MarkerOf(Store()), "T");
            continue;
        }
        if (baseline == SmallOld()) {
            EXPECT_EQ(ReadAsReader(Store()), SmallOld()); // a row that leaves the store as it is
            continue;
        }
        EXPECT_EQ(StoreAsWritten(), baseline);
        EXPECT_EQ(MarkerOf(Store()), "");
        EXPECT_EQ(RootMarkerOf(Store()), "");
    }
}

// ---- the state folder ------------------------------------------------------------------------

// A state folder that the environment names but that belongs to another user takes no journal
// of root's, and its contents lead no reader of root's anywhere.
TEST_P(JournalTrust, AnotherUsersStateFolderIsNeverUsed)
{
    const std::string baseline = Baseline();
    const fs::path theirs = m_scene.base / "nobody-state";
    fs::create_directories(theirs / "ks-tessal");
    platform::file::testing::GiveTreeToNobody(theirs.string());
    ::chmod(theirs.c_str(), 0777);
    for (const mode_t folderMode : {mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(folderMode);
        GiveWork(0, folderMode);
        ::setenv("XDG_STATE_HOME", theirs.c_str(), 1);
        Restore();
        EXPECT_EQ(RunRow(), 0);
        EXPECT_EQ(StoreAsWritten(), baseline);
        Restore();
        KillRootsWrite();
        EXPECT_EQ(JournalOf(Store()).string().find(theirs.string()), std::string::npos) << MarkerOf(Store());
        ::setenv("XDG_STATE_HOME", m_state.c_str(), 1);
        EXPECT_TRUE(fs::is_empty(theirs / "ks-tessal"));
    }
}

// ---- entries planted at names -----------------------------------------------------------------

// In a sticky folder that everybody may write, the other user fills the names that a journal of
// the store might have had with a link, a folder, a named pipe and a file that it holds locked,
// and cannot mark root's store to lead to a journal of its own: root's writes go on as if none
// of it were there, and leave it as it is.
TEST_P(JournalTrust, PlantedEntriesNeverStopAWrite)
{
    const std::string baseline = Baseline();
    GiveWork(0, 01777);
    Restore();
    struct stat store {};
    ASSERT_EQ(::stat(Store().c_str(), &store), 0);
    char byInode[64];
    std::snprintf(byInode, sizeof byInode, ".ks-journal-%llx-%llx", static_cast<unsigned long long>(store.st_dev),
                  static_cast<unsigned long long>(store.st_ino));
    const fs::path work = m_scene.Work();
    const fs::path secret = m_scene.RootOnly() / "inner" / entrypoints::kStore;
    const std::string secretText = ReadFile(secret);
    int told[2];  // the planter to root: planted
    int heard[2]; // root to the planter: written
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(heard), 0);
    std::fflush(nullptr);
    const pid_t planter = ::fork();
    if (planter == 0) {
        BecomeUser(true, {});
        bool planted = ::symlink(secret.c_str(), (work / byInode).c_str()) == 0;
        for (const char* name : {".ks-journal-00000000", ".ks-journal-ffffffff", ".x.ini.ks-journal"})
            planted = planted && ::mkdir((work / name).c_str(), 0755) == 0;
        planted = planted && ::mkfifo((work / ".ks-journal-0000000f").c_str(), 0644) == 0;
        // A journal of its own, and the marker that would lead root's readers to it: the marker
        // is for writers of the file only.
        const std::string forged = "A " + std::to_string(::geteuid()) + " " + work.string() + "/.ks-journal-0000abcd";
        planted = planted && ::symlink(secret.c_str(), (work / ".ks-journal-0000abcd").c_str()) == 0 &&
                  ::setxattr((work / entrypoints::kStore).c_str(), kMarker, forged.data(), forged.size(), 0) != 0;
        const int locked = ::open((work / ".ks-journal-000000ff").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        planted = planted && locked >= 0 && ::flock(locked, LOCK_EX) == 0;
        const char done = planted ? 'y' : 'n';
        [[maybe_unused]] const ssize_t sent = ::write(told[1], &done, 1);
        char wait = 0;
        [[maybe_unused]] const ssize_t got = ::read(heard[0], &wait, 1); // until root has written
        ::_exit(0);
    }
    char planted = 0;
    ASSERT_EQ(::read(told[0], &planted, 1), 1);
    EXPECT_EQ(planted, 'y');
    EXPECT_EQ(RunRow(), 0);
    EXPECT_EQ(StoreAsWritten(), baseline);
    ASSERT_EQ(::write(heard[1], "x", 1), 1);
    for (const int end : {told[0], told[1], heard[0], heard[1]})
        ::close(end);
    EXPECT_EQ(Reap(planter), 0);
    EXPECT_TRUE(fs::is_symlink(work / byInode));
    EXPECT_EQ(ReadFile(secret), secretText);
    EXPECT_TRUE(fs::is_directory(work / ".ks-journal-00000000"));
    EXPECT_EQ(fs::status(work / ".ks-journal-0000000f").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::file_size(work / ".ks-journal-000000ff"), 0u);
}

// ---- hard links of another user -------------------------------------------------------------

// The other user links root's private file into a folder of its own (as it may where the
// kernel's protected_hardlinks is off): root's write of that name never reaches root's file.
TEST_P(JournalTrust, AnotherUsersLinkNeverReachesRootsFile)
{
    const fs::path roots = m_scene.base / "roots-file";
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        GiveWork(0, 0755);
        Restore();
        fs::remove(Second());
        fs::remove(roots);
        WriteFile(roots, Old());
        ::chmod(roots.c_str(), mode);
        fs::remove(Store());
        fs::create_hard_link(roots, Store()); // as the other user would
        GiveWork(NobodyUser(), 0755);
        EXPECT_EQ(RunRow(), 0);
        struct stat status {};
        ASSERT_EQ(::stat(roots.c_str(), &status), 0);
        EXPECT_EQ(ReadFile(roots), Old());
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, 0u);
    }
    GiveWork(0, 0755);
}

// ---- two users, each killed in the middle of a write ----------------------------------------

// The store is the other user's, in root's folder (so that the other user writes it in place and
// journals it in its own state folder); root writes it in place too (its second name). Each is
// killed in the middle of a write, and the other writes after: no write that reported success
// is undone, and no writer builds on the torn text.
TEST_P(JournalTrust, TwoUsersKilledInTurnLoseNoWrite)
{
    const fs::path theirs = m_scene.base / "nobody-state";
    fs::create_directories(theirs);
    platform::file::testing::GiveTreeToNobody(theirs.string());
    ::chmod(theirs.c_str(), 0700);
    const auto nobodyWrites = [&](const char* key, const char* value) {
        return platform::file::testing::RunAsNobody([&] {
            ::setenv("XDG_STATE_HOME", theirs.c_str(), 1);
            return ini_write_string(Store().c_str(), "n", key, value) == 0 ? 0 : 1;
        });
    };
    Restore(NobodyUser());
    // The other user killed, and root's row after it: what the store (as it was, held) reads as
    // is never the torn text nor the killed write.
    ASSERT_TRUE(KillWhenArmed(Store(), true, theirs, [&] { ini_write_string(Store().c_str(), "n", "a", "killed"); }));
    Tear(Store());
    const int held = ::open(Store().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(RunRow(), 0);
    const std::string afterRow = ReadAsReader("/proc/self/fd/" + std::to_string(held));
    ::close(held);
    EXPECT_EQ(afterRow.find(kTorn), std::string::npos) << afterRow;
    EXPECT_EQ(afterRow.find("killed"), std::string::npos) << afterRow;
    // Whatever the row left at the name: the other user's store with a second name again. Each
    // killed in turn, and the other's write after it: every write that succeeded stays.
    Restore(NobodyUser());
    ASSERT_TRUE(KillWhenArmed(Store(), true, theirs, [&] { ini_write_string(Store().c_str(), "n", "a", "killed"); }));
    Tear(Store());
    EXPECT_EQ(ini_write_string(Store().c_str(), "n", "b", "2"), 0);
    EXPECT_EQ(nobodyWrites("c", "3"), 0);
    ASSERT_TRUE(KillWhenArmed(Store(), false, m_state, [&] { ini_write_string(Store().c_str(), "n", "r", "killed"); }));
    Tear(Store());
    EXPECT_EQ(nobodyWrites("d", "4"), 0);
    EXPECT_EQ(ini_write_string(Store().c_str(), "n", "e", "5"), 0);
    const std::string last = ReadAsReader(Store());
    EXPECT_EQ(last.find(kTorn), std::string::npos) << last;
    EXPECT_EQ(last.find("killed"), std::string::npos) << last;
    for (const char* line : {"b=2\n", "c=3\n", "d=4\n", "e=5\n"})
        EXPECT_NE(last.find(line), std::string::npos) << line << " in " << last;
}

// ---- another device number -------------------------------------------------------------------

// Runs a command line: true when it succeeded, with its first line of output in `out`.
bool Run(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (out != nullptr) {
        *out = read ? line : "";
        while (!out->empty() && std::isspace(static_cast<unsigned char>(out->back())))
            out->pop_back();
    }
    return status == 0;
}

// A file system in an image file, attached to loop devices (each detached again at the end).
class LoopImage {
public:
    explicit LoopImage(const fs::path& image) : m_image(image) {}
    ~LoopImage()
    {
        for (const std::string& device : m_devices)
            Run("losetup -d " + device);
    }
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    // Makes the file system (`mkfs`: the command and its options before the image's path).
    bool Make(const std::string& mkfs = "mkfs.ext4 -q -F") const
    {
        return Run("truncate -s 16M " + m_image.string()) && Run(mkfs + " " + m_image.string());
    }
    // Attaches the image to a free loop device (another one each time, the earlier ones still
    // attached): its path, or "".
    std::string Attach()
    {
        std::string device;
        if (!Run("losetup -f --show " + m_image.string(), &device) || device.empty())
            return {};
        m_devices.push_back(device);
        return device;
    }

private:
    fs::path m_image;
    std::vector<std::string> m_devices;
};

// The store on a file system that a root writer was killed on, attached again under another
// device number (as after a reboot, or on another machine): its readers and writers find the
// journal and put the old text back.
TEST_P(JournalTrust, AJournalOutlivesAnotherDeviceNumber)
{
    LoopImage image(m_scene.base / "image");
    if (!image.Make())
        GTEST_SKIP() << "needs root with mkfs.ext4 (no file system image could be made)";
    const std::string first = image.Attach();
    if (first.empty())
        GTEST_SKIP() << "needs root and a free loop device (losetup found none)";
    const fs::path work = m_scene.Work();
    ASSERT_EQ(::mount(first.c_str(), work.c_str(), "ext4", 0, nullptr), 0) << std::strerror(errno);
    ::chmod(work.c_str(), 0755);
    Restore(0, work / "second-name");
    struct stat before {};
    ::stat(Store().c_str(), &before);
    const bool killed = KillWhenArmed(Store(), false, m_state, [&] { ini_write_string(Store().c_str(), "s", "k", "killed"); });
    Tear(Store());
    [[maybe_unused]] int left = ::chdir("/");
    ASSERT_EQ(::umount(work.c_str()), 0) << std::strerror(errno);
    ASSERT_TRUE(killed);
    const std::string second = image.Attach();
    if (second.empty())
        GTEST_SKIP() << "needs root and a second free loop device (losetup found none)";
    ASSERT_EQ(::mount(second.c_str(), work.c_str(), "ext4", 0, nullptr), 0) << std::strerror(errno);
    struct stat after {};
    ::stat(Store().c_str(), &after);
    EXPECT_NE(after.st_dev, before.st_dev);
    EXPECT_EQ(ReadAsReader(Store()), Old());
    ASSERT_TRUE(entrypoints::RestoreWork(m_scene));
    // The store as it was, held: the row may rename or remove its name.
    const int held = ::open(Store().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const fs::path viaHeld = "/proc/self/fd/" + std::to_string(held);
    EXPECT_EQ(RunRow(), 0);
    EXPECT_EQ(ReadAsReader(viaHeld).find(kTorn), std::string::npos);
    EXPECT_EQ(ReadAsReader(viaHeld).find("killed"), std::string::npos);
    ::close(held);
    left = ::chdir("/");
    EXPECT_EQ(::umount(work.c_str()), 0) << std::strerror(errno);
}

INSTANTIATE_TEST_SUITE_P(StoreRows, JournalTrust, ::testing::ValuesIn(entrypoints::StoreRowNames()), RowCaseName);

// ---- the second user's side: rollback state, its place, its readers and its locks -------------

// A folder of root's (0755) with root's private state folder and the other user's, and a store in
// a work folder below it whose owner, group, permissions and folder each case sets. Root's ini
// writer and the suite's reader of named files act on it; the other user's act in children.
class SecondUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (the other user is nobody)";
        char pattern[] = "/tmp/ks-second-user-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_base = pattern;
        ::chmod(m_base.c_str(), 0755);
        m_state = m_base / "state";
        m_theirs = m_base / "nobody-state";
        fs::create_directories(m_state);
        ::chmod(m_state.c_str(), 0700);
        fs::create_directories(m_theirs);
        platform::file::testing::GiveTreeToNobody(m_theirs.string());
        ::chmod(m_theirs.c_str(), 0700);
        ::setenv("XDG_STATE_HOME", m_state.c_str(), 1);
        UseWork(m_base / "work", 0, 0, 0755);
    }
    void TearDown() override
    {
        if (m_base.empty())
            return;
        [[maybe_unused]] const int left = ::chdir("/");
        ::umount2((m_base / "mounted").c_str(), MNT_DETACH); // a test that stopped with its image mounted
        fs::remove_all(m_base);
    }

    // The work folder at `folder` (made), given to `owner`:`group` with `mode`.
    void UseWork(const fs::path& folder, uid_t owner, gid_t group, mode_t mode)
    {
        fs::create_directories(folder);
        ::chown(folder.c_str(), owner, group);
        ::chmod(folder.c_str(), mode);
        m_work = folder;
    }
    fs::path Store() const { return m_work / "store.ini"; }

    // The store anew with `text`, `owner`:`group` and `mode`, with a second name beside it (so that
    // every write of it goes in place).
    void Restore(uid_t owner, gid_t group, mode_t mode, const std::string& text = Old())
    {
        std::error_code ignored;
        fs::remove(Store(), ignored);
        fs::remove(m_work / "second-name", ignored);
        WriteFile(Store(), text);
        ::chown(Store().c_str(), owner, group);
        ::chmod(Store().c_str(), mode);
        fs::create_hard_link(Store(), m_work / "second-name");
    }
    static std::string Old()
    {
        std::string text = "[s]\nk=old\n[t]\n";
        for (int i = 0; i < 1000; ++i)
            text += "x" + std::to_string(i) + "=v\n";
        return text;
    }

    // The other user's write of a key, in a child (with its own state folder): 0 when it succeeded.
    int TheirWrite(const char* key, const char* value) const
    {
        const fs::path store = Store();
        const fs::path theirs = m_theirs;
        return platform::file::testing::RunAsNobody([&] {
            ::setenv("XDG_STATE_HOME", theirs.c_str(), 1);
            return ini_write_string(store.c_str(), "s", key, value) == 0 ? 0 : 1;
        });
    }
    // What the other user's reader reads ("error N" on failure), as the exit code of a child: 0
    // when it is `expected`.
    int TheyRead(const std::string& expected) const
    {
        const fs::path store = Store();
        return platform::file::testing::RunAsNobody([&] { return ReadAsReader(store) == expected ? 0 : 1; });
    }
    // Kills a write of the store once its journal stands: root's, or the other user's.
    bool KillWrite(bool theirs) const
    {
        const fs::path store = Store();
        return KillWhenArmed(store, theirs, theirs ? m_theirs : fs::path(),
                             [store] { ini_write_string(store.c_str(), "s", "k", "killed"); });
    }
    // The journals that stand in `folder`.
    static std::vector<fs::path> JournalsIn(const fs::path& folder)
    {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
            if (entry.path().filename().string().rfind(".ks-journal-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }

    fs::path m_base;
    fs::path m_state;
    fs::path m_theirs;
    fs::path m_work;
};

// What changes after the other user's write of the store was killed, its journal armed.
struct AccessCase {
    const char* name;
    gid_t group; // the store's group at the kill
    mode_t mode; // the store's permissions at the kill
    std::function<void(const fs::path& store)> since;
    bool honoured; // whether the other user may still write the store
};

const AccessCase kAccessCases[] = {
    {"everybody may write, still", 0, 0666, [](const fs::path&) {}, true},
    {"everybody's write taken away", 0, 0666, [](const fs::path& f) { ::chmod(f.c_str(), 0644); }, false},
    {"the group may write, still", 65534, 0664, [](const fs::path&) {}, true},
    {"the group's write taken away", 65534, 0664, [](const fs::path& f) { ::chmod(f.c_str(), 0644); }, false},
    {"given to a group the user is not in", 65534, 0664, [](const fs::path& f) { ::chown(f.c_str(), 0, 0); }, false},
    {"an access list that takes the user's write away", 0, 0666,
     [](const fs::path& f) {
         // user::rw- user:nobody:r-- group::r-- mask::rw- other::rw-
         const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 4, 0, 0, 0, 0, 0,
                                      4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                                      0x20, 0, 6, 0, 0xff, 0xff, 0xff, 0xff};
         std::uint32_t nobody = NobodyUser();
         unsigned char list[sizeof acl];
         std::memcpy(list, acl, sizeof acl);
         std::memcpy(list + 16, &nobody, 4);
         ::setxattr(f.c_str(), "system.posix_acl_access", list, sizeof list, 0);
     },
     false},
};

// The other user, who may write root's store, is killed in the middle of an in-place write; then
// the store changes as each case says, the file torn as the kill leaves it. Where the other user
// may still write the store, its journal is honoured: root's reader reads the old text, and root's
// write puts it back and writes. Where the user may not write it now (whatever the journal's group
// or the marker says), the journal is never honoured: root's reader and writer fail with EIO and a
// line, and the store stays as it stands.
TEST_F(SecondUser, AJournalIsHonouredOnlyWhileItsMakerMayWriteTheFile)
{
    for (const AccessCase& c : kAccessCases) {
        SCOPED_TRACE(c.name);
        Restore(0, c.group, c.mode);
        ASSERT_TRUE(KillWrite(true));
        const fs::path journal = JournalOf(Store());
        ASSERT_FALSE(journal.empty()) << MarkerOf(Store());
        Tear(Store());
        c.since(Store());
        const std::string torn = ReadFile(Store());
        std::string said;
        if (c.honoured) {
            EXPECT_EQ(ReadAsReader(Store(), &said), Old()) << said;
            EXPECT_EQ(ini_write_string(Store().c_str(), "s", "r", "root"), 0);
            const std::string now = ReadFile(Store());
            EXPECT_NE(now.find("k=old\n"), std::string::npos);
            EXPECT_NE(now.find("r=root\n"), std::string::npos);
            EXPECT_EQ(now.find(kTorn), std::string::npos);
            EXPECT_FALSE(fs::exists(journal));
            continue;
        }
        EXPECT_EQ(ReadAsReader(Store(), &said), "error " + std::to_string(EIO));
        EXPECT_NE(said.find("not used"), std::string::npos) << said;
        EXPECT_NE(ini_write_string(Store().c_str(), "s", "r", "root"), 0);
        EXPECT_EQ(ReadFile(Store()), torn);
        EXPECT_TRUE(fs::exists(journal));
    }
}

// Markers that the other user, who may write root's store (0666), sets itself: the old contents
// of a small file, claiming root's owner and private permissions; root's mark that its own marker
// holds the old contents; a journal of root's. Then the admin takes everybody's write away and
// writes the store. No reader of root's reads what the other user put there, and no write of
// root's undoes the admin's.
TEST_F(SecondUser, AMarkerThatAnotherUserSetIsNeverTakenForRoots)
{
    const fs::path store = Store();
    const std::string evil = "[s]\nk=EVIL\n";
    const std::string admin = "[s]\nk=admin\n";
    const std::function<std::string()> forgeries[] = {
        [&] {
            std::string marker(8 + 8 * 8, '\0');
            marker[0] = 'I';
            const std::uint64_t words[8] = {0, evil.size(), 0, 0, 0, 0, 0644, 0};
            std::memcpy(marker.data() + 8, words, sizeof words);
            return marker + evil;
        },
        [] { return std::string("T"); },
        [&] { return "A 0 " + m_theirs.string() + "/.ks-journal-0000abcd"; },
    };
    for (std::size_t n = 0; n < std::size(forgeries); ++n) {
        SCOPED_TRACE(n);
        Restore(0, 0, 0666, "[s]\nk=old\n");
        const std::string forged = forgeries[n]();
        const fs::path journal = m_theirs / ".ks-journal-0000abcd";
        EXPECT_EQ(platform::file::testing::RunAsNobody([&] {
                      const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                      const bool written = fd >= 0 && ::write(fd, evil.data(), evil.size()) == static_cast<ssize_t>(evil.size());
                      return written && ::setxattr(store.c_str(), kMarker, forged.data(), forged.size(), 0) == 0 ? 0 : 1;
                  }),
                  0);
        ::chmod(store.c_str(), 0644);
        WriteFile(store, admin);
        const std::string read = ReadAsReader(store);
        EXPECT_TRUE(read == admin || read == "error " + std::to_string(EIO)) << read;
        (void)ini_write_string(store.c_str(), "s", "r", "root");
        const std::string now = ReadFile(store);
        EXPECT_EQ(now.find("EVIL"), std::string::npos) << now;
        EXPECT_NE(now.find("k=admin\n"), std::string::npos) << now;
        fs::remove(journal);
    }
}

// Root's write of root's store killed, its journal armed, with the store's permissions and group
// as each case says: the journal has the store's group and no read bits that the store lacks,
// so that the other user reads it exactly where it may read the store (and then reads the old
// text, as root does).
TEST_F(SecondUser, AJournalIsReadableOnlyByThoseWhoMayReadTheFile)
{
    struct Case {
        gid_t group;
        mode_t mode;
        bool theyRead;
    };
    // (The user nobody is in the group nogroup, 65534: a store of that group that its group may not
    // read is not the user's to read, whatever everybody may.)
    const Case cases[] = {{0, 0640, false}, {0, 0600, false}, {65534, 0640, true}, {0, 0644, true}, {0, 0604, true},
                          {65534, 0604, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + " " + std::to_string(c.mode));
        Restore(0, c.group, c.mode);
        ::chmod(m_work.c_str(), 0755);
        ASSERT_TRUE(KillWrite(false));
        Tear(Store());
        const fs::path journal = JournalOf(Store());
        struct stat status {};
        ASSERT_EQ(::stat(journal.c_str(), &status), 0) << journal;
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_EQ(status.st_mode & 0077 & ~c.mode, 0u);
        EXPECT_EQ(platform::file::testing::RunAsNobody([&] { return ::open(journal.c_str(), O_RDONLY) >= 0 ? 0 : 1; }),
                  c.theyRead ? 0 : 1);
        if (c.theyRead) {
            EXPECT_EQ(TheyRead(Old()), 0);
        }
        EXPECT_EQ(ReadAsReader(Store()), Old());
        EXPECT_EQ(ini_write_string(Store().c_str(), "s", "r", "root"), 0);
    }
}

// A lock that the other user, who may only read the store (0644) and its hot journal, takes and
// holds: on the store or the journal.
struct LockCase {
    const char* name;
    bool onJournal;
    std::function<bool(int fd)> take;
    bool holdsWriters; // a read lock on the contents: writers wait out their bound
};

bool TakeFcntlLock(int fd, int command, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, command, &lock) == 0;
}

const LockCase kLockCases[] = {
    {"flock on the store", false, [](int fd) { return ::flock(fd, LOCK_EX) == 0; }, false},
    {"flock on the journal", true, [](int fd) { return ::flock(fd, LOCK_EX) == 0; }, false},
    {"OFD read lock on the journal", true, [](int fd) { return TakeFcntlLock(fd, F_OFD_SETLK, 0, 0); }, false},
    {"OFD read lock on the writers' sign", false,
     [](int fd) { return TakeFcntlLock(fd, F_OFD_SETLK, std::numeric_limits<off_t>::max(), 1); }, false},
    {"OFD read lock on the contents", false, [](int fd) { return TakeFcntlLock(fd, F_OFD_SETLK, 0, 1 << 20); }, true},
    {"POSIX read lock on the contents", false, [](int fd) { return TakeFcntlLock(fd, F_SETLK, 0, 1 << 20); }, true},
};

// Root's write of root's store killed (its journal armed beside it, readable as the store is), and
// the other user holding each lock it can take: root's readers read the old text, also while a
// writer of root's waits; root's writer either writes or fails with ETIMEDOUT within its bound
// and changes nothing.
TEST_F(SecondUser, NoLockOfAUserWhoMayOnlyReadHoldsOthersUp)
{
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.name);
        Restore(0, 0, 0644);
        ASSERT_TRUE(KillWrite(false));
        Tear(Store());
        const fs::path locked = c.onJournal ? JournalOf(Store()) : Store();
        const std::string torn = ReadFile(Store());
        int told[2];
        int heard[2];
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(heard), 0);
        std::fflush(nullptr);
        const pid_t holder = ::fork();
        if (holder == 0) {
            BecomeUser(true, {});
            const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
            const char done = fd >= 0 && c.take(fd) ? 'y' : 'n';
            [[maybe_unused]] const ssize_t sent = ::write(told[1], &done, 1);
            char wait = 0;
            [[maybe_unused]] const ssize_t got = ::read(heard[0], &wait, 1);
            ::_exit(0);
        }
        char taken = 0;
        ASSERT_EQ(::read(told[0], &taken, 1), 1);
        EXPECT_EQ(taken, 'y');
        EXPECT_EQ(ReadAsReader(Store()), Old());
        // A writer of root's, and root's readers while it waits.
        int written = -2;
        int error = 0;
        std::thread writer([&] {
            written = ini_write_string(Store().c_str(), "s", "r", "root");
            error = errno;
        });
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::string read = ReadAsReader(Store());
            EXPECT_TRUE(read == Old() || read.find("r=root\n") != std::string::npos) << read.substr(0, 80);
        }
        writer.join();
        if (c.holdsWriters) {
            EXPECT_NE(written, 0);
            EXPECT_EQ(error, ETIMEDOUT);
            EXPECT_EQ(ReadFile(Store()), torn);
        } else {
            EXPECT_EQ(written, 0);
            EXPECT_NE(ReadFile(Store()).find("r=root\n"), std::string::npos);
        }
        ASSERT_EQ(::write(heard[1], "x", 1), 1);
        for (const int end : {told[0], told[1], heard[0], heard[1]})
            ::close(end);
        EXPECT_EQ(Reap(holder), 0);
    }
}

// A store deep down (its folder's path longer than a marker takes) is written in place as a
// shallow one is: its journal goes into the state folder, a killed write is put back, and the
// next write finds nothing left.
TEST_F(SecondUser, DeepFoldersWriteInPlace)
{
    for (const std::size_t depth : {std::size_t{1100}, std::size_t{3900}}) {
        SCOPED_TRACE(depth);
        fs::path folder = m_base / "deep";
        while (folder.string().size() < depth)
            folder /= std::string(std::min<std::size_t>(200, depth - folder.string().size() + 1), 'd');
        UseWork(folder, 0, 0, 0755);
        Restore(0, 0, 0644);
        EXPECT_EQ(ini_write_string(Store().c_str(), "s", "k", "deep"), 0) << std::strerror(errno);
        ASSERT_TRUE(KillWrite(false));
        EXPECT_EQ(JournalOf(Store()).parent_path(), m_state / "ks-tessal");
        Tear(Store());
        EXPECT_EQ(ReadAsReader(Store()).find(kTorn), std::string::npos);
        EXPECT_EQ(ini_write_string(Store().c_str(), "s", "r", "root"), 0);
        EXPECT_EQ(ReadFile(Store()).find(kTorn), std::string::npos);
        EXPECT_TRUE(JournalsIn(m_state).empty());
    }
}

// Root's journal in a folder that the other user cannot reach (root's state folder: the store's
// folder lets users write it who may not write the store): the other user's reader fails with
// EIO, as for every journal that cannot be honoured, never with another error.
TEST_F(SecondUser, AJournalOutOfReachIsEIO)
{
    UseWork(m_base / "open", 0, 0, 0777);
    Restore(0, 0, 0644);
    ASSERT_TRUE(KillWrite(false));
    EXPECT_EQ(JournalOf(Store()).parent_path(), m_state / "ks-tessal");
    Tear(Store());
    EXPECT_EQ(TheyRead("error " + std::to_string(EIO)), 0);
    EXPECT_EQ(ReadAsReader(Store()), Old());
}

// A team folder (setgid, writable by its group, not sticky) whose group is the store's: a killed
// writer's journal stands there, so that the other writer takes it up and removes it, whoever of
// the two was killed; no journal stays anywhere.
TEST_F(SecondUser, EveryWriterOfATeamFolderRecoversAKilledWrite)
{
    UseWork(m_base / "team", 0, NobodyGroup(), 02775);
    for (const bool theyWereKilled : {false, true}) {
        SCOPED_TRACE(theyWereKilled ? "the other user killed" : "root killed");
        Restore(NobodyUser(), NobodyGroup(), 0664);
        ASSERT_TRUE(KillWrite(theyWereKilled));
        const fs::path journal = JournalOf(Store());
        EXPECT_EQ(journal.parent_path(), m_work);
        struct stat status {};
        ASSERT_EQ(::stat(journal.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, NobodyUser());
        EXPECT_EQ(status.st_gid, NobodyGroup());
        Tear(Store());
        const int written = theyWereKilled ? ini_write_string(Store().c_str(), "s", "r", "root") : TheirWrite("r", "them");
        EXPECT_EQ(written, 0);
        const std::string now = ReadFile(Store());
        EXPECT_EQ(now.find(kTorn), std::string::npos);
        EXPECT_NE(now.find("k=old\n"), std::string::npos);
        EXPECT_TRUE(JournalsIn(m_work).empty());
        EXPECT_TRUE(JournalsIn(m_state).empty());
        EXPECT_TRUE(JournalsIn(m_theirs).empty());
    }
}

// On a file system without birth times (ext2 with 128-byte inodes), root's write of root's store
// killed with its journal armed; the store removed, and a file of the other user's made until it
// has the store's inode number, marked by that user to lead to root's journal: root's reader and
// writer of that file never take the journal's old text for its own (the journal names the file
// by its handle, which holds the inode's generation).
TEST_F(SecondUser, AJournalIsNeverTakenByAFileWithItsInodeNumber)
{
    LoopImage image(m_base / "image");
    if (!image.Make("mkfs.ext2 -q -F -I 128"))
        GTEST_SKIP() << "needs root with mkfs.ext2 (no file system image could be made)";
    const std::string device = image.Attach();
    if (device.empty())
        GTEST_SKIP() << "needs root and a free loop device (losetup found none)";
    const fs::path mounted = m_base / "mounted";
    fs::create_directories(mounted);
    ASSERT_EQ(::mount(device.c_str(), mounted.c_str(), "ext2", 0, nullptr), 0) << std::strerror(errno);
    UseWork(mounted / "work", 0, 0, 0777 | S_ISVTX);
    Restore(0, 0, 0600);
    ASSERT_TRUE(KillWrite(false));
    const fs::path journal = JournalOf(Store());
    ASSERT_EQ(journal.parent_path(), m_work);
    struct stat removed {};
    ASSERT_EQ(::stat(Store().c_str(), &removed), 0);
    fs::remove(Store());
    fs::remove(m_work / "second-name");
    const fs::path theirs = m_work / "theirs.ini";
    const std::string marker = "A 0 " + journal.string(); // claiming root, as the journal's maker is
    const int made = platform::file::testing::RunAsNobody([&] {
        for (int i = 0; i < 2000; ++i) {
            WriteFile(theirs, "[mine]\nm=1\n");
            struct stat status {};
            if (::stat(theirs.c_str(), &status) == 0 && status.st_ino == removed.st_ino)
                return ::setxattr(theirs.c_str(), kMarker, marker.data(), marker.size(), 0) == 0 ? 0 : 2;
            fs::rename(theirs, m_work / ("other-" + std::to_string(i)));
        }
        return 3;
    });
    if (made == 3) {
        [[maybe_unused]] const int left = ::chdir("/");
        ::umount(mounted.c_str());
        GTEST_SKIP() << "the file system gave the inode number to no new file";
    }
    EXPECT_EQ(made, 0);
    const std::string read = ReadAsReader(theirs);
    EXPECT_EQ(read.find("k=old"), std::string::npos) << read.substr(0, 60);
    (void)ini_write_string(theirs.c_str(), "mine", "r", "root");
    EXPECT_EQ(ReadFile(theirs).find("k=old"), std::string::npos);
    EXPECT_TRUE(fs::exists(journal));
    [[maybe_unused]] const int left = ::chdir("/");
    EXPECT_EQ(::umount(mounted.c_str()), 0) << std::strerror(errno);
}

} // namespace
