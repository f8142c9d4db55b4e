/*
 * Drives the Add Recovery Scenario dialog. OnInitDialog gives the list its rack and fills the
 * recent-files combo from the test options' registry path. A file picked by browsing or from the
 * combo goes through ShowFile, which loads its rows and enables OK only when the load succeeded
 * with at least one row. m_filePath is set only after ShowFile succeeds and is emptied when it
 * fails, so OnOK, which needs both the path and a selection, never confirms rows under another
 * file's name.
 */
#include "management/AddScenDlg.h"

#include <commctrl.h>

#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "management/ScenarioListString.h"
#include "shared/BstrString.h"
#include "shared/Help.h"
#include "shared/HostServices.h"
#include "subsystems/management_ids.h"

namespace {
const wchar_t kHelpTopic[] = L"Und_Add_Recovery_Scenario_Dialog_Box.htm";
// Passed to LoadFromRegistry as the number of recent-file entries the combo reads.
constexpr UINT kRecentFiles = 4;

// Gives an empty string when the id has no string resource; callers test IsEmpty before replacing
// a default text.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(AddScenDlg, CDialog)
    ON_BN_CLICKED(IDC_ADD_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_ADD_HELP, OnHelp)
    ON_NOTIFY(NM_DBLCLK, IDC_ADD_LIST, OnListDblClk)
    ON_CONTROL_RESULT(MRUCN_VALIDATE, IDC_ADD_RECENT, OnRecentFileChosen)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_ADD_LIST, OnItemChanged)
#if MENDPANE_EDITION == 11
    ON_WM_HELPINFO()
#endif
END_MESSAGE_MAP()

AddScenDlg::AddScenDlg() : CDialog(IDD_ADD_SCENARIO, nullptr) {}

AddScenDlg::~AddScenDlg() = default;

void AddScenDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDC_ADD_LIST, m_list);
    DDX_Control(dx, IDC_ADD_RECENT, m_recent);
    // m_recentIndex follows the combo's current selection and is -1 when nothing is selected.
    DDX_CBIndex(dx, IDC_ADD_RECENT, m_recentIndex);
}

BOOL AddScenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // SetRack must come before DoModal; without a rack the dialog shows with an empty list and no
    // recent files.
    if (!m_rack) return TRUE;

    m_list.SetRack(m_rack);
    m_list.Initialize();
    // OK starts disabled because nothing can be confirmed until a file's rows are shown.
    m_ok.EnableWindow(FALSE);

#if MENDPANE_EDITION != 8
    if (m_locateMode) {
        CString title = LoadText(IDS_LOCATE_TITLE);
        if (!title.IsEmpty()) SetWindowText(title);
        // LVS_SINGLESEL allows only one selected row, so locate mode hands over a single selected
        // name.
        m_list.ModifyStyle(0, LVS_SINGLESEL);
        CString ok = LoadText(IDS_LOCATE_OK);
        if (!ok.IsEmpty()) m_ok.SetWindowText(ok);
    }
#endif

    if (m_browse.SubclassDlgItem(IDC_ADD_BROWSE, this)) m_browse.SetToolTipText(LoadText(IDS_BROWSE));

    CComPtr<IUnknown> unknown;
    // Without the test options the combo stays empty; returning FALSE keeps Windows from setting
    // the default focus.
    if (FAILED(m_rack->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown)) ||
        !unknown)
        return FALSE;
    CComQIPtr<ITestOptions> options(unknown.p);
    CComBSTR registryPath;
    // An empty registry path leaves the combo empty instead of reading a key named only by the
    // ReplayRecovery part.
    if (options && SUCCEEDED(options->GetRegistryPath(&registryPath)) && registryPath.Length() > 0) {
        CString key(registryPath.m_str);
        key += L"\\";
        key += SettingsKey::ReplayRecovery.m_str;
        // The first entry is selected only when loading succeeded.
        if (m_recent.LoadFromRegistry(HKEY_CURRENT_USER, key, SettingsKey::RecoverySettingsMRU, kRecentFiles))
            m_recent.SetCurSel(0);
    }
    return TRUE;
}

bool AddScenDlg::ShowFile(const wchar_t* openPath, const wchar_t* shownPath)
{
    // For a file with rows, the first row is selected and focused so that OK confirms it at once;
    // an opened file with no rows leaves OK disabled.
    if (SUCCEEDED(m_list.OpenFile(openPath))) {
        if (m_list.GetItemCount() > 0) {
            m_list.SetFocus();
            m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_ok.EnableWindow(TRUE);
        } else {
            m_ok.EnableWindow(FALSE);
        }
        return true;
    }
    // Never leave the rows of one file under the name of another.
    m_list.DeleteAllItems();
    m_ok.EnableWindow(FALSE);
    m_filePath.Empty();
    CString text;
    // The message text is a format pattern taking one string; a null shownPath is formatted as an
    // empty name.
    text.Format(LoadText(IDS_FILE_NOT_FOUND), shownPath ? shownPath : L"");
    MessageBox(text, LoadText(IDS_MGR_CAPTION), MB_OK);
    return false;
}

