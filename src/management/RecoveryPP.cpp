#include "management/RecoveryPP.h"

#include <cwchar>

#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/Help.h"
#include "shared/HostServices.h"

#if MENDPANE_EDITION == 10
#include "RuvApplication.h"
#endif

namespace {

// Button ids, their icons and tooltip strings, in the order of the page's button members.
struct ButtonSpec {
    int id;
    UINT icon;
    UINT tip;
};
// The commands on the entries; a page that could not be built offers none of them.
constexpr int kEntryCommands[] = {IDC_PP_ADD, IDC_PP_REMOVE, IDC_PP_PROPERTIES, IDC_PP_MOVE_UP, IDC_PP_MOVE_DOWN};

constexpr ButtonSpec kButtons[] = {
    {IDC_PP_ADD, IDI_PP_ADD, IDS_PP_TIP_ADD},
    {IDC_PP_REMOVE, 104, IDS_PP_TIP_REMOVE},
    {IDC_PP_PROPERTIES, IDI_MGR_PROPERTIES, IDS_MGR_PROPERTIES},
    {IDC_PP_MOVE_UP, 103, IDS_PP_TIP_MOVE_UP},
    {IDC_PP_MOVE_DOWN, 105, IDS_PP_TIP_MOVE_DOWN},
};

// The check-box state image of a list row: 2 checked, 1 unchecked.
UINT StateImageOf(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

} // namespace

CRecoveryPP::CRecoveryPP()
{
    m_dwTitleID = IDS_PP_TITLE;
    m_dwHelpFileID = IDS_PP_HELP_FILE;
}

CRecoveryPP::~CRecoveryPP()
{
    // A host that releases the page without Deactivate must not leave a dialog behind that points here.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_description.Detach();
    m_frame.Detach();
    m_activation.Detach();
    m_list.Detach();
    for (auto& button : m_buttons)
        if (button.m_hWnd) button.UnsubclassWindow();
    m_images.DeleteImageList();
}

// ---- finding the rack and the page host ---------------------------------------------------------------

void CRecoveryPP::FindRack()
{
    for (IUnknown* object : m_objects) {
        if (!object) continue;
        CComPtr<IObjectRackClient> client;
        if (FAILED(object->QueryInterface(IID_IObjectRackClient, reinterpret_cast<void**>(&client))) || !client)
            continue;
        CComPtr<IObjectRack> rack;
        if (SUCCEEDED(client->GetRack(&rack)) && rack) {
            m_spRack = rack;
            return;
        }
    }
}

void CRecoveryPP::FindPageHostObject()
{
    for (IUnknown* object : m_objects) {
        if (!object) continue;
        CComPtr<IPageHost> host;
        if (SUCCEEDED(object->QueryInterface(IID_IPageHost, reinterpret_cast<void**>(&host))) && host) {
            m_spPageHost = host;
            return;
        }
    }
}

bool CRecoveryPP::IsPageReadOnly()
{
    if (!m_spPageHost) FindPageHostObject();
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    return m_spPageHost && SUCCEEDED(m_spPageHost->GetPageReadOnly(&readOnly)) && readOnly != VARIANT_FALSE;
}

bool CRecoveryPP::IsSheetReadOnly()
{
    if (!m_spPageHost) FindPageHostObject();
    if (!m_spPageHost) return false;
    CComPtr<IReadOnlyState> state;
    if (FAILED(m_spPageHost->QueryInterface(IID_IReadOnlyState, reinterpret_cast<void**>(&state))) || !state) return false;
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    return SUCCEEDED(state->GetReadOnly(&readOnly)) && readOnly != VARIANT_FALSE;
}

// ---- set-up -----------------------------------------------------------------------------------------------

LRESULT CRecoveryPP::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    StartActivation();
    if (!m_spRack) FindRack();
    HookSettingsSheet();
    if (m_spRack) m_spActiveFlow = RackObject<IActiveFlow>(L"ActiveFlow");
    if (!m_spActiveFlow) {
        // Only the template: the test's list was never read, so nothing may change or write it.
        for (int id : kEntryCommands) ::EnableWindow(GetDlgItem(id), FALSE);
        return TRUE;
    }
    m_built = true;

