#pragma once
// The exporter's main dialog: project state, export file name, 3D-objects option, the export log
// and progress, and the host connection, which it opens on its first paint and closes when its
// window goes.
//
// The dialog is the export run's context (ExportContext.cpp): the run sees its log, progress,
// busy state and cancel flag through that interface only.
#include "KtHxmExport/Connection.h"
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/host/KeltoEventSink.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>
#include <utility>

class CKtXmlExportDlg : public platform::ui::CDialog,
                        public CKtHostEventOwner,
                        private CKtExportContext {
public:
    explicit CKtXmlExportDlg(CKtConnection::HostFactory hostFactory = {});
    ~CKtXmlExportDlg() override;

    // Appends one line to the export log; the list scrolls to it and nothing stays selected.
    void AddLogLine(const std::string& text) override;
    // Busy: the wait cursor, only the cancel button enabled among export, cancel and quit. Not
    // busy: quit enabled, export as far as the project state shows a project, and no cancel
    // request left over for the next run.
    void SetBusy(bool busy) override;
    bool IsBusy() const { return m_busy; }
    // A run that got past the button before the host ended stops at once as well.
    bool IsCancelRequested() const override { return m_cancel || m_hostEnded; }
    // After the host's ProgramExit: no export until the exporter is started again.
    bool HostEnded() const { return m_hostEnded; }
    // The progress count of the last complete analysis.
    int GetProgressTotal() const override { return m_progressTotal; }
    int GetProgressPos() const { return m_progressPos; }
    const std::string& GetExportFileName() const { return m_exportFileName; }
    void SetExportFileName(const std::string& name) { m_exportFileName = name; }
    const CKtConnection& GetConnection() const { return m_connection; }
    platform::ui::CProgressCtrl& GetProgressBar() { return m_progress; }
    platform::ui::CListBox& GetLogList() { return m_log; }
    // Project state text, proposed file name and export button, from the host (noProject, or a
    // host that has ended: the state says that no project is loaded, without asking the host).
    void UpdateProjectState(bool noProject);
    // Connects to the host and logs the result (the first paint does it once).
    void ConnectToHost();

    // The export run (ExportRun.cpp).
    void OnExport();
    // Whether the last export that was not withdrawn wrote its archive (nothing tried: true).
    bool LastExportWritten() const { return m_lastExportWritten; }
    void OnBrowse();
    void OnCancelExport() { m_cancel = true; }

    // Host events.
    void OnHostProgramExit() override;
    void OnHostProjectClosed() override;
    void OnHostNewCurrentProject() override;

    // Dialog overrides.
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::CDataExchange& dx) override;
    void OnCommand(int id) override;
    void OnCancel() override;
    void OnPaint() override;
    void OnSysCommand(unsigned id) override;
    void PostNcDestroy() override;

private:
    int ConnectKeepingAlive();

    // The export run's context (ExportContext.cpp).
    void PumpMessages() override;
    COleDispatchDriver* GetApplication() const override { return m_connection.GetApplication(); }
    void StepProgress() override;
    void SetProgressTotal(int total) override { m_progressTotal = total; }
    std::string TakeFileName() override;
    void FocusFileName() override;
    void ShowFileName(const std::string& path) override;
    bool StoreObjectFilesChecked() override;
    int MessageBox(const std::string& text, unsigned type) override;
    void ClearCancel() override { m_cancel = false; }
    void SetProgressRange(int lower, int upper) override;
    void ResetProgress() override;
    std::string ExporterVersionText() override;
    void BeginSave() override;
    void ShowSaveProgress(int pos) override;

    // Fields, in the order of the original dialog class.
    platform::ui::CProgressCtrl m_progress;
    platform::ui::CListBox m_log;
    std::string m_exportFileName;
    int32_t m_progressPos = 0;
    int32_t m_progressTotal = 0; // the progress count of the last complete analysis
    bool m_cancel = false;
    bool m_firstPaint = true;
    CKtConnection m_connection;
    platform::ui::CButton m_exportButton;
    platform::ui::CButton m_cancelButton;
    platform::ui::CButton m_quitButton;
    platform::ui::CEdit m_projectState;
    platform::ui::CEdit m_fileNameEdit;
    platform::ui::CButton m_debugFilterButton;
    platform::ui::CButton m_objects3DCheck;

    bool m_busy = false;
    bool m_connecting = false;    // the first paint waits for the host's answer
    bool m_closeAfterRun = false; // the close box or escape came during a run or the connection
    bool m_projectLoaded = false; // what the project state last showed
    bool m_hostEnded = false;     // the host fired ProgramExit
    bool m_lastExportWritten = true;
    bool m_saving = false;                     // the progress bar shows the save
    std::pair<int, int> m_progressRange{0, 100}; // the walk's range of the bar
};

// The about box: the program's name and version and a legal notice.
class CAboutDlg : public platform::ui::CDialog {
public:
    CAboutDlg();
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::CDataExchange& dx) override;

    platform::ui::CControl m_nameVersion;
    platform::ui::CControl m_legalNotice;
};

// The log's first line and the about box's line: "KtHxmExport Version <version>".
std::string ExporterNameAndVersion();
// The suite's version text from the base library, and the same with ',' as '.' and no blanks.
std::string GetExporterVersionText();
std::string NormalizeVersionText(const std::string& text);
// The export file name proposed for a project file: in the last path component, every ".ktp"
// becomes ".hxm" and then every ".KTP" becomes ".HXM" (other cases stay).
std::string ProposeExportFileName(const std::string& projectFile);
// Dispatches every waiting message of the user-interface thread and returns.
void PumpMessages();
