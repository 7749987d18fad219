#pragma once
// Formatting of the version text from the four parts of a file version (internal; the tests use
// it to check the forms that the build's own version does not show).
#include "ksclb/KsApi.h"

#include <string>

namespace ksclb {

KSCLB_CXX_API std::string FormatVersionText(
    unsigned major, unsigned minor, unsigned build, unsigned revision);

} // namespace ksclb
