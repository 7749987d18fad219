/*
 * Keeps the state of a dialog's controls in memory, built from its template, and reports changes
 * to the view if one is attached. DoModal hands the dialog to the current front end; BeginModal
 * rebuilds the state and attaches a view, EndDialog records the result, and EndModal detaches the
 * view. Setters for the program notify the view, while the UserSet methods only store. Control
 * handles hold a dialog pointer and an id and forward each call to the dialog, and the DDX
 * functions copy values between variables and controls in the direction UpdateData chose.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/FrontEnd.h"

#include <algorithm>

namespace platform::ui {

CDialog::CDialog(DialogTemplate tmpl) : m_template(std::move(tmpl))
{
    // Builds the controls without a view, so that they can be read and set before the dialog runs.
    // BeginModal also marks the dialog open, which is undone next.
    BeginModal(nullptr);
    m_open = false;
}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    return CurrentFrontEnd().RunModal(*this);
}

// Only records the end; the view stays attached until EndModal, and code after this call still
// runs with the dialog's controls in place.
void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
}

void CDialog::BeginModal(DialogView* view)
{
    // Everything set since the last build is dropped and the template's values return. Pointers
    // obtained from Find are invalid from here on.
    m_controls.clear();
    m_controls.reserve(m_template.controls.size());
    for (const ControlTemplate& tmpl : m_template.controls) {
        ControlState state;
        state.tmpl = tmpl;
        state.text = tmpl.text;
        state.enabled = (tmpl.style & kStyleDisabled) == 0;
        state.visible = (tmpl.style & kStyleHidden) == 0;
        m_controls.push_back(std::move(state));
    }
    m_systemMenu.clear();
    m_view = view;
    m_focus = kNoId;
    // The result and the end flag of an earlier run must not carry over when the same object is
    // shown again.
    m_result = 0;
    m_ended = false;
    m_open = true;
}

void CDialog::EndModal()
{
    m_view = nullptr;
    m_open = false;
    // Comes last, so that an override finds the dialog already detached and closed, and no member
    // is touched after it.
    PostNcDestroy();
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    // The flag sets the direction: true copies from the controls into the variables, false from
    // the variables into the controls.
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

bool CDialog::OnInitDialog()
{
    // Fills the controls from the variables and also binds handles named in DDX_Control. An
    // override that uses such handles needs this exchange first.
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange&) {}

void CDialog::OnCommand(int id)
{
    // Other ids are ignored here; a derived dialog handles its own and passes the rest on for OK
    // and Cancel to work.
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void CDialog::OnOK()
{
    // Must precede EndDialog so that the variables hold the user's input when the dialog ends.
    // OnCancel skips this step, which leaves them as they were.
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnPaint() {}

void CDialog::OnSysCommand(unsigned) {}

void CDialog::PostNcDestroy() {}

void CDialog::AppendSystemMenuSeparator()
{
    // A separator is an entry with id 0 and an empty text.
    m_systemMenu.push_back({0, {}});
}

void CDialog::AppendSystemMenuItem(unsigned id, std::string text)
{
    m_systemMenu.push_back({id, std::move(text)});
}

// Returns the first control with the id, so a later duplicate cannot be reached. kNoId finds
// nothing, even if a template entry carries it. The pointer refers into m_controls and lasts until
// BeginModal rebuilds that list.
ControlState* CDialog::Find(int id)
{
    if (id == kNoId)
        return nullptr;
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [id](const ControlState& c) { return c.tmpl.id == id; });
    return it == m_controls.end() ? nullptr : &*it;
}

const ControlState* CDialog::Find(int id) const
{
    // Shares the search above, which changes nothing; the result becomes const again on return.
    return const_cast<CDialog*>(this)->Find(id);
}

// Without a view the new state is just kept.
void CDialog::Changed(int id)
{
    if (m_view != nullptr)
        m_view->ControlChanged(id);
}

std::string CDialog::GetDlgItemText(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr ? c->text : std::string();
}

void CDialog::SetDlgItemText(int id, std::string_view text)
{
    ControlState* c = Find(id);
    // An unknown id is ignored, and an equal text causes no notification. The other setters with
    // such a test work the same way.
    if (c == nullptr || c->text == text)
        return;
    c->text.assign(text);
    Changed(id);
}

bool CDialog::IsDlgItemEnabled(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr && c->enabled;
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    ControlState* c = Find(id);
    if (c == nullptr || c->enabled == enable)
        return;
    c->enabled = enable;
    Changed(id);
}

bool CDialog::IsDlgItemVisible(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr && c->visible;
}

void CDialog::ShowDlgItem(int id, bool show)
{
    ControlState* c = Find(id);
    if (c == nullptr || c->visible == show)
        return;
    c->visible = show;
    Changed(id);
}

int CDialog::IsDlgButtonChecked(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr ? c->check : 0;
}

void CDialog::CheckDlgButton(int id, int check)
{
    ControlState* c = Find(id);
    if (c == nullptr || c->check == check)
        return;
    c->check = check;
    Changed(id);
}

int CDialog::ListAddString(int id, std::string text)
{
    ControlState* c = Find(id);
    if (c == nullptr)
        return -1;
    c->items.push_back(std::move(text));
    const int index = static_cast<int>(c->items.size()) - 1;
    // Passes the view the new item alone instead of reporting the whole control as changed.
    // Appending moves no earlier item, so the current selection stays correct.
    if (m_view != nullptr)
        m_view->ListItemAdded(id, c->items.back());
    return index;
}

int CDialog::ListGetCount(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr ? static_cast<int>(c->items.size()) : 0;
}

int CDialog::ListGetCurSel(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr ? c->curSel : -1;
}

int CDialog::ListSetCurSel(int id, int index)
{
    ControlState* c = Find(id);
    if (c == nullptr)
        return -1;
    // An index out of range clears the selection: with three items, 3 is stored and returned as
    // -1.
    const bool valid = index >= 0 && index < static_cast<int>(c->items.size());
    const int selection = valid ? index : -1;
    if (c->curSel != selection) {
        c->curSel = selection;
        Changed(id);
    }
    return valid ? index : -1;
}

std::string CDialog::ListGetText(int id, int index) const
{
    const ControlState* c = Find(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size()))
        return {};
    return c->items[static_cast<size_t>(index)];
}

void CDialog::ListResetContent(int id)
{
    ControlState* c = Find(id);
    if (c == nullptr)
        return;
    c->items.clear();
    // The old index would point at an item that no longer exists.
    c->curSel = -1;
    Changed(id);
}

void CDialog::ProgressSetRange(int id, int lower, int upper)
{
    ControlState* c = Find(id);
    if (c == nullptr)
        return;
    c->rangeLower = lower;
    c->rangeUpper = upper;
    // std::clamp needs its lower bound first, and a range may be given reversed: 100 to 0 still
    // clamps to 0..100. A position of 150 becomes 100 when the range changes to 0..100.
    c->pos = std::clamp(c->pos, std::min(lower, upper), std::max(lower, upper));
    Changed(id);
}

void CDialog::ProgressSetPos(int id, int pos)
{
    ControlState* c = Find(id);
    if (c == nullptr)
        return;
    // Clamped before the comparison, so asking for 120 when a 0..100 bar already stands at 100
    // notifies nobody.
    pos = std::clamp(pos, std::min(c->rangeLower, c->rangeUpper), std::max(c->rangeLower, c->rangeUpper));
    if (c->pos == pos)
        return;
    c->pos = pos;
    Changed(id);
}

int CDialog::ProgressGetPos(int id) const
{
    const ControlState* c = Find(id);
    return c != nullptr ? c->pos : 0;
}

void CDialog::GotoDlgCtrl(int id)
{
    // An id without a control leaves the focus unchanged.
    if (Find(id) == nullptr)
        return;
    m_focus = id;
    if (m_view != nullptr)
        m_view->FocusChanged(id);
}

// Unlike SetDlgItemText, stores without calling Changed, so input that came from the view is not
// echoed back to it.
void CDialog::UserSetText(int id, std::string text)
{
    if (ControlState* c = Find(id))
        c->text = std::move(text);
}

void CDialog::UserSetCheck(int id, int check)
{
    if (ControlState* c = Find(id))
        c->check = check;
}

// Control handles.

void CControl::EnableWindow(bool enable)
{
    // A handle has no dialog until it is bound. Until then calls that change something do nothing,
    // and queries give false, 0, -1 or an empty text.
    if (m_dialog)
        m_dialog->EnableDlgItem(m_id, enable);
}

bool CControl::IsWindowEnabled() const
{
    return m_dialog && m_dialog->IsDlgItemEnabled(m_id);
}

void CControl::ShowWindow(bool show)
{
    if (m_dialog)
        m_dialog->ShowDlgItem(m_id, show);
}

bool CControl::IsWindowVisible() const
{
    return m_dialog && m_dialog->IsDlgItemVisible(m_id);
}

void CControl::SetWindowText(std::string_view text)
{
    if (m_dialog)
        m_dialog->SetDlgItemText(m_id, text);
}

std::string CControl::GetWindowText() const
{
    return m_dialog ? m_dialog->GetDlgItemText(m_id) : std::string();
}

void CControl::SetFocus()
{
    if (m_dialog)
        m_dialog->GotoDlgCtrl(m_id);
}

void CButton::SetCheck(int check)
{
    if (m_dialog)
        m_dialog->CheckDlgButton(m_id, check);
}

int CButton::GetCheck() const
{
    return m_dialog ? m_dialog->IsDlgButtonChecked(m_id) : 0;
}

int CListBox::AddString(std::string text)
{
    // -1 stands both for an unbound handle and for a dialog without this control.
    return m_dialog ? m_dialog->ListAddString(m_id, std::move(text)) : -1;
}

int CListBox::GetCount() const
{
    return m_dialog ? m_dialog->ListGetCount(m_id) : 0;
}

int CListBox::GetCurSel() const
{
    return m_dialog ? m_dialog->ListGetCurSel(m_id) : -1;
}

int CListBox::SetCurSel(int index)
{
    return m_dialog ? m_dialog->ListSetCurSel(m_id, index) : -1;
}

std::string CListBox::GetText(int index) const
{
    return m_dialog ? m_dialog->ListGetText(m_id, index) : std::string();
}

void CListBox::ResetContent()
{
    if (m_dialog)
        m_dialog->ListResetContent(m_id);
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (m_dialog)
        m_dialog->ProgressSetRange(m_id, lower, upper);
}

void CProgressCtrl::SetPos(int pos)
{
    if (m_dialog)
        m_dialog->ProgressSetPos(m_id, pos);
}

int CProgressCtrl::GetPos() const
{
    return m_dialog ? m_dialog->ProgressGetPos(m_id) : 0;
}

// Data exchange.

void DDX_Control(CDataExchange& dx, int id, CControl& control)
{
    // Binds in either direction of the exchange, but only once: later exchanges keep the first
    // binding. A handle whose id is not in the dialog stays unbound.
    if (!control.IsBound() && dx.Dialog().HasControl(id))
        control.Bind(&dx.Dialog(), id);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value)
{
    // When the dialog has no such control, saving stores an empty string in value, and loading
    // does nothing.
    if (dx.SaveAndValidate())
        value = dx.Dialog().GetDlgItemText(id);
    else
        dx.Dialog().SetDlgItemText(id, value);
}

void DDX_Check(CDataExchange& dx, int id, int& value)
{
    // The check state is copied as a number, not reduced to true or false; saving from an unknown
    // id gives 0.
    if (dx.SaveAndValidate())
        value = dx.Dialog().IsDlgButtonChecked(id);
    else
        dx.Dialog().CheckDlgButton(id, value);
}

} // namespace platform::ui
