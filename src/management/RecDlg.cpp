/*
 * Implements PendingAssociations, lists of scenario and name pairs for the current and default
 * associations, together with RecDlg, the recovery scenario manager dialog. OnInitDialog suspends
 * an active recorder, sets up the icon buttons and menus, takes the template's client size as the
 * minimum, and creates and opens an empty repository. Scenario commands read the selected row's
 * name, act on m_repository, set m_modified, keep both pending lists in step with renames and
 * deletions, then refill the sorted list and reselect a row by name. Cancel, the close box and the
 * Close button all lead to OnCloseManager; the destructor resumes the recorder and drops the
 * pending pairs however the dialog ended.
 */
#include "management/RecDlg.h"

#include <commctrl.h>

#include <cwchar>

#include "Mendpane.h"
#include "com/ComError.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "management/ScenarioPropertiesPS.h"
#include "shared/Help.h"
#include "shared/WindowUtils.h"
#include "subsystems/management_ids.h"

namespace {
const wchar_t kHelpTopic[] = L"Und_Recovery_Scenario_Manager_Dialog_Box.htm";
const wchar_t kRepositoryProgId[] = L"Orrin.RecoveryRepository";
const wchar_t kWizardProgId[] = L"Orrin.RecoveryWizard";
// Milliseconds of message pumping before OnInitDialog suspends an active recorder.
constexpr DWORD kRecorderSettleMs = 150;
// Pixel width and height used for the dialog icon and every button icon.
constexpr int kIconSize = 16;

// Gives null when there is no rack, the lookup fails or the object lacks IRecordManager; every
// caller tests for this.
CComPtr<IRecordManager> GetRecorder(IObjectRack* rack)
{
    CComPtr<IRecordManager> recorder;
    if (!rack) return recorder;
    CComPtr<IUnknown> unknown;
    if (SUCCEEDED(rack->GetObject(CComBSTR(L"RecordMgr"), const_cast<GUID*>(&IID_IRecordManager), &unknown)) &&
        unknown)
        unknown->QueryInterface(IID_IRecordManager, reinterpret_cast<void**>(&recorder.p));
    return recorder;
}

// Compares ignoring case, and a null on either side never matches, so a pair without a name is
// never removed or renamed.
bool SameScenarioName(const CComBSTR& a, const wchar_t* b)
{
    return a.m_str && b && _wcsicmp(a.m_str, b) == 0;
}
} // namespace

// ---- pending associations ---------------------------------------------------------------------------------

bool PendingAssociations::Add(IRecoveryScenario* scenario, const wchar_t* name)
{
    // Outside edition 8 a name that is already pending is refused: adding "Popup" twice keeps one
    // pair and returns false the second time. Edition 8 keeps duplicates.
    if (!name) return false;
    if (!edition::kIs8 && Holds(name)) return false;
    pairs_.emplace_back(CComPtr<IRecoveryScenario>(scenario), CComBSTR(name));
    return true;
}

// Compares exactly with wcscmp, so "Popup" and "popup" count as different names here, while Remove
// and Rename match them both.
bool PendingAssociations::Holds(const wchar_t* name) const
{
    for (const Pair& pair : pairs_)
        if (pair.second.m_str && name && std::wcscmp(pair.second.m_str, name) == 0) return true;
    return false;
}

void PendingAssociations::Remove(const wchar_t* name)
{
    std::erase_if(pairs_, [&](const Pair& pair) { return SameScenarioName(pair.second, name); });
}

// Every pair matching oldName, ignoring case, takes the new name and the new scenario object.
void PendingAssociations::Rename(const wchar_t* oldName, const wchar_t* newName, IRecoveryScenario* scenario)
{
    if (!oldName || !newName) return;
    for (Pair& pair : pairs_)
        if (SameScenarioName(pair.second, oldName)) {
            pair.first = scenario;
            pair.second = newName;
        }
    // Edition 8 stops here and may keep several pairs under one name.
    if constexpr (edition::kIs8) return;
    // One pair per name: a rename onto a pending name leaves the earlier pair.
    bool seen = false;
    // The match is exact. For example, pairs "A" and "B" with "B" renamed to "A" become "A", "A";
    // seen marks the first one, so only the second, renamed pair is erased.
    std::erase_if(pairs_, [&](const Pair& pair) {
        if (!pair.second.m_str || std::wcscmp(pair.second.m_str, newName) != 0) return false;
        const bool duplicate = seen;
        seen = true;
        return duplicate;
    });
}

