#pragma once
// The exporter's application: one running instance, the main dialog, message boxes captioned
// "Tavelo".
#include "platform/ui/Application.h"

#include <string>
#include <string_view>

class CKtXmlExportApp : public platform::ui::CWinApp {
public:
    // The name of the single-instance mark (identifies the program).
    static constexpr const char* kInstanceName = "3F9A2C71-5D4E-4B8A-9E13-7C6D2B5A8F04";

    using CWinApp::CWinApp;

    bool InitInstance() override;
    // 0, or 1 when the program did not do its job: a scripted start ended because another
    // exporter runs, the runtime folder was refused, no dialog could be shown, or the last export
    // (not withdrawn by the user) did not write its archive.
    int ExitInstance() override { return m_exitCode; }
    int DoMessageBox(const std::string& text, unsigned type, unsigned helpId) override;

private:
    int m_exitCode = 0;
};

// The message box of a start refused because of the runtime folder: the platform's reason
// ("the runtime folder <path> ...") told in German.
std::string RuntimeFolderRefusalText(const std::string& refusal);
// Makes the simulated host fire a host event for the scripted front end's "event" command: the
// host's test control, found through the class registry. False when no such host is registered.
bool FireHostEvent(std::string_view name);
