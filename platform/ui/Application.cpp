/*
 * Keeps a process-wide pointer to the application object, set by the constructor and cleared by
 * the destructor, and sends message boxes through that object. Without one, AfxMessageBox uses the
 * platform box with the program's name as caption.
 */
#include "platform/ui/Application.h"

#include "platform/ui/FrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModulePath.h"

namespace platform::ui {
namespace {

CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

std::string ProgramName()
{
    std::string path = platform::win::GetProgramPath();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    const size_t dot = path.rfind('.');
    // A dot in first place is kept, so ".tool" does not become an empty name.
    if (dot != std::string::npos && dot > 0)
        path.erase(dot);
    return path;
}

} // namespace

CWinApp::CWinApp(std::string appName) : m_appName(appName.empty() ? ProgramName() : std::move(appName))
{
    TheApp() = this;
}

CWinApp::~CWinApp()
{
    // Only the registered object clears the pointer; destroying an earlier one must not unregister
    // a later one.
    if (TheApp() == this)
        TheApp() = nullptr;
}

bool CWinApp::InitInstance()
{
    return false;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::DoMessageBox(const std::string& text, unsigned type, unsigned)
{
    return platform::win::MessageBox(text, m_appName, type);
}

int CWinApp::Run()
{
    if (FrontEndRefused())
        return 1;
    // The result is ignored: ExitInstance runs either way and gives the exit code.
    InitInstance();
    return ExitInstance();
}

CWinApp* AfxGetApp()
{
    return TheApp();
}

CDialog* AfxGetMainWnd()
{
    CWinApp* app = TheApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

int AfxMessageBox(const std::string& text, unsigned type, unsigned helpId)
{
    if (CWinApp* app = TheApp())
        return app->DoMessageBox(text, type, helpId);
    return platform::win::MessageBox(text, ProgramName(), type);
}

} // namespace platform::ui
