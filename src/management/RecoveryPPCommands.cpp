// The Recovery page's commands on its entries: Add, Remove, Move up, Move down, Properties and the in-place
// correction of a file path. Entries and rows stay in the same order; saving is left to the page's Apply.
#include <cwchar>

#include "controls/InPlaceEdit.h"
#include "management/RecoveryPP.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"
#include "shared/PathMarkers.h"

namespace {

// What the host's file locator makes of a path for comparisons; the path stays as it is when the locator
// cannot be reached or finds nothing.
void LocateThroughHostFileLocator(CComBSTR& path)
{
    // Each step of the walk (object table, mode object, rack, file locator, its resolve interface)
    // can fail or come back empty, and any such failure returns early with the path untouched.
    CComPtr<IHostObjectTable> table;
    CreateHostObjectTable(&table);
    if (!table) return;
    CComPtr<IUnknown> mode;
    if (FAILED(table->GetModeObject(&mode)) || !mode) return;
    CComPtr<IObjectRackClient> client;
    if (FAILED(mode->QueryInterface(IID_IObjectRackClient, reinterpret_cast<void**>(&client))) || !client) return;
    CComPtr<IObjectRack> rack;
    if (FAILED(client->GetRack(&rack)) || !rack) return;
    CComPtr<IUnknown> object;
    GUID iid = IID_IFileLocator2;
    if (FAILED(rack->GetObject(CComBSTR(L"RACK_FILE_LOCATOR"), &iid, &object)) || !object) return;
    CComPtr<IFileLocatorResolve> resolve;
    if (FAILED(object->QueryInterface(IID_IFileLocatorResolve, reinterpret_cast<void**>(&resolve))) || !resolve) return;
    CComBSTR first, second;
    // The second result wins over the first, and the first is used only when the second is empty;
    // a failed call or two empty results leave the path as it was.
    if (FAILED(resolve->LocatePath(path, 4, &first, &second))) return;
    if (second.Length() > 0)
        path = second;
    else if (first.Length() > 0)
        path = first;
}

} // namespace

// Two paths name the same file: equal ignoring case, or equal once the host located both and the
// repository display root is taken off. A null path never matches.
HRESULT ArePathsEqual(BSTR first, BSTR second, bool& equal)
{
    // Set before any return so that the null-path case and every early exit report no match.
    equal = false;
    if (!first || !second) return S_OK;
    // A plain case-insensitive match settles it without asking the host at all.
    if (::_wcsicmp(first, second) == 0) {
        equal = true;
        return S_OK;
    }
    // Copies are located, so the caller's strings are never rewritten.
    CComBSTR a(first), b(second);
    LocateThroughHostFileLocator(a);
    LocateThroughHostFileLocator(b);
    CComBSTR strippedA, strippedB;
#if MENDPANE_EDITION != 8
    // The version-8 edition's repository paths have no display root (older markers).
    strippedA.Attach(StripRepositoryRootMarker(a));
    strippedB.Attach(StripRepositoryRootMarker(b));
#endif
    // A null stripped result, which is always the case in edition 8, falls back to the located
    // path itself.
    const wchar_t* left = strippedA.m_str ? strippedA.m_str : a.m_str;
    const wchar_t* right = strippedB.m_str ? strippedB.m_str : b.m_str;
    equal = left && right && ::_wcsicmp(left, right) == 0;
    return S_OK;
}

// Names must match exactly (case-sensitive), while files are matched through ArePathsEqual; skip
// is the index of an entry to ignore, such as the row being edited, and -1 ignores none.
bool CRecoveryPP::IsDuplicateEntry(BSTR file, BSTR name, int skip)
{
    if (!file || !name) return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (static_cast<int>(i) == skip) continue;
        const auto& entry = m_entries[i];
        if (!entry.name.m_str || std::wcscmp(entry.name.m_str, name) != 0) continue;
        bool equal = false;
        ArePathsEqual(entry.file, file, equal);
        if (equal) return true;
    }
    return false;
}

