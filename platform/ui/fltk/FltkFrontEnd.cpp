// The display front end: dialogs, message boxes and the save-file dialog as FLTK windows.
// Control positions come from the dialog templates in dialog units (8-point dialog font).
#include "platform/ui/fltk/FltkFrontEnd.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"
#include "platform/win/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
namespace {

unsigned long& PaintedFrameCount()
{
    static unsigned long frames = 0;
    return frames;
}

std::function<void()>& PumpObserver()
{
    static std::function<void()> observer;
    return observer;
}

using namespace platform::win;

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 10; // lines of 13 pixels, as the 8-point dialog font at 96 dpi

// Labels of FLTK draw "@..." as symbols; a text of the program shows as it stands.
std::string EscapeSymbols(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '@')
            escaped += '@';
    }
    return escaped;
}

// A list box line as it stands: "@." makes the browser take the rest without format codes. The
// browser gives a line without any character no height, so an empty line holds one blank.
std::string BrowserLine(const std::string& text)
{
    return "@." + (text.empty() ? std::string(" ") : text);
}

// The program icon: a house on blue, made here rather than loaded.
const Fl_RGB_Image& ProgramIcon()
{
    constexpr int kSize = 32;
    static std::array<unsigned char, kSize * kSize * 3> pixels = [] {
        std::array<unsigned char, kSize * kSize * 3> p{};
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool roof = y >= 6 && y < 16 && std::abs(x - 16) <= (y - 6) * 13 / 10;
                const bool walls = y >= 16 && y < 27 && x >= 8 && x < 24;
                const bool door = y >= 20 && y < 27 && x >= 14 && x < 18;
                unsigned char* px = &p[static_cast<size_t>((y * kSize + x) * 3)];
                if (door) {
                    px[0] = 40, px[1] = 70, px[2] = 140;
                } else if (roof) {
                    px[0] = 200, px[1] = 60, px[2] = 40;
                } else if (walls) {
                    px[0] = 245, px[1] = 245, px[2] = 235;
                } else {
                    px[0] = 40, px[1] = 90, px[2] = 170;
                }
            }
        }
        return p;
    }();
    static Fl_RGB_Image icon(pixels.data(), kSize, kSize, 3);
    return icon;
}

// A text box that shows '&' as it stands (message texts, static texts that are no labels).
class PlainBox : public Fl_Box {
public:
    PlainBox(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { clear_flag(SHORTCUT_LABEL); }
};

// The decoration at the left of a dialog: a gradient from dark to light blue with a sunken edge.
class Decoration : public Fl_Box {
public:
    using Fl_Box::Fl_Box;
    void draw() override
    {
        for (int row = 0; row < h(); ++row) {
            const double t = h() > 1 ? static_cast<double>(row) / (h() - 1) : 0.0;
            fl_color(fl_rgb_color(static_cast<uchar>(20 + 120 * t), static_cast<uchar>(60 + 130 * t),
                                  static_cast<uchar>(130 + 110 * t)));
            fl_xyline(x(), y() + row, x() + w() - 1);
        }
        const Fl_RGB_Image& icon = ProgramIcon();
        const_cast<Fl_RGB_Image&>(icon).draw(x() + (w() - icon.w()) / 2, y() + 16);
        fl_color(FL_WHITE);
        fl_font(FL_HELVETICA_BOLD, 16);
        fl_draw("Tavelo", x(), y() + 56, w(), 24, FL_ALIGN_CENTER);
        draw_box(FL_THIN_DOWN_FRAME, x(), y(), w(), h(), FL_BACKGROUND_COLOR);
    }
};

// A group box: an engraved frame with its title on the top line.
class GroupFrame : public Fl_Box {
public:
    using Fl_Box::Fl_Box;
    void draw() override
    {
        fl_font(kFont, kFontSize);
        const int top = y() + fl_height() / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), FL_BACKGROUND_COLOR);
        if (label() == nullptr || *label() == '\0')
            return;
        int textWidth = 0, textHeight = 0;
        fl_measure(label(), textWidth, textHeight, 0);
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x() + 6, y(), textWidth + 6, fl_height());
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        fl_draw(label(), x() + 9, y(), textWidth, fl_height(), FL_ALIGN_LEFT, nullptr, 0);
    }
};