BEGIN_MESSAGE_MAP(RecDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_CLOSE()
    ON_NOTIFY(NM_DBLCLK, IDC_MGR_LIST, OnListDblClk)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_MGR_LIST, OnListItemChanged)
    ON_NOTIFY(LVN_GETINFOTIPW, IDC_MGR_LIST, OnListGetInfoTip)
    ON_BN_CLICKED(IDC_MGR_NEW_SCENARIO, OnNewScenario)
    ON_BN_CLICKED(IDC_MGR_DELETE, OnDeleteScenario)
    ON_BN_CLICKED(IDC_MGR_EDIT, OnEditScenario)
    ON_BN_CLICKED(IDC_MGR_PROPERTIES, OnScenarioProperties)
    ON_BN_CLICKED(IDC_MGR_SAVE, OnSave)
    ON_COMMAND(ID_MGR_SAVE, OnSave)
#if MENDPANE_EDITION != 8
    ON_BN_CLICKED(IDC_MGR_VERSION_CONTROL, OnVersionControl)
#endif
    ON_BN_CLICKED(IDC_MGR_OPEN, OnOpenFile)
    ON_BN_CLICKED(IDC_MGR_NEW_FILE, OnNewFile)
    ON_BN_CLICKED(IDC_MGR_CLOSE, OnCloseManager)
    ON_BN_CLICKED(IDC_MGR_HELP, OnHelp)
#if MENDPANE_EDITION == 11
    ON_WM_HELPINFO()
#endif
    ON_BN_CLICKED(IDC_MGR_COPY, OnCopyScenario)
    ON_BN_CLICKED(IDC_MGR_PASTE, OnPasteScenario)
    ON_COMMAND_RANGE(ID_MGR_RECENT_FIRST, ID_MGR_RECENT_LAST, OnRecentFileCommand)
    ON_COMMAND(ID_MGR_SAVE_AS, OnSaveAs)
#if MENDPANE_EDITION != 8
    ON_COMMAND(ID_MGR_CHECK_IN, OnCheckIn)
    ON_COMMAND(ID_MGR_CHECK_OUT, OnCheckOut)
    ON_COMMAND(ID_MGR_UNDO_CHECK_OUT, OnUndoCheckOut)
    ON_COMMAND(ID_MGR_VERSION_HISTORY, OnVersionHistory)
    ON_COMMAND(ID_MGR_BASELINE_HISTORY, OnBaselineHistory)
#endif
END_MESSAGE_MAP()

RecDlg::RecDlg(CWnd* parent) : CDialog(IDD_RECOVERY_MANAGER, parent) {}

RecDlg::~RecDlg()
{
    // Whatever way the dialog went, the host's recorder does not stay paused because of it.
    ResumeRecorder();
    DropPendingAssociations();
    // Also releases the recent-file entries.
    m_recentFiles.clear();
}

void RecDlg::SetRack(IObjectRack* rack)
{
    m_rack = rack;
#if MENDPANE_EDITION != 8
    // Outside edition 8, each call builds a new version-control helper for the given rack and
    // replaces the earlier one.
    m_scenarioVersionControl = std::make_unique<ScenarioVersionControl>(rack, &m_versionControlOwner);
#endif
}

CString RecDlg::LoadText(UINT id) const
{
    CString text;
    text.LoadString(id);
    return text;
}

// With an argument, the loaded text is a pattern taking one string; it is copied first so the
// pattern is not the string being written. Gives back MessageBox's button id.
int RecDlg::Message(UINT id, UINT type, const wchar_t* argument)
{
    CString text = LoadText(id);
    if (argument) {
        CString pattern = text;
        text.Format(pattern, argument);
    }
    return MessageBox(text, LoadText(IDS_MGR_CAPTION), type);
}

void RecDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MGR_LIST, m_list);
    DDX_Control(dx, IDC_MGR_NEW_FILE, m_newFile);
    DDX_Control(dx, IDC_MGR_NEW_SCENARIO, m_newScenario);
    DDX_Control(dx, IDC_MGR_EDIT, m_edit);
    DDX_Control(dx, IDC_MGR_PROPERTIES, m_properties);
    DDX_Control(dx, IDC_MGR_COPY, m_copy);
    DDX_Control(dx, IDC_MGR_PASTE, m_paste);
    DDX_Control(dx, IDC_MGR_DELETE, m_delete);
    DDX_Control(dx, IDC_MGR_OPEN, m_open);
    DDX_Control(dx, IDC_MGR_SAVE, m_save);
