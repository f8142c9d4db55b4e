/*
 * Runs two lists on the process pages: a list box of the processes now running, refreshed on every
 * activation, and a list view of chosen names that are added from selections, typed in place, or
 * removed. An ended edit only records what is left to do in the m_afterEdit members and posts a
 * message. FinishEndedEdit then does it once, either from that message or from EndNameEdit when
 * the tester leaves the page first. Page completeness follows the name list: adding or accepting a
 * name sets it, and losing the last row clears it. BuildProcessNameArray turns the rows into the
 * SAFEARRAY a derived page hands on.
 */
#include "wizard/ProcessSelectionPP.h"

#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "com/ComBSTR.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/CString.h"
#if MENDPANE_EDITION == 8
#include "edition8/ProcessListNT4.h"
#include "subsystems/edition8_processes_ids.h"
#endif

namespace {

// Posted by the end of an in-place edit, so that what follows (a message, a new editor, removing the row)
// runs after the list view has finished with its editor.
constexpr UINT kAfterLabelEditMessage = WM_APP + 0x107;

// Closes a ToolHelp snapshot when the scope ends, so every return from the enumeration releases
// it; copying is deleted so the handle is closed only once.
struct SnapshotHandle {
    HANDLE handle;
    explicit SnapshotHandle(HANDLE h) : handle(h) {}
    ~SnapshotHandle()
    {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    SnapshotHandle(const SnapshotHandle&) = delete;
    SnapshotHandle& operator=(const SnapshotHandle&) = delete;
};

} // namespace

BEGIN_MESSAGE_MAP(ProcessSelectionPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_ADD_SELECTED_PROCESSES, OnAddSelected)
    ON_LBN_DBLCLK(IDC_WIZ_RUNNING_PROCESSES, OnAddSelected)
    ON_BN_CLICKED(IDC_WIZ_NEW_PROCESS, OnNewProcess)
    ON_BN_CLICKED(IDC_WIZ_REMOVE_PROCESS, OnRemoveProcess)
    ON_NOTIFY(LVN_KEYDOWN, IDC_WIZ_PROCESS_NAMES, OnNameListKeyDown)
    ON_NOTIFY(LVN_ENDLABELEDITW, IDC_WIZ_PROCESS_NAMES, OnEndLabelEdit)
    ON_MESSAGE(kAfterLabelEditMessage, OnAfterLabelEdit)
END_MESSAGE_MAP()

ProcessSelectionPP::ProcessSelectionPP(UINT templateId, UINT /*unused*/) : WizardPPBase(templateId, kMiddlePage) {}

ProcessSelectionPP::~ProcessSelectionPP()
{
    // Releases the array from the last build, if any.
    if (m_nameArray) ::SafeArrayDestroy(m_nameArray);
    m_nameArray = nullptr;
}

BOOL ProcessSelectionPP::OnInitDialog()
{
    // The base's initialisation reads the controls, which binds the derived page's buttons.
    WizardPPBase::OnInitDialog();
    SendDlgItemMessage(IDC_WIZ_NEW_PROCESS, BM_SETIMAGE, IMAGE_ICON,
                       reinterpret_cast<LPARAM>(LoadSharedIcon(IDI_WIZ_NEW_PROCESS, 16)));
    SendDlgItemMessage(IDC_WIZ_REMOVE_PROCESS, BM_SETIMAGE, IMAGE_ICON,
                       reinterpret_cast<LPARAM>(LoadSharedIcon(IDI_WIZ_DELETE_OPERATION, 16)));
    // Both lists are subclassed here, after the base initialisation.
    m_nameList.SubclassDlgItem(IDC_WIZ_PROCESS_NAMES, this);
    m_runningList.SubclassDlgItem(IDC_WIZ_RUNNING_PROCESSES, this);
#if MENDPANE_EDITION == 8
    // Edition 8 chooses the listing by system version class; other editions always take a ToolHelp
    // snapshot.
    RefreshProcessList();
#else
    FillProcessList();
#endif
    if (m_nameList.m_hWnd) {
        // One column with an empty header, sized to the list, holds the names.
        m_nameList.InsertColumn(0, L"");
        m_nameList.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        m_nameList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    }
    return TRUE;
}

BOOL ProcessSelectionPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    // The running processes are current each time the page shows.
#if MENDPANE_EDITION == 8
    RefreshProcessList();
#else
    FillProcessList();
#endif
    return TRUE;
}

