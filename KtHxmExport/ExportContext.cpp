// The main dialog's "&Exportieren": the export run (ExportRun.cpp) with the dialog as its
// context.
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/XmlExportDlg.h"
#include "platform/ui/Application.h"

namespace {

// What the run reads and changes of the dialog.
class DialogExportContext final : public CKtExportContext {
public:
    explicit DialogExportContext(CKtXmlExportDlg& dialog) : m_dialog(dialog) {}

    void PumpMessages() override { ::PumpMessages(); }
    bool IsCancelRequested() const override { return m_dialog.m_cancel; }
    COleDispatchDriver* GetApplication() const override { return m_dialog.m_connection.GetApplication(); }
    void AddLogLine(const std::string& line) override { m_dialog.AddLogLine(line); }
    void StepProgress() override { m_dialog.m_progress.SetPos(++m_dialog.m_progressPos); }
    void SetProgressTotal(int total) override { m_dialog.m_progressTotal = total; }
    std::string TakeFileName() override
    {
        m_dialog.UpdateData(true);
        return m_dialog.m_exportFileName;
    }
    void FocusFileName() override { m_dialog.m_fileNameEdit.SetFocus(); }
    bool StoreObjectFilesChecked() override { return m_dialog.m_objects3DCheck.GetCheck() == 1; }
    int MessageBox(const std::string& text, unsigned type) override
    {
        return platform::ui::AfxMessageBox(text, type);
    }
    void SetBusy(bool busy) override { m_dialog.SetBusy(busy); }
    void ClearCancel() override { m_dialog.m_cancel = false; }
    int GetProgressTotal() const override { return m_dialog.m_progressTotal; }
    void SetProgressRange(int lower, int upper) override { m_dialog.m_progress.SetRange32(lower, upper); }
    void ResetProgress() override
    {
        m_dialog.m_progressPos = 0;
        m_dialog.m_progress.SetPos(0);
    }
    std::string ExporterVersionText() override { return NormalizeVersionText(GetExporterVersionText()); }

private:
    CKtXmlExportDlg& m_dialog;
};

} // namespace

void CKtXmlExportDlg::OnExport()
{
    DialogExportContext context(*this);
    RunExport(context);
}
