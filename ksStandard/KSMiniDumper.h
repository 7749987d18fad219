#pragma once
// Crash dumps: when a program of the suite crashes, the library writes a dump and a short text
// report into the installation's folder "Dump" and starts the dump-transfer program. The
// library installs its crash filter when it is loaded and removes it when it is unloaded; a
// program may in addition switch on the vectored handler, which turns the worst crashes into an
// immediate dump and exit.
#include "ksStandard/KSString.h"
#include "platform/win/CrashSignals.h"

namespace KS {

class CKSMiniDumper {
public:
    struct SKSMiniDumpConfiguration {
        SKSMiniDumpConfiguration();

        CKSString m_sUpdateScriptURL;
        CKSString m_sUploadURL;
        CKSString m_sMailTo;
        bool m_bForceCreatingDumpFile;
        bool m_bForceSendingDumpFile;
        int m_nMiniDumpType;
        bool m_bUseBITSTransfer;
        bool m_bCreateTxtDump;
        bool m_bCreateAnyway;
        bool m_bSendAnyway;
    };

    CKSMiniDumper(const CKSMiniDumper& other);
    CKSMiniDumper& operator=(const CKSMiniDumper& other);

    static CKSMiniDumper& Instance();
    static const char* IniSection();

    // The configuration, read from the configuration files on the first call in the process.
    const SKSMiniDumpConfiguration& Configuration() const;

    // Writes the dump and the text report and starts the transfer program; only the first call
    // in the process does anything. The exception pointers may be null.
    void CreateDump(const char* programName, platform::win::EXCEPTION_POINTERS* exception);

private:
    CKSMiniDumper();
    ~CKSMiniDumper();

    bool InitializeConfiguration() const;

    mutable SKSMiniDumpConfiguration m_configuration;
};

void ActivateVectoredExceptionHandler();
void DeActivateVectoredExceptionHandler();
// Whether the computer is in the makers' office network: an IPv4 interface is up and carries
// the office network's DNS domain.
bool IsKSQVInternalNet();

} // namespace KS
