/*
 * Keeps the one front end that the process uses and passes message boxes, save-file dialogs,
 * message pumping and the wait cursor on to it. The first call that needs it chooses one from the
 * environment: a script, else the registered display factory, else a front end that only writes to
 * standard error. Choosing or replacing it also sets the message box handler, so boxes follow the
 * front end in use. The shared state sits in function-local statics, and the filter and extension
 * helpers at the end do not touch it.
 */
#include "platform/ui/FrontEnd.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/file/TrustedPath.h"
#include "platform/win/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::ui {
namespace {

// Without a display and without a script: nothing can be shown. `why` says which display is
// missing: none was named, or the one named could not be opened.
class NoDisplayFrontEnd : public FrontEnd {
public:
    explicit NoDisplayFrontEnd(std::string why) : m_why(std::move(why)) {}
    const char* Name() const override { return "none"; }
    int RunModal(CDialog& dialog) override
    {
        std::fprintf(stderr, "%s: no display to show the dialog on (%s); set KT_UI_SCRIPT=<file> to run it from a script\n",
                     dialog.Template().caption.c_str(), m_why.c_str());
        // Returns without BeginModal or OnInitDialog, so none of the dialog's handlers run.
        return -1;
    }
    void PumpMessages() override {}
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override
    {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return platform::win::DefaultMessageBoxResult(type);
    }
    std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest&) override { return {}; }
    void SetWaitCursor(bool) override {}

private:
    std::string m_why;
};

// These statics sit inside functions so that code running during static initialisation, such as a
// library registering its factory, can already use them.
FrontEndFactory& DisplayFactory()
{
    static FrontEndFactory factory = nullptr;
    return factory;
}

std::unique_ptr<FrontEnd>& Current()
{
    static std::unique_ptr<FrontEnd> current;
    return current;
}

int& WaitCursorDepth()
{
    static int depth = 0;
    return depth;
}

ScriptEventHandler& EventHandler()
{
    static ScriptEventHandler handler;
    return handler;
}

bool& Refused()
{
    static bool refused = false;
    return refused;
}

std::unique_ptr<FrontEnd> ChooseFrontEnd()
{
    Refused() = false;
    // An empty variable counts as unset. A script that is named but cannot be used does not fall
    // back to the display.
    if (const char* script = std::getenv("KT_UI_SCRIPT"); script != nullptr && *script != '\0') {
        // Another user's script would click and type for this user.
        const std::string why = platform::file::WhyNotTrusted(script);
        if (!why.empty())
            platform::file::ReportUntrusted("KT_UI_SCRIPT", why, "");
        else if (std::unique_ptr<ScriptFrontEnd> scripted = ScriptFrontEnd::FromFile(script))
            return scripted;
        // Nothing of the program is meant to run; a box shown all the same takes its default.
        Refused() = true;
        // Having no commands, this front end closes a dialog as soon as its initialisation and
        // first paint are over.
        return std::make_unique<ScriptFrontEnd>("");
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return std::make_unique<NoDisplayFrontEnd>("DISPLAY is not set");
    if (DisplayFactory() == nullptr)
        return std::make_unique<NoDisplayFrontEnd>("this program has no display front end");
    if (std::unique_ptr<FrontEnd> frontEnd = DisplayFactory()())
        return frontEnd;
    return std::make_unique<NoDisplayFrontEnd>("the display " + std::string(display) + " cannot be opened");
}

void RouteMessageBoxes()
{
    // The handler looks up the front end at each call instead of capturing it, so it cannot hold
    // on to one that SetFrontEnd has replaced.
    platform::win::SetMessageBoxHandler(
        [](const std::string& text, const std::string& caption, unsigned type) {
            return CurrentFrontEnd().ShowMessageBox(text, caption, type);
        });
}

} // namespace

FrontEnd& CurrentFrontEnd()
{
    std::unique_ptr<FrontEnd>& current = Current();
    if (!current) {
        current = ChooseFrontEnd();
        RouteMessageBoxes();
    }
    return *current;
}

bool FrontEndRefused()
{
    // The flag is only meaningful once a choice has been made, so this forces it.
    CurrentFrontEnd();
    return Refused();
}

// The caller owns the returned front end and can put it back later. Passing null also removes the
// message box handler, and the next CurrentFrontEnd chooses afresh from the environment.
std::unique_ptr<FrontEnd> SetFrontEnd(std::unique_ptr<FrontEnd> frontEnd)
{
    Refused() = false;
    std::unique_ptr<FrontEnd> previous = std::move(Current());
    Current() = std::move(frontEnd);
    if (Current())
        RouteMessageBoxes();
    else
        platform::win::SetMessageBoxHandler({});
    return previous;
}

void RegisterDisplayFrontEnd(FrontEndFactory factory)
{
    // Only stored here: a front end that has already been chosen stays in use, so registration has
    // to come before the first use.
    DisplayFactory() = factory;
}

void PumpMessages()
{
    CurrentFrontEnd().PumpMessages();
}

void KeepAlive()
{
    CurrentFrontEnd().KeepAlive();
}

void BeginWaitCursor()
{
    // Only the outermost pair reaches the front end: Begin, Begin, End, End switches the cursor on
    // once and off once.
    if (WaitCursorDepth()++ == 0)
        CurrentFrontEnd().SetWaitCursor(true);
}

void EndWaitCursor()
{
    // An unmatched End is ignored; a negative depth would keep the next Begin from showing the
    // cursor.
    if (WaitCursorDepth() == 0)
        return;
    if (--WaitCursorDepth() == 0)
        CurrentFrontEnd().SetWaitCursor(false);
}

bool IsWaitCursorShown()
{
    return WaitCursorDepth() > 0;
}

std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest& request)
{
    return CurrentFrontEnd().ShowSaveFileDialog(request);
}

std::vector<std::pair<std::string, std::string>> SplitFileFilter(std::string_view filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t bar = filter.find('|', start);
        const size_t end = bar == std::string_view::npos ? filter.size() : bar;
        parts.emplace_back(filter.substr(start, end - start));
        // After the last part without a bar this is size + 1, which ends the loop. After a
        // trailing bar it equals size, so no empty part is added.
        start = end + 1;
    }
    // "A|*.a|B" gives three parts and one pair: the last name has no pattern and is dropped. Pairs
    // with an empty name are left out too.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].empty())
            pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

std::string AddDefaultExtension(const std::string& path, std::string_view defaultExtension)
{
    std::string_view extension = defaultExtension;
    // "*.hxm", ".hxm" and "hxm" all come down to "hxm".
    if (extension.starts_with("*"))
        extension.remove_prefix(1);
    if (extension.starts_with("."))
        extension.remove_prefix(1);
    if (path.empty() || extension.empty() || path.back() == '/')
        return path;
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    // The search starts at the second character of the last path component, so a leading dot is no
    // extension: with "hxm", "/a.b/.rc" becomes "/a.b/.rc.hxm", while "/a/b.txt" stays as it is.
    if (name.find('.', 1) != std::string_view::npos)
        return path;
    return path + "." + std::string(extension);
}

void SetScriptEventHandler(ScriptEventHandler handler)
{
    EventHandler() = std::move(handler);
}

const ScriptEventHandler& GetScriptEventHandler()
{
    return EventHandler();
}

} // namespace platform::ui
