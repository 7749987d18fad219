#include "KtHxmExport/XmlExportDlg.h"

#include "KtHxmExport/ExportPaths.h"
#include "KtHxmExport/Resource.h"
#include "KtHxmExport/model/StringTable.h"
#include "ksclb/KsVersion.h"
#include "platform/com/CallWait.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/StartedSignal.h"
#include "platform/win/MessageBox.h"

#include <filesystem>
#include <system_error>

using namespace platform::ui;

namespace {

constexpr size_t kMaxPath = 260;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

} // namespace

std::string GetExporterVersionText()
{
    char buffer[255] = {};
    return ks_get_velmar_version(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string NormalizeVersionText(const std::string& text)
{
    std::string normalized;
    normalized.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            continue;
        normalized += c == ',' ? '.' : c;
    }
    return normalized;
}

std::string ExporterNameAndVersion()
{
    return "KtHxmExport" + LoadStringResource(IDS_VERSION) + NormalizeVersionText(GetExporterVersionText());
}

std::string ProposeExportFileName(const std::string& projectFile)
{
    const size_t separator = LastSeparator(projectFile);
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::string name = projectFile.substr(nameStart);
    ReplaceAll(name, ".ktp", ".hxm");
    ReplaceAll(name, ".KTP", ".HXM");
    return projectFile.substr(0, nameStart) + name;
}

void PumpMessages()
{
    platform::ui::PumpMessages();
}

CKtXmlExportDlg::CKtXmlExportDlg(CKtConnection::HostFactory hostFactory)
    : CDialog(MainDialogTemplate()), m_connection(std::move(hostFactory))
{
}

CKtXmlExportDlg::~CKtXmlExportDlg() = default;

void CKtXmlExportDlg::DoDataExchange(CDataExchange& dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_LOG, m_log);
    DDX_Control(dx, IDC_EXPORT, m_exportButton);
    DDX_Control(dx, IDC_CANCELEXPORT, m_cancelButton);
    DDX_Control(dx, IDOK, m_quitButton);
    DDX_Control(dx, IDC_PROJECTSTATE, m_projectState);
    DDX_Control(dx, IDC_FILENAME, m_fileNameEdit);
    DDX_Control(dx, IDC_DEBUGFILTER, m_debugFilterButton);
    DDX_Control(dx, IDC_OBJECTS3D, m_objects3DCheck);
    DDX_Text(dx, IDC_FILENAME, m_exportFileName);
}

bool CKtXmlExportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    const std::string about = LoadStringResource(IDS_ABOUTBOX);
    if (!about.empty()) {
        AppendSystemMenuSeparator();
        AppendSystemMenuItem(IDM_ABOUTBOX, about);
    }

    SetBusy(false);
    UpdateData(false);

    m_exportButton.EnableWindow(false);
    m_debugFilterButton.ShowWindow(false);
    m_debugFilterButton.EnableWindow(false);
    m_objects3DCheck.SetCheck(0);

    AddLogLine(ExporterNameAndVersion());
    AddLogLine("");
    // The window is about to show: a launcher that waits for it may end now.
    SignalStarted();
    return true;
}

void CKtXmlExportDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_EXPORT: OnExport(); return;
    case IDC_BROWSE: OnBrowse(); return;
    case IDC_CANCELEXPORT: OnCancelExport(); return;
    case IDC_DEBUGFILTER: return;
    default: CDialog::OnCommand(id); return;
    }
}

// The close box and escape. During a run they cancel it, and the dialog closes when the run has
// ended (SetBusy(false)), so that no walk is left half done.
void CKtXmlExportDlg::OnCancel()
{
    if (m_busy || m_connecting) {
        m_cancel = m_busy;
        m_closeAfterRun = true;
        return;
    }
    CDialog::OnCancel();
}

void CKtXmlExportDlg::OnPaint()
{
    if (!m_firstPaint)
        return;
    m_firstPaint = false;
    ConnectToHost();
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        EndDialog(IDCANCEL);
        return;
    }
    UpdateProjectState(false);
    m_fileNameEdit.SetFocus();
}

void CKtXmlExportDlg::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id);
}

void CKtXmlExportDlg::PostNcDestroy()
{
    m_connection.Disconnect();
    CDialog::PostNcDestroy();
}

void CKtXmlExportDlg::SetBusy(bool busy)
{
    if (busy)
        BeginWaitCursor();
    else
        EndWaitCursor();
    m_busy = busy;
    if (!busy)
        m_cancel = false; // a request to stop ends with the run it was made for
    m_cancelButton.EnableWindow(busy);
    // After a run export is offered again only while the project state shows a project: a
    // project closed during the run leaves nothing to export.
    m_exportButton.EnableWindow(!busy && m_projectLoaded);
    m_quitButton.EnableWindow(!busy);
    if (!busy && m_closeAfterRun) {
        m_closeAfterRun = false;
        EndDialog(IDCANCEL);
    }
}

void CKtXmlExportDlg::AddLogLine(const std::string& text)
{
    UpdateData(false);
    m_log.AddString(text);
    m_log.SetCurSel(m_log.GetCount() - 1);
    m_log.SetCurSel(-1);
    UpdateData(true);
}

