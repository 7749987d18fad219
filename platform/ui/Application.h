#pragma once
// The application object of a dialog program: one instance, created by the program; Run calls
// InitInstance, which shows the program's dialogs and returns when the program is to end.
// Every message box of the program goes through AfxMessageBox to the application's
// DoMessageBox.
#include <string>

namespace platform::ui {

class CDialog;

class CWinApp {
public:
    // The application name is the program file's name (without a directory and without an
    // extension) unless one is given.
    explicit CWinApp(std::string appName = {});
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance();
    // Called when InitInstance has returned; its result is the process exit code (default 0).
    virtual int ExitInstance();
    // Shows a message box for the program; the default is the platform box with the application
    // name as caption.
    virtual int DoMessageBox(const std::string& text, unsigned type, unsigned helpId);

    // Makes sure the front end is chosen (message boxes before the first dialog reach it), then
    // runs InitInstance; returns the process exit code (ExitInstance's). A front end that cannot
    // be made (FrontEndRefused) ends the program with 1 before InitInstance.
    int Run();

    const std::string& AppName() const { return m_appName; }

    CDialog* m_pMainWnd = nullptr; // the main dialog while it runs

private:
    std::string m_appName;
};

// The application object, or null when the program has none.
CWinApp* AfxGetApp();
// The application's main dialog, or null.
CDialog* AfxGetMainWnd();
// A message box through the application (or the platform box without one).
int AfxMessageBox(const std::string& text, unsigned type = 0, unsigned helpId = 0);

} // namespace platform::ui