void CRecoveryPP::RemoveEntries(BSTR file, BSTR name)
{
    // Rows follow their entries: every entry taken out takes its row with it.
    for (size_t i = m_entries.size(); i-- > 0;) {
        // Walking from the end means an erase never shifts an index still to be visited, and row i
        // stays paired with entry i for DeleteItem.
        const auto& entry = m_entries[i];
        // Every entry with this name and an equal file goes, not just the first one; a null name
        // on either side never matches.
        if (!entry.name.m_str || !name || std::wcscmp(entry.name.m_str, name) != 0) continue;
        bool equal = false;
        ArePathsEqual(entry.file, file, equal);
        if (!equal) continue;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_list.m_hWnd) m_list.DeleteItem(static_cast<int>(i));
    }
}

// A fresh lookup per call, so the recovery object is fetched again each time; callers doing many
// rows pass one shared lookup instead.
long CRecoveryPP::GetScenarioImageIndex(BSTR file, BSTR name)
{
    ImageLookup lookup;
    return GetScenarioImageIndex(file, name, lookup);
}

long CRecoveryPP::GetScenarioImageIndex(BSTR file, BSTR name, ImageLookup& lookup)
{
    // The fetched flag, not the pointer, records the attempt, so a missing recovery object is
    // asked for only once per lookup.
    if (!lookup.fetched) {
        lookup.recovery = RackObject<IReplayRecovery>(L"Replay Recovery");
        lookup.fetched = true;
    }
    IReplayRecovery* recovery = lookup.recovery;
    if (!recovery) return -1;
    // The key covers the whole BSTR length; a null file maps to the empty key.
    const std::wstring key(file ? file : L"", file ? ::SysStringLen(file) : 0);
    auto known = lookup.paths.find(key);
    if (known == lookup.paths.end()) {
        CComBSTR path(file);
#if MENDPANE_EDITION != 8
        CComBSTR converted;
        // The converted path replaces the raw one only when conversion succeeds and yields text.
        if (SUCCEEDED(ConvertScenarioPath(&converted, file, 0)) && converted.Length() > 0) path = converted;
#endif
        known = lookup.paths.emplace(key, path).first;
    }
    CComPtr<IRecoveryScenario> scenario;
    HRESULT hr = recovery->LoadScenario(known->second, name, &scenario);
    // Only a missing file or folder gets the not-found image; any other failure gives -1, no
    // image.
    if (FAILED(hr)) return (hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND) ? kImageNotFound : -1;
    if (!scenario) return -1;
    CComPtr<IUnknown> triggerObject;
    CComPtr<IRecoveryTrigger> trigger;
    long type = -1;
    if (FAILED(scenario->get_Trigger(&triggerObject)) || !triggerObject ||
        FAILED(triggerObject->QueryInterface(IID_IRecoveryTrigger, reinterpret_cast<void**>(&trigger))) || !trigger ||
        FAILED(trigger->GetType(&type)))
        return -1;
    // Trigger type to image, for example type 3 gives kImageCrash (0); any unlisted type gives -1.
    switch (type) {
    case 0: return kImageObjectState;
    case 1: return kImagePopup;
    case 2: return kImageTestError;
    case 3: return kImageCrash;
    default: return -1;
    }
}