    SetupButtons();
    m_description.Attach(GetDlgItem(IDC_PP_DESCRIPTION));
    m_frame.Attach(GetDlgItem(IDC_PP_TITLE));
    m_activation.Attach(GetDlgItem(IDC_PP_ACTIVATION));
    m_list.Attach(GetDlgItem(IDC_PP_SCENARIO_LIST));

    // Changes not yet applied come back as the tester left them; otherwise the stored list is read.
    if (m_resumed ? m_listRead : LoadEntries())
        InitListControl();
    else if (!m_entries.empty())
        RefillList();
    InitActivationCombo();
    const bool shownRowKept = m_resumed && m_shownRow >= 0 && m_shownRow < m_list.GetItemCount();
    if (shownRowKept) {
        SelectRow(m_shownRow);
        UpdateButtons();
    }
    auto initSetAsDefault = [&] {
        if (m_resumed)
            ::EnableWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), m_setAsDefaultOffered ? TRUE : FALSE);
        else
            UpdateSetAsDefaultButton();
    };

#if MENDPANE_EDITION != 8
    m_readOnly = IsPageReadOnly();
    if (long mode = GetZBKMode()) {
        ::ShowWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), SW_HIDE);
        if (mode == 1 && GetHostStateFlag() == 0) m_readOnly = true;
    } else {
        initSetAsDefault();
    }
    if (m_readOnly) {
        for (int id : {IDC_PP_REMOVE, IDC_PP_PROPERTIES, IDC_PP_MOVE_UP, IDC_PP_MOVE_DOWN, IDC_PP_ADD, IDC_PP_ACTIVATION})
            ::EnableWindow(GetDlgItem(id), FALSE);
    }
#else
    if (GetZBKMode())
        ::ShowWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), SW_HIDE);
    else
        initSetAsDefault();
    if (IsPageReadOnly()) {
        m_readOnly = true;
        DisableChildControls();
    }
#endif

    m_initialised = true;
#if MENDPANE_EDITION != 8
    if (m_list.GetItemCount() > 0) {
        const int row = shownRowKept ? m_shownRow : 0;
        m_list.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
#endif
    if (m_resumed) {
        // The page still has its changes: its site and the sheet learn so again (the sheet's Apply stays lit;
        // a read-only sheet keeps OK and Apply off).
        if (m_spPageSite) m_spPageSite->OnStatusChange(kDirtyStatus);
        SetSheetDirty(TRUE);
    }
    return TRUE;
}

void CRecoveryPP::StartActivation()
{
    // The host may deactivate the page and activate it again on the same object (a sheet may on every tab
    // change) and apply it while it has no window. What the tester changed and has not applied stays, to be
    // shown again and written by the next Apply; a page without such changes starts from the stored list,
    // with nothing of the activation before.
    m_resumed = m_bDirty;
    m_initialised = false;
    m_built = false;
    m_readOnly = false;
    m_armedRow = m_armedColumn = -1;
    m_spActiveFlow.Release();
    if (m_resumed) return;
    m_listRead = false;
    m_entries.clear();
    m_unread.clear();
    m_anchor = -1;
    m_chosenIndex = CB_ERR;
    m_chosenActivation = kActivationOnError;
    m_shownRow = -1;
    m_setAsDefaultOffered = true;
    m_spSettingsItem.Release();
}

