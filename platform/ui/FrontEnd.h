#pragma once
// Front ends show dialogs and message boxes and run the message loop. There are two:
//   - the display front end (FLTK) draws real windows for people;
//   - the scripted front end, chosen by the environment variable KT_UI_SCRIPT=<file>, runs
//     without a display: it plays the file's commands as the user's actions and writes a
//     transcript to standard output (ScriptFrontEnd.h describes both).
// Without KT_UI_SCRIPT and without a display (DISPLAY unset) no dialog can be shown: DoModal
// returns -1 after saying so on standard error, and message boxes go to standard error.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class CDialog;

// The save-file dialog: what the program asks for and what the user chose.
struct SaveFileRequest {
    std::string defaultExtension; // "*.hxm": added when the chosen name has no extension
    std::string fileName;         // initial file name
    std::string filter;           // "hxm file (*.hxm)|*.hxm|All files (*.*)|*.*|"
    std::string initialFolder;    // empty: the front end's choice
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual const char* Name() const = 0;
    // Whether it shows windows to a person (a display); false for the scripted front end and for
    // the one that has no display, which write what they show.
    virtual bool ShowsWindows() const { return false; }

    // Opens the dialog, runs its loop until it ends, closes it; returns the dialog's result or
    // -1 when it cannot be shown.
    virtual int RunModal(CDialog& dialog) = 0;
    // Dispatches what is waiting (user input, repaints) and returns; never waits.
    virtual void PumpMessages() = 0;
    // The same while the program waits for a server's answer: its windows repaint and answer the
    // desktop. A script plays no command then (its steps stay in the order the program reaches
    // them), and a front end without windows has nothing to do.
    virtual void KeepAlive() {}
    // Shows a message box with the Windows button and icon types (platform/win/MessageBox.h).
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // Shows the save-file dialog; the chosen full path, or nothing when the user cancels.
    virtual std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest& request) = 0;
    // The wait cursor over the program's windows.
    virtual void SetWaitCursor(bool on) = 0;
};

// The front end in use, chosen on first use as described above. Choosing it routes every
// platform::win::MessageBox of the process to it.
FrontEnd& CurrentFrontEnd();
// True when the front end that the environment asks for cannot be made: KT_UI_SCRIPT names a
// file that cannot be read as a script (standard error has said why). A program then shows
// nothing and ends with 1 (CWinApp::Run does so).
bool FrontEndRefused();
// Replaces the front end (tests); returns the one replaced. Routes message boxes to the new one.
std::unique_ptr<FrontEnd> SetFrontEnd(std::unique_ptr<FrontEnd> frontEnd);

// The display front end registers its factory when its library is loaded. The factory returns
// null when no display can be opened.
using FrontEndFactory = std::unique_ptr<FrontEnd> (*)();
void RegisterDisplayFrontEnd(FrontEndFactory factory);

// Dispatches all waiting messages of the user-interface thread and returns when none is left.
void PumpMessages();
// Repaints the windows while the program waits for a server (FrontEnd::KeepAlive).
void KeepAlive();

// The wait cursor; calls nest, the cursor shows while at least one Begin is open.
void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest& request);

// Splits a filter "Name|pattern|Name|pattern|" into (name, pattern) pairs.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(std::string_view filter);
// Adds the default extension ("*.hxm" or "hxm") to a chosen path that has none.
std::string AddDefaultExtension(const std::string& path, std::string_view defaultExtension);

// Host events for the scripted front end's `event <name>`: the program installs the function
// that makes its host fire the named event; it returns false when the name is unknown or no
// host can fire it.
using ScriptEventHandler = std::function<bool(std::string_view name)>;
void SetScriptEventHandler(ScriptEventHandler handler);
const ScriptEventHandler& GetScriptEventHandler();

} // namespace platform::ui
