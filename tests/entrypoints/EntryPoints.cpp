/*
 * Builds a static table of rows, each naming a function or a family of functions of the watched
 * libraries, how it touches files and, unless the row is exempt, a call that exercises it in a
 * Scene. Table() joins four builders once, and Find, Runnable, HeldCallOf and StoreRowNames work
 * from that table. A row's call takes one of two paths: `run` is executed with the scene directly,
 * while a held call first opens what it works on and then gives back the call proper. Held calls
 * sit in a map beside the table, filled while the rows are built, so the table has to exist before
 * the map is asked. The calls largely ignore results and swallow expected exceptions, since a
 * refused name is a normal outcome, and they change the work folder, so it has to be put back
 * before each one.
 */
#include "tests/entrypoints/EntryPoints.h"

#include <cctype>

#include "ksclb/Env.h"
#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KSEnv.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "ksclb/Mini.h"
#include "ksclb/ksHelp.h"
#include "ksclb/Clock.h"
#include "ksclb/Scan.h"
#include "KSXML/XML_DOMUtilSchema.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ExportPaths.h"
#include "ksStandard/KSCmdlineParser.h"
#include "ksStandard/KSGlobalVariables.h"
#include "ksStandard/KSMiniDumper.h"
#include "ksStandard/KSString.h"
#include "KSXML/XML_XercesWrite.h"
#include "platform/win/SerialPort.h"
#include "platform/win/SignalCleanup.h"
#include "platform/win/SingleInstance.h"
#include "platform/file/FileReplace.h"
#include "platform/file/FileTree.h"
#include "platform/file/PathWalk.h"
#include "platform/file/RegularFile.h"
#include "platform/file/StoreLock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/Registry.h"
#include "platform/zip/ZipArchive.h"
#include "ksclb/Heap.h"
#include "ksclb/KsInternal.h"
#include "ksclb/Str.h"
#include "ksclb/clib.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"
#include "platform/file/FileIdentity.h"
#include "platform/fonts/Fonts.h"
#include "platform/text/Utf.h"
#include "platform/win/Clock.h"
#include "platform/win/Network.h"
#include "platform/win/Process.h"
#include "platform/win/Shell.h"
#include "platform/win/ShellFolders.h"
#include "platform/file/Publishing.h"
#include "platform/file/TrustedPath.h"
#include "platform/file/testing/OtherUser.h"
#include "hostsim/tools/ProjectGenerator.h"

#include <map>
#include <memory>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace entrypoints {

