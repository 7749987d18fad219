#pragma once
// The name of the user who runs the program.
#include <string>

namespace platform::win {

// The account name of the effective user (getpwuid), else $USER or $LOGNAME; empty when none
// is known.
std::string GetUserName();

// The user's login in the domain form that Windows gives ("DOMAIN\user"). A Linux account
// belongs to no domain, so this is the account name alone.
std::string GetUserLogin();

} // namespace platform::win
