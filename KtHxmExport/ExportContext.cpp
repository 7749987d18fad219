// The main dialog's "&Exportieren": the export run is connected here.
#include "KtHxmExport/XmlExportDlg.h"

void CKtXmlExportDlg::OnExport() {}