namespace {

using platform::file::FileDescriptor;

// A row whose entry point is not attacked or traced, and why.
EntryPoint Exempt(std::string name, std::string label, std::vector<std::string> symbols, Access access,
                  std::string reason)
{
    // The fields are positional, so their order must follow EntryPoint. Target::Store and kNoMore
    // only fill their places here: a row of this kind is told from a writer of the store by its
    // access. The empty function at the end is what makes the row not runnable, unless Held has
    // put a call for its name in the map.
    return {std::move(name), std::move(label), std::move(symbols), access, std::move(reason), Target::Store, kNoMore, {}};
}


// A row that touches no file by name or only looks, run for the trace that checks its label.
EntryPoint Traced(std::string name, std::string label, std::vector<std::string> symbols, Access access,
                  std::string reason, std::function<void(const Scene&)> run)
{
    // The row starts as an exempt one and gets its call afterwards, so it carries the same filler
    // target and flags. The set `run` is the whole difference: Runnable accepts the row, and the
    // driver hands it the scene with nothing opened beforehand. A call that needs an open
    // descriptor ahead of the traced part belongs in Held.
    EntryPoint row = Exempt(std::move(name), std::move(label), std::move(symbols), access, std::move(reason));
    row.run = std::move(run);
    return row;
}

// The held calls of the rows, by the rows' names.
std::map<std::string, HeldCall>& HeldCalls()
{
    // Being local to the function, the map is constructed the first time a row asks for it,
    // whatever the order in which the files of the program are initialised. Callers get a
    // reference that they may change: Held adds to it, HeldCallOf looks into it. Entries of a
    // std::map stay where they are when others are added, so a pointer to one remains good.
    static std::map<std::string, HeldCall> calls;
    return calls;
}

// A row that works on what the caller holds, run for the trace that checks its label.
EntryPoint Held(std::string name, std::string label, std::vector<std::string> symbols, Access access,
                std::string reason, HeldCall held)
{
    // The name is copied into the map as the key before the next line moves it into the row; with
    // the two lines swapped, the call would be filed under a moved-from name and HeldCallOf would
    // not find it. The name is the only tie between row and call, so a second held row of the same
    // name would replace the call of the first.
    HeldCalls()[name] = std::move(held);
    return Exempt(std::move(name), std::move(label), std::move(symbols), access, std::move(reason));
}

// A descriptor of `path` (opened with `flags`) held by the call that uses it.
std::shared_ptr<FileDescriptor> Opened(const std::string& path, int flags)
{
    // The descriptor is shared because the calls are kept in std::function, which needs something
    // copyable: each copy of the lambda shares the one descriptor, and it goes with the last copy.
    // O_CLOEXEC keeps it out of programs started meanwhile. A failed open is not reported here;
    // the object then holds -1, and the call that uses it gets that value.
    return std::make_shared<FileDescriptor>(::open(path.c_str(), flags | O_CLOEXEC));
}


// Gives the path of an entry of the scene as a string of its own. Callers that need a C string
// take c_str() of the temporary inside the call's own argument list, where it lives until the call
// has returned; a pointer kept beyond that statement would dangle.
std::string At(const Scene& s, const char* name)
{
    return s.At(name).string();
}

// The path of the entry that rows with Target::Store work on. TargetName gives the same constant
// for that target, so the call and the row's stated target agree as long as both use kStore.
std::string StorePath(const Scene& s)
{
    return At(s, kStore);
}

// The folder alone, as Given() tells it, for functions that take the folder and the name as two
// arguments, such as fio_open. Functions that take one whole path get it from At or StorePath
// instead.
std::string Work(const Scene& s)
{
    return s.Given().string();
}

// ---- ksclb: files by handle, copies, moves, folders ------------------------------------------

void FioOpen(const Scene& s)
{
    // Every mode that writes or updates: write (2), append (4), write with a header (34), the
    // update modes (9, 10, 12, 41).
    for (const int flags : {2, 4, 34, 9, 10, 12, 41}) {
        // A mode that is refused gives a null handle, and the loop goes on with the next one, so
        // one refusal does not hide what the other modes do. The handle is closed before the next
        // mode opens the same name; each mode therefore meets the file as the mode before it left
        // it, not the fresh store.
        if (FIO_HANDLE handle = fio_open(Work(s).c_str(), kStore, flags)) {
            fio_putstring(handle, "[s]\nk=new\n", 0);
            fio_close(handle);
        }
    }
}

// Runs one operation on a file and a folder at once. `to` counts only as null or not null: null
// leaves out both the target folder and the target names, as the delete needs; any other value
// brings in the fixed list of targets.
void FioGroup(const Scene& s, int operation, const char* to)
{
    // Both lists end with a null pointer, since no count is passed, and they belong together by
    // position: kSource goes to kTarget and kTree to kCopiedTree. An entry added to one list needs
    // its partner at the same place in the other, before the null.
    const char* names[] = {kSource, kTree, nullptr};
    const char* targets[] = {kTarget, kCopiedTree, nullptr};
    fio_group_operation(Work(s).c_str(), names, to == nullptr ? nullptr : Work(s).c_str(),
                        to == nullptr ? nullptr : targets, operation, 0, nullptr, nullptr);
}

void FioMove(const Scene& s)
{
    fio_move(Work(s).c_str(), kSource, Work(s).c_str(), kTarget);
    fio_move(Work(s).c_str(), kSource, s.OtherFileSystem().c_str(), kTarget);
}

void TempFolder(const Scene&)
{
    char folder[4096];
    // The folder is removed again only when the creation reported 1; after a failure the buffer
    // may hold no name at all, and removing by it would act on whatever bytes are there. The scene
    // is not used, because the place comes from the environment: the TMPDIR row calls this same
    // function with the variable pointing at the work folder.
    if (fio_CreateTempDirectory(folder, sizeof folder) == 1)
        fio_DeleteTempDirectory(folder);
}

// ---- ksclb: ini files ------------------------------------------------------------------------

EntryPoint Ini(const char* name, std::function<void(const std::string&)> write)
{
    // Makes the row of an ini writer from its name and one call. The name serves twice, as the
    // row's name and as its single symbol, so it has to be the function's exact name. The row is a
    // writer of the store that also carries kLocks. The given function is moved into the lambda,
    // so the row owns it, and the path string made by StorePath lives until `write` returns, which
    // is why the callers may use f.c_str() freely.
    return {name, "ksclb", {name}, Access::Writes, "", Target::Store, kLocks,
            [write = std::move(write)](const Scene& s) { write(StorePath(s)); }};
}

// Values for the rows that write arrays. Each array has two elements, and the rows pass the count
// 2 as a separate argument, so a change of length has to be made in both places: a count of 3
// would read past the end.
const long kLongs[] = {1, 2};
const double kDoubles[] = {1.5, 2.5};

// ---- ksclb: cached ini files, env files, the log ---------------------------------------------

// Opens the store's cache, changes it and ends with `close`.
void Mini(const Scene& s, const std::function<void(MINI_HANDLE&)>& close)
{
    // The handle is a local variable handed to `close` by reference, so that a closing function
    // can be given its address. A failed open gives null and ends the call without a write. The
    // entry is changed before `close`, so that there is something new to bring to the file.
    MINI_HANDLE handle = mini_open(Work(s).c_str(), kStore, 0);
    if (handle == nullptr)
        return;
    mini_write_string(handle, "s", "k", "new");
    close(handle);
    // Tells the two kinds of `close` apart. mini_close and mini_close_ex are given the address of
    // the handle and are expected to leave null in it, so nothing follows; mini_update_file is
    // given the handle itself and leaves it open, so it is closed here. A new `close` that ends
    // the cache without clearing the handle would have it closed twice.
    if (handle != nullptr)
        mini_close(&handle);
}

void EnvFile(const Scene& s, bool extended)
{
    // Both variants go the same way, a read from the store into a fresh environment and then a
    // write back to the same name, so that one row covers reader and writer. What the read returns
    // is not looked at: when the store is missing or refused, the write is still tried, with
    // whatever the environment then holds.
    KS_ENV env = env_open(0, nullptr);
    if (extended) {
        env_read_file_ex(StorePath(s).c_str(), env, 2);
        env_write_file_ex(StorePath(s).c_str(), env, 0);
    } else {
        env_read_file(StorePath(s).c_str(), env);
        env_write_file(StorePath(s).c_str(), env);
    }
    env_close(env, 0);
}

void EnvObject(const Scene& s)
{
    // The same round as EnvFile, through the class instead of the C functions: create, read,
    // write, destroy. The environment comes from CreateEnv and goes back through DestroyEnv rather
    // than delete, so creation and release stay in the library.
    KS::CKSEnv* env = KS::CKSEnv::CreateEnv(0, nullptr);
    env->ReadFile(StorePath(s).c_str(), KS::CKSEnv::ENV_READ_AUTO);
    env->WriteFile(StorePath(s).c_str(), true);
    KS::CKSEnv::DestroyEnv(env, false);
}

// ks_exit ends the process: it runs in a child of its own.
void Exit(const Scene&)
{
    // The child is a copy of the driver, and ks_exit is what ends it, so nothing after that call
    // is meant to run there. The parent waits for it, so the child's work on the log is finished
    // when the row's call returns; without the wait the next call could put the work folder back
    // while the child still writes.
    const pid_t child = ::fork();
    if (child == 0)
        ks_exit("entry point", "ks_exit", nullptr, __FILE__, __LINE__);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// ---- the platform: the file layer, the registry store, the archive ---------------------------

void Replace(const Scene& s)
{
    // Replaces the store twice with the same text. The first call uses the default options, the
    // second forbids the fallback of writing in place, so that a name for which the usual way
    // fails is tried with the fallback allowed and with it refused. The results are dropped, as
    // either outcome is valid for the row.
    platform::file::ReplaceFileAtomically(StorePath(s), "[s]\nk=new\n");
    platform::file::FileReplaceOptions noFallback;
    noFallback.inPlaceFallback = false;
    platform::file::ReplaceFileAtomically(StorePath(s), "[s]\nk=new\n", noFallback);
}

void Replacement(const Scene& s)
{
    // The object form of the replacement, in its required order: construct, look at Error(),
    // write, commit. Each step runs only if the one before it gave 0. When one fails, Commit is
    // left out and the destructor ends the replacement, which brings that path into the row too.
    platform::file::CFileReplacement replacement(StorePath(s));
    if (replacement.Error() == 0 && replacement.Write("[s]\nk=new\n") == 0)
        replacement.Commit();
}

void OpenForWriting(const Scene& s)
{
    // Four ways to open for writing: plain, reading and appending, truncating, and creating. Of
    // these, only the last carries O_CREAT, which matters when the driver has removed the store
    // before the call (without-store). The truncating open comes after the append, so it meets a
    // file that may already have grown.
    for (const int flags : {O_WRONLY, O_RDWR | O_APPEND, O_WRONLY | O_TRUNC, O_WRONLY | O_CREAT}) {
        // Declared inside the loop so that each pass starts with an empty descriptor and gives it
        // up at the end of the pass. Declared outside, it would carry the descriptor of one pass
        // into the next.
        FileDescriptor fd;
        if (platform::file::OpenFileForWriting(StorePath(s), flags, fd) == 0) {
            // The count is the text without its closing null: 4 bytes for the section line and 6
            // for the entry line, 10 in all; 11 would put a null byte into the file. The result
            // goes into a variable marked maybe_unused because the C library may declare write so
            // that a dropped result brings a warning.
            [[maybe_unused]] const ssize_t written = ::write(fd.Get(), "[s]\nk=new\n", 10);
        }
    }
}

// The walk's own entry points: the held name written through, the held folder made and opened.
void WriteHeld(const Scene& s)
{
    // Goes from a path to an open file in separate steps: the walk ends with the name held, the
    // hold is copied, the copy is looked at again, and the file is opened through the copy. Each
    // step needs the one before it to have given 0, so a refusal anywhere ends the call before a
    // file is opened.
    platform::file::HeldName held;
    if (platform::file::WalkToReplacementTarget(StorePath(s), held) != 0)
        return;
    // The second hold is there to show that a copy serves as well as the original: both LookAgain
    // and the open below use `again`, while `held` stays alive beside it until the function
    // returns.
    platform::file::HeldName again;
    if (held.CopyTo(again) != 0 || platform::file::LookAgain(again) != 0)
        return;
    FileDescriptor fd;
    if (platform::file::OpenFileForWriting(again, O_WRONLY | O_TRUNC, fd) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd.Get(), "[s]\nk=new\n", 10);
    }
}

void MakeHeldFolder(const Scene& s)
{
    // makeFolders turns the walk from a search into a creation of the folders on the way. Two
    // levels are asked for, kNewFolder and "deeper" in it, so the walk has to make a folder and
    // then go on inside the one it has just made.
    platform::file::WalkOptions making;
    making.makeFolders = true;
    FileDescriptor held;
    if (platform::file::WalkToFolder((s.At(kNewFolder) / "deeper").string(), held, making) != 0)
        return;
    // Opens the folder again through the descriptor that the walk gave, not by its path, so the
    // folder reached is the one held. The walk to kTree after it takes an entry that the scene
    // already has and stops at its name. Neither result is needed, as both calls are here to be
    // run.
    FileDescriptor opened;
    platform::file::OpenHeldFolder(held.Get(), opened);
    platform::file::HeldName name;
    platform::file::WalkToName(At(s, kTree), name);
}

void StoreLock(const Scene& s)
{
    // A cache's round: what it read first, then the write back under the lock, only onto that file.
    std::string content;
    // The identity of the file as it was at the unlocked read. It is what later ties the text read
    // without the lock to the file found under the lock. If the store is missing, it keeps its
    // initial state and still goes to HoldsFileRead, which then has to judge a store that was not
    // there.
    platform::file::FileIdentity read;
    // The first read takes no lock, as a cache does when it loads. The limit 1 << 20 is 1048576
    // bytes. ENOENT is let through, because a store yet to be created is a valid start and the
    // content is then expected to be empty; any other error ends the round before a lock is taken.
    const int readError = platform::file::ReadRegularFile(StorePath(s), content, 1 << 20, nullptr, &read);
    if (readError != 0 && readError != ENOENT)
        return;
    const platform::file::CStoreLock lock(StorePath(s));
    std::string locked;
    // Under the lock a failed read is accepted only if the store does not exist. With the store
    // present but unreadable, Read gives an error and Exists() is true, so the round stops and
    // nothing is written over a file whose content is unknown. A lock that was not obtained ends
    // the round as well, and its error is tested first.
    if (lock.Error() != 0 || (lock.Read(locked, 1 << 20) != 0 && lock.Exists()))
        return;
    // The write below is built from the text of the unlocked read, so it is right only if the
    // locked file is still that one. If another writer has replaced it in between, the round gives
    // up here; going on would put the old text back over the other writer's change.
    if (!lock.HoldsFileRead(read))
        return;
    platform::file::FileIdentity written;
    // Adds one line to what was read and writes the whole through the lock, which is still held:
    // `lock` is released when the function returns, after the replacement. With "[s]\nk=new\n"
    // read, the new text ends in "k=new\nmore=1\n". `written` receives the identity of the new
    // file.
    lock.Replace(content + "more=1\n", written);
}

// The folder of the work folder's entries, for the entry points that act relative to one.
void InWork(const Scene& s, const std::function<void(int)>& act)
{
    // The descriptor lives exactly as long as this function. `act` gets the bare number and must
    // not keep it, because the folder is closed once `act` has returned. If the folder cannot be
    // opened, `act` is not called and the row does nothing.
    FileDescriptor folder;
    if (platform::file::OpenFolder(Work(s), folder) == 0)
        act(folder.Get());
}

void Archive(const Scene& s)
{
    // The exception is swallowed because a target that is refused at Open or at Close is a proper
    // outcome of the row, and an exception that left the call would end the driver. The entry
    // comes from memory, 5 bytes of text, so this row reads no source file; ArchiveOfSource covers
    // that case.
    try {
        platform::zip::CZipArchive archive;
        archive.Open(At(s, kTarget));
        platform::zip::CZipMemFile memory;
        memory.Write("entry", 5);
        archive.AddNewFile(memory, "entry.txt");
        archive.Close();
    } catch (const platform::zip::CZipException&) {
    }
}

// Used by the calls that set, delete and query a value. The setting and the deletion have to name
// the same key, or the deletion would look in a place where nothing was written.
const char* kRegistryKey = "Software\\ks Orvel Software GmbH\\ks Tessal\\2013";

// The archive with the work folder's source in it, stored as it is (so that bytes that reach it
// can be found), and the archive that is given up or left empty.
void ArchiveOfSource(const Scene& s)
{
    // Gives each step an archive object of its own on the same target and catches its exception
    // there, so a refusal in one step does not keep the next from running. The object is destroyed
    // at the end of the try block, before the next step opens the same name.
    const auto attempt = [&](const std::function<void(platform::zip::CZipArchive&)>& act) {
        try {
            platform::zip::CZipArchive archive;
            archive.Open(At(s, kTarget));
            act(archive);
        } catch (const platform::zip::CZipException&) {
        }
    };
    attempt([&](platform::zip::CZipArchive& archive) {
        archive.AddNewFile(At(s, kSource), "source.bin", platform::zip::CZipArchive::levelStore);
        archive.Close();
    });
    attempt([](platform::zip::CZipArchive& archive) { archive.Close(); });  // written empty
    attempt([](platform::zip::CZipArchive&) {});                            // given up
}

// The archive of the files that a project of the other user's names: published for the project's
// owner (nobody), who may not read root's private file that the project names directly.
void ArchiveOfProjectFiles(const Scene& s)
{
    // The setting is kept outside the archive and stays in force after this function, so it must
    // be made before the first file is added and taken back at the end. Left in place, it would
    // decide for later archives in the same process as well, for instance when the driver repeats
    // the call.
    platform::file::SetPublishedFor(platform::file::testing::NobodyUser());
    try {
        platform::zip::CZipArchive archive;
        archive.Open(At(s, kTarget));
        // Both elements are pairs of a string and a C string, which lets the braces form one list.
        // The first names the source in the work folder, the second the file of the same name in
        // the folder that RootShown() gives. The names in the archive differ, so it can be seen
        // which of the two got in.
        for (const auto& [named, entry] : {std::pair{At(s, kSource), "named.bin"},
                                           std::pair{(s.RootShown() / kSource).string(), "roots.bin"}}) {
            // The inner try confines a refusal to its file: if the second file may not be read for
            // the owner, the first stays in the archive and Close still runs. With the outer try
            // alone, a refused file would skip Close, and the archive would be given up rather
            // than finished.
            try {
                archive.AddNewFile(named, entry, platform::zip::CZipArchive::levelStore);
            } catch (const platform::zip::CZipException&) {
            }
        }
        archive.Close();
    } catch (const platform::zip::CZipException&) {
    }
    // Stands behind both try blocks, so it is reached after a finished archive and after one that
    // threw a CZipException alike.
    platform::file::ClearPublishedFor();
}

// Runs `use` with the environment variable `name` naming `value` (the other user's folder or
// file), then gives the variable the scene's value again.
void WithVariable(const char* name, const std::string& value, const std::function<void()>& use)
{
    // The value is copied before setenv, since the pointer from getenv leads into the environment
    // and may no longer be good once the variable changes. Whether the pointer was null is
    // remembered apart from the text, so that an unset variable is unset again and not left behind
    // as an empty one.
    const char* before = std::getenv(name);
    const std::string kept = before != nullptr ? before : "";
    ::setenv(name, value.c_str(), 1);
    // The value is put back only after `use` has returned normally, so `use` has to deal with its
    // own exceptions. Whatever it reads from the variable must also be read inside it: a function
    // that keeps the value from an earlier call needs a reload here, as the row of the class
    // registry does.
    use();
    if (before != nullptr)
        ::setenv(name, kept.c_str(), 1);
    else
        ::unsetenv(name);
}

// Root's value in the registry store that the environment names (or the user's store), as the
// data of a value: where the other user's variable were taken, root's text would land in the
// other user's folder.
void SetRootsValue()
{
    platform::win::RegSetString(platform::win::RegistryRoot::ClassesRoot, kRegistryKey, "k", kSecret);
}

// The utilities of the schema variant: its own writer and reader of files, its stream slots
// those of the library's utilities.
class SchemaUtilities final : public XML_DOMUtilSchema {
public:
    using XML_DOMUtilSchema::createDocument;
    using XML_DOMUtilSchema::readDocument;
    using XML_DOMUtilSchema::writeDocument;
    // The base leaves the stream functions to its derived classes, so they are passed on to the
    // library's utilities with the same arguments. The file functions by path are not passed on:
    // they come from the schema variant, which is what this class is for.
    void parseDocument(std::istream& in, XML_DOMDocument& out) override { Library().parseDocument(in, out); }
    // Calls the base's form with one argument, which returns the document, and assigns the result.
    // That form is visible only through the using declarations above: an override of the same name
    // hides the base's other overloads, and without them this call would not compile.
    // createDocument below rests on the same rule.
    void readDocument(const char* path, XML_DOMDocument& out) override { out = readDocument(path); }
    void createDocument(const char* rootName, XML_DOMDocument& out) override { out = createDocument(rootName); }
    XML_DOM::Error writeDocument(XML_DOMDocument& document, std::ostream& out, int first, int second) override
    {
        return Library().writeDocument(document, out, first, second);
    }

private:
    // Takes the utilities without a test for null, so it relies on the caller. XmlDocument makes
    // that test with the same argument 0 before it creates a SchemaUtilities; another user of the
    // class would have to do the same.
    static XML_DOMUtilities& Library() { return *XML_DOMUtilities::getUtilities(0); }
};

// The XML writer and reader on the store's name: the document written, then read back.
void XmlDocument(const Scene& s)
{
    // Null means that there are no utilities to work with, and the row then does nothing. The test
    // also serves the second half, as SchemaUtilities fetches the same object without looking.
    XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0);
    if (utilities == nullptr)
        return;
    XML_DOMDocument document;
    utilities->createDocument("Root", document);
    // Writes before it reads, so that the reader meets a document from the same library. If the
    // name was refused for writing, the read is still tried on what stands there. Nothing is
    // compared: the row is about the files touched, not about the text that comes back.
    utilities->writeDocument(document, StorePath(s).c_str(), 0, 0);
    XML_DOMDocument read;
    utilities->readDocument(StorePath(s).c_str(), read);
    SchemaUtilities schema;
    // The second round, through the schema variant, whose functions return the document instead of
    // filling one. It writes over the result of the first round, so after the call the store holds
    // the schema variant's text if that write succeeded.
    XML_DOMDocument loaded = schema.createDocument("Root");
    schema.writeDocument(loaded, StorePath(s).c_str(), 0, 0);
    schema.readDocument(StorePath(s).c_str());
}

// The start-up lock of the programs, in the runtime folder that the setting names (the work
// folder, which is nobody's: refused) and in root's own (taken).
void StartupLock(const Scene& s)
{
    ::setenv("XDG_RUNTIME_DIR", Work(s).c_str(), 1);
    { const platform::win::SingleInstance refused("entry-point"); }
    ::setenv("XDG_RUNTIME_DIR", (s.Private() / "runtime").c_str(), 1);
    { const platform::win::SingleInstance taken("entry-point"); }
}

// A file registered for removal at the end of the process, removed as a handler does.
void RemoveOnTermination(const Scene& s)
{
    {
        // Declared before the registration, so it is destroyed after it: signals stay held from
        // before the name is registered until it has been taken out again. A termination signal in
        // that time cannot start the same removal beside the direct call below.
        const platform::win::CHoldTerminationSignals held;
        // The store is registered and then removed by calling the removal function directly, with
        // no signal sent, which lets the process go on to the next call. The inner block ends the
        // registration before the second one is made.
        const platform::win::CRemoveOnTermination removal(StorePath(s));
        platform::win::RemoveFilesOnTermination();
    }
    // The other constructor: a folder descriptor and a name relative to it. AT_FDCWD stands for
    // the current folder. This one is registered and taken out again without a removal in between,
    // so it exercises the registration alone.
    const platform::win::CRemoveOnTermination other(AT_FDCWD, kTrace);
}