HRESULT CRecoveryPP::ShowScenarioProperties()
{
    if (!m_spRack) return E_FAIL;
    const int row = SelectedRow();
    if (row < 0) return S_FALSE;
    // Name and file come from the row's cells, columns 0 and 1, not from m_entries.
    CComBSTR name(m_list.GetItemText(row, 0)), file(m_list.GetItemText(row, 1));
    auto recovery = RackObject<IReplayRecovery>(L"Replay Recovery");
    if (!recovery) return E_FAIL;
    CComBSTR path(file);
#if MENDPANE_EDITION != 8
    CComBSTR converted;
    if (SUCCEEDED(ConvertScenarioPath(&converted, file, 0)) && converted.Length() > 0) path = converted;
#endif
    CComPtr<IRecoveryScenario> scenario;
    HRESULT hr = recovery->LoadScenario(path, name, &scenario);
    // A successful call that yields no scenario is still reported as E_FAIL.
    if (FAILED(hr) || !scenario) return FAILED(hr) ? hr : E_FAIL;

    CLSID clsid;
    if (FAILED(hr = ::CLSIDFromProgID(L"Orrin.ScenarioProperties", &clsid))) return hr;
    CComPtr<IObjectRackClient> client;
    if (FAILED(hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IObjectRackClient, reinterpret_cast<void**>(&client))) ||
        !client)
        return FAILED(hr) ? hr : E_FAIL;
    client->SetRack(m_spRack);
    CComPtr<IScenarioProperties> viewer;
    if (FAILED(client->QueryInterface(IID_IScenarioProperties, reinterpret_cast<void**>(&viewer))) || !viewer)
        return E_NOINTERFACE;
    // The viewer is shown the file as displayed, not the converted path, and its result is not
    // checked.
    viewer->DoModal(scenario, file, name);
    return S_OK;
}

HRESULT CRecoveryPP::OnAdd()
{
    // Needs both the rack and a completed set-up (m_built).
    if (!m_spRack || !m_built) return E_FAIL;
    CLSID clsid;
    CComPtr<IObjectRackClient> client;
    if (FAILED(::CLSIDFromProgID(L"Orrin.RecoveryAddDlg", &clsid)) ||
        FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IObjectRackClient, reinterpret_cast<void**>(&client))) ||
        !client)
        return E_FAIL;
    client->SetRack(m_spRack);
    CComPtr<IRecoveryAddDlg> dialog;
    if (FAILED(client->QueryInterface(IID_IRecoveryAddDlg, reinterpret_cast<void**>(&dialog))) || !dialog)
        return E_NOINTERFACE;
    HRESULT hr = dialog->DoModal();
    // Any result other than S_OK, S_FALSE included, returns with no change to the entries.
    if (hr != S_OK) return hr;

    CComBSTR file;
    if (FAILED(hr = dialog->get_FilePath(&file)) || !file.m_str) return FAILED(hr) ? hr : E_FAIL;
    CComVariant names;
    if (FAILED(hr = dialog->get_ScenariosNames(&names))) return hr;
    // Only a non-null, one-dimensional array of BSTRs is accepted.
    if (V_VT(&names) != (VT_ARRAY | VT_BSTR) || !V_ARRAY(&names) || ::SafeArrayGetDim(V_ARRAY(&names)) != 1) return E_FAIL;

    // Every name is read before anything changes: an array with a missing name adds nothing.
    SAFEARRAY* array = V_ARRAY(&names);
    // If the bound calls fail these defaults give lower 0 and upper -1, so the loop runs zero
    // times and nothing is added.
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(array, 1, &lower);
    ::SafeArrayGetUBound(array, 1, &upper);
    std::vector<CComBSTR> chosen;
    for (LONG i = lower; i <= upper; ++i) {
        BSTR name = nullptr;
        if (FAILED(::SafeArrayGetElement(array, &i, &name)) || !name) {
            ::SysFreeString(name);
            return E_FAIL;
        }
        CComBSTR owned;
        // Attach takes ownership of the copy that SafeArrayGetElement handed out.
        owned.Attach(name);
        chosen.push_back(std::move(owned));
    }

    int added = 0;
    for (auto& name : chosen) {
        // Since each accepted name goes into m_entries at once, a name repeated within the same
        // selection is caught here as a duplicate too.
        if (IsDuplicateEntry(file, name, -1)) {
            CBstrString text;
            text.FormatModuleResource(IDS_PP_ALREADY_ASSOCIATED, name.m_str);
            HostMessageBox(text, MB_ICONEXCLAMATION, 0, -1, nullptr);
            continue;
        }
        ScenarioListEntry entry;
        entry.file = file;
        entry.name = name;
        entry.imageIndex = GetScenarioImageIndex(file, name);
        entry.enabled = true;
        entry.activation = 1;
        m_entries.push_back(entry);
        const int row = static_cast<int>(m_entries.size()) - 1;
        // m_filling brackets the insert so the check-box notification it raises is not taken for a
        // user change.
        m_filling = true;
        InsertRow(row, m_entries.back());
        m_filling = false;
        SelectRow(row);
        ++added;
    }
    // The anchor names no row: a first click on a new row's file cell only selects it.
    m_anchor = m_list.m_hWnd ? m_list.GetItemCount() : static_cast<int>(m_entries.size());
    // Sizing and focus only apply while the list has a window; the entries were updated either
    // way.
    if (m_list.m_hWnd) {
        SizeColumns();
        m_list.SetFocus();
    }
    // If every chosen name was a duplicate, nothing changed: the page stays clean yet S_OK is
    // still returned.
    if (added) SetPageDirty(true);
    UpdateButtons();
    return S_OK;
}