#if MENDPANE_EDITION == 8
void ProcessSelectionPP::RefreshProcessList()
{
    if (!m_runningList.m_hWnd) return;
    int versionClass = 0;
    // When the version class cannot be read, this returns before ResetContent, so the old entries
    // stay.
    if (!ProcessListVersionClass(&versionClass)) return;
    m_runningList.ResetContent();
    if (ChooseProcessListSource(versionClass) == ProcessListSource::NativeQuery)
        FillProcessListNT4();
    else
        FillProcessList();
}

void ProcessSelectionPP::FillProcessListNT4()
{
    std::vector<std::wstring> names;
    const HRESULT hr = ListProcessesNT4(ProcessListQuery(), names);
    // Both sources end in ShowRunningProcesses, so a failed listing is shown the same way.
    ShowRunningProcesses(hr, names);
}

void ProcessSelectionPP::FillProcessList()
{
    // Bound at run time: Windows NT 4 has none of the ToolHelp functions.
    std::vector<std::wstring> names;
    const HRESULT hr = ListProcessesToolHelp(names);
    ShowRunningProcesses(hr, names);
}

void ProcessSelectionPP::ShowRunningProcesses(HRESULT listed, const std::vector<std::wstring>& names)
{
    if (!m_runningList.m_hWnd) return;
    if (FAILED(listed)) {
        // An empty list would read as "nothing runs": say the list could not be read, and keep the notice
        // from being picked as a process name.
        CString notice;
        notice.LoadString(IDS_WIZ_PROCESS_LIST_UNREADABLE);
        m_runningList.AddString(notice);
        m_runningList.EnableWindow(FALSE);
        return;
    }
    // Re-enabled because an earlier failed read left the box disabled.
    m_runningList.EnableWindow(TRUE);
    for (const std::wstring& name : names) m_runningList.AddString(name.c_str());
}
#else
void ProcessSelectionPP::FillProcessList()
{
    if (!m_runningList.m_hWnd) return;
    // Cleared first, so the list stays empty when no snapshot can be taken.
    m_runningList.ResetContent();
    SnapshotHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.handle == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.handle, &entry); more; more = ::Process32NextW(snapshot.handle, &entry)) {
        // Forces a terminator in case the name fills the buffer.
        entry.szExeFile[MAX_PATH - 1] = L'\0';
        const wchar_t* name = entry.szExeFile;
        // Keeps the part after the last backslash, e.g. C:\Tools\app.exe gives app.exe; a bare
        // name stays as it is.
        if (const wchar_t* slash = wcsrchr(name, L'\\')) name = slash + 1;
        m_runningList.AddString(name);
    }
}
#endif

int ProcessSelectionPP::FindName(const wchar_t* text, int skipRow) const
{
    if (!m_nameList.m_hWnd) return -1;
    const int rows = m_nameList.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (row == skipRow) continue;
        CString name = m_nameList.GetItemText(row, 0);
        // Ordinal and case-insensitive, so "App.EXE" matches "app.exe"; a null text compares as
        // empty.
        if (::CompareStringOrdinal(name, -1, text ? text : L"", -1, TRUE) == CSTR_EQUAL) return row;
    }
    return -1;
}

void ProcessSelectionPP::SelectAndFocusRow(int row)
{
    m_nameList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_nameList.EnsureVisible(row, FALSE);
}

void ProcessSelectionPP::OnAddSelected()
{
    // A disabled running list holds no process names (edition 8 shows its notice there).
    if (!m_runningList.m_hWnd || !m_nameList.m_hWnd || !::IsWindowEnabled(m_runningList.m_hWnd)) return;
    const int count = m_runningList.GetSelCount();
    if (count <= 0) return;
    std::vector<int> selected(static_cast<size_t>(count));
    // LB_GETSELITEMS fills at most count indices and returns how many it wrote; the vector is cut
    // to that number.
    const int got = static_cast<int>(
        m_runningList.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data())));
    if (got <= 0) return;
    selected.resize(static_cast<size_t>(got));

    // Index -1 clears the selection of every row, so only rows added now end up selected.
    m_nameList.SetItemState(-1, 0, LVIS_SELECTED);
    for (int index : selected) {
        CString text;
        m_runningList.GetText(index, text);
        // Two running processes of one program give one row.
        if (FindName(text, -1) >= 0) continue;
        const int row = m_nameList.InsertItem(m_nameList.GetItemCount(), text);
        if (row >= 0) SelectAndFocusRow(row);
    }
    m_runningList.SetSel(-1, FALSE);
    // Set even when every pick was a duplicate, because those names are already rows.
    SetPageComplete(true);
    m_nameList.SetFocus();
}