void AddScenDlg::OnBrowse()
{
    CBstrString filter;
    filter.LoadModuleString(IDS_SCENARIO_FILE_FILTER);
    CComBSTR chosen;
#if MENDPANE_EDITION == 11
    // The three editions pass the same first nine arguments, and editions 10 and 11 add more; only
    // edition 11 passes this window's handle.
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, &chosen, 1, 1, GetZBKMode() == 0 ? 1 : 0, L"", L"", L"", 1, 1,
                                        nullptr, 0, m_hWnd);
#elif MENDPANE_EDITION == 10
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, &chosen, 1, 1, GetZBKMode() == 0 ? 1 : 0, L"", L"", L"", 1, 1,
                                        nullptr);
#else
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, &chosen, 1, 1, GetZBKMode() == 0 ? 1 : 0, L"", L"", L"");
#endif
    // Any result other than S_OK, including success codes such as S_FALSE, and any empty choice
    // leave the dialog as it was.
    if (hr != S_OK || chosen.Length() == 0) return;

    CComBSTR path = chosen;
#if MENDPANE_EDITION != 8
    CComBSTR relative;
    // path is what gets opened: the relative form when MakeRelativePath gives a non-empty one,
    // otherwise the full chosen path.
    if (SUCCEEDED(MakeRelativePath(chosen, &relative)) && relative.Length() > 0) path = relative;
#endif
    CComBSTR resolved;
    // file is the name that is shown, stored and added to the recent list: the resolved form of
    // path when resolution gives a non-empty one, otherwise path itself.
    CComBSTR file = SUCCEEDED(ResolveScenarioPath(path, &resolved)) && resolved.Length() > 0 ? resolved : path;
    if (!ShowFile(path, file)) return;
    m_filePath = file;
    // Only a file that opened reaches the recent list.
    m_recent.AddString(file);
}

LRESULT AddScenDlg::OnRecentFileChosen()
{
    UpdateData(TRUE);
    CString shown;
    m_recent.GetWindowText(shown);
    CComBSTR open(shown.GetString());
#if MENDPANE_EDITION != 8
    CComBSTR converted;
    // Outside edition 8 the converted path is opened when conversion gives one; the error message
    // and m_filePath keep the text as the combo shows it.
    if (SUCCEEDED(ConvertScenarioPath(&converted, shown, 0)) && converted.Length() > 0) open = converted;
#endif
    if (!ShowFile(open, shown)) return 0; // the combo lets the entry go
    m_filePath = shown.GetString();
    return 1;
}

void AddScenDlg::OnItemChanged(NMHDR* header, LRESULT* result)
{
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only state changes matter here; OK follows whether any row is selected, so deselecting every
    // row disables it again.
    if (change->uChanged & LVIF_STATE) m_ok.EnableWindow(m_list.GetSelectedCount() > 0);
    *result = 0;
}

void AddScenDlg::OnListDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    // A double-click confirms through OnOK's checks, so it does nothing on an empty list, without
    // a selection or without a file.
    OnOK();
}

void AddScenDlg::OnOK()
{
    const int rows = m_list.GetItemCount();
    // GetNextItem returns -1 when no row is selected, which covers a selection count that is out
    // of step with the rows.
    if (rows <= 0 || m_list.GetSelectedCount() <= 0 || m_list.GetNextItem(-1, LVNI_SELECTED) < 0) return;
    if (m_filePath.Length() == 0) return; // nothing confirmed without the file the rows came from
    std::vector<CComBSTR> all, selected;
    // all gets every row's first-column text in list order; selected gets the selected rows' texts
    // in the same order.
    for (int row = 0; row < rows; ++row) {
        CString text = m_list.GetItemText(row, 0);
        all.emplace_back(text.GetString());
        if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) selected.emplace_back(text.GetString());
    }
    // The public vectors are replaced only after the whole list has been read, and names from an
    // earlier OK are dropped.
    m_allNames.swap(all);
    m_selectedNames.swap(selected);
    EndDialog(IDOK);
}

void AddScenDlg::OnHelp()
{
    ShowHelpTopic(m_hWnd, kHelpTopic, nullptr);
}

// Mapped only in edition 11: F1 opens the same topic as the Help button, and TRUE marks the
// message as handled.
BOOL AddScenDlg::OnHelpInfo(HELPINFO*)
{
    OnHelp();
    return TRUE;
}