void CRecoveryPP::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // Removal is by the row's name and file, so every entry equal to this one goes with it.
    CComBSTR name(m_list.GetItemText(row, 0)), file(m_list.GetItemText(row, 1));
    RemoveEntries(file, name);
    const int count = m_list.GetItemCount();
    if (count > 0) {
        // Example: with rows 0 to 2, removing row 2 leaves count 2, so row 1 is selected.
        const int next = row < count ? row : count - 1;
        SelectRow(next);
        m_anchor = next;
        SizeColumns();
    } else {
        // An empty list clears the anchor and the description pane.
        m_anchor = -1;
        m_description.SetWindowText(L"");
    }
    m_list.SetFocus();
    SetPageDirty(true);
    UpdateButtons();
}

void CRecoveryPP::OnMoveUp()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // The top row, or a row with no entry behind it, cannot move; focus simply returns to the
    // list.
    if (row == 0 || static_cast<size_t>(row) >= m_entries.size()) {
        m_list.SetFocus();
        return;
    }
    std::swap(m_entries[static_cast<size_t>(row)], m_entries[static_cast<size_t>(row) - 1]);
    // Rows are rebuilt from the swapped entries; for example, moving row 2 up swaps entries 1 and
    // 2, then row 1 is selected and anchored.
    RefillList();
    SelectRow(row - 1);
    m_anchor = row - 1;
    SetPageDirty(true);
}

void CRecoveryPP::OnMoveDown()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // Example: with 4 entries and row 3 selected, 3 + 1 >= 4, so the last row stays put.
    if (static_cast<size_t>(row) + 1 >= m_entries.size()) {
        m_list.SetFocus();
        return;
    }
    std::swap(m_entries[static_cast<size_t>(row)], m_entries[static_cast<size_t>(row) + 1]);
    RefillList();
    SelectRow(row + 1);
    m_anchor = row + 1;
    SetPageDirty(true);
}

// Every path returns 0, so the list view never keeps the typed label itself; the cell changes only
// when the entry is updated and RefillList redraws it.
LRESULT CRecoveryPP::OnEndLabelEdit(int, LPNMHDR header, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    if (!m_spRack) return 0;
    auto locator = RackObject<IFileLocator>(L"RACK_FILE_LOCATOR");
    if (!locator) return 0;
    const int row = info->item.iItem;
    // Guards against a notification for a row with no entry.
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size()) return 0;

    CComBSTR name(m_list.GetItemText(row, 0)), old(m_list.GetItemText(row, info->item.iSubItem));
    const wchar_t* typed = info->item.pszText;
    // A null text (an edit cancelled), an empty text or an unchanged one only reselects the row.
    if (!typed || !*typed || (old.m_str && std::wcscmp(typed, old.m_str) == 0)) {
        SelectRow(row);
        return 0;
    }
    CComBSTR newText(typed);
    // The row's own entry is skipped so it is not counted as its own duplicate; a duplicate leaves
    // the entry unchanged.
    if (IsDuplicateEntry(newText, name, row)) {
        CBstrString text;
        text.FormatModuleResource(IDS_PP_ALREADY_ASSOCIATED, name.m_str);
        HostMessageBox(text, MB_ICONEXCLAMATION, 0, -1, nullptr);
        return 0;
    }

    std::wstring expanded(typed);
