/*
 * Exercises the dialog layer without a window: dialogs, data exchange, unit conversion, the choice
 * of front end and the application object. A dialog is built from a template, started with
 * BeginModal and driven by direct calls, while a recording view or a message box handler catches
 * what comes out. The front end, the application pointer and the environment variables are shared
 * by the whole process, so the tests that touch them set what they need first and drop the front
 * end they installed at the end.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ScriptFrontEnd.h"
#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>

using namespace platform::ui;
namespace win = platform::win;

namespace {

// Keeps the notices in call order, so a test can compare the exact sequence and also spot a notice
// that should not have come.
class RecordingView : public DialogView {
public:
    void ControlChanged(int id) override { changed.push_back(id); }
    void ListItemAdded(int id, const std::string& text) override { added.push_back(std::to_string(id) + ":" + text); }
    void FocusChanged(int id) override { focus = id; }

    std::vector<int> changed;
    std::vector<std::string> added;
    int focus = kNoId;
};

// Controls 6 and 7 start hidden and disabled, so the tests can tell template styles from defaults.
// Id 99 is left out on purpose and serves as the unknown id.
DialogTemplate SampleTemplate()
{
    return {"T", 100, 100, {
                               {5, ControlKind::Edit, 0, 0, 10, 10, "start", 0},
                               {6, ControlKind::CheckBox, 0, 0, 10, 10, "c", kStyleHidden},
                               {7, ControlKind::ListBox, 0, 0, 10, 10, "", kStyleDisabled},
                               {8, ControlKind::ProgressBar, 0, 0, 10, 10, "", 0},
                           }};
}

} // namespace

TEST(Dialog, ControlsStartFromTheTemplateAndTellTheView)
{
    CDialog dialog(SampleTemplate());
    RecordingView view;
    dialog.BeginModal(&view);
    EXPECT_EQ(dialog.GetDlgItemText(5), "start");
    EXPECT_FALSE(dialog.IsDlgItemVisible(6));
    EXPECT_FALSE(dialog.IsDlgItemEnabled(7));
    EXPECT_TRUE(dialog.IsDlgItemEnabled(8));

    dialog.SetDlgItemText(5, "start"); // unchanged: no notice
    dialog.SetDlgItemText(5, "neu");
    dialog.ShowDlgItem(6, true);
    dialog.CheckDlgButton(6, 1);
    EXPECT_EQ(dialog.ListAddString(7, "a"), 0);
    EXPECT_EQ(dialog.ListAddString(7, "b"), 1);
    EXPECT_EQ(dialog.ListSetCurSel(7, 1), 1);
    EXPECT_EQ(dialog.ListSetCurSel(7, -1), -1);
    // The list holds two lines, so index 5 is out of range: the call returns -1, as clearing the
    // selection does, and sends no notice.
    EXPECT_EQ(dialog.ListSetCurSel(7, 5), -1);
    dialog.ProgressSetRange(8, 0, 10);
    dialog.ProgressSetPos(8, 20); // clamped to the range
    dialog.GotoDlgCtrl(5);
    dialog.SetDlgItemText(99, "nothing"); // unknown ids change nothing

    EXPECT_EQ(dialog.ListGetCurSel(7), -1);
    EXPECT_EQ(dialog.ProgressGetPos(8), 10);
    EXPECT_EQ(dialog.ListGetText(7, 1), "b");
    EXPECT_EQ(dialog.ListGetText(7, 2), "");
    EXPECT_EQ(view.changed, (std::vector<int>{5, 6, 6, 7, 7, 8, 8}));
    EXPECT_EQ(view.added, (std::vector<std::string>{"7:a", "7:b"}));
    EXPECT_EQ(view.focus, 5);

    // User input changes the state without a notice back.
    dialog.UserSetText(5, "getippt");
    EXPECT_EQ(dialog.GetDlgItemText(5), "getippt");
    EXPECT_EQ(view.changed.size(), 7u);

    // A new start of the dialog starts from the template again.
    dialog.EndModal();
    // Runs without a view as well; the state lives in the dialog.
    dialog.BeginModal(nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(5), "start");
    EXPECT_EQ(dialog.ListGetCount(7), 0);
}

TEST(Dialog, DataExchangeMovesFieldsBothWays)
{
    class FieldDialog : public CDialog {
    public:
        FieldDialog() : CDialog(SampleTemplate()) {}
        // The same list of fields serves both directions: UpdateData(false) copies the members
        // into the controls, UpdateData(true) copies the controls back.
        void DoDataExchange(CDataExchange& dx) override
        {
            DDX_Control(dx, 7, list);
            DDX_Control(dx, 99, unbound);
            DDX_Text(dx, 5, name);
            DDX_Check(dx, 6, check);
        }
        CListBox list;
        CEdit unbound;
        std::string name = "feld";
        int check = 1;
    } dialog;
    dialog.BeginModal(nullptr);

    dialog.UpdateData(false);
    EXPECT_EQ(dialog.GetDlgItemText(5), "feld");
    EXPECT_EQ(dialog.IsDlgButtonChecked(6), 1);
    EXPECT_TRUE(dialog.list.IsBound());
    EXPECT_FALSE(dialog.unbound.IsBound());
    // Must be harmless on a wrapper whose id is not in the template; there is nothing to check
    // afterwards.
    dialog.unbound.SetWindowText("ignored");

    dialog.UserSetText(5, "vom Benutzer");
    dialog.UserSetCheck(6, 0);
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.name, "vom Benutzer");
    EXPECT_EQ(dialog.check, 0);

    // A bound wrapper acts on the dialog's own control, so enabling it here undoes the template's
    // disabled style.
    dialog.list.AddString("x");
    EXPECT_EQ(dialog.list.GetCount(), 1);
    dialog.list.EnableWindow(true);
    EXPECT_TRUE(dialog.IsDlgItemEnabled(7));
}

TEST(Dialog, UnitsConvertForTheEightPointFont)
{
    // The results fit 6 pixels per 4 units across and 13 per 8 down, rounded to nearest: 377 * 6 /
    // 4 = 565.5 gives 566, 357 * 13 / 8 = 580.125 gives 580.
    EXPECT_EQ(DialogUnitsToPixelsX(377), 566);
    EXPECT_EQ(DialogUnitsToPixelsY(357), 580);
    EXPECT_EQ(DialogUnitsToPixelsX(4), 6);
    EXPECT_EQ(DialogUnitsToPixelsY(8), 13);
}

TEST(FrontEnd, FileFilterAndDefaultExtension)
{
    // The closing bar adds no empty pair, and the names keep their pattern in parentheses.
    const auto pairs = SplitFileFilter("hxm file (*.hxm)|*.hxm|All files (*.*)|*.*|");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"hxm file (*.hxm)", "*.hxm"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));
    EXPECT_TRUE(SplitFileFilter("").empty());

    // Only a dot inside the last path component counts as an extension: neither the one in "/a.b/"
    // nor the leading one of ".hidden" does. Paths without a file name stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/Haus", "/a/Haus.hxm"},   {"/a/Haus.hxm", "/a/Haus.hxm"}, {"/a/Haus.zip", "/a/Haus.zip"},
        {"/a.b/Haus", "/a.b/Haus.hxm"}, {"/a/.hidden", "/a/.hidden.hxm"}, {"", ""},
        {"/a/", "/a/"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(AddDefaultExtension(path, "*.hxm"), expected) << path;
    EXPECT_EQ(AddDefaultExtension("x", "hxm"), "x.hxm");
}

TEST(FrontEnd, WaitCursorNests)
{
    SetFrontEnd(std::make_unique<ScriptFrontEnd>(""));
    // The cast holds only because the line above installed this type; the reference ends with
    // SetFrontEnd(nullptr) below.
    auto& front = static_cast<ScriptFrontEnd&>(CurrentFrontEnd());
    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_TRUE(front.WaitCursor());
    EXPECT_TRUE(IsWaitCursorShown());
    EndWaitCursor();
    EndWaitCursor(); // one too many changes nothing
    EXPECT_FALSE(front.WaitCursor());
    // Shows that the surplus end left no debt: a single begin turns the cursor on again.
    BeginWaitCursor();
    EXPECT_TRUE(front.WaitCursor());
    EndWaitCursor();
    SetFrontEnd(nullptr);
}

TEST(FrontEnd, WithoutDisplayOrScriptNoDialogIsShown)
{
    unsetenv("KT_UI_SCRIPT");
    unsetenv("DISPLAY");
    // Drops the current front end, so that the next CurrentFrontEnd() chooses again from the
    // environment as it is now.
    SetFrontEnd(nullptr);
    EXPECT_STREQ(CurrentFrontEnd().Name(), "none");
    CDialog dialog(SampleTemplate());
    EXPECT_EQ(dialog.DoModal(), -1);
    // With nobody to ask, the default button answers: the second of Yes and No.
    EXPECT_EQ(win::MessageBox("text", "Tavelo", win::MB_YESNO | win::MB_DEFBUTTON2), win::IDNO);
    SetFrontEnd(nullptr);
}

TEST(FrontEnd, ScriptVariableChoosesTheScriptedFrontEnd)
{
    // The variable alone decides the choice; the script need not exist for it.
    setenv("KT_UI_SCRIPT", "/nonexistent/script", 1);
    SetFrontEnd(nullptr);
    EXPECT_STREQ(CurrentFrontEnd().Name(), "script");
    SetFrontEnd(nullptr);
    unsetenv("KT_UI_SCRIPT");
}

TEST(Application, MessageBoxesGoThroughTheApplication)
{
    class App : public CWinApp {
    public:
        App() : CWinApp("Prog") {}
        int DoMessageBox(const std::string& text, unsigned type, unsigned) override
        {
            return win::MessageBox(text, "Tavelo", type);
        }
    };
    std::string seen;
    // Writes to `seen` by reference, so that string is declared before the handler and outlives
    // it.
    win::ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned type) {
        seen = caption + "|" + text + "|" + win::MessageBoxButtonsName(type);
        return win::IDCANCEL;
    });
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        App app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.AppName(), "Prog");
        // Goes from AfxMessageBox to the App override, which sets the caption, then through
        // win::MessageBox to the handler, whose answer comes back the same way.
        EXPECT_EQ(AfxMessageBox("Hallo", win::MB_OKCANCEL), win::IDCANCEL);
        EXPECT_EQ(seen, "Tavelo|Hallo|okcancel");
    }
    // The application is registered only while the object lives.
    EXPECT_EQ(AfxGetApp(), nullptr);
    CWinApp unnamed;
    EXPECT_EQ(unnamed.AppName(), "platform_ui_tests");
}