// One turn of a modal loop. FLTK runs due timeouts at the start of a wait and then sleeps until
// the next event; a bounded sleep lets the loop see what a timeout did (ended the dialog).
void WaitForEvents()
{
    Fl::wait(0.1);
}

bool IsEnterKey(int key)
{
    return key == FL_Enter || key == FL_KP_Enter;
}

// A push button that Enter presses while it has the keyboard focus, as Space does (a person who
// moves to a button with Tab presses it with either).
class FocusButton : public Fl_Button {
public:
    using Fl_Button::Fl_Button;
    int handle(int event) override
    {
        if (event == FL_KEYBOARD && Fl::focus() == this && IsEnterKey(Fl::event_key()) && active_r()) {
            Press();
            return 1;
        }
        return Fl_Button::handle(event);
    }

protected:
    void Press()
    {
        simulate_key_action();
        do_callback();
    }
};

// The default button: a dark frame around it, and Enter presses it from anywhere in its window
// where no other widget takes the key (a focused button presses itself), as long as it is
// enabled and shown.
class DefaultButton : public FocusButton {
public:
    using FocusButton::FocusButton;
    int handle(int event) override
    {
        if (event == FL_SHORTCUT && IsEnterKey(Fl::event_key()) && active_r() && visible_r()) {
            Press();
            return 1;
        }
        return FocusButton::handle(event);
    }
    void draw() override
    {
        FocusButton::draw();
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        fl_rect(x(), y(), w(), h());
    }
};

// A list box that scrolls sideways as well as down, so that every line can be read whole however
// long it is. It keeps the width of its widest line itself: the browser alone knows only the
// lines it has drawn, and a long line that scrolled past between two paints would stay cut.
class ListBoxWidget : public Fl_Hold_Browser {
public:
    ListBoxWidget(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h)
    {
        textfont(kFont);
        textsize(kFontSize);
        has_scrollbar(BOTH_ALWAYS);
    }
    void AddLine(const std::string& text)
    {
        add(BrowserLine(text).c_str());
        m_widest = std::max(m_widest, item_width(item_last()));
    }
    void ClearLines()
    {
        clear();
        m_widest = 0;
    }
    // Scrolls the line (counted from 1) into sight, the last line to the bottom. The browser's
    // own way to a line adds up the heights of all lines above it; the last line is where the
    // height of all lines (which the browser keeps) less the height in sight puts it, so a log
    // that follows its newest line costs the same per line however long it grows.
    void ShowLine(int line)
    {
        if (line < size()) {
            Fl_Browser_::display(find_line(line));
            return;
        }
        int x = 0, y = 0, w = 0, h = 0;
        bbox(x, y, w, h);
        position(std::max(0, full_height() - h));
    }

protected:
    int full_width() const override { return std::max(Fl_Hold_Browser::full_width(), m_widest); }

private:
    int m_widest = 0;
};

class FltkFrontEnd;

// One dialog's window: a widget per control, kept in step with the dialog's state.
class DialogWindow : public Fl_Double_Window, public DialogView {
public:
    DialogWindow(FltkFrontEnd& frontEnd, CDialog& dialog);
    ~DialogWindow() override { Fl::remove_timeout(&DialogWindow::PaintLater, this); }

    void SyncAll();

    // DialogView
    void ControlChanged(int id) override;
    void ListItemAdded(int id, const std::string& text) override;
    void FocusChanged(int id) override;

    int handle(int event) override;
    void draw() override;

private:
    struct Item {
        const ControlTemplate* tmpl;
        Fl_Widget* widget;
    };

    Fl_Widget* MakeWidget(const ControlTemplate& tmpl);
    void Sync(const ControlState& state, Fl_Widget* widget);
    void SyncList(const ControlState& state, ListBoxWidget* list);
    void ShowSystemMenu();
    static void PaintLater(void* self);
    static void OnWidget(Fl_Widget* widget, void* self);
    static void OnClose(Fl_Widget* window, void* self);

