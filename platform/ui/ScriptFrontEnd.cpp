/*
 * Plays a script in place of a person at the dialogs. The constructor turns the lines into a queue
 * of commands, and RunModal executes them from the front until its dialog ends. A command runs the
 * dialog's own handlers, which may open another dialog, pump messages or show a box, and all of
 * these draw on the same queue. A stack of open dialogs tells which one a command is for, and
 * answers to boxes wait in a queue of their own. The transcript goes to the output function or
 * standard output, complaints to standard error.
 */
#include "platform/ui/ScriptFrontEnd.h"

#include "platform/file/RegularFile.h"
#include "platform/win/MessageBox.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::ui {
namespace {

using namespace platform::win;

// A script is a list of a person's actions, one a line: a file beyond this is no script.
constexpr std::uint64_t kLargestScript = std::uint64_t{1} << 20;

// Turns the error number from ReadRegularFile into words that fit a script file; other errors get
// the system's text.
std::string ScriptReadFailure(int error)
{
    switch (error) {
    case EISDIR: return "it is a folder";
    case EINVAL: return "it is not a regular file (a named pipe or a device)";
    case EFBIG: return "it is larger than " + std::to_string(kLargestScript >> 20) + " MiB";
    default: return std::strerror(error);
    }
}

struct AnswerWord {
    const char* word;
    int result;
};

constexpr AnswerWord kAnswers[] = {
    {"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},     {"no", IDNO},
    {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE},
};

// The buttons of a box, by the button set in the low bits of its type.
std::vector<int> ButtonsOf(unsigned type)
{
    // The mask drops the icon and default-button bits. An unknown button set is treated as a
    // single OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int AnswerResult(std::string_view word)
{
    for (const AnswerWord& answer : kAnswers) {
        if (word == answer.word)
            return answer.result;
    }
    // Zero is no button's result in the Windows numbering, so ShowMessageBox finds no match for an
    // unknown word and uses the default.
    return 0;
}

std::string_view FirstWord(std::string_view text)
{
    return text.substr(0, text.find(' '));
}

std::string_view AfterFirstWord(std::string_view text)
{
    // Only one blank is removed; further blanks belong to the rest, so a text given to "set" may
    // begin with blanks.
    const size_t blank = text.find(' ');
    return blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
}

bool ParseId(std::string_view text, int& id)
{
    const std::string_view word = FirstWord(text);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    // The whole word has to be a number: "12" passes, while "12x", an empty word and a value too
    // large for int fail.
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

bool IsButton(ControlKind kind)
{
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton ||
           kind == ControlKind::CheckBox;
}

std::string StateValue(const ControlState& control)
{
    switch (control.tmpl.kind) {
    case ControlKind::CheckBox: return control.check != 0 ? "on" : "off";
    case ControlKind::ListBox: return std::to_string(control.items.size()) + " entries";
    case ControlKind::ProgressBar:
        return std::to_string(control.pos) + "/" + std::to_string(control.rangeUpper);
    default: return control.text;
    }
}

} // namespace

// Keeps each transcript entry on one line. The backslash is doubled as well, so a line break in
// the text (\n) can be told from a typed backslash followed by n (\\n).
std::string TranscriptText(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
    return line;
}

ScriptFrontEnd::ScriptFrontEnd(std::string_view script, Output output) : m_output(std::move(output))
{
    int lineNumber = 0;
    size_t start = 0;
    // With <= the last line is read even without a line break at its end; an empty script gives
    // one empty line, which is skipped.
    while (start <= script.size()) {
        const size_t end = std::min(script.find('\n', start), script.size());
        std::string_view line = script.substr(start, end - start);
        start = end + 1;
        // Skipped lines count too, so the number in a complaint matches the file.
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // The words are copied because the script's text need not outlive the constructor. "set 12
        // a b" becomes the verb "set" and the argument "12 a b".
        m_commands.push_back({lineNumber, std::string(FirstWord(line)), std::string(AfterFirstWord(line))});
    }
}

std::unique_ptr<ScriptFrontEnd> ScriptFrontEnd::FromFile(const std::string& path)
{
    std::string text;
    if (const int error = platform::file::ReadRegularFile(path, text, kLargestScript)) {
        std::fprintf(stderr, "KT_UI_SCRIPT: cannot read the script %s: %s\n", TranscriptText(path).c_str(),
                     ScriptReadFailure(error).c_str());
        return nullptr;
    }
    return std::make_unique<ScriptFrontEnd>(text);
}

void ScriptFrontEnd::Write(const std::string& line)
{
    if (m_output) {
        m_output(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushing each line keeps the transcript in step with complaints on standard error and with a
    // reader on a pipe.
    std::fflush(stdout);
}

void ScriptFrontEnd::Complain(const Command& command, const std::string& what) const
{
    std::fprintf(stderr, "KT_UI_SCRIPT line %d (%s %s): %s\n", command.line, command.verb.c_str(),
                 command.argument.c_str(), what.c_str());
}

int ScriptFrontEnd::RunModal(CDialog& dialog)
{
    // The dialog goes on the stack before its handlers run, so commands played from within them
    // can address it.
    m_dialogs.push_back(&dialog);
    dialog.BeginModal(this);
    dialog.OnInitDialog();
    // OnInitDialog may already have ended the dialog; then nothing is painted and no command is
    // used up.
    if (!dialog.IsEnded())
        dialog.OnPaint();
    while (!dialog.IsEnded()) {
        if (m_commands.empty()) {
            // The end of the script acts like the close box, so the dialog's own cancel handling
            // runs first.
            dialog.Close();
            if (!dialog.IsEnded())
                dialog.EndDialog(IDCANCEL); // a dialog that will not close when the script ends
            break;
        }
        // Copied and removed before it runs: Execute can re-enter RunModal or PumpMessages, which
        // take from the same queue. A reference would dangle, and the command could be played
        // twice.
        const Command command = m_commands.front();
        m_commands.pop_front();
        Execute(command);
    }
    dialog.EndModal();
    m_dialogs.pop_back();
    return dialog.Result();
}

// Decides what may be played while the program is busy in a handler. A click qualifies only if its
// button can be used at this moment; otherwise it stays queued, for instance until the work is
// over and the button is enabled again.
bool ScriptFrontEnd::CanRunDuringPump(const Command& command) const
{
    if (command.verb == "event" || command.verb == "close" || command.verb == "sysmenu")
        return true;
    if (command.verb != "click" || Top() == nullptr)
        return false;
    int id = 0;
    if (!ParseId(command.argument, id))
        return false;
    const ControlState* control = Top()->Control(id);
    return control != nullptr && IsButton(control->tmpl.kind) && control->enabled && control->visible;
}

void ScriptFrontEnd::PumpMessages()
{
    // Stops at the first command that has to wait, so later ones never overtake it. The test is
    // repeated each time because the command just played may have changed the controls or the open
    // dialog.
    while (!m_commands.empty() && CanRunDuringPump(m_commands.front())) {
        const Command command = m_commands.front();
        m_commands.pop_front();
        Execute(command);
    }
}

// The order of the tests matters: "answer" and "event" work without a dialog, "state" and "close"
// need no id, and the id of "sysmenu" names a menu item, so it is handled before the control
// lookup.
void ScriptFrontEnd::Execute(const Command& command)
{
    if (command.verb == "answer") {
        // An answer reached before its box is kept for the next box or save dialog.
        m_answers.push_back(command);
        return;
    }
    if (command.verb == "event") {
        Event(command);
        return;
    }
    CDialog* dialog = Top();
    if (dialog == nullptr) {
        Complain(command, "no dialog is open");
        return;
    }
    if (command.verb == "state") {
        PrintState(*dialog);
        return;
    }
    if (command.verb == "close") {
        dialog->Close();
        return;
    }
    int id = 0;
    if (!ParseId(command.argument, id)) {
        Complain(command, command.verb == "set" || command.verb == "click" || command.verb == "check" ||
                                  command.verb == "sysmenu"
                              ? "no id"
                              : "unknown command");
        return;
    }
    if (command.verb == "sysmenu") {
        for (const SystemMenuItem& item : dialog->SystemMenu()) {
            // Separators have id 0, so "sysmenu 0" finds nothing.
            if (item.id != 0 && item.id == static_cast<unsigned>(id)) {
                dialog->OnSysCommand(item.id);
                return;
            }
        }
        Complain(command, "the system menu has no such item");
        return;
    }
    const ControlState* control = dialog->Control(id);
    if (control == nullptr) {
        Complain(command, "the dialog has no control with this id");
        return;
    }
    if (command.verb != "click" && command.verb != "set" && command.verb != "check") {
        Complain(command, "unknown command");
        return;
    }
    // A person could not use such a control either, so the command is reported and dropped.
    if (!control->enabled || !control->visible) {
        Complain(command, "the control is disabled or hidden");
        return;
    }
    if (command.verb == "click") {
        Click(command, *dialog, id);
    } else if (command.verb == "set") {
        if (control->tmpl.kind != ControlKind::Edit) {
            Complain(command, "not an edit control");
            return;
        }
        // The text may be empty: "set 5" clears the field.
        dialog->UserSetText(id, std::string(AfterFirstWord(command.argument)));
    } else {
        const std::string_view value = AfterFirstWord(command.argument);
        if (control->tmpl.kind != ControlKind::CheckBox || (value != "on" && value != "off")) {
            Complain(command, "needs a check box and on or off");
            return;
        }
        const int check = value == "on" ? 1 : 0;
        // Unlike "click", "check" names the wanted state; if the box already has it, no click is
        // simulated and OnCommand does not run.
        if (control->check == check)
            return;
        // The new state is stored first because the handler may read it.
        dialog->UserSetCheck(id, check);
        dialog->OnCommand(id);
    }
}

void ScriptFrontEnd::Click(const Command& command, CDialog& dialog, int id)
{
    // Relies on Execute having found the control, enabled and visible; there is no null check
    // here.
    const ControlState* control = dialog.Control(id);
    if (!IsButton(control->tmpl.kind)) {
        Complain(command, "not a button");
        return;
    }
    if (control->tmpl.kind == ControlKind::CheckBox)
        dialog.UserSetCheck(id, control->check != 0 ? 0 : 1);
    dialog.OnCommand(id);
}

void ScriptFrontEnd::PrintState(const CDialog& dialog)
{
    for (const ControlState& control : dialog.Controls()) {
        if (control.tmpl.id == kNoId)
            continue;
        // A checked box with id 12 gives "state: 12 enabled visible on".
        Write("state: " + std::to_string(control.tmpl.id) + (control.enabled ? " enabled" : " disabled") +
              (control.visible ? " visible " : " hidden ") + TranscriptText(StateValue(control)));
    }
}

void ScriptFrontEnd::Event(const Command& command)
{
    const ScriptEventHandler& handler = GetScriptEventHandler();
    if (!handler) {
        Complain(command, "no host can fire events");
        return;
    }
    // A false result only causes a complaint; the script goes on with its next command.
    if (!handler(command.argument))
        Complain(command, "the host did not fire the event");
}

void ScriptFrontEnd::ListItemAdded(int, const std::string& text)
{
    Write("log: " + TranscriptText(text));
}

// Stored answers go first, oldest first. Failing that, an "answer" at the very front of the script
// is taken, so it can follow the command that raises the box: "click 1" has already left the queue
// when its box asks. Other commands are never skipped to find one. An empty result means no
// answer.
std::string ScriptFrontEnd::TakeAnswer()
{
    if (m_answers.empty() && !m_commands.empty() && m_commands.front().verb == "answer") {
        m_answers.push_back(m_commands.front());
        m_commands.pop_front();
    }
    if (m_answers.empty())
        return {};
    const Command answer = m_answers.front();
    m_answers.pop_front();
    return answer.argument;
}

int ScriptFrontEnd::ShowMessageBox(const std::string& text, const std::string&, unsigned type)
{
    Write(std::string("box: ") + MessageBoxButtonsName(type) + " " + TranscriptText(text));
    const int fallback = DefaultMessageBoxResult(type);
    const std::string answer = TakeAnswer();
    if (answer.empty())
        return fallback;
    const int result = AnswerResult(FirstWord(answer));
    // The answer counts only if the box has that button: "yes" to an OK/Cancel box is reported and
    // the default returned.
    for (int button : ButtonsOf(type)) {
        if (button == result)
            return result;
    }
    std::fprintf(stderr, "KT_UI_SCRIPT: the box has no button '%s'; answered with its default\n",
                 answer.c_str());
    return fallback;
}

std::optional<std::string> ScriptFrontEnd::ShowSaveFileDialog(const SaveFileRequest& request)
{
    Write("save: " + TranscriptText(request.initialFolder));
    const std::string answer = TakeAnswer();
    // Expects "ok" and a path, as in "ok /tmp/a", which becomes "/tmp/a.hxm" with the default
    // extension "*.hxm". No answer, another word or a missing path counts as cancelling.
    if (FirstWord(answer) != "ok")
        return {};
    const std::string path(AfterFirstWord(answer));
    if (path.empty())
        return {};
    return AddDefaultExtension(path, request.defaultExtension);
}

} // namespace platform::ui
