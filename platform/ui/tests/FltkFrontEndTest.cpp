// The display front end needs an X server: the outer tests run this program again under xvfb-run
// with only the inner tests (FltkInner.*, FltkBoxInner.*), which CTest does not register on their
// own.
#include "platform/ui/fltk/FltkFrontEnd.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Process.h"

#include <gtest/gtest.h>
// After GoogleTest: the X headers define macros (None, Bool ...) that its headers use as names.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Browser_.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::ui;
namespace win = platform::win;

namespace {

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

void CloseTopWindowSoon()
{
    CloseTopWindowLater(0.05);
}

class PaintedDialog : public CDialog {
public:
    PaintedDialog()
        : CDialog({"Test mit Umlauten: äöü",
                   200,
                   120,
                   {
                       {kNoId, ControlKind::Bitmap, 2, 2, 40, 110, "", kStyleSunken},
                       {kNoId, ControlKind::GroupBox, 46, 2, 150, 60, "Rahmen", 0},
                       {10, ControlKind::Edit, 50, 14, 100, 14, "", 0},
                       {11, ControlKind::ListBox, 50, 30, 140, 30, "", 0},
                       {12, ControlKind::ProgressBar, 50, 66, 140, 10, "", 0},
                       {13, ControlKind::CheckBox, 50, 80, 140, 17, "&Option mit @ und &&", kStyleMultiLine},
                       {IDOK, ControlKind::DefPushButton, 140, 100, 50, 14, "&Beenden", 0},
                   }})
    {
    }

    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ++inits;
        SetDlgItemText(10, "/tmp/a@b.hxm");
        return true;
    }

    void OnPaint() override
    {
        if (++paints > 1)
            return;
        // The window is on the screen: work as a run does, then answer two boxes and end.
        BeginWaitCursor();
        ListAddString(11, "");         // an empty line and one that looks like a format code
        ListAddString(11, "@b@C1 x"); // show as they stand
        for (int i = 0; i < 20; ++i) {
            ListAddString(11, "Zeile " + std::to_string(i));
            ListSetCurSel(11, i);
            ListSetCurSel(11, -1);
            ProgressSetPos(12, i * 5);
            PumpMessages();
        }
        EndWaitCursor();
        CloseTopWindowSoon();
        okCancelAnswer = win::MessageBox("Abbrechen?", "Tavelo", win::MB_OKCANCEL | win::MB_ICONQUESTION);
        CloseTopWindowSoon();
        okAnswer = win::MessageBox("Fertig.", "Tavelo", win::MB_OK);
        text = GetDlgItemText(10);
        EndDialog(42);
    }

    int inits = 0;
    int paints = 0;
    int okCancelAnswer = 0;
    int okAnswer = 0;
    std::string text;
};

// The window that takes the keys now: a message box or dialog that is shown modally.
Fl_Window* KeyWindow()
{
    return Fl::modal() != nullptr ? Fl::modal() : Fl::first_window();
}