    FltkFrontEnd& m_frontEnd;
    CDialog& m_dialog;
    std::map<int, Fl_Widget*> m_widgets;
    std::map<const Fl_Widget*, int> m_ids;
    bool m_paintQueued = false;
    bool m_painted = false;
};

class FltkFrontEnd : public FrontEnd {
public:
    const char* Name() const override { return "fltk"; }
    bool ShowsWindows() const override { return true; }
    int RunModal(CDialog& dialog) override;
    void PumpMessages() override;
    void KeepAlive() override { PumpMessages(); }
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    std::optional<std::string> ShowSaveFileDialog(const SaveFileRequest& request) override;
    void SetWaitCursor(bool on) override;

    bool WaitCursor() const { return m_waitCursor; }
    void ApplyCursor(Fl_Window& window) const { window.cursor(m_waitCursor ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT); }

private:
    std::vector<DialogWindow*> m_windows;
    bool m_waitCursor = false;
    std::chrono::steady_clock::time_point m_lastPump;
};

DialogWindow::DialogWindow(FltkFrontEnd& frontEnd, CDialog& dialog)
    : Fl_Double_Window(DialogUnitsToPixelsX(dialog.Template().cx), DialogUnitsToPixelsY(dialog.Template().cy)),
      m_frontEnd(frontEnd), m_dialog(dialog)
{
    copy_label(dialog.Template().caption.c_str());
    icon(&ProgramIcon());
    callback(&DialogWindow::OnClose, this);
    begin();
    for (const ControlTemplate& tmpl : dialog.Template().controls) {
        Fl_Widget* widget = MakeWidget(tmpl);
        widget->labelfont(kFont);
        widget->labelsize(kFontSize);
        if (tmpl.id != kNoId) {
            m_widgets[tmpl.id] = widget;
            m_ids[widget] = tmpl.id;
        }
    }
    end();
}

Fl_Widget* DialogWindow::MakeWidget(const ControlTemplate& tmpl)
{
    const int x = DialogUnitsToPixelsX(tmpl.x), y = DialogUnitsToPixelsY(tmpl.y);
    const int w = DialogUnitsToPixelsX(tmpl.cx), h = DialogUnitsToPixelsY(tmpl.cy);
    const std::string label = EscapeSymbols(tmpl.text);
    switch (tmpl.kind) {
    case ControlKind::Bitmap: return new Decoration(x, y, w, h);
    case ControlKind::Icon: {
        auto* box = new Fl_Box(x, y, 32, 32);
        box->image(const_cast<Fl_RGB_Image&>(ProgramIcon()));
        return box;
    }
    case ControlKind::GroupBox: {
        auto* frame = new GroupFrame(x, y, w, h);
        frame->copy_label(label.c_str());
        return frame;
    }
    case ControlKind::Static: {
        auto* text = new PlainBox(x, y, w, h);
        text->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        text->copy_label(label.c_str());
        return text;
    }
    case ControlKind::Edit: {
        auto* input = new Fl_Input(x, y, w, h);
        input->textfont(kFont);
        input->textsize(kFontSize);
        input->when(FL_WHEN_CHANGED);
        input->callback(&DialogWindow::OnWidget, this);
        return input;
    }
    case ControlKind::CheckBox: {
        auto* check = new Fl_Check_Button(x, y, w, h);
        check->copy_label(label.c_str());
        if ((tmpl.style & kStyleMultiLine) != 0)
            check->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        check->callback(&DialogWindow::OnWidget, this);
        return check;
    }
    case ControlKind::ListBox: return new ListBoxWidget(x, y, w, h);
    case ControlKind::ProgressBar: {
        auto* progress = new Fl_Progress(x, y, w, h);
        progress->selection_color(fl_rgb_color(40, 140, 60));
        return progress;
    }
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
        Fl_Button* button = tmpl.kind == ControlKind::DefPushButton ? new DefaultButton(x, y, w, h)
                                                                    : new FocusButton(x, y, w, h);
        button->copy_label(label.c_str());
        button->callback(&DialogWindow::OnWidget, this);
        return button;
    }
    }
    return new Fl_Box(x, y, w, h);
}