void CRecoveryPP::ReadActivationChoice(int& index, long& activation) const
{
    index = m_chosenIndex;
    activation = m_chosenActivation;
    if (!m_activation.m_hWnd) return;
    index = m_activation.GetCurSel();
    activation = kActivationOnError;
    if (index != CB_ERR) activation = static_cast<long>(m_activation.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

LRESULT CRecoveryPP::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    // What the page shows stays for an Apply while it has no window and for an activation that resumes it.
    if (m_built) {
        ReadActivationChoice(m_chosenIndex, m_chosenActivation);
        m_shownRow = SelectedRow();
        m_setAsDefaultOffered = ::IsWindowEnabled(GetDlgItem(IDC_PP_SET_AS_DEFAULT)) != FALSE;
    }
    // The controls go with the dialog; the page may be activated again later.
    m_description.Detach();
    m_frame.Detach();
    m_activation.Detach();
    m_list.SetImageList(nullptr, LVSIL_SMALL);
    m_list.Detach();
    for (auto& button : m_buttons) {
        button.DestroyToolTip();
        if (button.m_hWnd) button.UnsubclassWindow();
    }
    m_images.DeleteImageList();
    m_pendingWarnings.clear();
    return 0;
}

void CRecoveryPP::SetupButtons()
{
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        HWND button = GetDlgItem(kButtons[i].id);
        if (!button || !m_buttons[i].SubclassWindow(button)) continue;
        HICON icon = static_cast<HICON>(
            ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kButtons[i].icon), IMAGE_ICON, 16, 16, LR_SHARED));
        if (icon) ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        CBstrString tip;
        if (tip.LoadModuleString(kButtons[i].tip)) m_buttons[i].SetToolTipText(tip);
    }
}

bool CRecoveryPP::ReadListString(const wchar_t* key, CComBSTR& text)
{
    // The item is fetched again for every read.
    m_spSettingsItem.Release();
    if (FAILED(GetReplayRecoveryItem(m_spRack, &m_spSettingsItem)) || !m_spSettingsItem) return false;
    return ReadSettingsText(m_spSettingsItem, L"", key, text) == S_OK;
}

bool CRecoveryPP::LoadEntries()
{
    CComBSTR text;
    m_listRead = false;
    if (!ReadListString(SettingsKey::CurrentTestList(), text)) return false;
    m_listRead = true;
    ScenarioListReader reader;
    ScenarioListEntry entry;
    for (const wchar_t* first = text.m_str ? text.m_str : L""; NextScenarioEntry(first, entry, reader); first = nullptr) {
        m_entries.push_back(entry);
        entry = ScenarioListEntry();
    }
    m_unread = reader.Unread();
    // Long lists hold many entries of one file: the recovery object and each file's path are asked once.
    ImageLookup lookup;
    for (auto& each : m_entries) each.imageIndex = GetScenarioImageIndex(each.file, each.name, lookup);
    return true;
}

void CRecoveryPP::InitListControl()
{
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT |
                            LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP);
    const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
    if (m_images.Create(cx, cy, ILC_COLOR32 | ILC_MASK, 5, 1)) {
        for (UINT id : {IDI_SCEN_CRASH, IDI_SCEN_OBJECT_STATE, IDI_SCEN_POPUP, IDI_SCEN_ERROR, IDI_SCEN_NOT_FOUND}) {
            HICON icon = static_cast<HICON>(
                ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
            if (icon) m_images.Add(icon);
        }
        m_list.SetImageList(m_images, LVSIL_SMALL);
    }
    CBstrString nameHeading, fileHeading;
    nameHeading.LoadModuleString(IDS_PP_COLUMN_NAME);
    fileHeading.LoadModuleString(IDS_PP_COLUMN_FILE);
    m_list.InsertColumn(0, nameHeading.m_str ? nameHeading.m_str : L"", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, fileHeading.m_str ? fileHeading.m_str : L"", LVCFMT_LEFT, 200, 1);
    RefillList();
    SizeColumns();
}