// One key pressed and released in the window on top, through the X server as a keyboard does.
void SendKey(void* data)
{
    Fl_Window* top = KeyWindow();
    if (top == nullptr || !top->shown())
        return;
    XKeyEvent key{};
    key.display = fl_display;
    key.window = fl_xid(top);
    key.root = RootWindow(fl_display, fl_screen);
    key.subwindow = 0; // none
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(fl_display, static_cast<KeySym>(reinterpret_cast<uintptr_t>(data)));
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event{};
        event.xkey = key;
        XSendEvent(fl_display, key.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(fl_display);
}

// The keys, one after the other, to the window that is on top when each comes (the next box
// shown: schedule them right before it).
void PressKeysSoon(const std::vector<KeySym>& keys)
{
    double at = 0.05;
    for (const KeySym key : keys) {
        Fl::add_timeout(at, &SendKey, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
        at += 0.05;
    }
}

// When the keys do not end a window, this does (as its close box, then hiding it), so that a
// failing case fails instead of waiting for ever; the test sees that it had to.
class KeyGuard {
public:
    KeyGuard() { Fl::add_timeout(3.0, &KeyGuard::Fire, this); }
    ~KeyGuard()
    {
        Fl::remove_timeout(&KeyGuard::Fire, this);
        Fl::remove_timeout(&SendKey);
    }
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;
    bool Fired() const { return m_fired; }

private:
    static void Fire(void* self)
    {
        auto* guard = static_cast<KeyGuard*>(self);
        guard->m_fired = true;
        if (Fl_Window* top = KeyWindow()) {
            top->do_callback();
            top->hide();
        }
        Fl::repeat_timeout(1.0, &KeyGuard::Fire, self);
    }
    bool m_fired = false;
};

void UseTheDisplay()
{
    unsetenv("KT_UI_SCRIPT");
    SetFrontEnd(nullptr);
    ASSERT_STREQ(CurrentFrontEnd().Name(), "fltk");
}

// A dialog as the exporter's: a file-name field with the focus, the default button that asks
// the exporter's two questions, and a quit button.
class KeyboardDialog : public CDialog {
public:
    static constexpr int kName = 10;
    static constexpr int kExport = 11;

    KeyboardDialog()
        : CDialog({"Tastatur",
                   200,
                   60,
                   {
                       {kName, ControlKind::Edit, 10, 10, 180, 14, "", 0},
                       {kExport, ControlKind::DefPushButton, 10, 36, 60, 14, "&Exportieren", 0},
                       {IDOK, ControlKind::PushButton, 130, 36, 60, 14, "&Beenden", 0},
                   }})
    {
    }
    void OnPaint() override
    {
        if (!focused)
            GotoDlgCtrl(kName);
        focused = true;
    }
    void OnCommand(int id) override
    {
        if (id != kExport) {
            CDialog::OnCommand(id);
            return;
        }
        PressKeysSoon({XK_Return});
        folderAnswer = win::MessageBox("/tmp ist ein Verzeichnis. Bitte geben Sie den Namen einer Datei an.", "Tavelo",
                                       win::MB_OK | win::MB_ICONSTOP);
        PressKeysSoon({XK_Return});
        overwriteAnswer = win::MessageBox("Die Datei existiert bereits. Wollen Sie sie überschreiben ?", "Tavelo",
                                          win::MB_YESNO | win::MB_ICONQUESTION);
        EndDialog(7);
    }

    bool focused = false;
    int folderAnswer = 0;
    int overwriteAnswer = 0;
};

// A log that gets a line far wider than the list, then so many short ones that the long line
// has scrolled out of sight before the list is drawn again.
class LongLineDialog : public CDialog {
public:
    static constexpr int kLog = 11;

    LongLineDialog()
        : CDialog({"Protokoll", 200, 80, {{kLog, ControlKind::ListBox, 10, 10, 180, 60, "", 0}}})
    {
    }
    void OnPaint() override
    {
        if (++paints > 1)
            return;
        ListAddString(kLog, "kurz");
        Fl::flush();
        Fl_Browser_* list = FindList();
        ASSERT_NE(list, nullptr);
        scrollsWithShortLines = list->hscrollbar.visible() && ScrollRange(*list) > 0;
        ListAddString(kLog, longLine);
        for (int i = 0; i < 30; ++i)
            ListAddString(kLog, "Zeile " + std::to_string(i));
        Fl::flush();
        hscrollbarShown = list->hscrollbar.visible();
        fl_font(list->textfont(), list->textsize());
        lineWidth = static_cast<int>(fl_width(longLine.c_str()));
        reachedWidth = ScrollRange(*list) + list->w();
        EndDialog(IDOK);
    }
    // How far a person can pan the list to the right with its scroll bar, as drawn now.
    static int ScrollRange(Fl_Browser_& list)
    {
        Fl::flush();
        return static_cast<int>(list.hscrollbar.maximum() - list.hscrollbar.minimum());
    }
    Fl_Browser_* FindList() const
    {
        Fl_Window* window = Fl::first_window();
        for (int i = 0; window != nullptr && i < window->children(); ++i) {
            if (auto* list = dynamic_cast<Fl_Browser_*>(window->child(i)))
                return list;
        }
        return nullptr;
    }

    const std::string longLine = "Ursache: " + std::string(300, 'n') + ".hxm: File name too long";
    int paints = 0;
    bool scrollsWithShortLines = true;
    bool hscrollbarShown = false;
    int lineWidth = 0;
    int reachedWidth = 0;
};

// A log as the exporter keeps it, worked on by the case once the window is on the screen: what
// the list shows afterwards is looked at.
class FollowingLogDialog : public CDialog {
public:
    static constexpr int kLog = 11;

    explicit FollowingLogDialog(std::function<void(CDialog&)> work)
        : CDialog({"Protokoll", 200, 100, {{kLog, ControlKind::ListBox, 10, 10, 180, 60, "", 0}}}), m_work(std::move(work))
    {
    }
    void OnPaint() override
    {
        if (++paints > 1)
            return;
        m_work(*this);
        Fl::flush();
        Fl_Window* window = Fl::first_window();
        for (int i = 0; window != nullptr && i < window->children(); ++i) {
            if (auto* list = dynamic_cast<Fl_Browser*>(window->child(i))) {
                lines = list->size();
                selected = list->value();
                for (int line = 1; line <= lines; ++line) {
                    if (list->displayed(line))
                        inSight.push_back(line);
                }
            }
        }
        EndDialog(IDOK);
    }

    int paints = 0;
    int lines = 0;
    int selected = -1;
    std::vector<int> inSight; // the lines in sight, in order

private:
    std::function<void(CDialog&)> m_work;
};

// The log follows its newest line, nothing highlighted, however long it grows; a line that the
// program selects and leaves selected is shown highlighted; a log emptied and filled again shows
// its new lines.
TEST(FltkInner, TheLogShowsItsNewestLineWithNothingSelected)
{
    UseTheDisplay();
    constexpr int kLog = FollowingLogDialog::kLog;
    const auto addLogLines = [](CDialog& dialog, int count) {
        for (int i = 0; i < count; ++i) {
            const int index = dialog.ListAddString(kLog, "Exportiere Wand " + std::to_string(i) + " - erfolgreich");
            dialog.ListSetCurSel(kLog, index);
            dialog.ListSetCurSel(kLog, -1);
            PumpMessages();
        }
    };
    struct Case {
        const char* what;
        std::function<void(CDialog&)> work;
        int lines;
        int selected;      // 0: none
        int shownLine;     // a line that must be in sight
        bool shownAtBottom; // that line is the last one in sight
    };
    const Case cases[] = {
        {"a long log", [&](CDialog& d) { addLogLines(d, 3000); }, 3000, 0, 3000, true},
        {"lines added without selecting", [&](CDialog& d) {
             addLogLines(d, 50);
             for (int i = 0; i < 50; ++i)
                 d.ListAddString(kLog, "Zeile");
         }, 100, 0, 100, true},
        {"a line selected and left so", [&](CDialog& d) {
             addLogLines(d, 400);
             d.ListSetCurSel(kLog, 99);
         }, 400, 100, 100, false},
        {"emptied and filled again", [&](CDialog& d) {
             addLogLines(d, 400);
             d.ListResetContent(kLog);
             addLogLines(d, 3);
         }, 3, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FollowingLogDialog dialog(c.work);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.lines, c.lines);
        EXPECT_EQ(dialog.selected, c.selected);
        ASSERT_FALSE(dialog.inSight.empty());
        EXPECT_NE(std::find(dialog.inSight.begin(), dialog.inSight.end(), c.shownLine), dialog.inSight.end());
        if (c.shownAtBottom) {
            EXPECT_EQ(dialog.inSight.back(), c.shownLine);
        }
        EXPECT_GT(dialog.inSight.size(), 2u) << "the list shows more than a line or two";
    }
}

// What a message box showed of its text, looked at while it is on the screen.
struct ShownText {
    bool looked = false;
    int boxX = 0, boxY = 0, boxW = 0, boxH = 0;
    std::string text;          // the text of its text widget
    bool scrollsDown = false;  // its vertical scroll bar is shown
    bool scrollsAside = false; // its horizontal scroll bar is shown
    int lines = 0;             // the lines it broke the text into
    int linesTooWide = 0;      // lines wider than the widget
    bool firstInSight = false; // the first character, with the text scrolled to its start
    bool lastInSight = false;  // the last character, with the text scrolled to its end
};

Fl_Text_Display* FindTextDisplay(Fl_Window& window)
{
    for (int i = 0; i < window.children(); ++i) {
        if (auto* display = dynamic_cast<Fl_Text_Display*>(window.child(i)))
            return display;
    }
    return nullptr;
}

bool InSight(Fl_Text_Display& display, int position, int right)
{
    int x = 0, y = 0;
    return display.position_to_xy(position, &x, &y) != 0 && x >= display.x() && x < right && y >= display.y() &&
           y < display.y() + display.h();
}

// Looks at the box on top: its place, its text, the lines the text is broken into, and its first
// and last character brought into sight. Then closes the box.
void LookAtTheBox(void* data)
{
    auto* shown = static_cast<ShownText*>(data);
    Fl_Window* box = KeyWindow();
    if (box == nullptr)
        return;
    Fl_Text_Display* display = FindTextDisplay(*box);
    if (display != nullptr) {
        shown->looked = true;
        shown->boxX = box->x(), shown->boxY = box->y(), shown->boxW = box->w(), shown->boxH = box->h();
        Fl_Text_Buffer& buffer = *display->buffer();
        char* text = buffer.text();
        shown->text = text;
        free(text);
        int right = display->x() + display->w();
        for (int i = 0; i < display->children(); ++i) {
            auto* bar = dynamic_cast<Fl_Scrollbar*>(display->child(i));
            if (bar == nullptr || !bar->visible())
                continue;
            if (bar->type() == FL_VERTICAL) {
                shown->scrollsDown = true;
                right = std::min(right, bar->x());
            } else {
                shown->scrollsAside = true;
            }
        }
        fl_font(display->textfont(), display->textsize());
        const int length = buffer.length();
        for (int start = 0; start < length; start = display->skip_lines(start, 1, true)) {
            int end = display->line_end(start, true);
            while (end > start && buffer.byte_at(end - 1) == ' ')
                --end;
            ++shown->lines;
            char* line = buffer.text_range(start, end);
            if (fl_width(line) > right - display->x())
                ++shown->linesTooWide;
            free(line);
        }
        display->scroll(1, 0);
        shown->firstInSight = InSight(*display, 0, right);
        display->scroll(shown->lines, 0);
        shown->lastInSight = InSight(*display, buffer.prev_char(length), right);
    }
    box->do_callback();
}

} // namespace

// Runs the inner tests of `suite` under a virtual display of 1024x768 pixels. The server does not
// reset when its last client leaves: while it resets it refuses new connections.
void RunInnerTestsUnderAVirtualDisplay(const std::string& suite)
{
    ASSERT_EQ(access("/usr/bin/xvfb-run", X_OK), 0) << "xvfb-run is not installed (package xvfb)";
    const win::ProcessStart started = win::StartProcess(
        "/usr/bin/xvfb-run", {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -noreset", win::GetProgramPath(),
                              "--gtest_filter=" + suite + ".*"});
    ASSERT_TRUE(started) << started.error;
    int status = 0;
    ASSERT_EQ(waitpid(started.pid, &status, 0), started.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FltkFrontEnd, RunsUnderAVirtualDisplay)
{
    RunInnerTestsUnderAVirtualDisplay("FltkInner");
}

// The boxes' layout is looked at in a process of its own. Each inner test makes the display front
// end anew, which opens another connection to the X server, while FLTK's text drawing over Xft
// keeps what it made on the first one: measuring text of a widget there (as this test does) after
// another test ends with an X error (FLTK 1.3.8). A program makes its front end once.
TEST(FltkFrontEnd, BoxesFitTheScreenUnderAVirtualDisplay)
{
    RunInnerTestsUnderAVirtualDisplay("FltkBoxInner");
}

TEST(FltkInner, ShowsADialogAndItsMessageBoxes)
{
    ASSERT_TRUE(HasDisplay());
    unsetenv("KT_UI_SCRIPT");
    SetFrontEnd(nullptr);
    ASSERT_STREQ(CurrentFrontEnd().Name(), "fltk");

    PaintedDialog dialog;
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_GE(dialog.paints, 1);
    EXPECT_EQ(dialog.okCancelAnswer, win::IDCANCEL);
    EXPECT_EQ(dialog.okAnswer, win::IDOK);
    EXPECT_EQ(dialog.text, "/tmp/a@b.hxm");
    EXPECT_EQ(dialog.ListGetCount(11), 22);
}

TEST(FltkInner, TheCloseBoxCancelsTheDialog)
{
    ASSERT_TRUE(HasDisplay());
    unsetenv("KT_UI_SCRIPT");
    SetFrontEnd(nullptr);
    CDialog dialog({"Schließen", 100, 40, {{IDOK, ControlKind::DefPushButton, 25, 12, 50, 14, "OK", 0}}});
    CloseTopWindowSoon();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Message boxes from the keyboard: the default button has the focus and takes Enter (also the
// keypad's), Tab moves to the next button, whose Enter or Space presses it, and Escape cancels
// where the box has a cancel button.
TEST(FltkInner, MessageBoxesAnswerTheKeyboard)
{
    UseTheDisplay();
    struct Case {
        const char* what;
        unsigned type;
        std::vector<KeySym> keys;
        int answer;
    };
    const Case cases[] = {
        {"folder box, Enter", win::MB_OK | win::MB_ICONSTOP, {XK_Return}, win::IDOK},
        {"overwrite question, Enter", win::MB_YESNO | win::MB_ICONQUESTION, {XK_Return}, win::IDYES},
        {"overwrite question, keypad Enter", win::MB_YESNO | win::MB_ICONQUESTION, {XK_KP_Enter}, win::IDYES},
        {"second button as default, Enter", win::MB_YESNO | win::MB_DEFBUTTON2, {XK_Return}, win::IDNO},
        {"folder question, Enter", win::MB_YESNOCANCEL | win::MB_ICONEXCLAMATION, {XK_Return}, win::IDYES},
        {"Tab, Enter", win::MB_YESNOCANCEL, {XK_Tab, XK_Return}, win::IDNO},
        {"Tab, Tab, Space", win::MB_YESNOCANCEL, {XK_Tab, XK_Tab, XK_space}, win::IDCANCEL},
        {"Escape", win::MB_YESNOCANCEL, {XK_Escape}, win::IDCANCEL},
        {"Escape on OK only", win::MB_OK, {XK_Escape}, win::IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyGuard guard;
        PressKeysSoon(c.keys);
        const int answer = win::MessageBox("Frage", "Tavelo", c.type);
        EXPECT_FALSE(guard.Fired()) << "the keys did not answer the box";
        EXPECT_EQ(answer, c.answer);
    }
}

// Enter in the file-name field presses the dialog's default button, and the boxes it opens take
// Enter as well: the whole way from the keyboard.
TEST(FltkInner, EnterRunsTheDefaultButtonAndAnswersItsBoxes)
{
    UseTheDisplay();
    KeyboardDialog dialog;
    KeyGuard guard;
    PressKeysSoon({XK_Return});
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_FALSE(guard.Fired()) << "a key went unanswered";
    EXPECT_EQ(dialog.FocusId(), KeyboardDialog::kName);
    EXPECT_EQ(dialog.folderAnswer, win::IDOK);
    EXPECT_EQ(dialog.overwriteAnswer, win::IDYES);
}

// A log line wider than the log can be read whole: the list scrolls sideways to its end, also
// when the line scrolled out of sight before the list was drawn.
TEST(FltkInner, LogScrollsSidewaysToTheEndOfItsWidestLine)
{
    UseTheDisplay();
    LongLineDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.scrollsWithShortLines);
    EXPECT_TRUE(dialog.hscrollbarShown);
    EXPECT_GT(dialog.lineWidth, 1000);
    EXPECT_GE(dialog.reachedWidth, dialog.lineWidth);
}

// A box fits the screen (the virtual display's 1024x768) whatever its text: the lines break
// between words where they can and inside a word - a path without blanks - where they must, the
// box grows up to the screen, and a text that still does not fit scrolls. The text widget holds
// the text as it was given, and each of its characters can be brought into sight.
TEST(FltkBoxInner, MessageBoxFitsTheScreenAndShowsItsWholeText)
{
    UseTheDisplay();
    std::string path;
    for (int part = 0; path.size() < 4000; ++part)
        path += "/Verzeichnis" + std::to_string(part);
    path.resize(4000);
    const std::string words = "Die Datei " + path.substr(0, 300) + ".hxm existiert bereits. Wollen Sie sie überschreiben ?";
    struct Case {
        const char* what;
        std::string text;
        bool scrolls;
    };
    const Case cases[] = {
        {"short", "Frage & Antwort @b", false},
        {"300-byte name in a sentence", words, false},
        {"4000 bytes without a blank", path, false},
        {"4000 bytes in one word", std::string(4000, 'n'), false},
        {"40000 bytes without a blank", std::string(10, 'x') + path + path + path + path + path + path + path + path +
                                            path + path, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownText shown;
        KeyGuard guard;
        Fl::add_timeout(0.2, &LookAtTheBox, &shown);
        EXPECT_EQ(win::MessageBox(c.text, "Tavelo", win::MB_OK | win::MB_ICONSTOP), win::IDOK);
        EXPECT_FALSE(guard.Fired());
        ASSERT_TRUE(shown.looked) << "no box with a text widget";
        EXPECT_GE(shown.boxX, Fl::x());
        EXPECT_GE(shown.boxY, Fl::y());
        EXPECT_LE(shown.boxX + shown.boxW, Fl::x() + Fl::w());
        EXPECT_LE(shown.boxY + shown.boxH, Fl::y() + Fl::h());
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.scrollsDown, c.scrolls);
        EXPECT_FALSE(shown.scrollsAside);
        EXPECT_GE(shown.lines, 1);
        EXPECT_EQ(shown.linesTooWide, 0) << "of " << shown.lines;
        EXPECT_TRUE(shown.firstInSight);
        EXPECT_TRUE(shown.lastInSight);
    }
}

// The chooser shows each filter as its name followed by "(pattern)": a name that ends in its
// own pattern loses it, so that the pattern shows once.
TEST(FltkFrontEnd, ChooserFilterShowsEachPatternOnce)
{
    const std::pair<const char*, const char*> cases[] = {
        {"hxm file (*.hxm)|*.hxm|All files (*.*)|*.*|", "hxm file \t*.hxm\nAll files \t*\n"},
        {"Archive|*.zip|", "Archive\t*.zip\n"},
        {"Text (*.txt)|*.log|", "Text (*.txt)\t*.log\n"},
        {"(*.hxm)|*.hxm|", "(*.hxm)\t*.hxm\n"},
        {"", ""},
    };
    for (const auto& [filter, lines] : cases)
        EXPECT_EQ(ChooserFilter(filter), lines) << filter;
}