void ProcessSelectionPP::OnNewProcess()
{
    if (!m_nameList.m_hWnd) return;
    const int row = m_nameList.InsertItem(m_nameList.GetItemCount(), L"");
    if (row < 0) return;
    m_nameList.SetFocus();
    // The empty row goes straight to editing; cancelling the edit removes it again through
    // FinishEndedEdit.
    m_nameList.EditLabel(row);
}

void ProcessSelectionPP::OnRemoveProcess()
{
    if (!m_nameList.m_hWnd) return;
    // Remembered so that the row taking its place is selected afterwards.
    const int first = m_nameList.GetNextItem(-1, LVNI_SELECTED);
    if (first < 0) return;
    // The search restarts from -1 after each delete because later rows move up; e.g. with rows 0
    // to 4 and rows 1 and 3 selected, row 1 goes, old row 3 is now row 2 and goes, and row 1 of
    // the three left is selected.
    for (int row = m_nameList.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_nameList.GetNextItem(-1, LVNI_SELECTED))
        if (!m_nameList.DeleteItem(row)) break;
    const int rows = m_nameList.GetItemCount();
    if (rows == 0) {
        SetPageComplete(false);
    } else {
        SelectAndFocusRow(first < rows ? first : rows - 1);
    }
    m_nameList.SetFocus();
}

void ProcessSelectionPP::OnNameListKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The Delete key removes the selected rows as the remove button does.
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) OnRemoveProcess();
}

// The nonzero test is needed because wcschr finds the string's terminator when asked for L'\0'.
bool ProcessSelectionPP::IsRefusedCharacter(wchar_t c) { return c && wcschr(L"\\/:*?\"<>|", c) != nullptr; }

std::wstring ProcessSelectionPP::TrimName(const wchar_t* text)
{
    std::wstring name = text ? text : L"";
    // Trims space, tab, CR, LF, VT and FF, e.g. "  app.exe\t" gives "app.exe"; inner blanks stay.
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; };
    size_t start = 0;
    while (start < name.size() && blank(name[start])) ++start;
    size_t end = name.size();
    while (end > start && blank(name[end - 1])) --end;
    return name.substr(start, end - start);
}

UINT ProcessSelectionPP::CheckTypedName(const std::wstring& trimmed, int row) const
{
    // Checks run in this order, and the first that fails gives the message.
    if (trimmed.empty()) return IDS_WIZ_PROCESS_NAME_EMPTY;
    if (std::any_of(trimmed.begin(), trimmed.end(), IsRefusedCharacter)) return IDS_WIZ_PROCESS_BAD_CHARS;
    if (FindName(trimmed.c_str(), row) >= 0) return IDS_WIZ_PROCESS_EXISTS;
    return 0;
}

void ProcessSelectionPP::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    // The list view never takes the label itself: the page sets the row's text.
    *result = 0;
    const auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    const int row = info->item.iItem;
    if (row < 0 || !m_nameList.m_hWnd) return;
    CString old = m_nameList.GetItemText(row, 0);

    m_afterEditRow = row;
    // A null pszText means the edit was cancelled.
    if (!info->item.pszText) {
        // Cancelled: a row that never had a name goes.
        m_afterEdit = old.IsEmpty() ? AfterEdit::kRemoveRow : AfterEdit::kNone;
    } else if (!old.IsEmpty() && wcscmp(info->item.pszText, old) == 0) {
        m_afterEdit = AfterEdit::kNone;
    } else {
        m_afterEditText = TrimName(info->item.pszText);
        m_afterEditMessage = CheckTypedName(m_afterEditText, row);
        if (m_afterEditMessage == 0) {
            // Only accepted text reaches the row, and in its trimmed form.
            m_nameList.SetItemText(row, 0, m_afterEditText.c_str());
            m_afterEdit = AfterEdit::kAccepted;
        } else {
            // A refused name leaves the row's old text in place.
            m_afterEdit = AfterEdit::kRefused;
        }
    }
    m_afterEditPending = true;
    // Posted so that a message box, a new editor or a row removal waits until the list view has
    // finished with its editor.
    PostMessage(kAfterLabelEditMessage);
}

