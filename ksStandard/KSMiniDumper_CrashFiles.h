#pragma once
// The files of a crash - the dump and the text report - and the start of the transfer program.
// They are written inside the crash signal's handler, perhaps while the crashed code holds the
// heap's lock: everything they need (texts, paths, the dump folder's descriptor, the transfer
// program's arguments) is settled before, when the library is loaded, and the writing itself
// uses only async-signal-safe calls.
//
// The files are created as new private files (0600) in the held dump folder: never through a
// link, never over an existing file, never waiting on a pipe. Their name is "<program>_<seconds
// since 1970>_<16 hex digits>" with ".dmp" and ".txt": the random part keeps others from planting
// anything at it. It is drawn anew in a child process after fork and whenever a file of the name
// exists. The dump folder must be this user's and written by nobody else (another user's folder,
// or one that others may write, is refused: no files); the one made for the files is private
// (0700). Only whole files stay: a dump that could not be written whole (a full disk, the file
// size limit) is removed, a report keeps its whole lines, an empty one is removed. The files that
// a process killed meanwhile left empty or cut are removed when the program starts next time
// (when they are older than any report may take). The folders are held from the load on; a held
// descriptor that no longer holds its folder (the program closed it, and the number is another
// file's) is not used: no files then. The transfer
// program is started only for a whole dump, and only where the path it is given cannot be turned
// elsewhere by another user: every folder on the way belongs to root or this user and nobody else
// may change it (or it is sticky).
#include "ksStandard/KSMiniDumper.h"
#include "platform/file/Descriptor.h"
#include "platform/win/CrashSignalsText.h"

#include <string>
#include <sys/types.h>

namespace KS::minidump {

// The dump flags for the configured dump type.
unsigned MiniDumpFlags(int configured);

// What a held folder was when it was opened.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
};

class CCrashFiles {
public:
    CCrashFiles();
    ~CCrashFiles();
    CCrashFiles(const CCrashFiles&) = delete;
    CCrashFiles& operator=(const CCrashFiles&) = delete;

    // Settles everything for dumps of `programName` with the configuration `c` (allocates: never
    // called in a crash).
    void Prepare(const char* programName, const CKSMiniDumper::SKSMiniDumpConfiguration& c);
    bool PreparedFor(const char* programName) const;

    // Writes the report (when configured) and the dump and starts the transfer program (when
    // configured and the dump was written whole). Async-signal-safe.
    void Write(platform::win::EXCEPTION_POINTERS* exception);
    // The name of the file with the extension ("dmp", "txt") for a crash at the time `seconds`.
    void AddFileName(platform::win::CSignalSafeText& text, long long seconds, const char* extension) const;

private:
    int OpenDumpFolder(platform::file::FileDescriptor& opened) const;
    // Removes the files of this program's reports that a killed process left empty or cut.
    void RemoveLeftovers() const;
    // Creates the report (when configured) and the dump under one new name; -1 for what could
    // not be created.
    void CreateFiles(int folder, long long seconds, int& report, int& dump);
    void DrawRandomPart();
    void StartTransfer(const char* dumpPath) const;

    bool m_prepared = false;
    std::string m_requestedName; // the name as it was asked for
    std::string m_name;          // the name in the files' names
    unsigned m_flags = 0;
    bool m_report = true;
    bool m_transfer = true;
    char m_randomPart[17] = {};
    int m_randomPid = 0; // the process that drew it
    long m_utcOffset = 0;
    // The dump folder: held when it existed, else made in the held installation folder.
    platform::file::FileDescriptor m_dumpFolder;
    platform::file::FileDescriptor m_installFolder;
    // What they held when they were opened (device and inode): a program that closes descriptors
    // it does not own may have given their numbers to folders of its own since.
    FolderId m_dumpFolderId;
    FolderId m_installFolderId;
    // The dump folder's path for the transfer program: empty where another user could turn it.
    std::string m_transferFolder;
    std::string m_staticReport; // the report's lines on user, machine and system
    std::string m_transferPath;
    std::string m_version;
};

CCrashFiles& CrashFiles();

} // namespace KS::minidump