void CRecoveryPP::InitActivationCombo()
{
    if (!m_spSettingsItem || !m_activation.m_hWnd) return;
    const struct {
        UINT text;
        long data;
    } items[] = {{IDS_ACTIVATION_EVERY_STEP, -1}, {IDS_ACTIVATION_ON_ERROR, 1}, {IDS_ACTIVATION_NEVER, 0}};
    for (const auto& item : items) {
        CBstrString text;
        text.LoadModuleString(item.text);
        int index = m_activation.AddString(text.m_str ? text.m_str : L"");
        if (index >= 0) m_activation.SetItemData(index, static_cast<DWORD_PTR>(static_cast<LONG_PTR>(item.data)));
    }
    if (m_resumed) {
        // The choice the tester left, not the stored one.
        if (m_chosenIndex != CB_ERR) m_activation.SetCurSel(m_chosenIndex);
        return;
    }
    CComVariant enabled;
    if (FAILED(ReadSettingsValue(m_spSettingsItem, L"", SettingsKey::Enabled, &enabled)) ||
        V_VT(&enabled) == VT_EMPTY) {
        // A test that never stored the flag runs recovery on error, the setting new entries get.
        m_activation.SetCurSel(1);
        return;
    }
    long value = 0;
    if (V_VT(&enabled) == VT_I4)
        value = V_I4(&enabled);
    else if (V_VT(&enabled) == VT_I2)
        value = V_I2(&enabled);
    else
        return;
    if (LOWORD(value) == 0) {
        m_activation.SetCurSel(2);
        return;
    }
    const long first = m_entries.empty() ? 1 : m_entries.front().activation;
    m_activation.SetCurSel(first == -1 ? 0 : 1);
}

void CRecoveryPP::UpdateSetAsDefaultButton()
{
    CComBSTR test, defaults;
    if (!ReadListString(SettingsKey::CurrentTestList(), test) || !ReadListString(SettingsKey::RecoveryDefScenarios, defaults))
        return;
    if (::VarBstrCmp(test, defaults, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ))
        ::EnableWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), FALSE);
}

// ---- rows ----------------------------------------------------------------------------------------------------

void CRecoveryPP::InsertRow(int index, const ScenarioListEntry& entry)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(entry.name.m_str ? entry.name.m_str : L"");
    item.iImage = entry.imageIndex;
    int row = m_list.InsertItem(&item);
    if (row < 0) return;
    m_list.SetCheck(row, entry.enabled ? TRUE : FALSE);
    m_list.SetItemText(row, 1, entry.file.m_str ? entry.file.m_str : L"");
}

void CRecoveryPP::RefillList()
{
    if (!m_list.m_hWnd) return;
    m_filling = true;
    {
        CRedrawPause drawnOnce(m_list);
        m_list.DeleteAllItems();
        m_list.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_entries.size()), 0);
        for (size_t i = 0; i < m_entries.size(); ++i) InsertRow(static_cast<int>(i), m_entries[i]);
    }
    m_filling = false;
    if (m_list.GetItemCount() > 0 && m_anchor == -1) {
        SelectRow(0);
        m_anchor = 0;
    }
    UpdateButtons();
}

void CRecoveryPP::SizeColumns()
{
    for (int column = 0; column < 2; ++column) m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void CRecoveryPP::SelectRow(int row)
{
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
}

int CRecoveryPP::SelectedRow() const
{
    if (!m_list.m_hWnd || m_list.GetItemCount() == 0) return -1;
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CRecoveryPP::UpdateButtons()
{
    const int row = SelectedRow();
    const bool selected = row >= 0 && static_cast<size_t>(row) < m_entries.size();
    const bool found = selected && m_entries[static_cast<size_t>(row)].imageIndex != kImageNotFound;
    ::EnableWindow(GetDlgItem(IDC_PP_REMOVE), selected);
    ::EnableWindow(GetDlgItem(IDC_PP_PROPERTIES), found);
    ::EnableWindow(GetDlgItem(IDC_PP_MOVE_UP), selected && m_entries.size() > 1);
    ::EnableWindow(GetDlgItem(IDC_PP_MOVE_DOWN), selected && m_entries.size() > 1);
}

void CRecoveryPP::RestoreCheck(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size()) return;
    m_filling = true;
    m_list.SetCheck(row, m_entries[static_cast<size_t>(row)].enabled ? TRUE : FALSE);
    m_filling = false;
}

void CRecoveryPP::ShowDescription(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size()) return;
    if (m_entries[static_cast<size_t>(row)].imageIndex == kImageNotFound) {
        m_description.SetWindowText(L"");
        return;
    }
    auto recovery = RackObject<IReplayRecovery>(L"Replay Recovery");
    if (!recovery) return;
    CComBSTR file(m_list.GetItemText(row, 1)), name(m_list.GetItemText(row, 0));
#if MENDPANE_EDITION != 8
    CComBSTR converted;
    if (SUCCEEDED(ConvertScenarioPath(&converted, file, 0)) && converted.Length() > 0) file = converted;
#endif
    CComPtr<IRecoveryScenario> scenario;
    CComBSTR description;
    // A scenario that cannot be read shows no description rather than the one of the row before.
    if (SUCCEEDED(recovery->LoadScenario(file, name, &scenario)) && scenario &&
        SUCCEEDED(scenario->get_Description(&description)))
        m_description.SetWindowText(description.m_str ? description.m_str : L"");
    else
        m_description.SetWindowText(L"");
}