LRESULT ProcessSelectionPP::OnAfterLabelEdit(WPARAM, LPARAM)
{
    FinishEndedEdit();
    return 0;
}

bool ProcessSelectionPP::FinishEndedEdit()
{
    if (!m_afterEditPending) return true;
    // Cleared first, so the work runs once, whichever of the posted message and EndNameEdit comes
    // first.
    m_afterEditPending = false;
    const AfterEdit what = m_afterEdit;
    const int row = m_afterEditRow;
    m_afterEdit = AfterEdit::kNone;
    if (!m_nameList.m_hWnd) return true;
    m_nameList.SetFocus();
    // The row may have gone since the edit ended, and then nothing is done.
    if (row < 0 || row >= m_nameList.GetItemCount()) return true;
    switch (what) {
    case AfterEdit::kNone:
        break;
    case AfterEdit::kRemoveRow:
        m_nameList.DeleteItem(row);
        if (m_nameList.GetItemCount() == 0) SetPageComplete(false);
        break;
    case AfterEdit::kAccepted:
        SetPageComplete(true);
        SelectAndFocusRow(row);
        break;
    case AfterEdit::kRefused: {
        CString text, caption;
        text.LoadString(m_afterEditMessage);
        caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
        MessageBox(text, caption, MB_OK);
        // The tester corrects what was typed.
        m_nameList.SetFocus();
        // The editor reopens on the same row so the tester can correct the typed text.
        HWND editor = m_nameList.EditLabel(row);
        if (!editor) {
            // No editor to correct it in: a row that never had a name does not stay behind empty.
            if (m_nameList.GetItemText(row, 0).IsEmpty()) {
                m_nameList.DeleteItem(row);
                if (m_nameList.GetItemCount() == 0) SetPageComplete(false);
            }
            return false;
        }
        ::SetWindowTextW(editor, m_afterEditText.c_str());
        ::SendMessageW(editor, EM_SETSEL, 0, -1);
        m_nameList.EnsureVisible(row, FALSE);
        return false;
    }
    }
    return true;
}

bool ProcessSelectionPP::EndNameEdit()
{
    if (!m_nameList.m_hWnd) return true;
    // Next pressed without moving the focus (through the sheet, or a mnemonic that does not click the button)
    // finds the editor still open. The list view ends it with the typed text when it loses the focus, and
    // reports it before SetFocus returns.
    if (m_nameList.GetEditControl()) m_nameList.SetFocus();
    return FinishEndedEdit();
}

LRESULT ProcessSelectionPP::OnWizardBack()
{
    // A refused typed name keeps the tester on the page.
    if (!EndNameEdit()) return -1;
    return WizardPPBase::OnWizardBack();
}

bool ProcessSelectionPP::BuildProcessNameArray()
{
    // The earlier array is destroyed first, so any failure below leaves m_nameArray null.
    if (m_nameArray) ::SafeArrayDestroy(m_nameArray);
    m_nameArray = nullptr;
    if (!m_nameList.m_hWnd) return false;
    const int rows = m_nameList.GetItemCount();
    if (rows <= 0) return false;
    // Lower bound 0, so each element's index equals its row.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(rows));
    if (!array) return false;
    for (LONG row = 0; row < rows; ++row) {
        CString text = m_nameList.GetItemText(row, 0);
        // Rows get their text only once it passed the checks; a row without one is no process name.
        if (text.IsEmpty()) {
            ::SafeArrayDestroy(array);
            return false;
        }
        // The wrapper frees its own copy when the loop step ends.
        CComBSTR name(static_cast<const wchar_t*>(text));
        // SafeArrayPutElement copies the string.
        if (FAILED(::SafeArrayPutElement(array, &row, name.m_str))) {
            ::SafeArrayDestroy(array);
            return false;
        }
    }
    m_nameArray = array;
    return true;
}
