#pragma once
// Formatting of the version text from the four parts of a file version (internal; the tests use
// it to check the forms that the build's own version does not show).
#include <string>

namespace ksclb {

__attribute__((visibility("default"))) std::string FormatVersionText(
    unsigned major, unsigned minor, unsigned build, unsigned revision);

} // namespace ksclb
