#include "KtHxmExport/XmlExportApp.h"

#include "KtHxmExport/Connection.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/SingleInstance.h"

#include <cstdio>
#include <regex>
#include <string>
#include <utility>

namespace {

// The platform's reason why the runtime folder was refused, in German: a table of its sentences
// (the folder's path may hold any character).
std::string GermanRuntimeFolderReason(const std::string& refusal)
{
    static const std::pair<std::regex, const char*> sentences[] = {
        {std::regex(R"(the runtime folder ([\s\S]*) belongs to user (\d+), not to this user \((\d+)\))"),
         "Das Laufzeitverzeichnis $1 gehört dem Benutzer $2, nicht Ihnen ($3)."},
        {std::regex(R"(the runtime folder ([\s\S]*) may be written by other users \(mode (\d+)\))"),
         "Das Laufzeitverzeichnis $1 darf von anderen Benutzern beschrieben werden (Modus $2)."},
        {std::regex(R"(the runtime folder ([\s\S]*) is not a folder)"), "Das Laufzeitverzeichnis $1 ist kein Verzeichnis."},
        {std::regex(R"(the runtime folder ([\s\S]*) cannot be made)"),
         "Das Laufzeitverzeichnis $1 kann nicht angelegt werden."},
    };
    std::smatch match;
    for (const auto& [sentence, german] : sentences) {
        if (std::regex_match(refusal, match, sentence))
            return match.format(german);
    }
    return "Das Laufzeitverzeichnis gehört nicht Ihnen oder darf von anderen Benutzern beschrieben werden.";
}

} // namespace

std::string RuntimeFolderRefusalText(const std::string& refusal)
{
    return "Der Exportfilter kann nicht gestartet werden.\n\n" + GermanRuntimeFolderReason(refusal) +
           "\n\nIn diesem Verzeichnis kann nicht sichergestellt werden, dass nur ein Exportfilter läuft. "
           "Die Umgebungsvariable XDG_RUNTIME_DIR muss ein Verzeichnis nennen, das Ihnen gehört und in das nur "
           "Sie schreiben dürfen.";
}

bool FireHostEvent(std::string_view name)
{
    using FireEvent = int (*)(const char*);
    const auto fire = platform::com::FindServerFunction<FireEvent>(CKtConnection::kHostProgId, "KeltoSim_FireEvent");
    return fire != nullptr && fire(std::string(name).c_str()) >= 0;
}

bool CKtXmlExportApp::InitInstance()
{
    // One instance at a time: a second start ends without a word (the launcher relies on it).
    // A scripted start has no person watching, so it says why it ends and fails. The kernel
    // drops the mark when this process ends in any way.
    platform::win::SingleInstance instance(kInstanceName);
    // A runtime folder that is not this user's own could let another user run exporters side by
    // side or keep this one from starting: the exporter does not run without its mark, and says why.
    if (!instance.Refusal().empty()) {
        std::fprintf(stderr, "KtHxmExport: %s; the single-instance mark cannot be taken there, this one ends\n",
                     instance.Refusal().c_str());
        // Started from the launcher on a desktop, nobody reads standard error.
        if (platform::ui::CurrentFrontEnd().ShowsWindows())
            platform::ui::AfxMessageBox(RuntimeFolderRefusalText(instance.Refusal()),
                                        platform::win::MB_OK | platform::win::MB_ICONSTOP);
        m_exitCode = 1;
        return false;
    }
    if (instance.AlreadyRunning()) {
        if (dynamic_cast<platform::ui::ScriptFrontEnd*>(&platform::ui::CurrentFrontEnd()) != nullptr) {
            std::fprintf(stderr, "KtHxmExport: another exporter is running (it holds %s); this one ends\n",
                         instance.LockPath().c_str());
            m_exitCode = 1;
        }
        return false;
    }

    AfxOleInit();
    platform::ui::SetScriptEventHandler(&FireHostEvent);

    CKtXmlExportDlg dialog;
    m_pMainWnd = &dialog;
    const int shown = dialog.DoModal();
    m_pMainWnd = nullptr;
    // No dialog (no display and no script: standard error has said which) or an export that did
    // not write its archive (the log has said why): whoever started the program learns it.
    if (shown == -1) {
        m_exitCode = 1;
    } else if (!dialog.LastExportWritten()) {
        std::fprintf(stderr, "KtHxmExport: the last export did not write its archive (the log says why)\n");
        m_exitCode = 1;
    }
    return false;
}

int CKtXmlExportApp::DoMessageBox(const std::string& text, unsigned type, unsigned)
{
    return platform::win::MessageBox(text, "Tavelo", type);
}