// ---- list notifications -----------------------------------------------------------------------------------

LRESULT CRecoveryPP::OnItemChanged(int, LPNMHDR header, BOOL&)
{
    if (!m_initialised || m_filling) return 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return 0;
    const int row = change->iItem;
    // A check box the user changed, by mouse or by Space: the entry follows, or in read-only mode the box
    // goes back.
    const UINT oldImage = StateImageOf(change->uOldState), newImage = StateImageOf(change->uNewState);
    if (oldImage != newImage && oldImage != 0 && newImage != 0) {
        if (static_cast<size_t>(row) >= m_entries.size()) return 0;
        auto& entry = m_entries[static_cast<size_t>(row)];
        const bool checked = newImage == 2;
        if (m_readOnly) {
            if (checked != entry.enabled) RestoreCheck(row);
        } else if (checked != entry.enabled) {
            entry.enabled = checked;
            SetPageDirty(true);
        }
        return 0;
    }
    // Selection and focus changes only; a change of the check-box image or overlay is not one.
    if ((change->uOldState ^ change->uNewState) & 0xFF00) return 0;
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
        ShowDescription(row);
        if (!m_readOnly) UpdateButtons();
    }
    return 0;
}

LRESULT CRecoveryPP::OnListClick(int, LPNMHDR header, BOOL&)
{
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
    LVHITTESTINFO hit{};
    hit.pt = click->ptAction;
    int row = m_list.SubItemHitTest(&hit);
    if (row < 0 || !(hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON))) return 0;

    bool editable = !m_readOnly;
#if MENDPANE_EDITION == 8
    editable = editable && GetZBKMode() != 1;
#endif
    if (hit.iSubItem == 1 && editable) {
        if (row == m_anchor) {
            m_armedRow = row;
            m_armedColumn = 1;
            if (m_timer) KillTimer(m_timer);
            m_timer = SetTimer(kEditTimer, ::GetDoubleClickTime());
            if (!m_timer) return -1;
        }
    } else if (hit.flags == LVHT_ONITEMSTATEICON) {
        // The control toggled the box itself; the item-change handler brought the entry along (or put the
        // box back in read-only mode). Make sure both agree whatever order the notifications came in.
        if (static_cast<size_t>(row) < m_entries.size()) {
            auto& entry = m_entries[static_cast<size_t>(row)];
            const bool checked = m_list.GetCheck(row) != FALSE;
            if (m_readOnly) {
                RestoreCheck(row);
            } else if (checked != entry.enabled) {
                entry.enabled = checked;
                SetPageDirty(true);
            }
        }
    }
    SelectRow(row);
    m_anchor = row;
    return 0;
}

LRESULT CRecoveryPP::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kEditTimer) {
        handled = FALSE;
        return 0;
    }
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
        if (m_armedRow >= 0 && m_armedRow < m_list.GetItemCount()) m_list.EditSubItem(m_armedRow, m_armedColumn);
    }
    return 0;
}

