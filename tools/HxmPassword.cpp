// hxm-password: prints the export archive's password and a line end, for tests and scripts that
// open the archive's "Export.xml".
#include "KtHxmExport/ArchivePassword.h"

#include <cstdio>

int main()
{
    const std::string password = BuildArchivePassword();
    std::fwrite(password.data(), 1, password.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