#if MENDPANE_EDITION != 8
    CBstrString installDir;
    // Each search restarts past the inserted folder, so a folder containing the marker cannot
    // loop; 12 is the marker's length.
    if (expanded.find(L"%ProductDir%") != std::wstring::npos && GetInstallationDir(installDir) && installDir.m_str) {
        const std::wstring folder(installDir.m_str);
        for (size_t at = expanded.find(L"%ProductDir%"); at != std::wstring::npos;
             at = expanded.find(L"%ProductDir%", at + folder.size()))
            expanded.replace(at, 12, folder);
    }
#endif
    CComBSTR foundNew;
    // Not found: the typed text is kept in a record and the warning is posted, so it shows once
    // the edit control is gone.
    if (FAILED(locator->LocateFile(CComBSTR(expanded.c_str()), 5, &foundNew, 0)) || foundNew.Length() == 0) {
        // The counter is static and shared by every page, so each posted id names exactly one
        // record.
        static UINT_PTR sequence = 0;
        PendingPathWarning pending;
        pending.id = ++sequence;
        pending.item = row;
        pending.subItem = info->item.iSubItem;
        pending.text = typed;
        m_pendingWarnings.push_back(pending);
        PostMessage(kDeferredPathWarning, pending.id, 0);
        return 0;
    }

    auto& entry = m_entries[static_cast<size_t>(row)];
    CComBSTR foundOld;
    // Only when the old path still resolves is a different file confirmed; a cancel leaves the
    // entry as it was, and the same file keeps its image.
    if (SUCCEEDED(locator->LocateFile(old, 5, &foundOld, 0)) && foundOld.Length() > 0) {
        if (::VarBstrCmp(foundNew, foundOld, LOCALE_USER_DEFAULT, 0) != static_cast<HRESULT>(VARCMP_EQ)) {
            CBstrString text, caption;
            text.FormatModuleResource(IDS_PP_DIFFERENT_FILE, name.m_str, name.m_str);
            caption.LoadModuleString(IDS_MGR_CAPTION);
            if (fw::MessageBox(m_hWnd, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 0;
            entry.imageIndex = GetScenarioImageIndex(foundNew, name);
        }
    } else {
        // The old file is gone (the usual reason to correct a path): nothing to compare with.
        entry.imageIndex = GetScenarioImageIndex(foundNew, name);
    }
    // The typed text is stored, not the expanded or located path.
    entry.file = typed;
    RefillList();
    SelectRow(row);
    SetPageDirty(true);
    return 0;
}

LRESULT CRecoveryPP::OnDeferredPathWarning(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    MENDPANE_MANAGE_STATE();
    // Only the page's own posting carries a pending record; any other message with this number does nothing.
    auto it = m_pendingWarnings.begin();
    while (it != m_pendingWarnings.end() && it->id != wParam) ++it;
    if (it == m_pendingWarnings.end()) return 0;
    // Copied before the erase, which invalidates the iterator.
    PendingPathWarning pending = *it;
    m_pendingWarnings.erase(it);

    CBstrString text, caption;
    text.FormatModuleResource(IDS_FILE_NOT_FOUND, pending.text.GetString());
    caption.LoadModuleString(IDS_MGR_CAPTION);
    fw::MessageBox(m_hWnd, text, caption, MB_ICONEXCLAMATION);
    // If the row has gone meanwhile, only the message is shown.
    if (!m_list.m_hWnd || pending.item >= m_list.GetItemCount()) return 0;
    // The edit is reopened with the rejected text, fully selected, so the user can correct it in
    // place.
    if (CInPlaceEdit* edit = m_list.EditSubItem(pending.item, pending.subItem)) {
        edit->SetWindowText(pending.text);
        edit->SetFocus();
        edit->SetSel(0, -1);
        edit->SendMessage(EM_SCROLLCARET);
    }
    return 0;
}
