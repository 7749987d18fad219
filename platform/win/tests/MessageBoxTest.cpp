/*
 * Checks that message boxes and debug output work without a user or a debugger. The default answer
 * comes from the button flags, and scoped objects take over the box or the output until their
 * block ends.
 */
#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>

using namespace platform::win;

TEST(MessageBox, DefaultHandlerAnswersWithTheDefaultButton)
{
    struct Case { unsigned type; int expected; };
    // MB_DEFBUTTON2 makes the second button the default, so a yes/no box answers IDNO; without
    // such a flag the first button answers.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // no third button: the first one
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBox("text", "Tavelo", c.type), c.expected) << c.type;
}

TEST(MessageBox, ScopedHandlerSeesTheBoxAndIsRemovedAfter)
{
    std::string seen;
    {
        ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption,
                                            unsigned type) {
            seen = caption + "|" + text + "|" + MessageBoxButtonsName(type);
            return IDNO;
        });
        EXPECT_EQ(MessageBox("Überschreiben?", "Tavelo", MB_YESNO), IDNO);
    }
    EXPECT_EQ(seen, "Tavelo|Überschreiben?|yesno");
    EXPECT_EQ(MessageBox("again", "Tavelo", MB_YESNO), IDYES);
}

TEST(DebugOutput, CaptureCollectsAndRestores)
{
    std::string outer;
    SetDebugOutputSink([&](std::string_view text) { outer.append(text); });
    {
        DebugOutputCapture capture;
        OutputDebugString("one\n");
        OutputDebugString(std::string_view("two"));
        OutputDebugString(static_cast<const char*>(nullptr));
        EXPECT_EQ(capture.Text(), "one\ntwo");
    }
    // Sent after the capture has ended, so it reaches the outer sink, which saw none of the
    // captured texts.
    OutputDebugString("after");
    EXPECT_EQ(outer, "after");
    // The sink holds a reference to outer, so it must go before outer does.
    SetDebugOutputSink({});
}