#if MENDPANE_EDITION != 8
    DDX_Control(dx, IDC_MGR_VERSION_CONTROL, m_versionControl);
#endif
    DDX_Text(dx, IDC_MGR_DESCRIPTION, m_description);
    DDX_Text(dx, IDC_MGR_FILE, m_fileText);
}

BOOL RecDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_rack) return TRUE;

    // Outside edition 8, m_recorderSuspended is set only when Suspend succeeded, so ResumeRecorder
    // resumes only a pause this dialog made.
    if constexpr (!edition::kIs8) {
        CComPtr<IRecordManager> recorder = GetRecorder(m_rack);
        long active = 0;
        if (recorder && SUCCEEDED(recorder->IsActive(&active)) && active) {
            PumpMessagesFor(kRecorderSettleMs);
            if (SUCCEEDED(recorder->Suspend())) m_recorderSuspended = true;
        }
    }

    UpdateData(TRUE);
    // Shared images stay with the module; nothing to destroy.
    HICON dialogIcon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MGR_DIALOG),
                                                       IMAGE_ICON, kIconSize, kIconSize, LR_SHARED));
    if (dialogIcon) SetIcon(dialogIcon, TRUE);

    struct IconButton {
        CPellMFCToolTipControl<CButton>* button;
        UINT icon;
        UINT tip;
    } buttons[] = {
        {&m_newFile, IDI_MGR_NEW_FILE, IDS_MGR_NEW_FILE}, {&m_newScenario, IDI_MGR_NEW_SCENARIO, IDS_MGR_NEW_SCENARIO},
        {&m_edit, IDI_MGR_EDIT, IDS_MGR_EDIT},             {&m_properties, IDI_MGR_PROPERTIES, IDS_MGR_PROPERTIES},
        {&m_copy, IDI_MGR_COPY, IDS_MGR_COPY},             {&m_paste, IDI_MGR_PASTE, IDS_MGR_PASTE},
        {&m_delete, IDI_MGR_DELETE, IDS_MGR_DELETE},
    };
    // Each button gets its icon when one loads, and its tooltip in every case.
    for (const IconButton& b : buttons) {
        HANDLE icon = ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(b.icon), IMAGE_ICON, kIconSize, kIconSize,
                                   LR_SHARED);
        if (icon) b.button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        b.button->SetToolTipText(LoadText(b.tip));
    }
    m_open.SetWindowText(LoadText(IDS_MGR_OPEN));
    m_save.SetWindowText(LoadText(IDS_MGR_SAVE));
    m_save.AddMenuItem(ID_MGR_SAVE, LoadText(IDS_MGR_SAVE), MF_ENABLED);
    m_save.AddMenuItem(ID_MGR_SAVE_AS, LoadText(IDS_MGR_SAVE_AS), MF_ENABLED);
    // Each recent file becomes an item in Open's menu with its own command id, which
    // ON_COMMAND_RANGE routes to OnRecentFileCommand.
    if (LoadRecentFiles()) {
        for (const RecentFile& entry : m_recentFiles) m_open.AddMenuItem(entry.commandId, entry.path, MF_ENABLED);
    }
#if MENDPANE_EDITION != 8
    // All items stay disabled until the first recomputation (a click on the button's face, an open).
    m_versionControl.SetWindowText(LoadText(IDS_VERSION_CONTROL));
    for (UINT id : {ID_MGR_CHECK_OUT, ID_MGR_UNDO_CHECK_OUT, ID_MGR_CHECK_IN, ID_MGR_VERSION_HISTORY,
                    ID_MGR_BASELINE_HISTORY})
        m_versionControl.AddMenuItem(id, LoadText(id), MF_GRAYED | MF_DISABLED);
