#pragma once
// The files of a crash - the dump and the text report - and the start of the transfer program.
// They are written inside the crash signal's handler, perhaps while the crashed code holds the
// heap's lock: everything they need (texts, paths, the dump folder's descriptor, the transfer
// program's arguments) is settled before, when the library is loaded, and the writing itself
// uses only async-signal-safe calls.
//
// The files are created as new private files (0600) in the held dump folder: never through a
// link, never over an existing file, never waiting on a pipe. Their name is "<program>_<seconds
// since 1970>_<16 hex digits>" with ".dmp" and ".txt": the random part, drawn once, keeps others
// from planting anything at it. The dump folder that is made for them is private (0700).
#include "ksStandard/KSMiniDumper.h"
#include "platform/file/Descriptor.h"
#include "platform/win/CrashSignalsText.h"

#include <spawn.h>
#include <string>

namespace KS::minidump {

// The dump flags for the configured dump type.
unsigned MiniDumpFlags(int configured);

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
    // configured and the dump was written). Async-signal-safe.
    void Write(platform::win::EXCEPTION_POINTERS* exception) const;
    // The name of the file with the extension ("dmp", "txt") for a crash at the time `seconds`.
    void AddFileName(platform::win::CSignalSafeText& text, long long seconds, const char* extension) const;

private:
    int OpenDumpFolder(platform::file::FileDescriptor& opened) const;
    void StartTransfer(const char* dumpPath) const;

    bool m_prepared = false;
    std::string m_requestedName; // the name as it was asked for
    std::string m_name;          // the name in the files' names
    unsigned m_flags = 0;
    bool m_report = true;
    bool m_transfer = true;
    std::string m_randomPart;
    long m_utcOffset = 0;
    // The dump folder: held when it existed, else made in the held installation folder.
    std::string m_folderPath;
    platform::file::FileDescriptor m_dumpFolder;
    platform::file::FileDescriptor m_installFolder;
    std::string m_staticReport; // the report's lines on user, machine and system
    std::string m_transferPath;
    std::string m_version;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    bool m_spawnReady = false;
};

CCrashFiles& CrashFiles();

} // namespace KS::minidump