LRESULT CRecoveryPP::OnListDoubleClick(int, LPNMHDR header, BOOL&)
{
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
    LVHITTESTINFO hit{};
    hit.pt = click->ptAction;
    int row = m_list.SubItemHitTest(&hit);
    if (row >= 0) {
        if (m_readOnly && hit.flags == LVHT_ONITEMSTATEICON) RestoreCheck(row);
        if (static_cast<size_t>(row) < m_entries.size() && m_entries[static_cast<size_t>(row)].imageIndex == kImageNotFound)
            return 0;
    }
    ShowScenarioProperties();
    return 0;
}

LRESULT CRecoveryPP::OnGetInfoTip(int, LPNMHDR header, BOOL&)
{
    auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
    if (!tip->pszText || tip->cchTextMax <= 0) return 0;
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = tip->iItem;
    if (!m_list.GetItem(&item)) return 0;
    UINT id = 0;
    switch (item.iImage) {
    case kImageCrash: id = IDS_TIP_CRASH; break;
    case kImageObjectState: id = IDS_TIP_OBJECT_STATE; break;
    case kImagePopup: id = IDS_TIP_POPUP; break;
    case kImageTestError: id = IDS_TIP_TEST_RUN_ERROR; break;
    case kImageNotFound: id = IDS_PP_SCENARIO_NOT_FOUND; break;
    default: return 0;
    }
    MENDPANE_MANAGE_STATE();
    CBstrString text;
    if (!text.LoadModuleString(id) || !text.m_str) return 0;
    ::wcsncpy(tip->pszText, text.m_str, static_cast<size_t>(tip->cchTextMax) - 1);
    tip->pszText[tip->cchTextMax - 1] = L'\0';
    return 0;
}

LRESULT CRecoveryPP::OnBeginLabelEdit(int, LPNMHDR, BOOL&) { return m_readOnly ? TRUE : FALSE; }

LRESULT CRecoveryPP::OnStyleChanging(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (wParam != static_cast<WPARAM>(GWL_EXSTYLE)) return 1;
    reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
    return 0;
}

// ---- commands and dirty state -------------------------------------------------------------------------------

LRESULT CRecoveryPP::OnActivationChosen(WORD, WORD, HWND, BOOL&)
{
    SetPageDirty(true);
    return 0;
}

void CRecoveryPP::SetPageDirty(bool dirty)
{
    SetDirty(dirty);
    if (dirty) {
        ::EnableWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), TRUE);
        // The sheet learns of every new change, so its Apply comes back after a tab change.
        SetSheetDirty(TRUE);
    }
}

LRESULT CRecoveryPP::OnAddClicked(WORD, WORD, HWND, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    OnAdd();
    return 0;
}

LRESULT CRecoveryPP::OnRemoveClicked(WORD, WORD, HWND, BOOL&)
{
    OnRemove();
    return 0;
}

LRESULT CRecoveryPP::OnPropertiesClicked(WORD, WORD, HWND, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    ShowScenarioProperties();
    return 0;
}

LRESULT CRecoveryPP::OnMoveUpClicked(WORD, WORD, HWND, BOOL&)
{
    OnMoveUp();
    return 0;
}

LRESULT CRecoveryPP::OnMoveDownClicked(WORD, WORD, HWND, BOOL&)
{
    OnMoveDown();
    return 0;
}

