// KtTaveloExportStarter: starts KtHxmExport from the subfolder beside this program and ends.
#include "KtTaveloExportStarter/StartExporter.h"

#include "platform/ui/FrontEnd.h"
#include "platform/win/ModulePath.h"

int main()
{
    // A failure is shown in a window when there is a display (or answered by a script). A
    // script that cannot be read starts nothing.
    if (platform::ui::FrontEndRefused())
        return 1;
    return StartExporter(platform::win::GetProgramPath());
}
