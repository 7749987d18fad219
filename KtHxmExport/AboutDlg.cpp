/*
 * Shows the exporter's name, version and legal notice in a dialog: the data exchange ties two
 * controls to members, whose texts are set after the base initialisation.
 */
#include "KtHxmExport/Resource.h"
#include "KtHxmExport/XmlExportDlg.h"

using namespace platform::ui;

CAboutDlg::CAboutDlg() : CDialog(AboutDialogTemplate()) {}

void CAboutDlg::DoDataExchange(CDataExchange& dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NAMEVERSION, m_nameVersion);
    DDX_Control(dx, IDC_LEGALNOTICE, m_legalNotice);
}

bool CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nameVersion.SetWindowText(ExporterNameAndVersion());
    m_legalNotice.SetWindowText("© ks Orvel Software GmbH. Alle Rechte vorbehalten.");
    return true;
}