HRESULT CRecoveryPP::SaveScenarioList(bool asDefault)
{
    if (!m_spSettingsItem) return E_FAIL;
    // A list that could not be read (a failed read, a value that is not text) shows no rows; writing the
    // empty list would replace the test's real one (or copy nothing to the defaults). Only entries the user
    // added here are written over it.
    if (asDefault && !m_listRead && m_entries.empty()) return E_FAIL;
    const SettingsFlags flags = asDefault ? kDefaultValue : kCurrentTestValue;
    // The page may be applied while it has no window: then the choice it showed last is written.
    int current = CB_ERR;
    long chosen = kActivationOnError;
    ReadActivationChoice(current, chosen);
    CComVariant enabled(current == 2 ? 0L : 1L);
    V_VT(&enabled) = VT_I4;
    HRESULT hr = WriteSettingsValue(m_spSettingsItem, L"", SettingsKey::Enabled, enabled, flags);
    if (FAILED(hr)) return hr;
    // Without a choice the entries run on error: a missing choice never turns into "On every step".
    long activation = kActivationOnError;
    if (current != 2 && current != CB_ERR) activation = chosen;
    if (!m_listRead && m_entries.empty()) return S_OK;
    CComBSTR list(L"");
    for (const auto& entry : m_entries) {
        // An entry the format cannot hold fails the save rather than vanish from the test.
        // A path typed with the installation-folder placeholder keeps it: the host expands it at run time.
        const bool placeholder = entry.file.m_str && std::wcsstr(entry.file.m_str, L"%ProductDir%");
        hr = AppendScenarioListEntry(list, placeholder ? CComBSTR(entry.file) : PrepareScenarioFileForWriting(entry.file),
                                     entry.name, entry.enabled, activation);
        if (FAILED(hr)) return hr;
    }
    if (!m_unread.empty()) list.Append(m_unread.c_str());
    return WriteSettingsText(m_spSettingsItem, L"", asDefault ? SettingsKey::RecoveryDefScenarios : SettingsKey::CurrentTestList(),
                             list, flags);
}

STDMETHODIMP CRecoveryPP::Apply()
{
    return fw::Firewall("Apply", E_UNEXPECTED, [&]() -> HRESULT {
        MENDPANE_MANAGE_STATE();
        // A page that shows only its template changed nothing and has nothing it could write.
        if (!m_built) return S_OK;
#if MENDPANE_EDITION == 11
        if (!m_bDirty) return S_OK;
#endif
        HRESULT hr = ClearSheetDirty();
        if (hr != S_OK) {
            // The sheet refuses because the user did not press OK or Apply (or it is read-only): nothing to
            // save yet. A page that cannot reach the test settings at all reports that.
            if (!m_spRack || hr == E_UNEXPECTED) return FAILED(hr) ? hr : E_FAIL;
            return S_OK;
        }
        if (FAILED(SaveScenarioList(false))) return E_FAIL;
        SetPageDirty(false);
        return S_OK;
    });
}

LRESULT CRecoveryPP::OnSetAsDefault(WORD, WORD, HWND, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    if (SUCCEEDED(SaveScenarioList(true)))
        ::EnableWindow(GetDlgItem(IDC_PP_SET_AS_DEFAULT), FALSE);
    else
        HostMessageBoxFromResource(IDS_PP_SET_DEFAULT_FAILED, MB_ICONEXCLAMATION, 0, -1, nullptr, nullptr);
    return 0;
}

STDMETHODIMP CRecoveryPP::Help(LPCOLESTR)
{
    fw::FirewallVoid("Help", [&] {
        MENDPANE_MANAGE_STATE();
#if MENDPANE_EDITION == 11
        if (GetZBKMode())
            ShowHelpTopic(nullptr, L"AA_Recovery.htm", L"VWB4ZBK.chm");
        else
            ShowHelpTopic(nullptr, L"Test_Settings_-_Recovery_tab.htm", nullptr);
#elif MENDPANE_EDITION == 10
        long isTemplate = 0;
        // The host's own copy of its framework library (held, or in its folder), never one that the search
        // path would find elsewhere.
        if (HMODULE library = LoadHostLibrary(L"RuvApplicationU.dll")) {
            auto query = reinterpret_cast<decltype(&RuvGetCurrentTestIsTemplate)>(
                ::GetProcAddress(library, "RuvGetCurrentTestIsTemplate"));
            if (query) isTemplate = query();
            ::FreeLibrary(library);
        }
        ShowHelpTopic(nullptr, isTemplate == 1 ? L"AA_Recovery.htm" : L"Test_Settings_-_Recovery_tab.htm",
                      GetZBKMode() == 1 ? L"VWB4ZBK.chm" : nullptr);
#else
        ShowHelpTopic(nullptr, L"Test_Settings_-_Recovery_tab.htm", GetZBKMode() == 1 ? L"Whats_New_8_2.chm" : nullptr);
#endif
    });
    return S_OK;
}
