#pragma once
// What a program may take from its environment: a file, folder or module that the environment
// names is used only where nobody but this user and root can change it, so that a program run
// with another user's environment (sudo -E, a script's settings) never reads, loads or writes
// what that user chose.
//
// The rule: what the path names, every folder above it as the path is written and every folder
// that it really lies in belong to root or to this (effective) user, and no other user may write
// any of them. A folder that others may write is taken when it is sticky (as /tmp): there only the
// owner of a name may rename or remove it, and every name on the way belongs to root or this user.
// A link on the way is followed by the walk's Trusted rule (PathWalk.h). A part of the path that
// does not exist yet is taken: this user makes it.
#include <optional>
#include <string>

namespace platform::file {

// Why `path` may not be taken from the environment ("" when it may): the path with the folder or
// file that fails the rule, in words.
std::string WhyNotTrusted(const std::string& path);

// The value of the environment variable `variable` when it is set, not empty and names what the
// rule above lets this user take. A value that fails the rule is not returned: a line on standard
// error (once a process for each variable) says why and what is used instead (`instead`, or, when
// empty, that the variable is refused).
std::optional<std::string> TrustedVariable(const char* variable, const std::string& instead = "");

// The line that TrustedVariable writes for a refused variable, for callers that check a value of
// their own (a list of paths): once a process for each variable and reason.
void ReportUntrusted(const char* variable, const std::string& why, const std::string& instead);

} // namespace platform::file