void DialogWindow::SyncAll()
{
    for (const ControlState& state : m_dialog.Controls()) {
        if (auto it = m_widgets.find(state.tmpl.id); it != m_widgets.end())
            Sync(state, it->second);
    }
}

void DialogWindow::Sync(const ControlState& state, Fl_Widget* widget)
{
    if (state.enabled)
        widget->activate();
    else
        widget->deactivate();
    if (state.visible)
        widget->show();
    else
        widget->hide();
    switch (state.tmpl.kind) {
    case ControlKind::Edit: {
        auto* input = static_cast<Fl_Input*>(widget);
        if (state.text != input->value())
            input->value(state.text.c_str());
        break;
    }
    case ControlKind::CheckBox:
        static_cast<Fl_Check_Button*>(widget)->value(state.check != 0 ? 1 : 0);
        widget->copy_label(EscapeSymbols(state.text).c_str());
        break;
    case ControlKind::ListBox: SyncList(state, static_cast<ListBoxWidget*>(widget)); break;
    case ControlKind::ProgressBar: {
        auto* progress = static_cast<Fl_Progress*>(widget);
        progress->minimum(static_cast<float>(state.rangeLower));
        progress->maximum(static_cast<float>(state.rangeUpper));
        progress->value(static_cast<float>(state.pos));
        break;
    }
    default:
        if (state.text != (widget->label() != nullptr ? widget->label() : ""))
            widget->copy_label(EscapeSymbols(state.text).c_str());
        break;
    }
    widget->redraw();
}

void DialogWindow::SyncList(const ControlState& state, ListBoxWidget* list)
{
    if (list->size() != static_cast<int>(state.items.size())) {
        list->ClearLines();
        for (const std::string& item : state.items)
            list->AddLine(item);
    }
    if (state.curSel < 0) {
        list->deselect();
        return;
    }
    list->select(state.curSel + 1);
    list->ShowLine(state.curSel + 1);
}

void DialogWindow::ControlChanged(int id)
{
    const ControlState* state = m_dialog.Control(id);
    auto it = m_widgets.find(id);
    if (state != nullptr && it != m_widgets.end())
        Sync(*state, it->second);
}

void DialogWindow::ListItemAdded(int id, const std::string& text)
{
    auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    auto* list = static_cast<ListBoxWidget*>(it->second);
    list->AddLine(text);
    list->ShowLine(list->size());
}

void DialogWindow::FocusChanged(int id)
{
    if (auto it = m_widgets.find(id); it != m_widgets.end())
        it->second->take_focus();
}

void DialogWindow::OnWidget(Fl_Widget* widget, void* self)
{
    auto* window = static_cast<DialogWindow*>(self);
    const auto it = window->m_ids.find(widget);
    if (it == window->m_ids.end())
        return;
    const int id = it->second;
    const ControlState* state = window->m_dialog.Control(id);
    if (state == nullptr)
        return;
    switch (state->tmpl.kind) {
    case ControlKind::Edit:
        window->m_dialog.UserSetText(id, static_cast<Fl_Input*>(widget)->value());
        return;
    case ControlKind::CheckBox:
        window->m_dialog.UserSetCheck(id, static_cast<Fl_Check_Button*>(widget)->value());
        break;
    default: break;
    }
    window->m_dialog.OnCommand(id);
}

void DialogWindow::OnClose(Fl_Widget*, void* self)
{
    static_cast<DialogWindow*>(self)->m_dialog.Close();
}