#endif

    m_list.SetRack(m_rack);
    m_list.Initialize();

    // The template's client size is the smallest the dialog may get.
    if (m_lastWidth < 0) {
        CRect client;
        GetClientRect(&client);
        m_lastWidth = m_minWidth = client.Width();
        m_lastHeight = m_minHeight = client.Height();
    }

    // Without a repository the dialog stays open but m_initialised stays false, so OnSize keeps
    // taking each size as the minimum, no minimum track size is set, and commands that test
    // m_repository do nothing.
    if (FAILED(m_repository.CoCreateInstance(kRepositoryProgId, nullptr, CLSCTX_ALL))) {
        m_repository.Release();
        return TRUE;
    }
    CComQIPtr<IObjectRackClient> client(m_repository.p);
    // m_initialised becomes true only once the repository has taken the rack and opened with no
    // file; from then on, size changes move the controls.
    if (client && SUCCEEDED(client->SetRack(m_rack)) && SUCCEEDED(m_repository->Open(nullptr, 0))) {
        m_modified = false;
        m_fileText = LoadText(IDS_UNTITLED);
        UpdateData(FALSE);
        m_initialised = true;
    }
    return TRUE;
}

void RecDlg::EnableScenarioButtons(bool hasSelection)
{
    // When read-only, only Properties follows the selection, and every editing button stays
    // disabled.
    if (m_readOnly) {
        for (CWnd* button : {static_cast<CWnd*>(&m_newScenario), static_cast<CWnd*>(&m_edit),
                             static_cast<CWnd*>(&m_properties), static_cast<CWnd*>(&m_copy),
                             static_cast<CWnd*>(&m_paste), static_cast<CWnd*>(&m_delete)})
            button->EnableWindow(FALSE);
        m_properties.EnableWindow(hasSelection);
        return;
    }
    m_edit.EnableWindow(hasSelection);
    m_properties.EnableWindow(hasSelection);
    m_copy.EnableWindow(hasSelection);
    m_delete.EnableWindow(hasSelection);
    m_newScenario.EnableWindow(TRUE);
    // Paste needs both a copied scenario and its name.
    m_paste.EnableWindow(m_copiedScenario && m_copiedName);
}

int RecDlg::SelectedRow() const
{
    // Gives -1 when nothing is selected; with several rows selected, gives the first one.
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void RecDlg::SelectRow(int row)
{
    // Rows out of range, including the -1 from a failed FindItem, are ignored.
    if (row < 0 || row >= m_list.GetItemCount()) return;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
}

void RecDlg::RefillList()
{
    if (m_repository) m_list.FillFromRepository(m_repository);
}

void RecDlg::ResumeRecorder()
{
    if (!m_recorderSuspended) return;
    // The flag is cleared before Resume, so a second call, such as OnCloseManager followed by the
    // destructor, resumes at most once.
    m_recorderSuspended = false;
    if (CComPtr<IRecordManager> recorder = GetRecorder(m_rack)) recorder->Resume();
}

void RecDlg::DropPendingAssociations()
{
    m_pendingCurrent.Clear();
    m_pendingDefault.Clear();
}

void RecDlg::ShowNoSelection()
{
    EnableScenarioButtons(false);
    // UpdateData(TRUE) first pulls the current text of the other fields, so that pushing back with
    // FALSE changes only the description.
    UpdateData(TRUE);
    m_description.Empty();
    UpdateData(FALSE);
}

// ---- the list --------------------------------------------------------------------------------------------

void RecDlg::OnListItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only state changes matter, and only while a repository is open.
    if (!m_repository || !(change->uChanged & LVIF_STATE)) return;
    // When the scenario lookup fails, the handler returns and leaves the buttons and the
    // description as they were.
    if (change->uNewState & LVIS_SELECTED) {
        CString name = m_list.GetItemText(change->iItem, 0);
        CComPtr<IRecoveryScenario> scenario;
        if (FAILED(m_repository->GetScenario(CComBSTR(name.GetString()), &scenario)) || !scenario) return;
        CComBSTR description;
        if (SUCCEEDED(scenario->get_Description(&description)) && description) {
            UpdateData(TRUE);
            m_description = description.m_str;
            UpdateData(FALSE);
        }
        EnableScenarioButtons(true);
        return;
    }
    // Any state change that leaves this item unselected disables the scenario buttons and clears
    // the description.
    EnableScenarioButtons(false);
    UpdateData(TRUE);
    m_description.Empty();
    UpdateData(FALSE);
}