void CKtXmlExportDlg::UpdateProjectState(bool noProject)
{
    m_projectLoaded = false;
    if (noProject || m_hostEnded) {
        m_projectState.SetWindowText(LoadStringResource(IDS_NO_PROJECT));
        m_exportButton.EnableWindow(false);
        return;
    }
    std::string projectFile;
    if (m_connection.GetProjectFileName(projectFile) == CKtConnection::Ok && !projectFile.empty()) {
        m_exportFileName = ProposeExportFileName(projectFile);
        UpdateData(false);
    }
    bool loaded = false;
    if (m_connection.IsProjectLoaded(loaded) == CKtConnection::Ok && loaded) {
        m_projectLoaded = true;
        m_projectState.SetWindowText(LoadStringResource(IDS_CURRENT_PROJECT));
        // A host event during a run must not offer a second export inside the running one;
        // the end of the run enables the button.
        m_exportButton.EnableWindow(!m_busy);
    } else {
        m_projectState.SetWindowText(LoadStringResource(IDS_NO_PROJECT));
        m_exportButton.EnableWindow(false);
    }
}

void CKtXmlExportDlg::ShowFileName(const std::string& path)
{
    m_exportFileName = path;
    UpdateData(false);
}

void CKtXmlExportDlg::ConnectToHost()
{
    AddLogLine(LoadStringResource(IDS_CONNECTING));
    switch (ConnectKeepingAlive()) {
    case CKtConnection::Ok: AddLogLine(LoadStringResource(IDS_CONNECTED)); break;
    case CKtConnection::OutOfMemory: AddLogLine(LoadStringResource(IDS_OUT_OF_MEMORY)); break;
    case CKtConnection::HostFailed:
    case CKtConnection::AlreadyConnected: AddLogLine(LoadStringResource(IDS_CONNECT_FAILED)); break;
    default: break;
    }
    // A host that refused (a project it cannot load) says why, as failed host calls do.
    if (!m_connection.GetRefusalText().empty())
        AddLogLine(ktexport::FormatText(ktexport::LoadString(ktexport::IDS_FAILURE_CAUSE), m_connection.GetRefusalText()));
    bool loaded = false;
    if (m_connection.IsProjectLoaded(loaded) == CKtConnection::Ok && loaded)
        m_exportButton.EnableWindow(true);
}

// The host may take seconds to answer the connection (it loads a large project first). Meanwhile
// the window repaints and its bar moves; quit waits for the connection, and the close box closes
// the dialog once it is made.
int CKtXmlExportDlg::ConnectKeepingAlive()
{
    constexpr int kWaitSteps = 100;
    constexpr int kWaitStep = 4;
    struct Waiting {
        CKtXmlExportDlg& dialog;
        explicit Waiting(CKtXmlExportDlg& d) : dialog(d)
        {
            dialog.m_connecting = true;
            dialog.m_quitButton.EnableWindow(false);
            dialog.m_progress.SetRange32(0, kWaitSteps);
            platform::ui::BeginWaitCursor();
        }
        ~Waiting()
        {
            platform::ui::EndWaitCursor();
            dialog.m_progress.SetRange32(dialog.m_progressRange.first, dialog.m_progressRange.second);
            dialog.m_progress.SetPos(0);
            dialog.m_quitButton.EnableWindow(true);
            dialog.m_connecting = false;
        }
    } waiting(*this);
    int turn = 0;
    const platform::com::CallWaitScope keepAlive([this, &turn] {
        m_progress.SetPos(++turn * kWaitStep % (kWaitSteps + 1));
        platform::ui::KeepAlive();
    });
    return m_connection.Connect(this);
}

void CKtXmlExportDlg::OnBrowse()
{
    UpdateData(true);
    std::string name = m_exportFileName;
    if (name.size() > kMaxPath)
        name.clear();
    const std::string folder = FolderOfPath(name);

    SaveFileRequest request;
    request.defaultExtension = "*.hxm";
    request.filter = "hxm file (*.hxm)|*.hxm|All files (*.*)|*.*|";
    if (IsFolder(folder))
        request.initialFolder = folder;
    if (const std::optional<std::string> chosen = ShowSaveFileDialog(request)) {
        m_exportFileName = *chosen;
        UpdateData(false);
    }
}

// The host is gone: a running walk stops before its next object, and no export can follow (the
// box says that it takes a restart). The state shows no project, export stays off, and the file
// name stays as the user typed it.
void CKtXmlExportDlg::OnHostProgramExit()
{
    m_hostEnded = true;
    if (m_busy)
        m_cancel = true;
    UpdateProjectState(false);
    AfxMessageBox(LoadStringResource(IDS_HOST_ENDED), platform::win::MB_OK);
}

void CKtXmlExportDlg::OnHostProjectClosed()
{
    UpdateProjectState(true);
}

void CKtXmlExportDlg::OnHostNewCurrentProject()
{
    UpdateProjectState(false);
}