int DialogWindow::handle(int event)
{
    const bool rightClick = event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE;
    const bool altSpace = (event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == ' ' &&
                          (Fl::event_state() & FL_ALT) != 0;
    if (rightClick || altSpace) {
        ShowSystemMenu();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

// The system menu: the window's own "Schließen", then the dialog's items.
void DialogWindow::ShowSystemMenu()
{
    std::vector<Fl_Menu_Item> items;
    items.push_back({"Schlie\xc3\x9f" "en", 0, nullptr, reinterpret_cast<void*>(uintptr_t{0}), 0, 0, 0, 0, 0});
    for (const SystemMenuItem& item : m_dialog.SystemMenu()) {
        if (item.id == 0) {
            items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        items.push_back({item.text.c_str(), 0, nullptr, reinterpret_cast<void*>(uintptr_t{item.id}), 0, 0, 0, 0, 0});
    }
    items.push_back({nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
    for (Fl_Menu_Item& item : items) {
        item.labelfont_ = kFont;
        item.labelsize_ = kFontSize;
    }
    const Fl_Menu_Item* chosen = items.front().popup(Fl::event_x(), Fl::event_y());
    if (chosen == nullptr)
        return;
    const auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(chosen->user_data()));
    if (id == 0)
        m_dialog.Close();
    else
        m_dialog.OnSysCommand(id);
}

void DialogWindow::draw()
{
    Fl_Double_Window::draw();
    ++PaintedFrameCount();
    // The dialog hears of its paint after it is on the screen, from the event loop.
    if (!m_painted || (damage() & FL_DAMAGE_EXPOSE) != 0) {
        m_painted = true;
        if (!m_paintQueued) {
            m_paintQueued = true;
            Fl::add_timeout(0.0, &DialogWindow::PaintLater, this);
        }
    }
}

void DialogWindow::PaintLater(void* self)
{
    auto* window = static_cast<DialogWindow*>(self);
    window->m_paintQueued = false;
    if (!window->m_dialog.IsEnded())
        window->m_dialog.OnPaint();
}

int FltkFrontEnd::RunModal(CDialog& dialog)
{
    DialogWindow window(*this, dialog);
    dialog.BeginModal(&window);
    window.SyncAll();
    m_windows.push_back(&window);
    dialog.OnInitDialog();
    if (!dialog.IsEnded()) {
        window.set_modal();
        window.show();
        ApplyCursor(window);
        while (!dialog.IsEnded())
            WaitForEvents();
    }
    window.hide();
    m_windows.pop_back();
    dialog.EndModal();
    return dialog.Result();
}

// A run pumps before each of its objects, and each pump that finds the window changed draws it:
// for a log line per object that is more work than the object. The window takes its input and
// repaints at most every 20 ms instead - 50 times a second, which a person cannot tell from each
// line, and a click waits no longer than that.
void FltkFrontEnd::PumpMessages()
{
    constexpr std::chrono::milliseconds kInterval{20};
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < kInterval)
        return;
    m_lastPump = now;
    Fl::check();
    if (PumpObserver())
        PumpObserver()();
}

void FltkFrontEnd::SetWaitCursor(bool on)
{
    m_waitCursor = on;
    for (DialogWindow* window : m_windows)
        ApplyCursor(*window);
    Fl::flush();
}

// Message boxes with the Windows buttons, in the Windows order, German labels.
struct BoxButton {
    int result;
    const char* label;
};

std::vector<BoxButton> BoxButtons(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abbrechen"}, {IDRETRY, "&Wiederholen"}, {IDIGNORE, "&Ignorieren"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}};
    case MB_YESNO: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Wiederholen"}, {IDCANCEL, "Abbrechen"}};
    default: return {{IDOK, "OK"}};
    }
}

struct IconLook {
    const char* symbol;
    Fl_Color color;
};

std::optional<IconLook> BoxIcon(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IconLook{"X", FL_RED};
    case MB_ICONQUESTION: return IconLook{"?", FL_BLUE};
    case MB_ICONEXCLAMATION: return IconLook{"!", FL_YELLOW};
    case MB_ICONASTERISK: return IconLook{"i", FL_BLUE};
    default: return std::nullopt;
    }
}

// The text of a message box: read only and shown as it stands ('&' and '@' too), wrapped at its
// width wherever a line must break - between words where it can, inside a word (a path without
// blanks) where it must - with a scroll bar where it has more lines than the box can show.
class MessageText : public Fl_Text_Display {
public:
    MessageText(Fl_Text_Buffer& buffer, int x, int y) : Fl_Text_Display(x, y, 1, 1)
    {
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
        textfont(kFont);
        textsize(kFontSize);
        scrollbar_width(0);
        this->buffer(&buffer);
        wrap_mode(WRAP_AT_BOUNDS, 0);
    }

    // Takes `width` pixels for each line of text; the height (pixels) that its lines then need.
    int WrapAt(int width)
    {
        resize(x(), y(), width + kSideMargins, 1);
        const int lines = count_lines(0, buffer()->length(), true) + 1;
        fl_font(kFont, kFontSize);
        return lines * fl_height();
    }

    // Shows the text in `height` pixels: with the scroll bar, which takes room of the lines'
    // width, when it needs more.
    void ShowIn(int width, int height, bool scrolls)
    {
        scrollbar_width(scrolls ? Fl::scrollbar_size() : 0);
        resize(x(), y(), width + kSideMargins + (scrolls ? Fl::scrollbar_size() : 0), height + kTopAndBottom);
    }

    // The room around the lines inside the widget: the text display's margins.
    static constexpr int kSideMargins = 6;
    static constexpr int kTopAndBottom = 2;
};

// The part of the screen that a box may take: the work area less what the window manager puts
// around a window (frame and title bar).
struct ScreenRoom {
    int x, y, w, h;
};

ScreenRoom BoxRoom()
{
    constexpr int kFrame = 40;
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    return {x, y, std::max(w - kFrame, 200), std::max(h - kFrame, 150)};
}

int FltkFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    const std::vector<BoxButton> buttons = BoxButtons(type);
    const std::optional<IconLook> icon = BoxIcon(type);
    const int iconSpace = icon ? 50 : 0;
    constexpr int kButtonWidth = 90, kButtonHeight = 25, kMargin = 15;
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + 8) - 8;

    // The lines are 360 pixels wide at most, as a message box's on Windows, where the text fits
    // the screen so; a longer text takes the width of the screen, and one that does not fit
    // then either scrolls.
    const ScreenRoom room = BoxRoom();
    constexpr int kMinTextWidth = 120, kMinTextHeight = 32, kPreferredTextWidth = 360;
    const int widest = std::max(room.w - 2 * kMargin - iconSpace - MessageText::kSideMargins - Fl::scrollbar_size(),
                                kMinTextWidth);
    const int tallest = std::max(room.h - kButtonHeight - 3 * kMargin - MessageText::kTopAndBottom, kMinTextHeight);
    fl_font(kFont, kFontSize);
    int textWidth = kPreferredTextWidth, textHeight = 0;
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    textWidth = std::clamp(textWidth, kMinTextWidth, std::min(kPreferredTextWidth, widest));

    // The buffer outlives the window, whose text display refers to it.
    Fl_Text_Buffer buffer;
    buffer.text(text.c_str());
    auto message = std::make_unique<MessageText>(buffer, kMargin + iconSpace, kMargin);
    textHeight = message->WrapAt(textWidth);
    if (textHeight > tallest && textWidth < widest) {
        textWidth = widest;
        textHeight = message->WrapAt(textWidth);
    }
    const bool scrolls = textHeight > tallest;
    textHeight = std::clamp(textHeight, kMinTextHeight, tallest);
    message->ShowIn(textWidth, textHeight, scrolls);

    const int width = std::max(iconSpace + message->w(), buttonsWidth) + 2 * kMargin;
    const int height = message->h() + kButtonHeight + 3 * kMargin;
    int result = 0;
    Fl_Double_Window box(room.x + (room.w - width) / 2, room.y + (room.h - height) / 2, width, height);
    box.copy_label(caption.c_str());
    box.add(message.release());
    box.begin();
    if (icon) {
        auto* symbol = new Fl_Box(kMargin, kMargin, 34, 34, icon->symbol);
        symbol->box(FL_OVAL_BOX);
        symbol->color(icon->color);
        symbol->labelfont(FL_TIMES_BOLD);
        symbol->labelsize(22);
        symbol->labelcolor(icon->color == FL_YELLOW ? FL_BLACK : FL_WHITE);
    }

    // The default button (the first unless the type names another) has the focus; Enter presses
    // the button with the focus, and the default one where no button has it.
    const size_t defaultIndex = static_cast<size_t>((type & MB_DEFMASK) >> 8);
    const size_t focus = defaultIndex < buttons.size() ? defaultIndex : 0;
    int x = (width - buttonsWidth) / 2;
    std::vector<Fl_Button*> widgets;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int top = height - kMargin - kButtonHeight;
        Fl_Button* button = i == focus ? new DefaultButton(x, top, kButtonWidth, kButtonHeight, buttons[i].label)
                                       : new FocusButton(x, top, kButtonWidth, kButtonHeight, buttons[i].label);
        button->labelfont(kFont);
        button->labelsize(kFontSize);
        widgets.push_back(button);
        x += kButtonWidth + 8;
    }
    box.end();

    struct Click {
        int* result;
        int value;
    };
    std::vector<Click> clicks(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        clicks[i] = {&result, buttons[i].result};
        widgets[i]->callback([](Fl_Widget*, void* data) {
            auto* click = static_cast<Click*>(data);
            *click->result = click->value;
        }, &clicks[i]);
    }
    // Escape and the close box answer with cancel where the box has it, and OK on a box
    // with only OK; a yes/no box cannot be closed without an answer.
    Click closeClick{&result, 0};
    for (const BoxButton& button : buttons) {
        if (button.result == IDCANCEL || (buttons.size() == 1 && button.result == IDOK))
            closeClick.value = button.result;
    }
    box.callback([](Fl_Widget*, void* data) {
        auto* click = static_cast<Click*>(data);
        if (click->value != 0)
            *click->result = click->value;
    }, &closeClick);

    box.set_modal();
    box.show();
    widgets[focus]->take_focus();
    while (result == 0 && box.shown())
        WaitForEvents();
    box.hide();
    return result != 0 ? result : DefaultMessageBoxResult(type);
}

