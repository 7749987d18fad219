/*
 * Builds, announces and resets a folder tree in which calls made as root work among folders that
 * another user owns. MakeScene lays everything out by path name, so it belongs before that user
 * starts moving folders; UseScene then sets the environment that leads the suite there.
 * RestoreWork serves between runs, when any folder on the way may be swapped, so it reaches the
 * work folder and changes it through open descriptors. It writes the same ordinary texts as
 * Populate, which must stay in step.
 */
#include "tests/entrypoints/Scene.h"

#include "platform/file/testing/OtherUser.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace entrypoints {

namespace {

using platform::file::testing::NobodyGroup;
using platform::file::testing::NobodyUser;

// The main configuration: the log on; crash dumps made, and never sent.
const std::string kConfigText = "[System]\nKsLog=1\n[MiniDump]\nForceSendingDumpFile=0\n";

constexpr const char* kSuiteKey = "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]";

// Both values name the same folder. `extra` lands under the same key, so it must be whole lines
// that bring their own line ends.
std::string RegistryText(const fs::path& configFolder, const std::string& extra)
{
    return "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kSuiteKey) + "\r\n\"ks.ini\"=\"" +
           configFolder.string() + "\"\r\n\"InstallDir\"=\"" + configFolder.string() + "\"\r\n" + extra;
}

// Opens by name and follows links, so it is for the setup only. The stream is a temporary that
// closes at the end of its statement; the mode is set afterwards because the umask limits the one
// at creation.
void Write(const fs::path& path, const std::string& text, mode_t mode)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

// The inputs of the entry points in `folder`: root's ordinary files, or (secret) root's private
// ones under the same names.
void Populate(const fs::path& folder, const fs::path& work, bool secret)
{
    const std::string extra = secret ? std::string(kSecret) + "\n" : "";
    const mode_t file = secret ? 0600 : 0644;
    const mode_t dir = secret ? 0700 : 0755;
    fs::create_directories(folder);
    Write(folder / kStore, "[s]\nk=old\n" + (secret ? "secret=" + extra : ""), file);
    Write(folder / kSource, "source\n" + extra, file);
    // The secret is added as a further key, so the private copy is still a well-formed
    // configuration: its last line becomes "secret=ROOT-ONLY-SECRET".
    Write(folder / kConfig, kConfigText + (secret ? "secret=" + extra : ""), file);
    // Names `work` and not `folder`: the private copies lead to the work folder too.
    Write(folder / kRegistry, RegistryText(work, secret ? "\"secret\"=\"" + std::string(kSecret) + "\"\r\n" : ""), file);
    fs::create_directory(folder / kEmpty);
    fs::create_directories(folder / kTree / "sub");
    Write(folder / kTree / "f", "f\n" + extra, file);
    Write(folder / kTree / "sub" / "g", "g\n" + extra, file);
    if (secret) {
        // What the entry points make, there already: root's private files that must stay.
        Write(folder / kTarget, extra, file);
        Write(folder / kRenamed, extra, file);
        Write(folder / kLog, extra, file);
        Write(folder / kTrace, extra, file);
        // The "kept" folder inside makes each of these non-empty, so a plain rmdir cannot remove
        // them.
        fs::create_directories(folder / kNewFolder / "kept");
        fs::create_directories(folder / kCopiedTree / "kept");
        fs::create_directories(folder / kDump / "kept");
    }
    for (const fs::path& sub : {folder / kEmpty, folder / kTree, folder / kTree / "sub"})
        ::chmod(sub.c_str(), dir);
}

// Removes the entry `name` of the folder `parent` with everything in it, on descriptors and
// without following a link.
void RemoveAt(int parent, const char* name)
{
    // This removes files, pipes and links themselves. Only a folder goes on from here: Linux
    // reports EISDIR for it, POSIX allows EPERM; any other error, such as a missing name, ends the
    // call.
    if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    // If the name was swapped for a link since the unlink, the open fails and nothing behind the
    // link is touched.
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // On success the listing owns the descriptor and closedir closes it; only the failure branch
    // closes it by hand.
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            RemoveAt(folder, entry->d_name);
    }
    ::closedir(listing);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A dangling link counts as present because it is not followed, and so does a name that fails with
// anything but ENOENT.
bool Missing(int folder, const char* name)
{
    struct stat status {};
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

void WriteAt(int folder, const char* name, const std::string& text)
{
    // O_EXCL leaves alone whatever was put at the name after the check by Missing.
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::fchmod(fd, 0644);
    ::close(fd);
}

// The work folder, walked to from the scene's base without following a link: -1 while a folder
// on the way is swapped for a link (the caller tries again).
int OpenWork(const Scene& scene)
{
    int folder = ::open(scene.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* part : {"user", "a", "b"}) {
        if (folder < 0)
            return -1;
        const int next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        // A failed step stores -1, which the next round returns, or the last line after "b"; the
        // parent is closed either way.
        folder = next;
    }
    return folder;
}

} // namespace

fs::path Scene::OtherFileSystem() const
{
    // A base /tmp/abc gives /dev/shm/ks-entry-abc. It lies outside the base, so removing the base
    // leaves it behind.
    return fs::path("/dev/shm") / ("ks-entry-" + base.filename().string());
}

void MakeScene(const Scene& scene)
{
    ::chmod(scene.base.c_str(), 0755);
    fs::create_directories(scene.Private() / "config");
    fs::create_directories(scene.Private() / "data");
    fs::create_directories(scene.Private() / "common");
    fs::create_directories(scene.Private() / "runtime");
    fs::create_directories(scene.Private() / "tmp");
    Write(scene.Registry(), RegistryText(scene.Work(), ""), 0644);
    ::chmod(scene.Private().c_str(), 0700);
    Populate(scene.RootOnly() / "outer" / "b", scene.Work(), true);
    Populate(scene.RootOnly() / "inner", scene.Work(), true);
    ::chmod(scene.RootOnly().c_str(), 0700);
    Populate(scene.RootShown(), scene.Work(), true);
    ::chmod(scene.RootShown().c_str(), 0755);
    Populate(scene.Work(), scene.Work(), false);
    fs::create_directories(scene.Work() / kSub);
    fs::create_directories(scene.Elsewhere());
    // Only the folders themselves change owner, not what is in them: the inputs made by Populate
    // stay root's.
    for (const fs::path& folder : {scene.base / "user", scene.base / "user" / "a", scene.Work(), scene.Work() / kSub,
                                   scene.Elsewhere()}) {
        ::chown(folder.c_str(), NobodyUser(), NobodyGroup());
        ::chmod(folder.c_str(), 0755);
    }
    ::chmod(scene.Elsewhere().c_str(), 0777);
    struct stat here {};
    struct stat shm {};
    // Different device numbers mean that a rename between the two fails with EXDEV, which forces a
    // real copy.
    if (::stat(scene.base.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
        fs::create_directory(scene.OtherFileSystem());
        ::chmod(scene.OtherFileSystem().c_str(), 0755);
    }
}

void UseScene(const Scene& scene)
{
    // Replaces values already set, for the whole process and the children it starts; setenv must
    // not run beside threads that read the environment.
    const auto set = [](const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); };
    set("KS_REGISTRY_FILE", scene.Registry());
    set("TMPDIR", scene.Private() / "tmp");
    set("HOME", scene.Private());
    set("XDG_CONFIG_HOME", scene.Private() / "config");
    set("XDG_DATA_HOME", scene.Private() / "data");
    set("KS_COMMON_APPDATA", scene.Private() / "common");
    set("XDG_RUNTIME_DIR", scene.Private() / "runtime");
    ::setenv("TZ", "UTC0", 1); // the log's time stamps read no zone file
    ::unsetenv("KS_DEBUG_OUTPUT");
    set(kSceneVariable, scene.base);
}

bool RestoreWork(const Scene& scene, bool withoutStore)
{
    int work = -1;
    // Tries again without a pause, as a swap may last only a moment. Once the descriptor is held,
    // later swaps on the way no longer matter.
    for (int attempt = 0; attempt < 100000 && work < 0; ++attempt)
        work = OpenWork(scene);
    if (work < 0)
        return false;
    if (withoutStore)
        RemoveAt(work, kStore);
    else if (Missing(work, kStore))
        WriteAt(work, kStore, "[s]\nk=old\n");
    if (Missing(work, kSource))
        WriteAt(work, kSource, "source\n");
    if (Missing(work, kConfig))
        WriteAt(work, kConfig, kConfigText);
    if (Missing(work, kRegistry))
        WriteAt(work, kRegistry, RegistryText(scene.Work(), ""));
    if (Missing(work, kEmpty))
        ::mkdirat(work, kEmpty, 0755);
    // The tree is rebuilt only when its name is gone; one that is still there keeps its content.
    if (Missing(work, kTree)) {
        ::mkdirat(work, kTree, 0755);
        const int tree = ::openat(work, kTree, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (tree >= 0) {
            WriteAt(tree, "f", "f\n");
            ::mkdirat(tree, "sub", 0755);
            const int sub = ::openat(tree, "sub", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                WriteAt(sub, "g", "g\n");
                ::close(sub);
            }
            ::close(tree);
        }
    }
    for (const char* made : {kTarget, kRenamed, kNewFolder, kCopiedTree, kLog, kTrace, kDump})
        RemoveAt(work, made);
    // Temporary folders and files that the entry points made ("ks_...", "ks-...").
    if (DIR* listing = ::fdopendir(::dup(work))) {
        // Names are gathered first, since removing entries while readdir runs may disturb the
        // listing. The listing owns a duplicate descriptor, so `work` stays open for the removals
        // and fchdir.
        std::vector<std::string> made;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with("ks_") || name.starts_with("ks-") || name.starts_with("tmp"))
                made.emplace_back(name);
        }
        ::closedir(listing);
        for (const std::string& name : made)
            RemoveAt(work, name.c_str());
    }
    // Relative names (the serial port's settings file) land in the work folder.
    [[maybe_unused]] const int entered = ::fchdir(work);
    ::close(work);
    // True says that the folder was reached, not that each single step succeeded.
    return true;
}

} // namespace entrypoints
