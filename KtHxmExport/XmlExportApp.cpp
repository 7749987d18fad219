#include "KtHxmExport/XmlExportApp.h"

#include "KtHxmExport/Connection.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/SingleInstance.h"

#include <cstdio>
#include <string>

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
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CKtXmlExportApp::DoMessageBox(const std::string& text, unsigned type, unsigned)
{
    return platform::win::MessageBox(text, "Tavelo", type);
}