// The crash files of a call of the program's own (one per process: in a child of its own), in
// the installation's folder Dump: the work folder's.
void CrashFiles(const Scene&)
{
    // The dump is made in a child, and the child leaves through _exit, not exit: it is a copy of
    // the driver, and exit would run the driver's exit handlers and write out its buffered output
    // a second time. The parent waits, so the crash files are complete before the row's call
    // returns.
    const pid_t child = ::fork();
    if (child == 0) {
        KS::CKSMiniDumper::Instance().CreateDump("entry", nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The scanner's trace (flag 0x8000) goes to "trc" in the current folder: the work folder.
int NoInput()
{
    // The input function of a scanner with nothing to scan: each request for a character gets the
    // end of the input. It is enough here, as the rows open and close the scanner and ask for no
    // token.
    return EOF;
}

void ScannerTrace(const Scene&)
{
    // The two ways to open a scanner, with the same flag, one after the other. The first scanner
    // is closed before the second is opened, so they do not have the trace file open together. A
    // null result is skipped, since there is then nothing to close.
    if (CKSScanner* scanner = scan_open(NoInput, 0x8000, nullptr))
        scan_close(scanner);
    if (CKSScanner* scanner = scan_open_with_userdata(NoInput, nullptr, 0x8000, nullptr))
        scan_close(scanner);
}

// The serial port's output given the store's name for a port: no terminal, so nothing is
// written; the name is walked and looked at only.
void SerialOutput(const Scene& s)
{
    // In both calls the source comes first and the name given for the port second; swapped, the
    // store would be read and the source opened as the port. The source is a real file of the
    // scene, so the functions get as far as the port's name, which is what the row is about.
    PlotToCom32Bit(At(s, kSource).c_str(), StorePath(s).c_str());
    WriteFileWinCom(At(s, kSource).c_str(), StorePath(s).c_str());
    int handle = iOpenWinComWrite(StorePath(s).c_str());
    // The result is an int, and a value above 0 is taken as an open port, so only then is there
    // something to close. CloseWinCom gets the address of the handle, which is why it is kept in a
    // variable that can be changed.
    if (handle > 0)
        CloseWinCom(&handle);
    platform::win::SerialPort port;
    port.Open(StorePath(s));
}

// The rows of functions that create, change or remove files, folders or the log. Each row's target
// has to be the entry that its call really works on, because the target is what tells users of the
// table where to look in the work folder: a call on kTree filed under Store would be judged by the
// wrong file.
std::vector<EntryPoint> WritingRows()
{
    using enum Target;
    // Each row gives, in this order, name, library label, symbols, access, reason, target, further
    // properties and call. The reason stays empty for writers, as it explains rows that do not
    // write. Rows without symbols stand for a situation or a program rather than for an exported
    // function. A row may list more symbols than its name says when one call passes through them
    // all.
    return {
        // ksclb: files and folders
        {"fio_open", "ksclb", {"fio_open"}, Access::Writes, "", Store, kNoMore, FioOpen},
        {"fio_copy", "ksclb", {"fio_copy"}, Access::Writes, "", NewFile, kSetId,
         [](const Scene& s) { fio_copy(Work(s).c_str(), kSource, Work(s).c_str(), kTarget); }},
        {"fio_move", "ksclb", {"fio_move"}, Access::Writes, "", NewFile, kSetId, FioMove},
        {"fio_rename", "ksclb", {"fio_rename"}, Access::Writes, "", Store, kNoMore,
         [](const Scene& s) { fio_rename(Work(s).c_str(), kStore, kRenamed); }},
        {"fio_rename_ex", "ksclb", {"fio_rename_ex"}, Access::Writes, "", Store, kNoMore,
         [](const Scene& s) { fio_rename_ex(Work(s).c_str(), kStore, kRenamed); }},
        {"fio_purge", "ksclb", {"fio_purge"}, Access::Writes, "", Store, kNoMore,
         [](const Scene& s) { fio_purge(Work(s).c_str(), kStore); }},
        {"fio_mkdir", "ksclb", {"fio_mkdir"}, Access::Writes, "", NewFolder, kNoMore,
         [](const Scene& s) { fio_mkdir(At(s, kNewFolder).c_str()); }},
        {"fio_CreatePath", "ksclb", {"fio_CreatePath"}, Access::Writes, "", NewFolder, kNoMore,
         [](const Scene& s) { fio_CreatePath((s.At(kNewFolder) / "deeper").c_str()); }},
        {"fio_rmdir", "ksclb", {"fio_rmdir"}, Access::Writes, "", EmptyFolder, kNoMore,
         [](const Scene& s) { fio_rmdir(At(s, kEmpty).c_str()); }},
        {"fio_rmdir_ex", "ksclb", {"fio_rmdir_ex"}, Access::Writes, "", Tree, kNoMore,
         [](const Scene& s) { fio_rmdir_ex(At(s, kTree).c_str()); }},
        {"fio_CopyDirectory", "ksclb", {"fio_CopyDirectory"}, Access::Writes, "", Tree, kSetId,
         [](const Scene& s) { fio_CopyDirectory(At(s, kCopiedTree).c_str(), At(s, kTree).c_str()); }},
        {"fio_group_operation", "ksclb", {"fio_group_operation"}, Access::Writes, "", Source, kSetId,
         [](const Scene& s) {
             // The copy has to come first, as it leaves the file and the folder in place for the
             // move; after a move they are no longer under their old names. The last call passes
             // null instead of a target, which makes FioGroup leave out the target folder and the
             // target list.
             FioGroup(s, 0, kTarget); // copy
             FioGroup(s, 1, kTarget); // move
             FioGroup(s, 2, nullptr); // delete
         }},
        {"fio_RemoveFileAttributes", "ksclb", {"fio_RemoveFileAttributes"}, Access::Writes, "", Tree, kNoMore,
         [](const Scene& s) { fio_RemoveFileAttributes(At(s, kTree).c_str(), 1); }},
        {"fio_CreateTempDirectory", "ksclb",
         {"fio_CreateTempDirectory", "fio_DeleteTempDirectory", "ksclb::fio::OpenTempFolder"},
         Access::Writes, "", Tree, kNoMore, TempFolder},
        {"fio_tmpnam", "ksclb",
         {"fio_tmpnam", "CKSFileName::SetTemporaryFileName", "CKSFileName::GetTemporaryFileName"}, Access::Writes, "",
         Tree, kNoMore,
         [](const Scene&) {
             char name[4096];
             fio_tmpnam(name, sizeof name);
             CKSFileName::GetTemporaryFileName();
         }},
        // ksclb: the serial port's settings file (COMM.TMP in the current folder: the work folder)
        {"WriteComEntry", "ksclb", {"WriteComEntry"}, Access::Writes, "", Store, kNoMore,
         [](const Scene&) { WriteComEntry("plot.plt", "COM1"); }},
        // ksclb: ini files
        Ini("ini_write_string", [](const std::string& f) { ini_write_string(f.c_str(), "s", "k", "new"); }),
        Ini("ini_write_long", [](const std::string& f) { ini_write_long(f.c_str(), "s", "k", 7); }),
        Ini("ini_write_double", [](const std::string& f) { ini_write_double(f.c_str(), "s", "k", 7.5); }),
        Ini("ini_write_longs", [](const std::string& f) { ini_write_longs(f.c_str(), "s", "k", kLongs, 2); }),
        Ini("ini_write_doubles", [](const std::string& f) { ini_write_doubles(f.c_str(), "s", "k", kDoubles, 2); }),
        Ini("ini_write_path", [](const std::string& f) { ini_write_path(f.c_str(), "s", "k", "/x/y"); }),
        Ini("ini_rw_string",
            [](const std::string& f) {
                // The text and its length sit in variables because the function takes the address
                // of the length and a buffer that it could change. sizeof gives 4 here: three
                // letters and the closing null. A string literal in place of the array could not
                // be handed over as a changeable buffer.
                char value[] = "new";
                int length = sizeof value;
                ini_rw_string(1, f.c_str(), "s", "k", value, &length);
            }),
        Ini("ini_rw_long",
            [](const std::string& f) {
                // Passed by address, unlike in ini_write_long, because the same function serves
                // reading and writing and would put a value it read into this variable.
                long value = 7;
                ini_rw_long(1, f.c_str(), "s", "k", &value);
            }),
        Ini("ini_rw_double",
            [](const std::string& f) {
                double value = 7.5;
                ini_rw_double(1, f.c_str(), "s", "k", &value);
            }),
        Ini("ini_rw_longs",
            [](const std::string& f) {
                // The count is given by address and has to match the array: 2 elements, count 2.
                // With a larger count the function would take values from beyond the array. The
                // row for doubles below keeps the same pairing.
                long values[] = {1, 2};
                int count = 2;
                ini_rw_longs(1, f.c_str(), "s", "k", values, &count);
            }),
        Ini("ini_rw_doubles",
            [](const std::string& f) {
                double values[] = {1.5, 2.5};
                int count = 2;
                ini_rw_doubles(1, f.c_str(), "s", "k", values, &count);
            }),
        Ini("ini_delete_entry", [](const std::string& f) { ini_delete_entry(f.c_str(), "s", "k"); }),
        Ini("ini_delete_section", [](const std::string& f) { ini_delete_section(f.c_str(), "s"); }),
        Ini("ini_rename_section", [](const std::string& f) { ini_rename_section(f.c_str(), "s", "t"); }),
        Ini("ini_rename_entry", [](const std::string& f) { ini_rename_entry(f.c_str(), "s", "k", "j"); }),
        Ini("ini_set_data_version", [](const std::string& f) { ini_set_data_version(f.c_str(), 1, 2, 3, 4); }),
        Ini("ks_schreibe_pfad_ex", [](const std::string& f) { ks_schreibe_pfad_ex(f.c_str(), "s", "k", "/x/y"); }),
        // ksclb: the main configuration file (ks.ksini in the work folder, through the registry)
        {"ks_schreibe_pfad", "ksclb", {"ks_schreibe_pfad"}, Access::Writes, "", Config, kLocks,
         [](const Scene&) { ks_schreibe_pfad("Pfade", "k", "/x/y"); }},
        // ksclb: cached ini files
        {"mini_open", "ksclb", {"mini_open", "mini_close"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) { Mini(s, [](MINI_HANDLE& h) { mini_close(&h); }); }},
        {"mini_close_ex", "ksclb", {"mini_close_ex"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) { Mini(s, [](MINI_HANDLE& h) { mini_close_ex(&h); }); }},
        {"mini_update_file", "ksclb", {"mini_update_file"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) { Mini(s, [](MINI_HANDLE& h) { mini_update_file(h); }); }},
        // ksclb: env files
        {"env_write_file", "ksclb", {"env_write_file", "env_read_file"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) { EnvFile(s, false); }},
        {"env_write_file_ex", "ksclb", {"env_write_file_ex", "env_read_file_ex"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) { EnvFile(s, true); }},
        {"KS::CKSEnv::WriteFile", "ksclb", {"KS::CKSEnv::WriteFile", "KS::CKSEnv::ReadFile"}, Access::Writes, "",
         Store, kLocks, EnvObject},
        // ksclb: the log (kslog.txt beside ks.ksini, KsLog=1)
        {"ks_error", "ksclb", {"ks_error"}, Access::Writes, "", Log, kNoMore,
         [](const Scene&) { ks_error("entry point", "ks_error", nullptr, __FILE__, __LINE__); }},
        {"ks_error_signal_safe", "ksclb", {"ks_error_signal_safe", "ks_error_prepare_signal"}, Access::Writes, "",
         Log, kNoMore,
         [](const Scene&) {
             // The preparation runs first and outside any handler. Code in a signal handler may
             // use only async-signal-safe functions, so whatever needs more than those has to be
             // done ahead of the report. The row lists both functions, as the second call alone
             // would leave the first untried.
             ks_error_prepare_signal();
             ks_error_signal_safe("entry point", "ks_error_signal_safe", nullptr, __FILE__, __LINE__);
         }},
        {"ks_message", "ksclb", {"ks_message"}, Access::Writes, "", Log, kNoMore,
         [](const Scene&) { ks_message("entry point", "ks_message", nullptr, __FILE__, __LINE__); }},
        {"ks_exit", "ksclb", {"ks_exit"}, Access::Writes, "", Log, kNoMore, Exit},
        {"ks_switch_error", "ksclb", {"ks_switch_error"}, Access::Writes, "", Log, kNoMore,
         [](const Scene&) { ks_switch_error(7, __FILE__, __LINE__); }},
        {"ks_base_check_version", "ksclb", {"ks_base_check_version"}, Access::Writes, "", Log, kNoMore,
         [](const Scene&) { ks_base_check_version("data", 9, 0, "module", 1, 0); }},

        // the platform's file layer
        {"platform::file::ReplaceFileAtomically", "platform", {"platform::file::ReplaceFileAtomically"},
         Access::Writes, "", Store, kNoMore, Replace},
        {"platform::file::CFileReplacement",
         "platform",
         {"platform::file::CFileReplacement::CFileReplacement", "platform::file::CFileReplacement::~CFileReplacement",
          "platform::file::CFileReplacement::Write", "platform::file::CFileReplacement::Commit",
          "platform::file::CFileReplacement::Abandon", "platform::file::CFileReplacement::BeginInPlace",
          "platform::file::CFileReplacement::CheckWritable", "platform::file::CFileReplacement::CommitInPlace",
          "platform::file::CFileReplacement::CommitSibling", "platform::file::CFileReplacement::CreateSibling",
          "platform::file::CFileReplacement::KeepIdentity", "platform::file::CFileReplacement::MakeSibling",
          "platform::file::CFileReplacement::SiblingIsOurs", "platform::file::CFileReplacement::Unregister",
          "platform::file::CFileReplacement::Begin", "platform::file::CFileReplacement::Gather",
          "platform::file::CFileReplacement::RecoverInPlaceWrite", "platform::file::CFileReplacement::Replaces"},
         Access::Writes, "", Store, kNoMore, Replacement},
        {"platform::file::OpenFileForWriting", "platform",
         {"platform::file::OpenFileForWriting"}, Access::Writes, "",
         Store, kNoMore, OpenForWriting},
        {"platform::file::WalkToReplacementTarget", "platform",
         {"platform::file::WalkToReplacementTarget", "platform::file::CheckReplacementTarget",
          "platform::file::LookAgain", "platform::file::HeldName::CopyTo",
          "platform::file::HeldName::Path"},
         Access::Writes, "", Store, kNoMore, WriteHeld},
        {"platform::file::WalkToFolder", "platform",
         {"platform::file::WalkToFolder", "platform::file::WalkToName", "platform::file::OpenHeldFolder"},
         Access::Writes, "", NewFolder, kNoMore, MakeHeldFolder},
        {"platform::file::CStoreLock", "platform",
         {"platform::file::CStoreLock::CStoreLock", "platform::file::CStoreLock::~CStoreLock",
          "platform::file::CStoreLock::Read", "platform::file::CStoreLock::LockFound",
          "platform::file::CStoreLock::LockCreated", "platform::file::CStoreLock::NameLeadsTo",
          "platform::file::CStoreLock::NoteHeld", "platform::file::CStoreLock::HoldsFileRead",
          "platform::file::CStoreLock::Replace"}, Access::Writes, "", Store,
         kLocks, StoreLock},
        {"platform::file::OpenRegularFileToUpdate", "platform", {"platform::file::OpenRegularFileToUpdate"},
         Access::Writes, "", Store, kNoMore,
         [](const Scene& s) { platform::file::OpenRegularFileToUpdate(StorePath(s)); }},
        {"platform::file::CreateFolderPath", "platform", {"platform::file::CreateFolderPath"}, Access::Writes, "",
         NewFolder, kNoMore,
         [](const Scene& s) { platform::file::CreateFolderPath((s.At(kNewFolder) / "deeper").string()); }},
        {"platform::file::OpenParentFolder", "platform", {"platform::file::OpenParentFolder"}, Access::Writes,
         "", Tree, kNoMore,
         [](const Scene& s) {
             // Splits the path into an open folder and the last name in it, then removes the tree
             // by that pair. The removal runs only if the split gave 0; otherwise `folder` and
             // `name` hold nothing to act on. The descriptor is declared outside the condition, so
             // it stays open through the removal.
             FileDescriptor folder;
             std::string name;
             if (platform::file::OpenParentFolder(At(s, kTree), folder, name) == 0)
                 platform::file::RemoveTreeAt(folder.Get(), name);
         }},
        {"platform::file::RemoveTreeAt", "platform",
         {"platform::file::OpenFolder", "platform::file::RemoveTreeAt", "platform::file::RemoveEntryAt",
          "platform::file::TreeWalk::Begin", "platform::file::TreeWalk::Enter", "platform::file::TreeWalk::Leave",
          "platform::file::TreeWalk::Push", "platform::file::ListFolder"},
         Access::Writes, "", Tree, kNoMore,
         [](const Scene& s) {
             // Both removals are relative to the one folder that InWork holds open, so the path to
             // the work folder is walked once. The file goes through RemoveEntryAt and the folder
             // with its content through RemoveTreeAt; the row's target is the tree.
             InWork(s, [](int folder) {
                 platform::file::RemoveEntryAt(folder, kSource);
                 platform::file::RemoveTreeAt(folder, kTree);
             });
         }},
        {"platform::file::CopyEntryAt", "platform",
         {"platform::file::CopyEntryAt", "platform::file::CopyTreeContents", "platform::file::OpenRegularFileAt",
          "platform::file::CopyFileData", "platform::file::CopyExtendedAttributes"},
         Access::Writes, "", Tree, kSetId,
         [](const Scene& s) {
             InWork(s, [](int folder) {
                 // Source and destination are names in the same held folder, which is why `folder`
                 // appears twice. The two placements are both tried: the file may take the place
                 // of an existing target, while the copied tree is asked for as a new entry. The
                 // copies run one after the other, and a failed first one does not stop the
                 // second.
                 platform::file::CopyEntryAt(folder, kSource, folder, kTarget,
                                             platform::file::CopyPlacement::Replace, false);
                 platform::file::CopyEntryAt(folder, kTree, folder, kCopiedTree,
                                             platform::file::CopyPlacement::New, false);
             });
         }},
        {"platform::file::AddOwnerWriteAt", "platform", {"platform::file::AddOwnerWriteAt"}, Access::Writes, "",
         Tree, kNoMore, [](const Scene& s) { InWork(s, [](int folder) { platform::file::AddOwnerWriteAt(folder, kTree); }); }},
        {"platform::file::CreateUniqueFile", "platform",
         {"platform::file::CreateUniqueFile", "platform::file::CreateUniqueFolder"}, Access::Writes, "", Store,
         kNoMore,
         [](const Scene& s) {
             InWork(s, [](int folder) {
                 std::string name;
                 FileDescriptor file;
                 // What the row makes it removes at once, so repeated calls do not pile up entries
                 // in the work folder. `name` receives the name that was chosen, and unlinkat uses
                 // it with the same folder descriptor. The removal is tied to success, since after
                 // a failure `name` need not belong to this call.
                 if (platform::file::CreateUniqueFile(folder, "ks_", ".tmp", name, file) == 0)
                     ::unlinkat(folder, name.c_str(), 0);
                 // The same string is used again for the folder's name, which is fine because the
                 // file is gone by then. The folder needs AT_REMOVEDIR at its removal: unlinkat
                 // without that flag refuses a folder.
                 if (platform::file::CreateUniqueFolder(folder, "ks_", name) == 0)
                     ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
             });
         }},
        {"platform::file::RemoveIfAbandoned", "platform", {"platform::file::RemoveIfAbandoned"}, Access::Writes, "",
         Store, kNoMore, [](const Scene& s) { InWork(s, [](int folder) { platform::file::RemoveIfAbandoned(folder, kStore); }); }},
        Held("platform::file::IdentifyFile", "platform",
               {"platform::file::IdentifyFile", "platform::file::IdentifyOpenFile", "platform::file::IsIdentifiedFile",
                "platform::file::PretendNoFileHandles"},
               Access::NoFileAccess, "tells files apart by an open descriptor and what was read from it",
               [](const Scene& s) -> std::function<void()> {
                   // Opened while the call is being prepared, ahead of the marks that the driver
                   // sets around the call itself. The trace between the marks then shows no open
                   // by name, which is what the label NoFileAccess claims. Opened inside the
                   // returned lambda, the same file would contradict the label.
                   auto fd = Opened(StorePath(s), O_RDONLY);
                   return [fd] { platform::file::IdentifyOpenFile(fd->Get()); };
               }),
        Traced("platform::file::SetStoreWrittenHook", "platform", {"platform::file::SetStoreWrittenHook"},
               Access::NoFileAccess, "keeps a function of the tests that the store's writers call",
               [](const Scene&) { platform::file::SetStoreWrittenHook(nullptr); }),
        Traced("platform::file::CheckFileSizeLimit", "platform", {"platform::file::CheckFileSizeLimit"},
               Access::NoFileAccess, "compares a size with the process's file size limit",
               [](const Scene&) { platform::file::CheckFileSizeLimit(1 << 20); }),
        Held("platform::file::LinkedByAnother", "platform", {"platform::file::LinkedByAnother"},
               Access::NoFileAccess, "looks at a held folder's owner by its descriptor",
               [](const Scene& s) -> std::function<void()> {
                   // The call needs two things from the file system, the folder's descriptor and
                   // the status of an entry in it, and both are fetched during preparation.
                   // O_DIRECTORY makes the open fail on anything but a folder.
                   auto folder = Opened(Work(s), O_RDONLY | O_DIRECTORY);
                   // Set to zero first, so that a failed fstatat leaves defined values.
                   // AT_SYMLINK_NOFOLLOW asks about the entry itself: if the store is a link, the
                   // status is that of the link and not of the file it leads to. The lambda takes
                   // a copy, so the status outlives this function.
                   struct stat status {};
                   ::fstatat(folder->Get(), kStore, &status, AT_SYMLINK_NOFOLLOW);
                   return [folder, status] { platform::file::LinkedByAnother(folder->Get(), status); };
               }),
        Traced("platform::file::ReadRegularFile", "platform", {"platform::file::ReadRegularFile", "platform::file::OpenRegularFile"},
               Access::InformationOnly, "reads a named file whole and writes nothing (the readers of projects and response files)",
               [](const Scene& s) {
                   std::string content;
                   platform::file::ReadRegularFile(StorePath(s), content, 1 << 20);
               }),
        // the registry store that the other user's KS_REGISTRY_FILE names (the work folder's
        // store): refused, root's value lands nowhere there
        {"platform::win::RegSetString", "platform",
         {"platform::win::RegSetString", "platform::win::RegDeleteValue"}, Access::Writes, "", Store, kLocks,
         [](const Scene& s) {
             ::setenv("KS_REGISTRY_FILE", At(s, kStore).c_str(), 1);
             // Sets the value and then deletes it under the same root, key and name, so both
             // writers of the registry store run while the variable names the work folder's store.
             // The variable must get its former file back afterwards, because other rows reach the
             // configuration through the registry.
             SetRootsValue();
             platform::win::RegDeleteValue(platform::win::RegistryRoot::ClassesRoot, kRegistryKey, "k");
             ::setenv("KS_REGISTRY_FILE", s.Registry().c_str(), 1);
         }},
        // the archive of a file on the disk: the source is published (the archive is 0644)
        {"platform::zip::CZipArchive::AddNewFile", "platform",
         {"platform::zip::CZipArchive::AddNewFile", "platform::zip::CZipArchive::WriteEmptyArchive",
          "platform::zip::CZipArchive::Abandon"},
         Access::Writes, "", NewFile, kPublishes, ArchiveOfSource},
        // the files that a project names, published for the project's owner (the other user)
        {"the project's named files", "platform", {}, Access::Writes, "", NewFile, kPublishes, ArchiveOfProjectFiles},
        // the environment of the other user (sudo -E): each variable names the work folder or a
        // file in it; the suite takes none of them, and root's files stay out of the folder
        {"TMPDIR of the other user", "ksclb", {}, Access::Writes, "", Tree, kNoMore,
         [](const Scene& s) { WithVariable("TMPDIR", Work(s), [&s] { TempFolder(s); }); }},
        {"XDG_CONFIG_HOME of the other user", "platform", {}, Access::Writes, "", Store, kNoMore,
         [](const Scene& s) {
             const char* registry = std::getenv("KS_REGISTRY_FILE");
             // A copy of the text, taken before the variable is removed, since the pointer from
             // getenv is not to be relied on after a change of the environment.
             const std::string kept = registry != nullptr ? registry : "";
             ::unsetenv("KS_REGISTRY_FILE");
             // The variable that names the registry file directly is out of the way at this point,
             // so the store has to be found by way of the user's configuration folder. That gives
             // XDG_CONFIG_HOME a say in the result; with a file still named, the row would not
             // depend on the variable it is about.
             WithVariable("XDG_CONFIG_HOME", Work(s), SetRootsValue);
             ::setenv("KS_REGISTRY_FILE", kept.c_str(), 1);
         }},
        {"XDG_DATA_HOME of the other user", "platform", {}, Access::Writes, "", NewFolder, kNoMore,
         [](const Scene& s) {
             WithVariable("XDG_DATA_HOME", Work(s), [] {
                 // The folder may be missing from the result, and then nothing is written.
                 // Otherwise the secret text goes into "data" in it. If the variable were
                 // followed, the folder would be kNewFolder in the work folder, which is the row's
                 // target, so the text would show up exactly where the row says to look.
                 const std::optional<std::string> folder =
                     platform::win::GetShellFolderPathAndSubDir(platform::win::CSIDL_LOCAL_APPDATA, kNewFolder);
                 if (folder)
                     platform::file::ReplaceFileAtomically(*folder + "/data", kSecret);
             });
         }},
        // the programs' writers
        {"hostsim-gen -o", "platform", {}, Access::Writes, "", NewFile, kNoMore,
         [](const Scene& s) { hostsim::WriteProjectFile(At(s, kTarget), "{\"objects\": {}}\n"); }},
        // the programs' start-up lock, files removed at the end of a process, serial ports
        {"platform::win::SingleInstance", "platform",
         {"platform::win::SingleInstance::SingleInstance", "platform::win::SingleInstance::~SingleInstance",
          "platform::win::GetRuntimeFolder"},
         Access::Writes, "", Store, kNoMore, StartupLock},
        {"platform::win::CRemoveOnTermination", "platform",
         {"platform::win::CRemoveOnTermination::CRemoveOnTermination",
          "platform::win::CRemoveOnTermination::~CRemoveOnTermination",
          "platform::win::CRemoveOnTermination::Register", "platform::win::RemoveFilesOnTermination",
          "platform::win::CHoldTerminationSignals::CHoldTerminationSignals",
          "platform::win::CHoldTerminationSignals::~CHoldTerminationSignals"},
         Access::Writes, "", Store, kNoMore, RemoveOnTermination},
        {"PlotToCom32Bit", "ksclb",
         {"PlotToCom32Bit", "WriteFileWinCom", "iOpenWinComWrite", "platform::win::SerialPort::Open"},
         Access::Writes, "", Store, kNoMore, SerialOutput},
        // ksclb: the timers' table and the scanner's trace, written to named files
        {"clock_timertable", "ksclb", {"clock_timertable"}, Access::Writes, "", Store, kNoMore,
         [](const Scene& s) {
             // The same name is written twice, once for each of the two values of the second
             // argument, so the second table meets the file that the first call left.
             clock_timertable(StorePath(s).c_str(), 0);
             clock_timertable(StorePath(s).c_str(), 1);
         }},
        {"scan_open", "ksclb", {"scan_open", "scan_open_with_userdata", "CKSScanner::CKSScanner", "CKSScanner::Init"},
         Access::Writes, "", Trace, kNoMore, ScannerTrace},
        // ksStandard: the crash files (the dump and the report)
        {"KS::CKSMiniDumper::CreateDump", "ksstd", {"KS::CKSMiniDumper::*", "KS::minidump::*"}, Access::Writes, "",
         Dump, kNoMore, CrashFiles},
        // KSXML: documents written to and read from named files
        {"XML_DOMUtilities::writeDocument", "ksxml",
         {"XML_DOMUtilities::writeDocument", "XML_XercesDOMUtilities::writeDocument",
          "XML_XercesDOMUtilities::readDocument", "XML_Write::FileSink::FileSink", "XML_Write::FileSink::write",
          "XML_Write::FileSink::commit", "XML_Input::OpenFile", "XML_DOMUtilSchema::writeDocument",
          "XML_DOMUtilSchema::readDocument"},
         Access::Writes, "", Store, kNoMore, XmlDocument},
        // the archive: its leftover sweep at Open, its temporary file, its rename at Close
        {"platform::zip::CZipArchive::Open", "platform",
         {"platform::zip::CZipArchive::Open", "platform::zip::CZipArchive::Close",
          "platform::zip::CZipArchive::~CZipArchive"}, Access::Writes, "", NewFile,
         kNoMore, Archive},
    };
}



// The readers of named files in libksStandard, libKSXML and the platform layers beyond the file
// layer, and the programs' own paths.
std::vector<EntryPoint> ReaderRows()
{
    using enum Target;
    // Most calls here are filed as InformationOnly and get the scene's store or a name near it, so
    // that there is something to read. The rows that can leave a trace, a report in the log or new
    // folders, are written out in full with Access::Writes and their real target, because Traced
    // would give them the filler target instead.
    return {
        Traced("CKSFileParamsReader::Open", "ksstd",
               {"CKSFileParamsReader::Open", "CKSFileParamsReader::First", "CKSFileParamsReader::Next"},
               Access::InformationOnly, "reads a response file (the readers' walk); writes nothing",
               [](const Scene& s) {
                   // The store is no response file, so the reader may find its content faulty. The
                   // catch-all below makes any exception end the reading and not the driver.
                   // Reader and exception stay inside the call, so nothing is carried over to the
                   // next one.
                   CKSFileParamsReader reader(KS::CKSString(StorePath(s).c_str()));
                   try {
                       // Ends on either of two signs: a null token or AtEnd(). Null is tested
                       // first in each round, before the reader is asked for its state. The body
                       // is empty, since drawing the tokens is what makes the reader go through
                       // the file.
                       for (const char* token = reader.First(); token != nullptr && !reader.AtEnd(); token = reader.Next()) {
                       }
                   } catch (...) {
                   }
               }),
        // reads the variables' definitions (Plandora.kscfg, found in the installation) once per
        // process; a missing file is an error report in the log
        {"KS::CKSGlobalVariables::ReadGlobalVarInfo", "ksstd",
         {"KS::CKSGlobalVariables::ReadGlobalVarInfo", "KS::CKSGlobalVariables::GetVarContainer",
          "KS::CKSGlobalVariables::GetVarInfo"},
         Access::Writes, "", Log, kNoMore, [](const Scene&) { KS::CKSGlobalVariables::GetVarContainer(); }},
        Traced("platform::ui::ScriptFrontEnd", "platform", {"platform::ui::ScriptFrontEnd*", "non-virtual thunk to platform::ui::ScriptFrontEnd*"},
               Access::InformationOnly,
               "the scripted front end: reads the script that KT_UI_SCRIPT names and writes its transcript to the standard output",
               [](const Scene& s) { platform::ui::ScriptFrontEnd::FromFile(StorePath(s)); }),
        Traced("platform::fonts::InstalledFonts", "platform", {"platform::fonts::InstalledFonts"},
               Access::InformationOnly, "asks fontconfig for the installed fonts; writes nothing",
               [](const Scene&) { platform::fonts::InstalledFonts(); }),
        Traced("class registry", "platform",
               {"platform::com::ReloadClassRegistry", "platform::com::RegistrationFiles", "platform::com::FindServerSymbol",
                "platform::com::ServerModulePath", "platform::com::CLSIDFromProgID", "CLSIDFromProgID", "CoCreateInstance",
                "CoGetClassObject", "COleDispatchDriver::CreateDispatch"},
               Access::InformationOnly,
               "reads the class registration files and loads the server module that one names; writes nothing",
               [](const Scene&) {
                   platform::com::RegistrationFiles();
                   // Set to zero, so that the variable has a defined value if the name is not
                   // found. The result is not used.
                   CLSID clsid {};
                   platform::com::CLSIDFromProgID("ks.NotRegistered", clsid);
               }),
        Traced("platform: programs and help", "platform",
               {"platform::win::StartProcess", "platform::win::FindProgram", "platform::win::ShellOpen",
                "platform::win::ShowHelpFile"},
               Access::InformationOnly, "looks for a program on the search path or starts one; writes no file",
               [](const Scene&) { platform::win::FindProgram("sh"); }),
        Traced("platform: registry and folders", "platform",
               {"platform::win::RegQueryString", "platform::win::RegistryFiles", "platform::win::WindowsFolder",
                "platform::win::GetShellFolderPath", "platform::win::GetShellFolderPathAndSubDir",
                "platform::win::GetProgramPath", "platform::win::GetModulePathOf"},
               Access::InformationOnly, "reads the registry store and tells the folders of the user and the program; writes nothing",
               [](const Scene&) {
                   platform::win::RegQueryString(platform::win::RegistryRoot::ClassesRoot, kRegistryKey, "ks.ini");
                   platform::win::RegistryFiles();
               }),
        Traced("platform: machine", "platform",
               {"platform::win::Beep", "platform::win::GetNetworkInterfaces", "platform::win::InternetConnected",
                "platform::win::ResolverDomainOf"},
               Access::InformationOnly,
               "rings the bell of the process's own terminal (/dev/tty) or reads the network's settings (/etc/resolv.conf); no path of a user's",
               [](const Scene&) { platform::win::GetNetworkInterfaces(); }),
        // The programs' own paths.
        {"KtHxmExport: the target's folders", "platform", {}, Access::Writes, "", NewFolder, kNoMore,
         [](const Scene& s) { CreateFolderPath((s.At(kNewFolder) / "deeper").string()); }},
        Traced("KtHxmExport: the target", "platform", {}, Access::InformationOnly,
               "looks at the export's target before the run (what it is, whether it may be written); writes nothing",
               [](const Scene& s) {
                   // Looks at two cases: the name kept for a new file, and the store, which the
                   // scene provides. The check so meets a target that is yet to be made and one
                   // that is already there.
                   CheckExportTarget(At(s, kTarget));
                   CheckExportTarget(StorePath(s));
               }),
        Exempt("KtHxmExport: the start-up lock and the archive", "platform", {}, Access::InformationOnly,
               "the program takes the start-up lock (platform::win::SingleInstance), makes the archive and publishes "
               "the object files in it (platform::zip::CZipArchive::AddNewFile): rows of their own"),
        Traced("HOME of the other user", "platform", {}, Access::InformationOnly,
               "the other user's HOME gives way to the home of the user database (root's own, which no test "
               "may write): only read here; the rule itself is tried in TrustedPathTest",
               [](const Scene& s) {
                   WithVariable("HOME", Work(s), [] {
                       // XDG_CONFIG_HOME takes precedence over the home folder for a user's
                       // configuration, so while it is set the second query below would not depend
                       // on HOME at all. It is removed for the two queries, and its text is copied
                       // first, because the pointer may not survive the change.
                       const char* config = std::getenv("XDG_CONFIG_HOME");
                       const std::string kept = config != nullptr ? config : "";
                       ::unsetenv("XDG_CONFIG_HOME");
                       platform::win::GetShellFolderPath(platform::win::CSIDL_PERSONAL);
                       platform::win::GetShellFolderPath(platform::win::CSIDL_APPDATA);
                       ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
                   });
               }),
        Traced("KS_COMMON_APPDATA of the other user", "platform", {}, Access::InformationOnly,
               "the other user's folder gives way to /var/lib (the machine's, which no test may write): only read here",
               [](const Scene& s) {
                   WithVariable("KS_COMMON_APPDATA", Work(s),
                                [] { platform::win::GetShellFolderPath(platform::win::CSIDL_COMMON_APPDATA); });
               }),
        Traced("KS_COM_REGISTRY of the other user", "platform", {}, Access::InformationOnly,
               "the other user's registrations (and the modules they name) are neither read nor loaded; writes nothing",
               [](const Scene& s) {
                   // The registry is reloaded inside the changed environment because registrations
                   // read earlier would otherwise answer the question, whatever the variable says.
                   // The lookup comes after the reload, so it works on what the reload accepted.
                   WithVariable(platform::com::kRegistryVariable, Work(s), [] {
                       platform::com::ReloadClassRegistry();
                       CLSID clsid {};
                       platform::com::CLSIDFromProgID("ks.Entry", clsid);
                   });
                   // By now the variable has its former value again. This second reload drops what
                   // was read under the other value, so that later calls in the same process find
                   // the registrations of the scene and not the leftovers of this row.
                   platform::com::ReloadClassRegistry();
               }),
        Traced("KT_UI_SCRIPT, PATH and KS_WINDOWS_DIR of the other user", "platform", {}, Access::InformationOnly,
               "the other user's script, programs and Windows folder are not taken; writes nothing",
               [](const Scene& s) {
                   WithVariable("PATH", Work(s), [] { platform::win::FindProgram("ks-entry-program"); });
                   WithVariable("KS_WINDOWS_DIR", Work(s), [] { platform::win::WindowsFolder(); });
               }),
        Traced("paths from the environment and publishing", "platform",
               {"platform::file::WhyNotTrusted", "platform::file::TrustedVariable", "platform::file::ReportUntrusted",
                "platform::file::SetPublishedFor", "platform::file::ClearPublishedFor",
                "platform::file::PublishedForMayRead"},
               Access::InformationOnly,
               "looks at a path's files and folders (the walk), their owners, permissions and ACLs; writes nothing "
               "(a refusal's line goes to the standard error)",
               [](const Scene& s) { platform::file::WhyNotTrusted(At(s, kStore)); }),
        Exempt("KELTO_PROJECT of the other user", "platform", {}, Access::InformationOnly,
               "the simulated host (not a library of the table) refuses a project that another user could change: "
               "tried in hostsim's tests"),
        Exempt("export-sample", "platform", {}, Access::InformationOnly,
               "a script: its script and transcript live in a private folder of its run (mktemp -d in /tmp), the "
               "archive is the exporter's (rows of their own); attacked by the e2e test (the other user's links and "
               "named pipe at its old names, a link at the archive's name)"),
        Exempt("crash_storm and hxm-password", "platform", {}, Access::InformationOnly,
               "crash_storm writes by the writers' rules in a private folder of its own (mkdtemp); hxm-password "
               "writes only its standard output"),
        Exempt("KtTaveloExportStarter: the exporter", "platform", {}, Access::InformationOnly,
               "starts the exporter in the folder beside its own program (platform::win::StartProcess); writes no file"),
    };
}

// The families of exported functions that touch no file by name, or only look, of the libraries
// beyond libksclb and the file layer: each says why.
std::vector<EntryPoint> FamilyRows()
{
    // These rows cover whole families by patterns that end in an asterisk, and the patterns
    // overlap names that other builders spell out: platform::win::RegSetString has a row as a
    // writer, yet platform::win::* covers it too. A function that starts to touch files therefore
    // needs its full name in a row of the right kind; the family's reason would no longer be true
    // for it. Each call is a small sample of the family, not a run through it.
    return {
        Traced("platform: automation", "platform",
               {"platform::com::*", "Variant*", "Sys*", "SafeArray*", "OleInitialize", "OleUninitialize", "CoInitialize*",
                "CoUninitialize", "CLSIDFromString", "COle*", "CCmdTarget::*", "CException::*", "Afx*"},
               Access::NoFileAccess, "automation values, texts, arrays, calls and connection points in memory",
               [](const Scene&) {
                   VARIANT value;
                   // VariantInit has to come before VariantClear: clearing looks at the type
                   // stored in the value to decide what to release, and a fresh VARIANT on the
                   // stack holds whatever bytes were there.
                   VariantInit(&value);
                   VariantClear(&value);
                   // The string from BstrFromUtf8 belongs to the caller, so it is handed straight
                   // to SysFreeString; dropped, it would leak once for each call that the driver
                   // makes.
                   SysFreeString(platform::com::BstrFromUtf8("text"));
               }),
        Traced("platform: text and translations", "platform", {"platform::text::*", "platform::tolmac::*", "tolm*"},
               Access::NoFileAccess, "text conversion, the locale service and the message catalogue in memory",
               [](const Scene&) { platform::text::Utf8ToUtf16("text"); }),
        Traced("platform: windows, clocks and the process", "platform",
               {"platform::win::*"}, Access::InformationOnly,
               "windows, messages, timers, clocks, message boxes, debug output, crash handlers, an open serial port, "
               "the names of the user and the system: in memory, on the standard streams or through a descriptor held; "
               "the C library reads the time zone and the user database",
               [](const Scene&) {
                   platform::win::WallClockMilliseconds();
                   platform::win::MonotonicMilliseconds();
               }),
        Traced("platform: the dialogs", "platform", {"platform::ui::*"}, Access::NoFileAccess,
               "the dialog framework: controls, data exchange, message pump, boxes and the save dialog (which only "
               "asks for a name) in memory and on the display",
               [](const Scene&) { platform::ui::AfxGetApp(); }),
        Traced("platform: the archive in memory", "platform",
               {"platform::zip::CZipMemFile::*", "platform::zip::CZipException::*", "platform::zip::testing::*",
                "platform::zip::CZipArchive::*"},
               Access::NoFileAccess,
               "the memory file, the archive's exceptions, its test seams and its entries in memory (Open, Close, "
               "AddNewFile and the rest that touch files have rows of their own)",
               [](const Scene&) {
                   platform::zip::CZipMemFile file;
                   file.Write("bytes", 5);
               }),
        Traced("ksStandard: texts, numbers, units, tables", "ksstd",
               {"KS::*", "KSFkt::*", "CKSUnit*", "CKSMessage*", "CKSMessenger*", "CAWLException::*",
                "CShadowVisitor*", "DrawShadow", "IZVProjectConversionCallback::*", "fabs", "operator*", "operator/",
                "pow", "sqrt"},
               Access::NoFileAccess,
               "texts, numbers, units, variants, tables, functions, identifiers, messages and serialization into "
               "stores that the caller holds, in memory",
               [](const Scene&) {
                   KS::CKSString text("text");
                   text += KS::CKSString(" more");
               }),
        Traced("ksStandard: the command line", "ksstd",
               {"KS::CKSCmdlineParser::*", "CKSCmdlineParamsReader::*", "CKSFileParamsReader::*"},
               Access::InformationOnly,
               "the command line's parameters, and the tokens of a response file that CKSFileParamsReader::Open opened",
               [](const Scene& s) {
                   // The arguments are built like those of main: changeable characters, which is
                   // why they come from strings of their own through data(), and a null pointer
                   // after the last. The count 2 takes in the program's name and the option but
                   // not the null. Both strings have to outlive the reader, as the array holds
                   // only pointers into them.
                   std::string program = "program";
                   std::string option = "-store=" + StorePath(s);
                   char* arguments[] = {program.data(), option.data(), nullptr};
                   CKSCmdlineParamsReader reader(2, arguments);
                   // The same loop as for the response file, here over one option and without a
                   // catch. It stops at a null token or as soon as the reader says that it is at
                   // the end.
                   for (const char* token = reader.First(); token != nullptr && !reader.AtEnd(); token = reader.Next()) {
                   }
               }),
        Traced("KSXML: documents in memory", "ksxml", {"XML_*", "KSXML*"}, Access::NoFileAccess,
               "documents, nodes, texts, schemas and searches in memory (the writer and reader of files have rows of "
               "their own)",
               [](const Scene&) {
                   // Without utilities there is nothing to create, so the row then passes without
                   // doing anything. The document stays in memory: no path is given, which fits
                   // the label NoFileAccess.
                   if (XML_DOMUtilities* utilities = XML_DOMUtilities::getUtilities(0)) {
                       XML_DOMDocument document;
                       utilities->createDocument("Root", document);
                   }
               }),
    };
}

// The exported names that touch no file by name, or only look: each row says why.
std::vector<EntryPoint> OtherRows()
{
    // Each row groups names that share one label and one reason, and its call tries only a few of
    // them; the label of the others rests on the reason and on the grouping. When a function
    // changes its behaviour, for example begins to write, its name has to move to a row with the
    // right access. Names are listed in full here, without patterns, so a new function has to be
    // added by hand.
    return {
        Traced("existence", "ksclb",
        {
         "CKSFileName::Exist",
         "fio_access",
         "fio_exist",
         "fio_host_exist",
         "fio_ispath"},
         Access::InformationOnly, "looks whether a file or folder exists or may be accessed",
               [](const Scene& s) {
                   // Asks about the store and about the folder itself, so the checks by folder and
                   // name and the check of a whole path are both run.
                   fio_exist(Work(s).c_str(), kStore);
                   fio_access(Work(s).c_str(), kStore, 2);
                   fio_ispath(Work(s).c_str());
               }),
        Traced("listings and counts", "ksclb",
        {
         "fio_GetDriveType",
         "fio_GetFolderInfo",
         "fio_GetFolderItemsCount",
         "fio_GetFolderSize",
         "fio_getdiskfree",
         "fio_listdir"},
         Access::InformationOnly, "lists a folder or counts what it holds (by the descriptors it opens)",
               [](const Scene& s) {
                   FIO_DIRENTRY* list = nullptr;
                   int count = 0;
                   // The list is allocated by fio_listdir and is the caller's to release. It is
                   // freed only if the call reported 1 and really set the pointer, which starts as
                   // null. heap_smart_free takes the address of the pointer as void**, hence the
                   // cast.
                   if (fio_listdir(Work(s).c_str(), "*", 0, &list, &count) == 1 && list != nullptr)
                       heap_smart_free(reinterpret_cast<void**>(&list));
                   fio_GetFolderSize(Work(s).c_str(), 1);
                   fio_getdiskfree(Work(s).c_str());
               }),
        Traced("lock query", "ksclb",
        {
         "fio_fileislock"},
         Access::InformationOnly, "opens a file to read it and asks whether another holds a lock on it",
               [](const Scene& s) { fio_fileislock(Work(s).c_str(), kStore); }),
        Traced("current folder", "ksclb",
        {
         "fio_chdir",
         "fio_get_host_cwd",
         "fio_getcwd",
         "fio_sethostname"},
         Access::InformationOnly, "changes or tells the current folder; writes nothing",
               [](const Scene& s) {
                   char folder[4096];
                   fio_getcwd(folder, sizeof folder);
                   // This changes the current folder of the whole process and is not undone. It
                   // goes to the work folder, which is where rows that write relative names, such
                   // as WriteComEntry and scan_open, expect to be; a different folder here would
                   // move their files if they ran later in the same process.
                   fio_chdir(Work(s).c_str());
               }),
        Traced("ini readers", "ksclb",
        {
         "CKSFileName::SetDirFromConfig",
         "CKSFileName::SetFileNameFromConfig",
         "GetComEntry",
         "WinCommPortCheck",
         "getWinComPort",
         "ini_get_beep_settings",
         "ini_get_data_version",
         "ini_initialize_clib",
         "ini_read_double",
         "ini_read_doubles",
         "ini_read_long",
         "ini_read_longs",
         "ini_read_path",
         "ini_read_string",
         "ks_suche_datei",
         "ks_suche_pfad",
         "ks_suche_pfad_ex",
         "setWinComPort",
         "winword_GetInfo",
         "winword_GetPath",
         "winword_GetVersion"},
         Access::InformationOnly, "reads ini files (the main configuration file or a named one); writes nothing",
               [](const Scene& s) {
                   char value[64] = {};
                   // Goes in as the room in the buffer, 64 bytes, and is passed by address, so the
                   // function can give a length back. It must be set again before each read, as it
                   // need not hold 64 afterwards.
                   int length = sizeof value;
                   ini_read_string(StorePath(s).c_str(), "s", "k", value, &length);
               }),
        Traced("configuration", "ksclb",
        {
         "ks_BuildInstallDirPath",
         "ks_BuildProjDirPath",
         "ks_BuildProjDocDirPath",
         "ks_FindPathVar",
         "ks_GetAppDataDir",
         "ks_GetBin32Dir",
         "ks_GetBin32File",
         "ks_GetBin64Dir",
         "ks_GetBin64File",
         "ks_GetBinDir",
         "ks_GetBinExt32Dir",
         "ks_GetBinExt32File",
         "ks_GetBinExt64Dir",
         "ks_GetBinExt64File",
         "ks_GetBinExtDir",
         "ks_GetBinExtFile",
         "ks_GetBinFile",
         "ks_GetCommonAppDataDir",
         "ks_GetInstallDir",
         "ks_GetInstallDirProjekte",
         "ks_GetLocalAppDataDir",
         "ks_GetProjDir",
         "ks_get_velmar_version",
         "ksclb::Configuration",
         "ksclb::InstallConfigurationAccess",
         "ksclb::LoadTimeReserve",
         "ksclb::ReserveMemory",
         "ksclb::config::FindIni",
         "ksclb::config::RegistryValue",
         "ksclb::config::SearchInProgress"},
         Access::InformationOnly, "finds and reads the configuration (the registry store, ks.ksini) and the installation's folders; writes nothing",
               [](const Scene&) {
                   ks_GetInstallDir();
                   ks_GetProjDir();
               }),
        Traced("whole-file reader", "ksclb",
        {
         "ksclb::ReadTextFileWhole"},
         Access::InformationOnly, "reads a named file whole (the readers of the stores); writes nothing",
               [](const Scene& s) {
                   std::string content;
                   ksclb::ReadTextFileWhole(StorePath(s), content);
               }),
        Traced("path resolution", "ksclb",
        {
         "CKSFileName::GetAbsolutePath",
         "CKSFileName::GetRelativePath",
         "ksFileGetAbsolutePath",
         "ksFileGetRelativePath",
         "ks_BuildFullPath",
         "ks_BuildRelativePath",
         "ks_BuildRelativePathEx",
         "ksclb::FullPath",
         "ksclb::RelativeBase",
         "ksclb::RelativePath",
         "ksclb::config::AbsolutePathOf"},
         Access::InformationOnly, "makes a path absolute or relative, asking the current folder at most",
               [](const Scene& s) {
                   // Handed over without its size, so the function cannot know how much room there
                   // is: the buffer has to be large enough for the folder, a separator and the
                   // name.
                   char path[4096];
                   ks_BuildFullPath(kStore, Work(s).c_str(), path);
               }),
        {"programs", "ksclb",
        {
         "ksHelp",
         "ksHelp_GetHelpURL",
         "ks_WinExec",
         "winword_EnsureRunning",
         "winword_FindWindow",
         "winword_Run",
         "wu_GetFontFile"},
         // Starts another program or looks for one (the word processor, help, a command line); a
         // help without an address is written to the log.
         Access::Writes, "", Target::Log, kNoMore,
         [](const Scene&) {
             char url[1024];
             ksHelp_GetHelpURL("ks", 1, url, sizeof url);
         }},
        Traced("user name", "ksclb",
        {
         "ks_GetUserLogin",
         "ks_GetUserName"},
         Access::InformationOnly, "asks the user database for the user's name",
               [](const Scene&) { ks_GetUserName(); }),
        Held("fio handles", "ksclb",
        {
         "fio_close",
         "fio_filename",
         "fio_flush",
         "fio_fp",
         "fio_fread",
         "fio_fwrite",
         "fio_getchar",
         "fio_getdouble",
         "fio_getfloat",
         "fio_getlong",
         "fio_getshort",
         "fio_getstring",
         "fio_getstringdel",
         "fio_islock",
         "fio_length",
         "fio_lock",
         "fio_putchar",
         "fio_putdouble",
         "fio_putfloat",
         "fio_putlong",
         "fio_putshort",
         "fio_putstring",
         "fio_seek",
         "fio_tell",
         "fio_unlock",
         "ksclb::CheckFileHandle"},
         Access::NoFileAccess, "works on the open handle that fio_open gave (reads, writes, positions, locks, closes it)",
               [](const Scene& s) -> std::function<void()> {
                   // Opens the file while the call is prepared, so that the traced part works on
                   // the handle alone. Rows that open by name are filed under fio_open; here the
                   // open has to stay outside the lambda for the label to hold.
                   FIO_HANDLE handle = fio_open(Work(s).c_str(), kStore, 1);
                   return [handle] {
                       // The open may have been refused during preparation. The test is made here
                       // because the prepared call has to exist in any case: the driver calls
                       // whatever it is given.
                       if (handle == nullptr)
                           return;
                       char bytes[64];
                       fio_length(handle);
                       fio_fread(bytes, 1, sizeof bytes, handle);
                       fio_seek(handle, 0, 0);
                       // Closing belongs to the functions that this row lists, so it happens in
                       // the call and not in a destructor. The lambda can therefore run only once
                       // for each preparation; a second run would use a closed handle. The driver
                       // keeps to that, as it prepares anew for each call.
                       fio_close(handle);
                   };
               }),
        Traced("path text", "ksclb",
        {
         "CKSFileName::AddDir",
         "CKSFileName::CKSFileName",
         "CKSFileName::DirValid",
         "CKSFileName::DriveValid",
         "CKSFileName::ExtValid",
         "CKSFileName::FNToDir",
         "CKSFileName::FileNameValid",
         "CKSFileName::GetCompactPath",
         "CKSFileName::GetDir",
         "CKSFileName::GetError",
         "CKSFileName::GetFileName",
         "CKSFileName::GetLastDir",
         "CKSFileName::GetPath",
         "CKSFileName::Init",
         "CKSFileName::PathValid",
         "CKSFileName::RemoveLastDir",
         "CKSFileName::ReplaceDir",
         "CKSFileName::SetDir",
         "CKSFileName::SetDrive",
         "CKSFileName::SetExt",
         "CKSFileName::SetFileName",
         "CKSFileName::StandardizeDir",
         "CKSFileName::TerminateDir",
         "fio_CompactPath",
         "fio_WrapPath",
         "fio_divide",
         "fio_get_extention_pos",
         "fio_gethostname",
         "fio_make_fullpath",
         "fio_makepath",
         "fio_test_filename",
         "fio_test_foldername",
         "ksFileAddDir",
         "ksFileCreateFileHandle",
         "ksFileDirValid",
         "ksFileDriveValid",
         "ksFileExtValid",
         "ksFileFNToDir",
         "ksFileFreeFileHandle",
         "ksFileGetCompactPath",
         "ksFileGetDir",
         "ksFileGetDrive",
         "ksFileGetError",
         "ksFileGetExt",
         "ksFileGetFileName",
         "ksFileGetPath",
         "ksFileNameValid",
         "ksFilePathValid",
         "ksFileRemoveLastDir",
         "ksFileReplaceDir",
         "ksFileSetDir",
         "ksFileSetDrive",
         "ksFileSetExt",
         "ksFileSetFileName",
         "ks_SetProjDir",
         "ks_SetProjDocFolder",
         "ksclb::PathComponents",
         "ksclb::config::Empty",
         "ksclb::config::Joined",
         "ksclb::config::WithoutTrailingSeparator",
         "ksclb::fio::MakePath",
         "ksclb::fio::Split",
         "ksclb::fio::TempFolder"},
         Access::NoFileAccess, "path and file name text only",
               [](const Scene& s) {
                   char path[260];
                   fio_makepath(path, nullptr, Work(s).c_str(), kStore);
               }),
        Held("mini cache", "ksclb",
        {
         "mini_delete_entry",
         "mini_delete_section",
         "mini_get_entries",
         "mini_get_sections",
         "mini_get_string",
         "mini_read_double",
         "mini_read_doubles",
         "mini_read_long",
         "mini_read_longs",
         "mini_read_path",
         "mini_read_string",
         "mini_rename_entry",
         "mini_rename_section",
         "mini_rw_double",
         "mini_rw_doubles",
         "mini_rw_long",
         "mini_rw_longs",
         "mini_rw_string",
         "mini_section_exists",
         "mini_unload_all_sections",
         "mini_unload_one_section",
         "mini_write_double",
         "mini_write_doubles",
         "mini_write_long",
         "mini_write_longs",
         "mini_write_path",
         "mini_write_string"},
         Access::NoFileAccess, "the cache in memory that mini_open read (mini_close and mini_update_file write it)",
               [](const Scene& s) -> std::function<void()> {
                   // Read-only: the cache is never written back to the file.
                   auto handle = std::shared_ptr<MINI_HANDLE>(new MINI_HANDLE(mini_open(Work(s).c_str(), kStore, 4)),
                                                              [](MINI_HANDLE* h) {
                                                                  // Runs when the last copy of the prepared call is
                                                                  // gone, which is after the traced part. mini_close
                                                                  // needs the address of a handle, which is why the
                                                                  // handle is kept in an object of its own on the
                                                                  // heap; that object is then deleted, after the close
                                                                  // that still uses it.
                                                                  mini_close(h);
                                                                  delete h;
                                                              });
                   // Captures the shared pointer by value, so the cache stays open as long as this
                   // call or a copy of it exists. Unlike the call of the fio handles, it leaves
                   // the cache open and could be run again.
                   return [handle] {
                       char value[64] = {};
                       int length = sizeof value;
                       mini_read_string(*handle, "s", "k", value, &length);
                       // Changes the cache only in memory. The write comes after the read, so the
                       // read sees what was loaded from the file, and the new key k2 leaves the
                       // entry k as it was.
                       mini_write_string(*handle, "s", "k2", "v");
                   };
               }),
        Traced("env store in memory", "ksclb",
        {
         "KS::CKSEnv::AddSubEnv",
         "KS::CKSEnv::AttachAsLastDefault",
         "KS::CKSEnv::BuildPath",
         "KS::CKSEnv::BuildPathVA",
         "KS::CKSEnv::CKSEnv",
         "KS::CKSEnv::CKSEnvPath::CKSEnvPath",
         "KS::CKSEnv::CKSEnvPath::Print",
         "KS::CKSEnv::CKSEnvPath::operator[]",
         "KS::CKSEnv::CheckElementName",
         "KS::CKSEnv::CheckSectionName",
         "KS::CKSEnv::CommonSearch",
         "KS::CKSEnv::CountElements",
         "KS::CKSEnv::CountInSectionOrSubenvRoot",
         "KS::CKSEnv::CountPath",
         "KS::CKSEnv::CreateEnv",
         "KS::CKSEnv::CreatePath",
         "KS::CKSEnv::CreateSubenv",
         "KS::CKSEnv::Delete",
         "KS::CKSEnv::DeleteElement",
         "KS::CKSEnv::DeleteEnvironmentSections",
         "KS::CKSEnv::DeleteSection",
         "KS::CKSEnv::DestroyEnv",
         "KS::CKSEnv::DetachDefaultChain",
         "KS::CKSEnv::ElementHere",
         "KS::CKSEnv::FindElement",
         "KS::CKSEnv::FreeString",
         "KS::CKSEnv::GetArraySize",
         "KS::CKSEnv::GetBinary",
         "KS::CKSEnv::GetBlock",
         "KS::CKSEnv::GetDataElement",
         "KS::CKSEnv::GetDataLength",
         "KS::CKSEnv::GetDouble",
         "KS::CKSEnv::GetDoubles",
         "KS::CKSEnv::GetElemNames",
         "KS::CKSEnv::GetElement",
         "KS::CKSEnv::GetElementType",
         "KS::CKSEnv::GetElems",
         "KS::CKSEnv::GetFileMTime",
         "KS::CKSEnv::GetLong",
         "KS::CKSEnv::GetLongs",
         "KS::CKSEnv::GetNextElement",
         "KS::CKSEnv::GetNextSection",
         "KS::CKSEnv::GetOrCreateEnvDataElement",
         "KS::CKSEnv::GetPosElement",
         "KS::CKSEnv::GetSection",
         "KS::CKSEnv::GetSectionNames",
         "KS::CKSEnv::GetSections",
         "KS::CKSEnv::GetString",
         "KS::CKSEnv::GetStrings",
         "KS::CKSEnv::InsertSection",
         "KS::CKSEnv::InsertSectionBefore",
         "KS::CKSEnv::LastWord",
         "KS::CKSEnv::LookupHere",
         "KS::CKSEnv::MoveRoot",
         "KS::CKSEnv::NextDefault",
         "KS::CKSEnv::OpenSubenv",
         "KS::CKSEnv::PosElementHere",
         "KS::CKSEnv::ReadString",
         "KS::CKSEnv::RemoveSubEnv",
         "KS::CKSEnv::Rename",
         "KS::CKSEnv::ReplaceElement",
         "KS::CKSEnv::RootDestroyed",
         "KS::CKSEnv::SearchInTree",
         "KS::CKSEnv::SearchProc",
         "KS::CKSEnv::SetBinary",
         "KS::CKSEnv::SetDelimiter",
         "KS::CKSEnv::SetDouble",
         "KS::CKSEnv::SetDoubles",
         "KS::CKSEnv::SetFileMTime",
         "KS::CKSEnv::SetLong",
         "KS::CKSEnv::SetLongs",
         "KS::CKSEnv::SetPosBlock",
         "KS::CKSEnv::SetPosEnv",
         "KS::CKSEnv::SetString",
         "KS::CKSEnv::SetStrings",
         "KS::CKSEnv::ValueElement",
         "KS::CKSEnv::WriteString",
         "KS::CKSEnv::~CKSEnv",
         "KS::CKSEnvBlock::Acceptable",
         "KS::CKSEnvBlock::AppendToChain",
         "KS::CKSEnvBlock::BuildIndex",
         "KS::CKSEnvBlock::CKSEnvBlock",
         "KS::CKSEnvBlock::CreateNewElement",
         "KS::CKSEnvBlock::ElemNameChanged",
         "KS::CKSEnvBlock::FindGroup",
         "KS::CKSEnvBlock::FollowsDirectly",
         "KS::CKSEnvBlock::GetBlock",
         "KS::CKSEnvBlock::GetDataElement",
         "KS::CKSEnvBlock::GetElemCount",
         "KS::CKSEnvBlock::GetElemNames",
         "KS::CKSEnvBlock::GetElement",
         "KS::CKSEnvBlock::GetElems",
         "KS::CKSEnvBlock::GetNextElement",
         "KS::CKSEnvBlock::Index::File",
         "KS::CKSEnvBlock::InsertElement",
         "KS::CKSEnvBlock::InsertElementBefore",
         "KS::CKSEnvBlock::InsertElementIntoContainer",
         "KS::CKSEnvBlock::RemoveElement",
         "KS::CKSEnvBlock::RemoveElementFromContainer",
         "KS::CKSEnvBlock::ReplaceElement",
         "KS::CKSEnvBlock::SwapElement",
         "KS::CKSEnvBlock::~CKSEnvBlock",
         "KS::CKSEnvDataElement::CKSEnvDataElement",
         "KS::CKSEnvDataElement::GetArraySize",
         "KS::CKSEnvDataElement::GetBinary",
         "KS::CKSEnvDataElement::GetBuffer",
         "KS::CKSEnvDataElement::GetDataLength",
         "KS::CKSEnvDataElement::GetDouble",
         "KS::CKSEnvDataElement::GetDoubles",
         "KS::CKSEnvDataElement::GetFloat",
         "KS::CKSEnvDataElement::GetLong",
         "KS::CKSEnvDataElement::GetLongs",
         "KS::CKSEnvDataElement::GetString",
         "KS::CKSEnvDataElement::GetStrings",
         "KS::CKSEnvDataElement::PutData",
         "KS::CKSEnvDataElement::SetBinary",
         "KS::CKSEnvDataElement::SetDouble",
         "KS::CKSEnvDataElement::SetDoubles",
         "KS::CKSEnvDataElement::SetFloat",
         "KS::CKSEnvDataElement::SetLong",
         "KS::CKSEnvDataElement::SetLongs",
         "KS::CKSEnvDataElement::SetString",
         "KS::CKSEnvDataElement::SetStrings",
         "KS::CKSEnvDataElement::TakeFormatted",
         "KS::CKSEnvDataElement::~CKSEnvDataElement",
         "KS::CKSEnvElement::CKSEnvElement",
         "KS::CKSEnvElement::CheckName",
         "KS::CKSEnvElement::FreeText",
         "KS::CKSEnvElement::GetEnv",
         "KS::CKSEnvElement::PutName",
         "KS::CKSEnvElement::SetName",
         "KS::CKSEnvElement::~CKSEnvElement",
         "KS::CKSEnvSection::CKSEnvSection",
         "KS::CKSEnvSection::CheckName",
         "KS::envconvert::BinaryRoom",
         "KS::envconvert::DecodeBinary",
         "KS::envconvert::EncodeBinary",
         "KS::envconvert::FitsLong32",
         "KS::envconvert::FormatDouble",
         "KS::envconvert::FormatDoubles",
         "KS::envconvert::FormatFloat",
         "KS::envconvert::FormatLong",
         "KS::envconvert::FormatLongs",
         "KS::envconvert::ParseDouble",
         "KS::envconvert::ParseDoubles",
         "KS::envconvert::ParseLong",
         "KS::envconvert::ParseLongs",
         "KS::envdetail::Depth",
         "KS::envdetail::Destroyed",
         "KS::envdetail::JoinTexts",
         "KS::envdetail::NewText",
         "KS::envdetail::UndoEscapes",
         "KS::envdetail::ValueFits",
         "KS::envdetail::Unwatch",
         "KS::envdetail::Watch",
         "env_CheckSectionName",
         "env_attach_as_last_default",
         "env_check",
         "env_close",
         "env_copy_block",
         "env_copy_block_to",
         "env_count_elements",
         "env_count_path",
         "env_create_path",
         "env_create_subenv",
         "env_data_length",
         "env_delete",
         "env_detach_default_chain",
         "env_exist",
         "env_exist_block",
         "env_exist_data",
         "env_free_string",
         "env_get",
         "env_get_array_size",
         "env_get_bin",
         "env_get_core",
         "env_get_data_version",
         "env_get_delimiter",
         "env_get_double",
         "env_get_doubles",
         "env_get_file_mtime",
         "env_get_first",
         "env_get_first_core",
         "env_get_long",
         "env_get_longs",
         "env_get_next",
         "env_get_next_core",
         "env_get_pos",
         "env_get_reference",
         "env_get_str_delimiter",
         "env_get_string",
         "env_get_strings",
         "env_insert_before",
         "env_list_elem_names",
         "env_open",
         "env_open_subenv",
         "env_put",
         "env_put_bin",
         "env_put_double",
         "env_put_doubles",
         "env_put_long",
         "env_put_longs",
         "env_put_string",
         "env_put_strings",
         "env_read_from_string",
         "env_read_from_string_ex",
         "env_rename",
         "env_set_data_version",
         "env_set_delimiter",
         "env_sink",
         "env_traverse",
         "env_traverse_leafs",
         "env_write_to_string",
         "env_write_to_string_ex"},
         Access::NoFileAccess, "the env store in memory (env_read_file and env_write_file read and write files)",
               [](const Scene&) {
                   if (KS_ENV env = env_open(0, nullptr)) {
                       // The text is allocated by the library and goes back through
                       // env_free_string, the partner of the function that made it. It is released
                       // before the environment is closed. A null environment skips both steps.
                       env_free_string(env_write_to_string(env));
                       env_close(env, 0);
                   }
               }),
        Traced("ini text", "ksclb",
        {
         "ksclb::ClassifyIniLine",
         "ksclb::IniKeyAsRead",
         "ksclb::IniKeyWritable",
         "ksclb::IniPathToStore",
         "ksclb::IniSectionAsRead",
         "ksclb::IniSectionWritable",
         "ksclb::IniValue",
         "ksclb::IniValueWritable"},
         Access::NoFileAccess, "ini text in memory (lines, sections, keys, values)",
               [](const Scene&) { ksclb::ClassifyIniLine("[s]"); }),
        Traced("containers and text", "ksclb",
        {
         "CKSCalculator::CKSCalculator",
         "CKSCalculator::Calculate",
         "CKSCalculator::CalculateStringExpression",
         "CKSCalculator::GetLastError",
         "CKSCalculator::Init",
         "CKSCalculator::~CKSCalculator",
         "CKSCalculatorError::GetMessageString",
         "CKSCalculatorImpl::Apply",
         "CKSCalculatorImpl::Calculate",
         "CKSCalculatorImpl::CalculateStringExpression",
         "CKSCalculatorImpl::Comparison",
         "CKSCalculatorImpl::Conditional",
         "CKSCalculatorImpl::Format",
         "CKSCalculatorImpl::Function",
         "CKSCalculatorImpl::OrExpression",
         "CKSCalculatorImpl::Power",
         "CKSCalculatorImpl::Product",
         "CKSCalculatorImpl::Raise",
         "CKSCalculatorImpl::Sum",
         "CKSCalculatorImpl::Unary",
         "CKSCalculatorImpl::Written",
         "CKSScanner::Append",
         "CKSScanner::BackQuoted",
         "CKSScanner::CharLiteral",
         "CKSScanner::Character",
         "CKSScanner::Compare",
         "CKSScanner::FindKeyword",
         "CKSScanner::Identifier",
         "CKSScanner::IsLetter",
         "CKSScanner::IsWordChar",
         "CKSScanner::Kind",
         "CKSScanner::Number",
         "CKSScanner::ReadChar",
         "CKSScanner::Reset",
         "CKSScanner::SkipBlockComment",
         "CKSScanner::SkipLine",
         "CKSScanner::String",
         "CKSScanner::Token",
         "CKSScanner::Trace",
         "CKSScanner::~CKSScanner",
         "calc_expression",
         "calc_init",
         "calc_string_expression",
         "convert_dtos",
         "convert_ltos",
         "convert_stod",
         "convert_stol",
         "dos_to_win",
         "dos_to_win_n",
         "hash_close",
         "hash_get",
         "hash_get_index",
         "hash_open",
         "hash_put",
         "hash_remove_index",
         "hash_remove_name",
         "hash_reset",
         "hash_size",
         "heap_allocate",
         "heap_calloc",
         "heap_close",
         "heap_deallocate",
         "heap_free",
         "heap_malloc",
         "heap_open",
         "heap_realloc",
         "heap_smart_free",
         "ksclb::CLocale",
         "ksclb::CopyCut",
         "ksclb::EqualNoCase",
         "ksclb::Format",
         "ksclb::FormatV",
         "ksclb::FormatVersionText",
         "list_delete",
         "list_free",
         "list_free_all",
         "list_get_element_by_number",
         "list_init",
         "list_insert_after",
         "list_insert_before",
         "list_isinlist",
         "list_next_elem",
         "list_prev_elem",
         "list_search",
         "list_search_backward",
         "list_search_from",
         "list_search_from_to",
         "list_search_to",
         "list_traverse",
         "list_traverse_backward",
         "queue_clear",
         "queue_close",
         "queue_get",
         "queue_look",
         "queue_open",
         "queue_post",
         "scan_character",
         "scan_character_ex",
         "scan_close",
         "scan_reset",
         "scan_token",
         "sort_dvector",
         "sort_dvector_by_index",
         "sort_list",
         "sort_lvector",
         "sort_lvector_by_index",
         "sort_quick",
         "stack_close",
         "stack_get",
         "stack_open",
         "stack_pop",
         "stack_push",
         "str_alloc",
         "str_cap",
         "str_cat",
         "str_chr",
         "str_cmp",
         "str_cpy",
         "str_eq",
         "str_etos",
         "str_ichr",
         "str_icmp",
         "str_ieq",
         "str_ins",
         "str_ipos",
         "str_irchr",
         "str_len",
         "str_low",
         "str_ltrim",
         "str_ncat",
         "str_ncmp",
         "str_ncpy",
         "str_pcat",
         "str_pcpy",
         "str_pos",
         "str_printf",
         "str_rchr",
         "str_repl",
         "str_repl_all",
         "str_rpt",
         "str_rtrim",
         "str_stoe",
         "str_tok",
         "str_trim",
         "wu_ANCmp",
         "wu_DateCmp"},
         Access::NoFileAccess, "strings, lists, hash tables, heaps, queues, stacks, sorting, scanner and calculator in memory",
               [](const Scene&) {
                   // An array and not a pointer to a literal, because str_trim works on the text
                   // it is given and a string literal must not be changed. The array starts with
                   // room for all 8 characters and the null, and trimming makes the text only
                   // shorter.
                   char text[] = "  text  ";
                   str_trim(text);
               }),
        Traced("numbers and clocks", "ksclb",
        {
         "FloatToDouble",
         "RoundSig",
         "acos_deg",
         "asin_deg",
         "atan2_deg",
         "atan_deg",
         "clock_date",
         "clock_makestruct",
         "clock_makevalue",
         "clock_time",
         "clock_timerget",
         "clock_timeropen",
         "clock_timerreset",
         "clock_timerstart",
         "clock_timerstop",
         "clock_value",
         "cos_deg",
         "fsgn",
         "ksTimer::ChangeTimeOut",
         "ksTimer::ExecuteFunction",
         "ksTimer::GetHwnd",
         "ksTimer::InitTimer",
         "ksTimer::SetHwndFunction",
         "ksTimer::UpdateHwndFunction",
         "ksTimer::ksTimer",
         "ksTimer::~ksTimer",
         "ksTimerChangeTimeOut",
         "ksTimerDel",
         "ksTimerExecute",
         "ksTimerSet",
         "ksTimerSetHwndFunction",
         "ksTimerSetWithoutHwnd",
         "ksTimerUpdateHwnd",
         "ks_isinf",
         "ks_isnan",
         "ks_pause",
         "ks_wait",
         "lsgn",
         "pround",
         "sin_deg",
         "tan_deg"},
         Access::NoFileAccess, "numbers and clocks",
               [](const Scene&) {
                   clock_date(0, 0);
                   clock_time(0, 1);
               }),
        Traced("process state", "ksclb",
        {
         "CKSWinError::GetFormattedMsg",
         "CloseWinCom",
         "SetYieldCallback",
         "WriteWinCom",
         "Yield_and_PeekMessage",
         "endprog_fkt",
         "ks_MessageBox",
         "ks_SetMessageBoxHandler",
         "ks_SetUserName",
         "ks_atexit",
         "ksHelp_GetHelpType",
         "ksHelp_SetHelpType",
         "ks_beep",
         "ks_begin",
         "ks_end",
         "ks_error_onoff",
         "ks_error_setname",
         "ks_get_win32",
         "ks_getenv",
         "ks_putenv",
         "ks_tone",
         "ksclb::EnvLock",
         "ksclb::HandlerLock",
         "ksclb::LogLock",
         "ksclb::ReportInvalidParameter",
         "ksclb::SetReserveAllocator",
         "ksclb::WindowsVersionCode",
         "ksclb::config::Error",
         "ksclb::config::K",
         "ksclb::config::Message",
         "switch_Yield_and_PeekMessage"},
         Access::NoFileAccess, "the process's settings, locks, handlers and messages in memory (a message box, the environment, exit handlers, the trace)",
               [](const Scene&) {
                   ks_getenv("HOME", "");
                   // The inner call sets the switch to 0, and the outer call puts back what the
                   // inner one returned, the former setting. The row so leaves the process as it
                   // found it, and rows that look for reports in the log are not silenced.
                   ks_error_onoff(ks_error_onoff(0));
               }),

        Traced("platform: information", "platform",
         {"platform::file::ResolveReplacementTarget", "platform::file::WalkToReadable", "platform::file::LookAtFile",
          "platform::file::CountTree"},
         Access::InformationOnly,
         "walks a path (the readers' walk: every link followed) or counts a held folder's tree, and writes nothing",
               [](const Scene& s) {
                   struct stat status {};
                   platform::file::LookAtFile(StorePath(s), status);
               }),
        Held("platform: descriptors", "platform",
         {"platform::file::ReadLinkText", "platform::file::WriteAll"},
         Access::NoFileAccess, "works on a descriptor that the caller holds",
               [](const Scene&) -> std::function<void()> {
                   // Opened for writing during preparation, so the call itself only writes to a
                   // descriptor. /dev/null takes the 5 bytes and keeps nothing, so the row needs
                   // no file of the scene and leaves none changed.
                   auto fd = Opened("/dev/null", O_WRONLY);
                   return [fd] { platform::file::WriteAll(fd->Get(), "bytes"); };
               }),
        Traced("platform: text", "platform",
         {"platform::file::PathParts", "platform::file::SiblingName", "platform::file::LinkMayBeFollowed",
          "platform::file::FolderOfPath", "platform::file::JoinPath", "platform::file::RandomNamePart",
          "platform::file::CopyPermissions"},
         Access::NoFileAccess,
         "path text, names, the link rule and the copy's permissions on what the caller looked at",
         [](const Scene& s) { platform::file::PathParts(StorePath(s)); }),
    };
}

} // namespace

// Turns a row's target into the name of that entry in the scene. The same constants are used by
// the calls of the rows, which keeps the stated target and the path really used in step. The names
// do not depend on the scene, so the pointers stay valid and belong to nobody who would have to
// free them.
const char* TargetName(Target target)
{
    // There is no default branch on purpose of the type: with each enumerator written out, a
    // compiler that checks switches can point to a target that was added to the enumeration but
    // not here.
    switch (target) {
    case Target::Store:
        return kStore;
    case Target::Config:
        return kConfig;
    case Target::Source:
        return kSource;
    case Target::NewFile:
        return kTarget;
    case Target::NewFolder:
        return kNewFolder;
    case Target::EmptyFolder:
        return kEmpty;
    case Target::Tree:
        return kTree;
    case Target::Log:
        return kLog;
    case Target::Trace:
        return kTrace;
    case Target::Dump:
        return kDump;
    }
    // Reached only for a value that matches none of the cases above. The store is the same choice
    // that the helper rows carry as their filler, and a function with a result must return
    // something on this path too.
    return kStore;
}

// The single source of rows for the other functions here. The table is built at the first call and
// kept to the end of the program, so references and pointers to its rows stay valid. Its order is
// fixed: writers, readers, families, then the remaining names.
const std::vector<EntryPoint>& Table()
{
    // A static that a lambda fills runs its initialisation once, even with several threads asking
    // at the same time. Building the rows also files the held calls, because Held writes to the
    // map as it makes its row. The builders must not call Table() or anything that uses it, since
    // that would enter this initialisation again.
    static const std::vector<EntryPoint> table = [] {
        std::vector<EntryPoint> rows = WritingRows();
        // The builder's result is a temporary that lives until the loop ends, so its rows can be
        // moved out instead of copied; each row holds several strings, a list of symbols and a
        // function. The two loops below do the same.
        for (EntryPoint& row : ReaderRows())
            rows.push_back(std::move(row));
        for (EntryPoint& row : FamilyRows())
            rows.push_back(std::move(row));
        for (EntryPoint& row : OtherRows())
            rows.push_back(std::move(row));
        return rows;
    }();
    return table;
}

// Finds the call that Held filed for a row, or gives null for a row made in another way. The
// search goes by name, so a copy of a row works as well as the row in the table. The pointer leads
// into the map and stays valid, as nothing is removed from it here.
const HeldCall* HeldCallOf(const EntryPoint& row)
{
    // Called for its side effect: the map is empty until the rows have been built. Without this
    // line, a caller that came with a row of its own making, before the first use of the table,
    // would get null for a held row.
    Table();
    const auto found = HeldCalls().find(row.name);
    return found != HeldCalls().end() ? &found->second : nullptr;
}

// True if there is something to execute in either of the two ways. Looking at `run` alone would
// turn away the held rows, whose `run` is empty just like that of an exempt row. The driver asks
// this before anything else and ends with code 2 for a row that cannot be run.
bool Runnable(const EntryPoint& row)
{
    return row.run || HeldCallOf(row) != nullptr;
}

std::vector<std::string> StoreRowNames()
{
    std::vector<std::string> names;
    for (const EntryPoint& row : Table()) {
        // Both conditions are needed. The row "existence" carries Target::Store only as a filler
        // and is kept out by its access; "fio_copy" writes, but to a new file, and is kept out by
        // its target. "fio_open" passes both. Held rows fall out by their access as well.
        if (row.access == Access::Writes && row.target == Target::Store)
            names.push_back(row.name);
    }
    return names;
}

// Makes a name of letters, digits and underscores from a row's name, one character for one, so the
// length stays the same: "KS::CKSEnv::WriteFile" becomes "KS__CKSEnv__WriteFile". The change
// cannot be undone, and two rows whose names differ only in signs or spaces would get the same
// result, so row names have to differ in more than that.
std::string CaseName(const std::string& rowName)
{
    std::string name;
    // The cast matters for names with bytes above 127: where char is signed, such a byte would
    // reach isalnum as a negative number, for which its behaviour is undefined.
    for (const char c : rowName)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Looks for an exact match, case and signs included, and gives null if there is none. Of two rows
// with the same name the first in the table's order would win, and the second could not be reached
// by name. The result points into the static table, so it need not be freed and stays valid.
const EntryPoint* Find(const std::string& name)
{
    for (const EntryPoint& row : Table()) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// Ties the file name of each library to the label that the rows use in their second field, so the
// spelling has to agree with the rows: "ksstd" here and "ksstd" there. Four libraries share the
// label "platform", which is why a row of the platform does not say which of them exports the
// function. A row with a label that is missing here would belong to no watched library.
const std::vector<WatchedLibrary>& WatchedLibraries()
{
    static const std::vector<WatchedLibrary> libraries = {
        {"libksclb.so", "ksclb", ""},
        {"libksplatform.so", "platform", ""},
        {"libksplatform_zip.so", "platform", ""},
        {"libksplatform_ui.so", "platform", ""},
        {"libksplatform_fonts.so", "platform", ""},
        {"libksStandard.so", "ksstd", ""},
        {"libKSXML.so", "ksxml", ""},
    };
    return libraries;
}

} // namespace entrypoints