void RecDlg::OnListGetInfoTip(NMHDR* header, LRESULT* result)
{
    *result = 0;
    NMLVGETINFOTIPW* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = tip->iItem;
    if (!m_list.GetItem(&item)) return;
    UINT id = 0;
    // The tip depends on the row's image; rows with any other image get no tip.
    switch (item.iImage) {
    case RecoveryScenListCtrl::kImageCrash: id = IDS_TIP_CRASH; break;
    case RecoveryScenListCtrl::kImageObjectState: id = IDS_TIP_OBJECT_STATE; break;
    case RecoveryScenListCtrl::kImagePopup: id = IDS_TIP_POPUP; break;
    case RecoveryScenListCtrl::kImageTestRunError: id = IDS_TIP_TEST_RUN_ERROR; break;
    default: return;
    }
    // At most cchTextMax - 1 characters are copied and the text is always terminated, so a long
    // tip is cut to fit the buffer.
    if (!tip->pszText || tip->cchTextMax <= 0) return;
    CString text = LoadText(id);
    std::wcsncpy(tip->pszText, text, static_cast<size_t>(tip->cchTextMax) - 1);
    tip->pszText[tip->cchTextMax - 1] = 0;
}

void RecDlg::OnListDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    // A double-click opens the read-only properties, not the wizard.
    OnScenarioProperties();
}

// ---- scenario commands ----------------------------------------------------------------------------------

void RecDlg::OnNewScenario()
{
    if (!m_rack) return;
    // Without a recorder there is nothing to pause: the wizard runs all the same.
    CComPtr<IRecordManager> recorder = GetRecorder(m_rack);
    long active = 0;
    if (recorder && FAILED(recorder->IsActive(&active))) active = 0;
    // A failed IsActive counts as not active; a failed Suspend of an active recorder cancels the
    // command.
    if (active && FAILED(recorder->Suspend())) return;
    RunScenarioWizard(nullptr, nullptr);
    // Resumed whether or not the wizard stored anything.
    if (active) recorder->Resume();
}

void RecDlg::OnEditScenario()
{
    const int row = SelectedRow();
    if (!m_repository || row < 0) return;
    CString name = m_list.GetItemText(row, 0);
    CComBSTR text(name.GetString());
    CComPtr<IRecoveryScenario> scenario;
    if (FAILED(m_repository->GetScenario(text, &scenario)) || !scenario) return;
    // A wizard that stored nothing leaves the rows as they were: the edited row is selected again.
    if (!RunScenarioWizard(scenario, text)) {
        SelectRow(row);
        m_list.SetFocus();
    }
}

// Gives true only when the wizard ended with S_OK and its scenario was stored; failures before
// AddScenario leave the repository untouched. A null scenario is added with flag 0; an edited one
// is stored with flag 1.
bool RecDlg::RunScenarioWizard(IRecoveryScenario* scenario, BSTR name)
{
    if (!m_rack || !m_repository) return false;
    CComPtr<IRecoveryWizard> wizard;
    if (FAILED(wizard.CoCreateInstance(kWizardProgId, nullptr, CLSCTX_ALL))) return false;
    CComQIPtr<IObjectRackClient> client(wizard.p);
    if (!client || FAILED(client->SetRack(m_rack))) return false;
    if (FAILED(wizard->put_Repository(m_repository))) return false;
    if (scenario) {
        if (FAILED(wizard->put_Scenario(scenario)) || FAILED(wizard->put_ScenarioName(name))) return false;
    }
    if (wizard->DoModal() != S_OK) return false;

    CComPtr<IUnknown> result;
    CComBSTR newName;
    if (FAILED(wizard->get_Scenario(&result)) || !result) return false;
    CComQIPtr<IRecoveryScenario> made(result.p);
    if (!made || FAILED(wizard->get_ScenarioName(&newName)) || newName.Length() == 0) return false;

    if (!scenario) {
        if (FAILED(m_repository->AddScenario(made, newName, 0))) return false;
        m_modified = true;
    } else {
        if (FAILED(m_repository->AddScenario(made, newName, 1))) return false;
        m_modified = true; // stored: the file differs from its saved form whatever follows
        // The pending pairs follow the scenario to its new name, unless the old one could not be removed
        // (then the file still holds it under that name).
        const bool renamed = !name || _wcsicmp(newName, name) != 0;
        if (!renamed || (name && SUCCEEDED(m_repository->RemoveScenario(name)))) {
            m_pendingCurrent.Rename(name, newName, made);
            m_pendingDefault.Rename(name, newName, made);
        }
    }

    // The wizard's add-to flags queue the stored scenario; outside edition 8 a name that is
    // already pending is not queued twice.
    long addToCurrent = 0, addToDefault = 0;
    if (SUCCEEDED(wizard->get_AddToCurrent(&addToCurrent)) && addToCurrent) m_pendingCurrent.Add(made, newName);
    if (SUCCEEDED(wizard->get_AddToDefault(&addToDefault)) && addToDefault) m_pendingDefault.Add(made, newName);

    RefillList();
    // The list is sorted: the stored scenario's row is found by its name.
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = newName;
    // FindItem gives -1 when no row matches newName, and the description is then cleared.
    const int row = m_list.FindItem(&find, -1);
    if (row >= 0) {
        SelectRow(row);
        m_list.SetFocus();
    } else {
        ShowNoSelection();
    }
    return true;
}

