// The main dialog's "&Exportieren": the export run (ExportRun.cpp) with the dialog as its
// context.
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/ui/Application.h"

// Turns the calls of RunExport into actions on the dialog's controls. The walk advances the bar by
// a running count; BeginSave then gives the bar the save's own range, and ResetProgress, called as
// the run ends, restores the walk's.
void CKtXmlExportDlg::OnExport()
{
    const ExportOutcome outcome = RunExport(*this);
    // A withdrawn run wrote nothing, so the result of the run before it stands.
    if (outcome != ExportOutcome::Withdrawn)
        m_lastExportWritten = outcome == ExportOutcome::Written;
}

// Without the :: in the body the method would call itself endlessly.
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
    m_progressRange = {lower, upper};
    m_progress.SetRange32(lower, upper);
}

void CKtXmlExportDlg::ResetProgress()
{
    m_progressPos = 0;
    // The save's range was the save's own: the bar has the walk's range again.
    if (m_saving) {
        m_saving = false;
        m_progress.SetRange32(m_progressRange.first, m_progressRange.second);
    }
    m_progress.SetPos(0);
}

void CKtXmlExportDlg::BeginSave()
{
    // Once the save begins, the run no longer checks for a cancel request.
    m_cancelButton.EnableWindow(false);
    m_saving = true;
    m_progress.SetRange32(0, kSaveSteps);
    m_progress.SetPos(0);
}

void CKtXmlExportDlg::ShowSaveProgress(int pos)
{
    // The position is absolute, from 0 to kSaveSteps, and leaves m_progressPos alone.
    m_progress.SetPos(pos);
}

std::string CKtXmlExportDlg::ExporterVersionText()
{
    return NormalizeVersionText(GetExporterVersionText());
}
