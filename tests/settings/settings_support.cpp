#include "settings_support.h"

#include "ScenarioSamples.h"
#include "com/ComBSTR.h"

namespace settingstest {

const wchar_t kPopUp[] = L"Pop-up with four operations";
const wchar_t kObjectState[] = L"Button disabled";
const wchar_t kError[] = L"object not found";
const wchar_t kCrash[] = L"Crash";

// Edition 8 keeps the test's list under "RecoveryScenarios", other editions under
// "RunTimeRecoveryScenarios". Entry switches its separator on the same edition test.
const wchar_t* TestListKey()
{
#if MENDPANE_EDITION == 8
    return L"RecoveryScenarios";
#else
    return L"RunTimeRecoveryScenarios";
#endif
}

// The rack comes first because the repository is bound to it through SetRack before it is opened
// empty and filled. missing_ names a file in the same folder that is never written, so entries
// pointing at it have no scenario behind them.
void SettingsTest::SetUp()
{
    ASSERT_EQ(S_OK, session_->CreateRack(&rack_));
    // One scenario of every trigger kind in one file.
    CComPtr<IRecoveryRepository> repository;
    ASSERT_EQ(S_OK, repository.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(repository.p);
    ASSERT_TRUE(client);
    ASSERT_EQ(S_OK, client->SetRack(rack_));
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    for (const auto& sample : hosttest::ScenarioSamples()) {
        CComPtr<IRecoveryScenario> scenario;
        ASSERT_EQ(S_OK, sample.build(&scenario)) << drv::Narrow(sample.name);
        ASSERT_EQ(S_OK, repository->AddScenario(scenario, CComBSTR(sample.name), 0));
    }
    file_ = folder_ / L"samples.wkz";
    missing_ = folder_ / L"gone.wkz";
    ASSERT_EQ(S_OK, repository->Save(CComBSTR(file_.c_str()), 1));
}

// The sheet goes first because it was built with the raw rack pointer.
void SettingsTest::TearDown()
{
    sheet_.reset();
    rack_.Release();
}

// A failed lookup is recorded as a test failure, and the result is then an empty pointer.
CComPtr<ITestOptions> SettingsTest::Options()
{
    CComPtr<IUnknown> object;
    GUID iid = IID_ITestOptions;
    EXPECT_EQ(S_OK, rack_->GetObject(CComBSTR(L"TestOptions"), &iid, &object));
    CComQIPtr<ITestOptions> options(object.p);
    return CComPtr<ITestOptions>(options.p);
}

// The result is empty when there are no options, when GetItem fails or when the item is not a
// dispatch object.
CComPtr<ITestOptions> SettingsTest::Item()
{
    CComPtr<ITestOptions> options = Options();
    CComVariant name(L"ReplayRecovery"), item;
    if (!options || FAILED(options->GetItem(&name, &item)) || V_VT(&item) != VT_DISPATCH) return {};
    CComQIPtr<ITestOptions> typed(V_DISPATCH(&item));
    return CComPtr<ITestOptions>(typed.p);
}

// The value is copied because SetValue takes a non-const VARIANT pointer. The empty section name
// matches the one Get and Flags read.
void SettingsTest::Put(const wchar_t* key, const CComVariant& value)
{
    CComVariant copy(value);
    ASSERT_EQ(S_OK, Item()->SetValue(CComBSTR(L""), CComBSTR(key), &copy, 0, 1, 0, 3, 0)) << drv::Narrow(key);
}

// The HRESULT is ignored, so a failed read comes back as a VT_EMPTY variant.
CComVariant SettingsTest::Get(const wchar_t* key)
{
    CComVariant value;
    Item()->GetValue(CComBSTR(L""), CComBSTR(key), &value, 0, 0);
    return value;
}

// A non-string or null BSTR gives "<not text>", so a comparison with a stored list fails rather
// than matching an empty list.
std::wstring SettingsTest::GetText(const wchar_t* key)
{
    CComVariant value = Get(key);
    return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"<not text>";
}

// Both outputs are zeroed first. The result is false when the item lacks IStandinSettings or the
// read is not S_OK.
bool SettingsTest::Flags(const wchar_t* key, long& a, long& b)
{
    a = b = 0;
    CComQIPtr<IStandinSettings> settings(Item().p);
    if (!settings) return false;
    return settings->GetWriteFlags(CComBSTR(L""), CComBSTR(key), &a, &b) == S_OK;
}

// -99 marks a failed read and -98 a value that is not VT_I4, so callers can tell these apart from
// any stored non-negative flag.
long SettingsTest::Global(const wchar_t* name)
{
    CComVariant value;
    if (FAILED(Options()->GetValue(CComBSTR(L"GlobalVariables"), CComBSTR(name), &value, 0, 0))) return -99;
    return V_VT(&value) == VT_I4 ? V_I4(&value) : -98;
}

// Builds one list entry, ending in "*", and lists are plain concatenations of entries. For
// example, Entry(L"a.wkz", L"Crash", true, L"1") gives "a.wkz|Crash|1|1*", or "a.wkz;Crash;1;1*"
// in edition 8.
std::wstring SettingsTest::Entry(const std::wstring& file, const std::wstring& name, bool enabled, const wchar_t* activation)
{
#if MENDPANE_EDITION == 8
    const wchar_t* separator = L";";
#else
    const wchar_t* separator = L"|";
#endif
    return file + separator + name + separator + (enabled ? L"1" : L"0") + separator + activation + L"*";
}

HRESULT SettingsTest::ApplyPermitted(int index)
{
    // A page without a rack set up no sheet-wide values: there is no permission to give.
    CComVariant allow(1L);
    // The result is ignored, so Apply still runs when the flag could not be set.
    Options()->SetValue(CComBSTR(L"GlobalVariables"), CComBSTR(L"g_bAllowApply"), &allow, 0, 0, 0, 3, 0);
    // Calls the page's Apply directly rather than through a sheet button, which tests use after
    // the sheet has closed.
    return sheet_->Page(index)->Apply();
}

// The sheet gets a null rack when sheetWithoutRack_ is set. The specifier's pages are added pages
// times, and -1 is returned if adding fails. sheetOut exposes the sheet before it runs.
int SettingsTest::RunSheet(const std::function<void(drv::Ui&, HWND)>& script, int pages,
                           standin::TestSettingsSheet** sheetOut)
{
    sheet_ = std::make_unique<standin::TestSettingsSheet>(sheetWithoutRack_ ? nullptr : rack_.p);
    sheet_->SetDeactivateOnTabChange(deactivateOnTabChange_);
    for (int i = 0; i < pages; ++i) {
        HRESULT hr = sheet_->AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier");
        EXPECT_EQ(S_OK, hr) << "pages of the specifier";
        if (FAILED(hr)) return -1;
    }
    if (sheetOut) *sheetOut = sheet_.get();
    int result = drv::Drive([&] { return sheet_->DoModal(); },
                            [&](drv::Ui& ui) {
                                HWND sheet = WaitSheet(ui);
                                try {
                                    script(ui, sheet);
                                } catch (...) {
                                    // A script cut short leaves no sheet behind for the watchdog to find.
                                    ::PostMessageW(sheet, WM_CLOSE, 0, 0);
                                    throw;
                                }
                            });
    EXPECT_NE(-1, result) << "the sheet window was made";
    return result;
}

// ---- driving ----------------------------------------------------------------------------------------------

HWND WaitSheet(drv::Ui& ui) { return ui.WaitWindow(L"Test Settings"); }

// Waits until the shown page has both its list and its activation combo, so a page still being
// created is never returned. Settle then lets pending messages land.
HWND WaitRecoveryPage(drv::Ui& ui, HWND sheet)
{
    HWND page = nullptr;
    ui.WaitUntil(
        [&] {
            page = standin::TestSettingsSheet::ShownPage(sheet);
            return page && ::GetDlgItem(page, kList) && ::GetDlgItem(page, kActivation);
        },
        "the Recovery page");
    ui.Settle();
    return page;
}

namespace {

// A point of the row where the list's own hit test reports what is wanted.
POINT FindPoint(drv::Ui& ui, HWND list, int row, int column, UINT wantedFlags)
{
    // For LVM_GETSUBITEMRECT, the column index goes in top and the rectangle kind in left.
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    bounds.top = column;
    ui.Send(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
    if (column == 0) {
        RECT label{LVIR_LABEL, 0, 0, 0};
        ui.Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
        // For column 0 the bounds span the whole row, so they are cut back to the label's right
        // edge.
        bounds.right = label.right;
    }
    // Scans the pixels along the row's middle line and throws if no pixel hits as wanted.
    const int y = (bounds.top + bounds.bottom) / 2;
    for (int x = bounds.left; x < bounds.right; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = POINT{x, y};
        int found = static_cast<int>(ui.Send(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // Accepts a point only when the hit flags are non-zero and contain no flag outside
        // wantedFlags.
        if (found == row && hit.iSubItem == column && (hit.flags & wantedFlags) == hit.flags && (hit.flags & wantedFlags))
            return hit.pt;
    }
    throw drv::DriverError("no point of row " + std::to_string(row) + " column " + std::to_string(column));
}

void Mouse(drv::Ui& ui, HWND list, POINT at, bool twice)
{
    // Messages are posted, not sent, so the list handles them in its own message loop. A double
    // click follows down/up with DBLCLK/up, as Windows delivers them.
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(list, WM_LBUTTONUP, 0, where);
    if (twice) {
        ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        ::PostMessageW(list, WM_LBUTTONUP, 0, where);
    }
    ui.Settle();
}

} // namespace

void ClickCheckBox(drv::Ui& ui, HWND page, int row)
{
    HWND list = ui.Item(page, kList);
    // The state icon is the check box.
    Mouse(ui, list, FindPoint(ui, list, row, 0, LVHT_ONITEMSTATEICON), false);
}

void ClickCell(drv::Ui& ui, HWND page, int row, int column, bool twice)
{
    HWND list = ui.Item(page, kList);
    Mouse(ui, list, FindPoint(ui, list, row, column, LVHT_ONITEMLABEL | LVHT_ONITEMICON), twice);
}

bool RowChecked(drv::Ui& ui, HWND page, int row)
{
    HWND list = ui.Item(page, kList);
    UINT state = static_cast<UINT>(ui.Send(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    // The state image index sits in bits 12 to 15. With list-view check boxes, index 2 is checked
    // and 1 is unchecked.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

int RowImage(drv::Ui& ui, HWND page, int row)
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ui.Send(ui.Item(page, kList), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

int SelectedRow(drv::Ui& ui, HWND page)
{
    // Starting from -1 searches from the first row. The result is -1 when no row is selected.
    return static_cast<int>(ui.Send(ui.Item(page, kList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::vector<std::vector<std::wstring>> Rows(drv::Ui& ui, HWND page) { return ui.ListRows(page, kList); }

void PressSheetButton(drv::Ui& ui, HWND sheet, int id)
{
    // A button click reaches the sheet as the button's BN_CLICKED, through whatever hooks the sheet.
    if (!ui.Enabled(sheet, id)) throw drv::DriverError("sheet button " + std::to_string(id) + " is disabled");
    ::PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(sheet, id)));
    ui.Settle();
}

void ClickTab(drv::Ui& ui, HWND sheet, int index)
{
    HWND tab = ::GetDlgItem(sheet, standin::TestSettingsSheet::kTabControl);
    RECT item{};
    ui.Send(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Clicks the centre of the tab's rectangle.
    const LPARAM where = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::PostMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(tab, WM_LBUTTONUP, 0, where);
    ui.Settle();
}

// The in-place label edit is an "Edit" child of the list. Only a visible one counts, and the
// result is null when there is none.
HWND EditShown(drv::Ui& ui, HWND page)
{
    HWND list = ui.Item(page, kList);
    for (HWND child = ::GetWindow(list, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = L"";
        ::GetClassNameW(child, name, 32);
        if (::_wcsicmp(name, L"Edit") == 0 && ::IsWindowVisible(child)) return child;
    }
    return nullptr;
}

HWND WaitEdit(drv::Ui& ui, HWND page)
{
    HWND edit = nullptr;
    ui.WaitUntil([&] { return (edit = EditShown(ui, page)) != nullptr; }, "the in-place edit");
    return edit;
}

// The text is set first, so the key that ends the edit sees the new text.
void EndEdit(drv::Ui& ui, HWND edit, const std::wstring& text, UINT key)
{
    ui.Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ui.PressKey(edit, key);
}

// Waits for the add dialog and presses Browse. It deselects every row, then selects each name by
// exact string and presses OK. It throws for any name the list does not hold.
void AddThrough(drv::Ui& ui, const std::vector<std::wstring>& names)
{
    HWND add = ui.WaitDialog(kAddDialog);
    ui.Click(add, kAddBrowse);
    HWND list = ui.Item(add, kAddList);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    // An index of -1 applies the state to all rows, and state 0 clears the selection.
    ui.Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    for (const auto& name : names) {
        LVFINDINFOW find{};
        find.flags = LVFI_STRING;
        find.psz = name.c_str();
        int row = static_cast<int>(ui.Send(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        if (row < 0) throw drv::DriverError("no scenario " + drv::Narrow(name) + " in the add dialog");
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        ui.Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    ui.Click(add, IDOK);
}

// Counts exact log lines. For example, page 0 and flags 4 count each "page0.OnStatusChange(4)".
int CountStatus(const std::vector<std::wstring>& log, int page, int flags)
{
    const std::wstring line = L"page" + std::to_wstring(page) + L".OnStatusChange(" + std::to_wstring(flags) + L")";
    int count = 0;
    for (const auto& each : log) count += each == line ? 1 : 0;
    return count;
}

} // namespace settingstest
