/*
 * Checks how ShowMessageBox turns a box type into flags and the user's answer into a result. A
 * scoped handler stands in for the real box, records what it is given and returns the answer of
 * the case.
 */
#include "ksStandard/KSCommandHandler.h"

#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KS::CKSCommandHandlerInterface;
using KS::CKSString;
namespace win = platform::win;

// Makes ShowMessageBox public so that the test can call it from outside.
class Handler : public CKSCommandHandlerInterface {
public:
    using CKSCommandHandlerInterface::ShowMessageBox;
};

struct Shown {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

TEST(KSCommandHandler, ShowMessageBoxFlagsAndResults)
{
    using Type = CKSCommandHandlerInterface::EMessageBoxType;
    struct Case {
        int type;
        unsigned flags;
        int answer;
        int result;
    };
    // Type 7 shows the fallback: an OK button without an icon. An answer other than yes or OK
    // gives 0.
    const Case cases[] = {
        {0, win::MB_YESNO | win::MB_ICONQUESTION, win::IDYES, 1},
        {0, win::MB_YESNO | win::MB_ICONQUESTION, win::IDNO, 0},
        {1, win::MB_OK | win::MB_ICONINFORMATION, win::IDOK, 1},
        {2, win::MB_OKCANCEL | win::MB_ICONQUESTION, win::IDOK, 1},
        {2, win::MB_OKCANCEL | win::MB_ICONQUESTION, win::IDCANCEL, 0},
        {7, win::MB_OK, win::IDOK, 1},
        {7, win::MB_OK, win::IDABORT, 0},
    };
    for (const Case& c : cases) {
        Shown shown;
        // Declared after shown, so it is removed first and its lambda cannot write to a destroyed
        // object.
        win::ScopedMessageBoxHandler handler(
            [&](const std::string& text, const std::string& caption, unsigned type) {
                shown = {text, caption, type};
                return c.answer;
            });
        const Handler h;
        const auto result = h.ShowMessageBox(static_cast<Type>(c.type), CKSString("Frage?"),
                                             CKSString("Titel"));
        EXPECT_EQ(static_cast<int>(result), c.result) << c.type << " " << c.answer;
        EXPECT_EQ(shown.type, c.flags | 0x10000u) << c.type;
        EXPECT_EQ(shown.text, "Frage?");
        EXPECT_EQ(shown.caption, "Titel");
    }
}

} // namespace
