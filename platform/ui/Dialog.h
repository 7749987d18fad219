#pragma once
// Dialogs: a dialog is described by a template (caption, size and controls in dialog units) and
// holds the state of its controls by id: text, enabled, visible, check state, list entries,
// progress range and position, focus. Program code works on that state only (through the
// control handles or by id); a front end (FrontEnd.h) shows it, either as a real window or as a
// script that prints it, and turns the user's actions into the dialog's handlers.
#include "platform/win/MessageBox.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

enum class ControlKind {
    Bitmap,        // decoration
    Icon,          // the program icon
    GroupBox,      // frame with a title
    Static,        // text
    Edit,          // one line of input
    PushButton,
    DefPushButton, // the button that Enter presses
    CheckBox,      // automatic check box: a click toggles it
    ListBox,
    ProgressBar,
};

// Style bits of a control template.
constexpr unsigned kStyleDisabled = 0x1;
constexpr unsigned kStyleHidden = 0x2;
constexpr unsigned kStyleMultiLine = 0x4; // wrapping label (check boxes, static texts)
constexpr unsigned kStyleSunken = 0x8;

constexpr int kNoId = -1; // controls that the program never addresses

// The two standard command ids are the button results of the message boxes.
using platform::win::IDCANCEL;
using platform::win::IDOK;

struct ControlTemplate {
    int id = kNoId;
    ControlKind kind = ControlKind::Static;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string text;
    unsigned style = 0;
};

struct DialogTemplate {
    std::string caption;
    int cx = 0, cy = 0; // dialog units
    std::vector<ControlTemplate> controls;
};

struct ControlState {
    ControlTemplate tmpl;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int check = 0; // check boxes: 0 off, 1 on
    std::vector<std::string> items; // list boxes
    int curSel = -1;
    int rangeLower = 0, rangeUpper = 100, pos = 0; // progress bars
};

struct SystemMenuItem {
    unsigned id = 0; // 0 for a separator
    std::string text;
};

// What a front end is told when the program changes a control.
class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void ControlChanged(int id) = 0;                             // text, enable, show ...
    virtual void ListItemAdded(int id, const std::string& text) = 0;     // after the entry exists
    virtual void FocusChanged(int id) = 0;
};

class CDataExchange;

class CDialog {
public:
    explicit CDialog(DialogTemplate tmpl);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Shows the dialog through the current front end and returns when it ends: the value passed
    // to EndDialog, or -1 when no front end can show it.
    int DoModal();
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    bool IsOpen() const { return m_open; }

    // Data exchange: false moves the fields into the controls, true takes the controls' contents
    // into the fields.
    bool UpdateData(bool saveAndValidate = true);

    // Overridables.
    virtual bool OnInitDialog();            // default: UpdateData(false); returns true
    virtual void DoDataExchange(CDataExchange& dx);
    virtual void OnCommand(int id);         // a click; default: IDOK -> OnOK, IDCANCEL -> OnCancel
    virtual void OnOK();                    // default: UpdateData(true), EndDialog(IDOK)
    virtual void OnCancel();                // default: EndDialog(IDCANCEL)
    virtual void OnPaint();                 // the window was painted (the first time: it is visible)
    virtual void OnSysCommand(unsigned id); // an item of the system menu
    virtual void PostNcDestroy();           // the window is gone

    // The close box and the escape key: the cancel command.
    void Close() { OnCommand(IDCANCEL); }

    // The system menu: the front ends show these items after their own.
    void AppendSystemMenuSeparator();
    void AppendSystemMenuItem(unsigned id, std::string text);
    const std::vector<SystemMenuItem>& SystemMenu() const { return m_systemMenu; }

    // Controls by id. Asking for an id the dialog does not have is a programming error: reads
    // give empty values and writes do nothing.
    bool HasControl(int id) const { return Find(id) != nullptr; }
    const ControlState* Control(int id) const { return Find(id); }
    const std::vector<ControlState>& Controls() const { return m_controls; }
    const DialogTemplate& Template() const { return m_template; }

    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    bool IsDlgItemEnabled(int id) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemVisible(int id) const;
    void ShowDlgItem(int id, bool show);
    int IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, int check);
    int ListAddString(int id, std::string text); // index of the new entry, -1 without the list
    int ListGetCount(int id) const;
    int ListGetCurSel(int id) const;
    int ListSetCurSel(int id, int index);        // -1 selects nothing; returns -1 when out of range
    std::string ListGetText(int id, int index) const;
    void ListResetContent(int id);
    void ProgressSetRange(int id, int lower, int upper);
    void ProgressSetPos(int id, int pos);
    int ProgressGetPos(int id) const;
    void GotoDlgCtrl(int id);
    int FocusId() const { return m_focus; }

    // For front ends: start and end of the window, and input that comes from the user (it changes
    // the state without telling the view again).
    void BeginModal(DialogView* view);
    void EndModal();
    void UserSetText(int id, std::string text);
    void UserSetCheck(int id, int check);
    DialogView* View() const { return m_view; }
    int Result() const { return m_result; }

private:
    ControlState* Find(int id);
    const ControlState* Find(int id) const;
    void Changed(int id);

    DialogTemplate m_template;
    std::vector<ControlState> m_controls;
    std::vector<SystemMenuItem> m_systemMenu;
    DialogView* m_view = nullptr;
    int m_focus = kNoId;
    int m_result = 0;
    bool m_ended = false;
    bool m_open = false;
};

// Handles of one control of a dialog (the dialog keeps the state). A handle is bound by
// DDX_Control; an unbound handle does nothing.
class CControl {
public:
    void Bind(CDialog* dialog, int id)
    {
        m_dialog = dialog;
        m_id = id;
    }
    bool IsBound() const { return m_dialog != nullptr; }
    int GetDlgCtrlID() const { return m_id; }
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void SetWindowText(std::string_view text);
    std::string GetWindowText() const;
    void SetFocus();

protected:
    CDialog* m_dialog = nullptr;
    int m_id = kNoId;
};

class CButton : public CControl {
public:
    void SetCheck(int check);
    int GetCheck() const;
};

class CEdit : public CControl {};

class CListBox : public CControl {
public:
    int AddString(std::string text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    void ResetContent();
};

class CProgressCtrl : public CControl {
public:
    void SetRange32(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const;
};

class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate)
        : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog& Dialog() const { return m_dialog; }
    bool SaveAndValidate() const { return m_bSaveAndValidate; }

private:
    CDialog& m_dialog;
    bool m_bSaveAndValidate;
};

void DDX_Control(CDataExchange& dx, int id, CControl& control);
void DDX_Text(CDataExchange& dx, int id, std::string& value);
void DDX_Check(CDataExchange& dx, int id, int& value);

// Dialog units to pixels for the dialog font of 8 points (6 x 13 pixels per 4 x 8 units).
constexpr int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

} // namespace platform::ui
