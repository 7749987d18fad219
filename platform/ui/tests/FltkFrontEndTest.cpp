// The display front end needs an X server: the outer test runs this program again under xvfb-run
// with only the inner tests (FltkInner.*), which CTest does not register on their own.
#include "platform/ui/fltk/FltkFrontEnd.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FrontEnd.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace

TEST(FltkFrontEnd, RunsUnderAVirtualDisplay)
{
    ASSERT_EQ(access("/usr/bin/xvfb-run", X_OK), 0) << "xvfb-run is not installed (package xvfb)";
    const win::ProcessStart started = win::StartProcess(
        "/usr/bin/xvfb-run", {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", win::GetProgramPath(),
                              "--gtest_filter=FltkInner.*"});
    ASSERT_TRUE(started) << started.error;
    int status = 0;
    ASSERT_EQ(waitpid(started.pid, &status, 0), started.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
