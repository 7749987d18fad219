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

// Whether a marker says that the file may be changed: a journal file stands whole ("A "), or the
// marker holds the old contents itself ("I").
bool IsArmed(const std::string& marker)
{
    return marker.rfind("A ", 0) == 0 || marker.rfind('I', 0) == 0;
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
// the file's inode, size, number of ranges, checksum, birth time in seconds and nanoseconds),
// or at any offset.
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
    {"range beyond the size", [](const fs::path& j, const fs::path&) { PutWord(j, 64 + 8, std::uint64_t{1} << 40); }},
    {"more ranges than it holds", [](const fs::path& j, const fs::path&) { PutWord(j, 24, 1000); }},
    {"birth time 0", [](const fs::path& j, const fs::path&) {
         PutWord(j, 40, 0);
         PutWord(j, 48, 0);
     }},
    {"another inode", [](const fs::path& j, const fs::path&) { PutWord(j, 8, 1); }},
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

// ---- a marker that holds the old contents of a small file -------------------------------------

// How the marker of a killed write (holding the old contents) or the file is altered before the
// row runs. The marker's words follow its 8 bytes of magic: the file's inode, size, birth time in
// seconds and nanoseconds, owner, group, permission bits, the checksum; then the old contents.
struct MarkerAlteration {
    const char* name;
    std::function<void(std::string& marker, const fs::path& store)> apply;
};

void PutMarkerWord(std::string& marker, std::size_t offset, std::uint64_t word)
{
    ASSERT_GE(marker.size(), offset + sizeof word);
    std::memcpy(marker.data() + offset, &word, sizeof word);
}

const MarkerAlteration kMarkerAlterations[] = {
    {"checksum", [](std::string& m, const fs::path&) { PutMarkerWord(m, 64, 12345); }},
    {"bytes", [](std::string& m, const fs::path&) { m.back() ^= 1; }},
    {"size of a terabyte", [](std::string& m, const fs::path&) { PutMarkerWord(m, 16, std::uint64_t{1} << 40); }},
    {"a byte more than it claims", [](std::string& m, const fs::path&) { m += 'x'; }},
    {"shorter than its header", [](std::string& m, const fs::path&) { m.resize(40); }},
    {"birth time 0", [](std::string& m, const fs::path&) {
         PutMarkerWord(m, 24, 0);
         PutMarkerWord(m, 32, 0);
     }},
    {"another inode", [](std::string& m, const fs::path&) { PutMarkerWord(m, 8, 1); }},
    {"the file given to another owner since", [](std::string&, const fs::path& f) { ::chown(f.c_str(), NobodyUser(), NobodyGroup()); }},
    {"the file made private since", [](std::string&, const fs::path& f) { ::chmod(f.c_str(), 0600); }},
};

// Root's write of a small store killed once its marker holds the old contents (the file
// untouched yet); the marker or the file altered: the file is never rolled back from the marker
// nor read through it, and the marker stays as it stands.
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
        std::string marker = MarkerOf(Store());
        ASSERT_EQ(marker.rfind('I', 0), 0u) << marker;
        alteration.apply(marker, Store());
        ASSERT_EQ(::setxattr(Store().c_str(), kMarker, marker.data(), marker.size(), 0), 0);
        const int held = ::open(Store().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const fs::path viaHeld = "/proc/self/fd/" + std::to_string(held);
        EXPECT_EQ(RunRow(), 0);
        EXPECT_EQ(ReadFile(viaHeld), SmallOld());
        EXPECT_EQ(MarkerOf(viaHeld), marker);
        std::string said;
        EXPECT_EQ(ReadAsReader(viaHeld, &said), "error " + std::to_string(EIO));
        EXPECT_NE(said.find("rollback journal"), std::string::npos) << said;
        ::fremovexattr(held, kMarker);
        ::close(held);
    }
}

// The same kill with the marker as it was, and the file torn: readers read the old contents from
// the marker, before the row and after it; a row that writes the store puts them back first and
// writes as it would have without the kill, and the marker is gone.
TEST_P(JournalTrust, AWholeMarkerPutsTheOldContentsBack)
{
    Restore(0, Second(), SmallOld());
    EXPECT_EQ(RunRow(), 0);
    const std::string baseline = StoreAsWritten();
    Restore(0, Second(), SmallOld());
    ASSERT_TRUE(KillWhenArmed(Store(), false, {}, [this] { ini_write_string(Store().c_str(), "s", "k", "killed"); }));
    ASSERT_EQ(MarkerOf(Store()).rfind('I', 0), 0u);
    Tear(Store());
    EXPECT_EQ(ReadAsReader(Store()), SmallOld());
    EXPECT_EQ(RunRow(), 0);
    if (baseline == SmallOld()) {
        EXPECT_EQ(ReadAsReader(Store()), SmallOld()); // a row that leaves the store as it is
        return;
    }
    EXPECT_EQ(StoreAsWritten(), baseline);
    EXPECT_EQ(MarkerOf(Store()), "");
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

    bool Make() const
    {
        return Run("truncate -s 16M " + m_image.string()) && Run("mkfs.ext4 -q -F " + m_image.string());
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

} // namespace
