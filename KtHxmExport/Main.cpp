// KtHxmExport: the exporter program. Everything happens in the main dialog of the application.
#include "KtHxmExport/XmlExportApp.h"

namespace {

CKtXmlExportApp theApp;

} // namespace

int main()
{
    return theApp.Run();
}
