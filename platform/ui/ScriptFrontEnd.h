#pragma once
// The scripted front end: plays a script of user actions against the program's dialogs and
// writes a transcript, without a display. Chosen by KT_UI_SCRIPT=<file>.
//
// Script: one command a line; blank lines and lines starting with '#' are skipped.
//   set <id> <text>          types the text into a control (the rest of the line, may be empty)
//   click <id>               clicks a button (a check box toggles)
//   check <id> on|off        sets a check box (a click when it changes)
//   answer ok|yes|no|cancel  answers the next message box (also abort|retry|ignore); for the
//                            save-file dialog "answer ok <path>" chooses the path
//   event <name>             makes the host fire the event (ProgramExit, ProjectClosed,
//                            NewCurrentProject) through the installed ScriptEventHandler
//   sysmenu <id>             chooses an item of the dialog's system menu (the about box: 16)
//   state                    prints every control that has an id
//   close                    the close box
// Commands act on the dialog on top. A dialog's own loop takes the commands one after the other;
// when the script ends, the open dialogs close as by the close box. While a handler runs and
// pumps messages (a long run), the pump takes the next commands only as long as they are
// something a person can do during the run: `click` of an enabled, visible button, `event`,
// `sysmenu` and `close`. Any other command (`state`, `set`, `check`, `answer`) waits for the
// dialog's own loop, and so do all commands after it.
// A message box takes an answer given before it, else the next command when it is `answer`,
// else its default button. A command that cannot be done (unknown id, disabled control, a
// button the box does not have) is reported on standard error with its line and skipped.
//
// Transcript (standard output, one line each, written when it happens; in every text a line
// break shows as "\n" (or "\r") and a backslash as "\\", so that each text stays one line):
//   log: <text>                                  every entry added to a list box
//   box: <buttons> <text>                        every message box (buttons: ok, okcancel,
//                                                yesno, yesnocancel, ...)
//   save: <initial folder>                       every save-file dialog
//   state: <id> <enabled|disabled> <visible|hidden> <value>
//                                                value: the text; on|off for check boxes; the
//                                                number of entries for list boxes ("3 entries");
//                                                "<pos>/<upper>" for progress bars
#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// A text as it stands in the transcript: one line, a line break shown as "\n" (or "\r") and a
// backslash as "\\", so that no text (a path, a host's text) can make a line of its own.
std::string TranscriptText(std::string_view text);

class ScriptFrontEnd : public FrontEnd, private DialogView {
public:
    using Output = std::function<void(std::string_view line)>;

    // The script as text; the output receives every transcript line without its line end
    // (default: standard output, flushed line by line).
    explicit ScriptFrontEnd(std::string_view script, Output output = {});
    // Reads the script file: only a regular file of at most 1 MiB (a named pipe, a device or a
    // folder is refused before a byte is read). Null when it cannot be read, after one line on
    // standard error that says why.
    static std::unique_ptr<ScriptFrontEnd> FromFile(const std::string& path);

    const char* Name() const override { return "script"; }
    int RunModal(CDialog& dialog) override;
    void PumpMessages() override;
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest& request) override;
    void SetWaitCursor(bool on) override { m_waitCursor = on; }

    bool WaitCursor() const { return m_waitCursor; }
    size_t RemainingCommands() const { return m_commands.size(); }

private:
    struct Command {
        int line = 0;
        std::string verb;
        std::string argument; // the rest of the line after one blank
    };

    // DialogView
    void ControlChanged(int) override {}
    void ListItemAdded(int id, const std::string& text) override;
    void FocusChanged(int) override {}

    void Execute(const Command& command);
    bool CanRunDuringPump(const Command& command) const;
    void Click(const Command& command, CDialog& dialog, int id);
    void PrintState(const CDialog& dialog);
    void Event(const Command& command);
    std::string TakeAnswer(); // the answer word for the next box, empty for none
    void Write(const std::string& line);
    void Complain(const Command& command, const std::string& what) const;
    CDialog* Top() const { return m_dialogs.empty() ? nullptr : m_dialogs.back(); }

    std::deque<Command> m_commands;
    std::deque<Command> m_answers; // answers given before their box
    std::vector<CDialog*> m_dialogs;
    Output m_output;
    bool m_waitCursor = false;
};

} // namespace platform::ui
