#include "KtHxmExport/Connection.h"

#include "platform/com/OleException.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <new>

namespace {

// The version of the host that the program is connected to, for the model's version checks.
CVersionInfo& ConnectedHostVersion()
{
    static CVersionInfo version;
    return version;
}

bool CreateByProgId(COleDispatchDriver& application)
{
    return application.CreateDispatch(CKtConnection::kHostProgId) != FALSE;
}

// A host that has ended cannot be logged off from; the connection closes all the same.
void LogoffQuietly(IKelto& application)
{
    try {
        application.Logoff();
    } catch (...) {
    }
}

} // namespace

std::string ExporterApplicationName()
{
    if (platform::ui::CWinApp* app = platform::ui::AfxGetApp())
        return app->AppName();
    return "KtHxmExport";
}

CKtConnection::CKtConnection(HostFactory factory)
    : m_factory(factory ? std::move(factory) : HostFactory(&CreateByProgId))
{
}

CKtConnection::~CKtConnection()
{
    if (m_application)
        Disconnect();
    m_eventSink.reset();
}

int CKtConnection::Connect(CKtHostEventOwner* owner)
{
    if (m_application)
        return AlreadyConnected;
    std::unique_ptr<IKelto> application(new (std::nothrow) IKelto);
    if (!application)
        return OutOfMemory;
    m_refusal.clear();
    platform::com::TakeErrorDescription(); // nothing left over from an earlier call
    if (!m_factory(*application)) {
        m_refusal = platform::com::TakeErrorDescription();
        m_refusal.erase(std::min(m_refusal.find('\n'), m_refusal.size()));
        return HostFailed;
    }
    m_application = std::move(application);

    m_eventSink = MakeKeltoEventSink(owner);
    if (!m_eventSink->Advise(m_application->m_lpDispatch)) {
        Undo();
        return AdviseFailed;
    }
    if (owner != nullptr && !RegisterClient(*m_application)) {
        Undo();
        return HostFailed;
    }
    // A host that fails here (it has ended meanwhile) gives no usable connection; a client it
    // accepted is logged off again, as far as the host still answers.
    try {
        m_hostVersion = CVersionInfo::FromHostValue(m_application->GetProgramVersion());
        m_hostName = m_application->GetProgramName();
        ConnectedHostVersion() = m_hostVersion;
    } catch (...) {
        if (owner != nullptr)
            LogoffQuietly(*m_application);
        Undo();
        return HostFailed;
    }
    return Ok;
}

// The newer registration with the client identifier first, then the older one; a call that
// fails in any way counts as a refusal.
bool CKtConnection::RegisterClient(IKelto& application) const
{
    const std::string name = ExporterApplicationName();
    try {
        if (application.RegisterClientEx(0, name.c_str(), kClientId))
            return true;
    } catch (...) {
    }
    try {
        if (application.RegisterClient(0, name.c_str()))
            return true;
    } catch (...) {
    }
    return false;
}

// Gives up what Connect made, in the reverse order: the sink unadvised and released, the host
// object released; the name and version are those of no connection again.
void CKtConnection::Undo()
{
    if (m_eventSink) {
        if (m_application)
            m_eventSink->Unadvise(m_application->m_lpDispatch);
        m_eventSink.reset();
    }
    m_application.reset();
    m_hostName.clear();
    m_hostVersion = CVersionInfo();
    ConnectedHostVersion() = CVersionInfo();
}

int CKtConnection::Disconnect()
{
    if (m_eventSink) {
        if (m_application)
            m_eventSink->Unadvise(m_application->m_lpDispatch);
        m_eventSink.reset();
    }
    ConnectedHostVersion() = CVersionInfo();
    if (!m_application)
        return Ok;
    LogoffQuietly(*m_application);
    m_application.reset();
    return Ok;
}

int CKtConnection::IsProjectLoaded(bool& loaded)
{
    loaded = false;
    if (!m_application)
        return NotConnected;
    try {
        loaded = m_application->GetActiveProject().IsValid();
    } catch (...) {
        return HostCallFailed;
    }
    return Ok;
}

int CKtConnection::GetProjectFileName(std::string& name)
{
    if (!m_application)
        return NotConnected;
    try {
        IProject project = m_application->GetActiveProject();
        if (!project.IsValid())
            return NoProject;
        name = project.GetName();
    } catch (...) {
        return HostCallFailed;
    }
    return Ok;
}

CVersionInfo GetHostVersion()
{
    return ConnectedHostVersion();
}