void RecDlg::OnCopyScenario()
{
    const int row = SelectedRow();
    if (!m_repository || row < 0) return;
    CString name = m_list.GetItemText(row, 0);
    m_copiedName = name.GetString();
    // Released first because GetScenario fills an empty pointer. The name is kept even when the
    // lookup fails, and Paste then does nothing because no scenario is held.
    m_copiedScenario.Release();
    if (SUCCEEDED(m_repository->GetScenario(m_copiedName, &m_copiedScenario)) && m_copiedScenario)
        m_paste.EnableWindow(TRUE);
}

void RecDlg::OnPasteScenario()
{
    if (!m_repository || !m_copiedScenario || !m_copiedName) return;
    long exists = 0;
    if (FAILED(m_repository->ScenarioExists(m_copiedName, &exists))) return;
    // An existing name needs Yes, with No as the default button; the copy is then stored with flag
    // 1 under its own name.
    if (exists && Message(IDS_REPLACE_SCENARIO, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    if (FAILED(m_repository->AddScenario(m_copiedScenario, m_copiedName, 1))) return;
    m_modified = true;
    RefillList();
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = m_copiedName;
    const int row = m_list.FindItem(&find, -1);
    // When the name is not found, the last row is selected.
    SelectRow(row >= 0 ? row : m_list.GetItemCount() - 1);
    m_list.SetFocus();
}

void RecDlg::OnDeleteScenario()
{
    const int row = SelectedRow();
    if (!m_repository || row < 0) return;
    CString name = m_list.GetItemText(row, 0);
    // When removal fails, nothing else changes.
    if (FAILED(m_repository->RemoveScenario(CComBSTR(name.GetString())))) return;
    m_modified = true;
    // A scenario no longer in the file is associated with no test at the next save.
    m_pendingCurrent.Remove(name);
    m_pendingDefault.Remove(name);
    RefillList();
    // Only edition 11 clears the description here.
    if constexpr (edition::kIs11) {
        UpdateData(TRUE);
        m_description.Empty();
        UpdateData(FALSE);
    }
    const int rows = m_list.GetItemCount();
    if (rows > 0) {
        // The selection keeps its index, or moves to the new last row when the last one was
        // deleted: deleting row 4 of 5 leaves 4 rows and selects row 3.
        SelectRow(row < rows ? row : rows - 1);
        m_list.SetFocus();
    } else {
        EnableScenarioButtons(false);
    }
}

void RecDlg::OnScenarioProperties()
{
    const int row = SelectedRow();
    if (!m_repository || row < 0) return;
    CString name = m_list.GetItemText(row, 0);
    CComPtr<IRecoveryScenario> scenario;
    if (FAILED(m_repository->GetScenario(CComBSTR(name.GetString()), &scenario)) || !scenario) return;
    // Refreshes m_fileText, which the sheet receives as the file's name.
    UpdateData(TRUE);
    // The read-only viewer, owned by the manager, which waits disabled under it.
    ScenarioPropertiesPS sheet(scenario, m_fileText, name, m_rack, this);
    sheet.DoModal();
}

void RecDlg::OnHelp()
{
    ShowHelpTopic(m_hWnd, kHelpTopic, nullptr);
}

BOOL RecDlg::OnHelpInfo(HELPINFO*)
{
    OnHelp();
    return TRUE;
}

// ---- layout -----------------------------------------------------------------------------------------------

void RecDlg::OnSize(UINT type, int cx, int cy)
{
    // Before the repository is open, each size becomes both the last and the minimum size, and no
    // control is moved.
    if (!m_initialised) {
        m_lastWidth = m_minWidth = cx;
        m_lastHeight = m_minHeight = cy;
        return;
    }
    CDialog::OnSize(type, cx, cy);
    // Only restored sizes move controls, and the reference size changes only then.
    if (type != SIZE_RESTORED) return;
    // Growth since the last layout: going from 400x300 to 450x320 widens the list by 50 and
    // deepens it by 20, moves the side buttons right by 50, and moves Close and Help by (50, 20).
    const int dx = cx - m_lastWidth;
    const int dy = cy - m_lastHeight;
    enum Change { kWiden, kWidenAndDeepen, kMoveDown, kMoveRight, kWidenMoveDown, kMoveBoth };
    auto apply = [&](int id, Change change) {
        CWnd* control = GetDlgItem(id);
        if (!control || !control->m_hWnd) return;
        CRect r;
        control->GetWindowRect(&r);
        switch (change) {
        case kWiden: r.right += dx; break;
        case kWidenAndDeepen: r.right += dx; r.bottom += dy; break;
        case kMoveDown: r.OffsetRect(0, dy); break;
        case kMoveRight: r.OffsetRect(dx, 0); break;
        case kWidenMoveDown: r.right += dx; r.OffsetRect(0, dy); break;
        case kMoveBoth: r.OffsetRect(dx, dy); break;
        }
        ScreenToClient(&r);
        // Moved without repainting; the Invalidate below repaints once after every control has
        // moved.
        control->MoveWindow(&r, FALSE);
    };
    apply(IDC_MGR_FILE, kWiden);
    apply(IDC_MGR_TOOLBAR_STRIP, kWiden);
    if (m_list.m_hWnd) {
        CRect before;
        m_list.GetWindowRect(&before);
        // filled is true when column 0 reaches to within 10 pixels of the list's width; only then
        // is the column fitted to the new width.
        const bool filled = before.Width() - m_list.GetColumnWidth(0) < 10;
        apply(IDC_MGR_LIST, kWidenAndDeepen);
        if (filled) m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    }
    apply(IDC_MGR_DESCRIPTION_LABEL, kMoveDown);
    // apply skips any id that has no control in the template, such as the version-control button
    // where it is absent.
    for (int id : {IDC_MGR_NEW_FILE, IDC_MGR_NEW_SCENARIO, IDC_MGR_EDIT, IDC_MGR_PROPERTIES, IDC_MGR_COPY, IDC_MGR_PASTE,
                   IDC_MGR_DELETE, IDC_MGR_OPEN, IDC_MGR_SAVE, IDC_MGR_VERSION_CONTROL})
        apply(id, kMoveRight);
    apply(IDC_MGR_DESCRIPTION, kWidenMoveDown);
    apply(IDC_MGR_SEPARATOR, kWidenMoveDown);
    apply(IDC_MGR_CLOSE, kMoveBoth);
    apply(IDC_MGR_HELP, kMoveBoth);
    Invalidate(TRUE);
    m_lastWidth = cx;
    m_lastHeight = cy;
}

void RecDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Before initialisation no minimum track size is set.
    if (!m_initialised) return;
    // The stored minimum is a client size; the tracking size is the window's.
    CRect frame(0, 0, m_minWidth, m_minHeight);
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    // The minimum client size plus the frame and caption for this style.
    info->ptMinTrackSize.x = frame.Width();
    info->ptMinTrackSize.y = frame.Height();
}

// ---- closing ------------------------------------------------------------------------------------------------

void RecDlg::OnOK()
{
    // Enter reaches the default button (Close) as its own command; there is no OK to end the dialog with.
}

void RecDlg::OnCancel()
{
    // Escape runs the close path, which AskToSaveChanges may refuse.
    OnCloseManager();
}

void RecDlg::OnClose()
{
    OnCloseManager();
}

void RecDlg::OnCloseManager()
{
    // A refused save prompt keeps the dialog open, with nothing below this line done.
    if (m_repository && !AskToSaveChanges()) return;
    if constexpr (!edition::kIs8) OfferCheckIn();
    SaveRecentFiles();
    ResumeRecorder();
    // The lock on m_lockedPath is released only when this dialog holds one.
    if (m_locked) UnlockScenarioFile(m_lockedPath);
    // The dialog always ends with IDOK, however the close was started.
    EndDialog(IDOK);
}
