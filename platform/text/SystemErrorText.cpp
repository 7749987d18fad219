#include "platform/text/SystemErrorText.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace platform::text {
namespace {

// The user's message language with UTF-8 characters (the suite's texts are UTF-8 whatever the
// user's character set), made once; "C" when the user's language is not installed.
locale_t MessageLocale()
{
    static const locale_t messages = [] {
        locale_t user = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
        if (user == static_cast<locale_t>(nullptr))
            user = newlocale(LC_MESSAGES_MASK, "C", static_cast<locale_t>(nullptr));
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", user);
        return utf8 != static_cast<locale_t>(nullptr) ? utf8 : user;
    }();
    return messages;
}

} // namespace

std::string SystemErrorText(int error)
{
    return strerror_l(error, MessageLocale());
}

} // namespace platform::text
