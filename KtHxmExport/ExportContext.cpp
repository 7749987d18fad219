// The main dialog's "&Exportieren": the export run (ExportRun.cpp) with the dialog as its
// context.
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/ui/Application.h"

void CKtXmlExportDlg::OnExport()
{
    RunExport(*this);
}

void CKtXmlExportDlg::PumpMessages()
{
    ::PumpMessages();
}

void CKtXmlExportDlg::StepProgress()
{
    m_progress.SetPos(++m_progressPos);
}

std::string CKtXmlExportDlg::TakeFileName()
{
    UpdateData(true);
    return m_exportFileName;
}

void CKtXmlExportDlg::FocusFileName()
{
    m_fileNameEdit.SetFocus();
}

bool CKtXmlExportDlg::StoreObjectFilesChecked()
{
    return m_objects3DCheck.GetCheck() == 1;
}

int CKtXmlExportDlg::MessageBox(const std::string& text, unsigned type)
{
    return platform::ui::AfxMessageBox(text, type);
}

void CKtXmlExportDlg::SetProgressRange(int lower, int upper)
{
    m_progress.SetRange32(lower, upper);
}

void CKtXmlExportDlg::ResetProgress()
{
    m_progressPos = 0;
    m_progress.SetPos(0);
}

std::string CKtXmlExportDlg::ExporterVersionText()
{
    return NormalizeVersionText(GetExporterVersionText());
}
