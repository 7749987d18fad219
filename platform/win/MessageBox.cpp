/*
 * Sends each box to the installed handler, or prints it to standard error and answers with the
 * type's default button. The handler slot is shared by the whole process and touched only under
 * one mutex; the button table is constant and needs no lock.
 */
#include "platform/win/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform::win {
namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

// The buttons of each set in their order on the box.
struct ButtonSet {
    const char* name;
    int buttons[3];
    int count;
};

const ButtonSet& ButtonsOf(unsigned type)
{
    // The row number is the MB_ value, so rows must keep this order: MB_YESNO (4) finds "yesno".
    static const ButtonSet sets[] = {
        {"ok", {IDOK, 0, 0}, 1},
        {"okcancel", {IDOK, IDCANCEL, 0}, 2},
        {"abortretryignore", {IDABORT, IDRETRY, IDIGNORE}, 3},
        {"yesnocancel", {IDYES, IDNO, IDCANCEL}, 3},
        {"yesno", {IDYES, IDNO, 0}, 2},
        {"retrycancel", {IDRETRY, IDCANCEL, 0}, 2},
    };
    const unsigned index = type & MB_TYPEMASK;
    // A type beyond the table, such as 0x6, counts as "ok".
    return index < std::size(sets) ? sets[index] : sets[0];
}

} // namespace

int DefaultMessageBoxResult(unsigned type)
{
    const ButtonSet& set = ButtonsOf(type);
    // MB_YESNO | MB_DEFBUTTON2 gives index 1, hence IDNO; MB_OK | MB_DEFBUTTON2 also gives 1, but
    // that set has one button, so IDOK.
    const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return index < set.count ? set.buttons[index] : set.buttons[0];
}

const char* MessageBoxButtonsName(unsigned type)
{
    return ButtonsOf(type).name;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    // The copy is called after the lock is released, so a handler may show a box or install
    // another handler without deadlock.
    MessageBoxHandler handler;
    {
        std::lock_guard guard(HandlerLock());
        handler = CurrentHandler();
    }
    if (handler)
        return handler(text, caption, type);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxResult(type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard guard(HandlerLock());
    MessageBoxHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

} // namespace platform::win
