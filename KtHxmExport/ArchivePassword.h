#pragma once
// The password of the export archive's "Export.xml" entry.
#include <string>

// Builds the password: 99 printable single-byte characters. The program keeps it only in a
// scrambled form and builds it anew for every archive; the importing application uses the same
// value, so it must never change.
std::string BuildArchivePassword();
