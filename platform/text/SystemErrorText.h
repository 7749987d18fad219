#pragma once
// The system's own text for an errno value, in the language of the user's messages (LC_ALL,
// LC_MESSAGES or LANG) where the system has that language installed, else in its own (English).
// The process's locale stays "C": only this text is looked up in the user's language.
#include <string>

namespace platform::text {

std::string SystemErrorText(int error);

} // namespace platform::text
