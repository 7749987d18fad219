#include "KtTaveloExportStarter/StartExporter.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Process.h"

std::string ExporterPathFor(const std::string& launcherPath)
{
    const size_t slash = launcherPath.rfind('/');
    const std::string folder = slash == std::string::npos ? launcherPath : launcherPath.substr(0, slash);
    return folder + "/KtHxmExport/KtHxmExport";
}

std::string ExporterNotFoundText(const std::string& exporterPath)
{
    return "KtHxmExport wurde nicht gefunden in " + exporterPath +
           ".\nBitte überprüfen Sie die Installation des Makros.";
}

int StartExporter(const std::string& launcherPath)
{
    const std::string exporter = ExporterPathFor(launcherPath);
    // The exact path is the program and its only argument: no search, no splitting at blanks.
    const platform::win::ProcessStart started = platform::win::StartProcess(exporter, {exporter});
    if (!started)
        platform::win::MessageBox(ExporterNotFoundText(exporter), "Fehler", platform::win::MB_OK);
    return 0;
}