std::optional<std::string> FltkFrontEnd::ShowSaveFileDialog(const SaveFileRequest& request)
{
    Fl_Native_File_Chooser chooser;
    chooser.type(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    const std::string filter = ChooserFilter(request.filter);
    chooser.filter(filter.c_str());
    if (!request.initialFolder.empty())
        chooser.directory(request.initialFolder.c_str());
    if (!request.fileName.empty())
        chooser.preset_file(request.fileName.c_str());
    if (chooser.show() != 0 || chooser.filename() == nullptr || *chooser.filename() == '\0')
        return std::nullopt;
    return AddDefaultExtension(chooser.filename(), request.defaultExtension);
}

} // namespace

std::string ChooserFilter(std::string_view filter)
{
    std::string lines;
    for (auto [name, pattern] : SplitFileFilter(filter)) {
        const std::string shown = "(" + pattern + ")";
        if (name.size() > shown.size() && name.ends_with(shown))
            name.erase(name.size() - shown.size());
        lines += name + "\t" + (pattern == "*.*" ? std::string("*") : pattern) + "\n";
    }
    return lines;
}

namespace {

std::unique_ptr<FrontEnd> CreateFltkFrontEnd()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    fl_open_display(display);
    Fl::scheme("gtk+");
    Fl::visual(FL_DOUBLE | FL_INDEX);
    Fl_Window::default_icon(&ProgramIcon());
    return std::make_unique<FltkFrontEnd>();
}

[[maybe_unused]] const bool g_registered = (RegisterDisplayFrontEnd(&CreateFltkFrontEnd), true);

} // namespace

unsigned long PaintedFrames()
{
    return PaintedFrameCount();
}

void SetPumpObserver(std::function<void()> observer)
{
    PumpObserver() = std::move(observer);
}

void RunLater(double seconds, std::function<void()> work)
{
    auto* pending = new std::function<void()>(std::move(work));
    Fl::add_timeout(seconds, [](void* data) {
        const std::unique_ptr<std::function<void()>> due(static_cast<std::function<void()>*>(data));
        (*due)();
    }, pending);
}

void CloseTopWindowLater(double seconds)
{
    Fl::add_timeout(seconds, [](void*) {
        if (Fl_Window* top = Fl::first_window())
            top->do_callback();
    });
}
} // namespace platform::ui
