#include "dialog_support.h"

#include <commctrl.h>

#include "subsystems/wizard_ids.h"
#include "ui/Wnd.h"

namespace mgrtest {

std::string Narrow(const std::wstring& text)
{
    // Exposed in this namespace so gtest failure messages can print wide strings.
    return drv::Narrow(text);
}

namespace {

// A failed creation records a non-fatal failure naming the progId and returns a null pointer, so
// every caller checks the result before using it.
template <class T>
CComPtr<T> Create(const wchar_t* progId)
{
    CComPtr<T> object;
    EXPECT_EQ(S_OK, object.CoCreateInstance(progId, nullptr, CLSCTX_INPROC_SERVER)) << Narrow(progId);
    return object;
}

// Fetches the TestOptions object from the rack and returns its "ReplayRecovery" item, or null when
// the object is missing or the item is not a non-null dispatch. The const_cast is there only
// because GetObject takes a non-const GUID pointer.
CComPtr<ITestOptions> ReplayRecovery(IObjectRack* rack)
{
    CComPtr<IUnknown> unknown;
    rack->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown);
    CComQIPtr<ITestOptions> options(unknown.p);
    CComPtr<ITestOptions> item;
    if (!options) return item;
    CComVariant name(L"ReplayRecovery"), out;
    // QueryInterface writes straight into item.p, so the reference it adds is the one item
    // releases.
    if (SUCCEEDED(options->GetItem(&name, &out)) && out.vt == VT_DISPATCH && out.pdispVal)
        out.pdispVal->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&item.p));
    return item;
}

// Collects the visible windows of the given thread whose class is "#32768", the system class for
// popup menus. The lambda captures nothing so it converts to an enumeration callback, and the
// vector travels through the LPARAM.
std::vector<HWND> PopupMenus(DWORD thread)
{
    std::vector<HWND> menus;
    ::EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM param) -> BOOL {
            // Sixteen characters hold "#32768" with its terminator; a longer class name is
            // truncated and so never matches.
            wchar_t name[16] = {};
            ::GetClassNameW(hwnd, name, 16);
            if (::IsWindowVisible(hwnd) && ::lstrcmpW(name, L"#32768") == 0)
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&menus));
    return menus;
}

// Presses Next, waits until the given page is current, settles, and returns that page's window.
HWND Next(drv::Ui& ui, HWND sheet, int page)
{
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    HWND shown = ui.WaitPage(sheet, page);
    ui.Settle();
    return shown;
}

} // namespace

// Builds a scenario whose trigger depends on triggerType; any value other than kPopup,
// kObjectState or kTestRunError gets a crash trigger watching one process name. Returns null when
// either object could not be created; Create has already logged why.
CComPtr<IRecoveryScenario> MakeScenario(long triggerType, const wchar_t* description)
{
    CComPtr<IRecoveryScenario> scenario = Create<IRecoveryScenario>(L"Orrin.ReplayRecoveryScenario");
    CComPtr<IUnknown> trigger;
    switch (triggerType) {
    case kPopup: {
        CComPtr<IPopUpRecoveryTrigger> popup = Create<IPopUpRecoveryTrigger>(L"Orrin.PopUpRecoveryTrigger");
        if (popup) popup->put_WindowTitle(CComBSTR(L"Error"), 0);
        trigger = popup;
        break;
    }
    case kObjectState:
        trigger = Create<IUnknown>(L"Orrin.ObjectStateRecoveryTrigger");
        break;
    case kTestRunError: {
        CComPtr<IErrorRecoveryTrigger> error = Create<IErrorRecoveryTrigger>(L"Orrin.ErrorRecoveryTrigger");
        if (error) error->put_ErrorCode(0);
        trigger = error;
        break;
    }
    default: {
        CComPtr<ICrashRecoveryTrigger> crash = Create<ICrashRecoveryTrigger>(L"Orrin.CrashRecoveryTrigger");
        if (crash) {
            // A one-element BSTR vector with lower bound 0. SafeArrayPutElement copies the string,
            // so process still frees its own copy.
            SAFEARRAY* names = ::SafeArrayCreateVector(VT_BSTR, 0, 1);
            LONG i = 0;
            CComBSTR process(L"app.exe");
            ::SafeArrayPutElement(names, &i, process.m_str);
            crash->put_ProcessNames(names);
            ::SafeArrayDestroy(names);
        }
        trigger = crash;
        break;
    }
    }
    if (!scenario || !trigger) return {};
    EXPECT_EQ(S_OK, scenario->put_Trigger(trigger));
    EXPECT_EQ(S_OK, scenario->put_PostRecoveryOption(2));
    EXPECT_EQ(S_OK, scenario->put_Description(CComBSTR(description)));
    return scenario;
}

// COM comes first, and the script is reset before the rack is made, so the rack starts from a
// clean script state. A failed ASSERT here stops SetUp, but one inside Answer stops only that
// helper. The repository answer points inside folder_, and that directory is created to match.
void ManagementTest::SetUp()
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(S_OK, script_.CoCreateInstance(CLSID_StandinScript, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, script_->Reset());
    ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
    Answer(L"Repository.Root", CComVariant((folder_ / L"Repository").c_str()));
    ::CreateDirectoryW((folder_ / L"Repository").c_str(), nullptr);
    // The process id in the key keeps test processes running side by side from sharing one
    // registry key.
    registryPath_ = L"Software\\HostStandins\\ManagementTest" + std::to_wstring(::GetCurrentProcessId());
    Answer(L"TestOptions.RegistryPath", CComVariant(registryPath_.c_str()));
}

// Locks are checked first because LockOwner needs script_ alive. The rack is released before the
// script is reset and released, and COM is shut down last.
void ManagementTest::TearDown()
{
    // No test leaves a repository lock behind.
    for (const std::wstring& path : lockedPaths_) EXPECT_EQ(L"", LockOwner(path)) << Narrow(path);
    rack_.Release();
    if (script_) script_->Reset();
    script_.Release();
    // A test stopped before its set-up named the key has none: an empty name would be the whole of
    // HKEY_CURRENT_USER.
    if (!registryPath_.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, registryPath_.c_str());
    ::CoUninitialize();
}

// With withRack, the rack is handed over through IObjectRackClient; a dialog lacking that
// interface is a non-fatal failure and is still returned.
CComPtr<IRecoveryDlg> ManagementTest::NewManager(bool withRack)
{
    CComPtr<IRecoveryDlg> manager = Create<IRecoveryDlg>(L"Orrin.RecoveryDlg");
    if (manager && withRack) {
        CComQIPtr<IObjectRackClient> client(manager.p);
        EXPECT_TRUE(client);
        if (client) {
            EXPECT_EQ(S_OK, client->SetRack(rack_));
        }
    }
    return manager;
}

// Queues a success result and path for each entry, in order, before the manager exists.
CComPtr<IRecoveryDlg> ManagementTest::NewManagerOn(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths) NextFileDialog(path.c_str());
    return NewManager();
}

// DoModal runs inside drv::Drive alongside the UI script, with a 60-second limit; the HRESULT is
// whatever Drive returns.
HRESULT ManagementTest::Run(IRecoveryDlg* manager, const std::function<void(drv::Ui&)>& script)
{
    return drv::Drive([&] { return manager->DoModal(); }, script, std::chrono::milliseconds(60000));
}

CComPtr<IRecoveryAddDlg> ManagementTest::NewAddDialog(bool withRack)
{
    CComPtr<IRecoveryAddDlg> dialog = Create<IRecoveryAddDlg>(L"Orrin.RecoveryAddDlg");
    if (dialog && withRack) {
        CComQIPtr<IObjectRackClient> client(dialog.p);
        EXPECT_TRUE(client);
        if (client) {
            EXPECT_EQ(S_OK, client->SetRack(rack_));
        }
    }
    return dialog;
}

// Same as the manager's Run, with a 30-second limit.
HRESULT ManagementTest::Run(IRecoveryAddDlg* dialog, const std::function<void(drv::Ui&)>& script)
{
    return drv::Drive([&] { return dialog->DoModal(); }, script, std::chrono::milliseconds(30000));
}

// Opens an empty repository with Open(nullptr, 0), adds each scenario under its name and saves it
// to folder_/name. The path comes back even when the objects could not be created, in which case
// no file is written.
std::wstring ManagementTest::WriteFile(const wchar_t* name, const std::vector<StoredScenario>& scenarios)
{
    const std::wstring path = folder_ / name;
    CComPtr<IRecoveryRepository> file = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
    CComQIPtr<IObjectRackClient> client(file.p);
    if (!file || !client) return path;
    EXPECT_EQ(S_OK, client->SetRack(rack_));
    EXPECT_EQ(S_OK, file->Open(nullptr, 0));
    for (const StoredScenario& s : scenarios) {
        CComPtr<IRecoveryScenario> scenario = MakeScenario(s.triggerType, s.description.c_str());
        EXPECT_EQ(S_OK, file->AddScenario(scenario, CComBSTR(s.name.c_str()), 0)) << Narrow(s.name);
    }
    EXPECT_EQ(S_OK, file->Save(CComBSTR(path.c_str()), 0)) << Narrow(path);
    return path;
}

// Opens the file with mode 1 and returns the scenario names in array order. Any failure gives an
// empty vector.
std::vector<std::wstring> ManagementTest::NamesIn(const std::wstring& path)
{
    std::vector<std::wstring> names;
    CComPtr<IRecoveryRepository> file = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
    CComQIPtr<IObjectRackClient> client(file.p);
    if (!file || !client) return names;
    client->SetRack(rack_);
    if (FAILED(file->Open(CComBSTR(path.c_str()), 1))) return names;
    SAFEARRAY* array = nullptr;
    if (FAILED(file->GetScenarioNames(&array)) || !array) return names;
    // With upper at -1 the loop never runs if a bound query fails.
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(array, 1, &lower);
    ::SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        CComBSTR name;
        ::SafeArrayGetElement(array, &i, &name);
        names.emplace_back(name.m_str ? name.m_str : L"");
    }
    ::SafeArrayDestroy(array);
    return names;
}

// Null when the file cannot be opened or holds no scenario by that name.
CComPtr<IRecoveryScenario> ManagementTest::ScenarioIn(const std::wstring& path, const wchar_t* name)
{
    CComPtr<IRecoveryScenario> scenario;
    CComPtr<IRecoveryRepository> file = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
    CComQIPtr<IObjectRackClient> client(file.p);
    if (!file || !client) return scenario;
    client->SetRack(rack_);
    if (SUCCEEDED(file->Open(CComBSTR(path.c_str()), 1))) file->GetScenario(CComBSTR(name), &scenario);
    return scenario;
}

// SetAnswer and QueueAnswer differ only in the script method called; a failed ASSERT returns from
// this helper alone, not from the calling test.
void ManagementTest::Answer(const wchar_t* key, const CComVariant& value)
{
    ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(key), value)) << Narrow(key);
}

void ManagementTest::Queue(const wchar_t* key, const CComVariant& value)
{
    ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(key), value)) << Narrow(key);
}

// A null path queues S_FALSE and an empty path; any other path queues S_OK and that path.
void ManagementTest::NextFileDialog(const wchar_t* path)
{
    Queue(L"FileDialog.Result", CComVariant(static_cast<long>(path ? S_OK : S_FALSE)));
    Queue(L"FileDialog.Path", CComVariant(path ? path : L""));
}

void ManagementTest::Fail(const wchar_t* method, HRESULT failure, long count)
{
    ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(method), failure, count)) << Narrow(method);
}

// Keeps the log lines that begin with prefix. An empty prefix keeps every line, and a line shorter
// than prefix never matches. For example, "Lock" keeps "LockFile a" but drops "Loc".
std::vector<std::wstring> ManagementTest::Calls(const std::wstring& prefix) const
{
    std::vector<std::wstring> lines;
    SAFEARRAY* log = nullptr;
    if (FAILED(script_->GetCallLog(&log)) || !log) return lines;
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(log, 1, &lower);
    ::SafeArrayGetUBound(log, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        CComBSTR line;
        ::SafeArrayGetElement(log, &i, &line);
        std::wstring text = line.m_str ? line.m_str : L"";
        if (text.compare(0, prefix.size(), prefix) == 0) lines.push_back(text);
    }
    ::SafeArrayDestroy(log);
    return lines;
}

void ManagementTest::ClearCalls()
{
    script_->ClearCallLog();
}

// A failed read, a missing item or a non-string value all give an empty string, just as an empty
// setting would.
std::wstring ManagementTest::Setting(const wchar_t* key)
{
    CComPtr<ITestOptions> item = ReplayRecovery(rack_);
    CComVariant value;
    if (!item || FAILED(item->GetValue(CComBSTR(L""), CComBSTR(key), &value, 0, 0)) || value.vt != VT_BSTR) return L"";
    return value.bstrVal ? value.bstrVal : L"";
}

// Returns {-1, -1} unless GetWriteFlags returns exactly S_OK, so S_FALSE also counts as no answer.
std::pair<long, long> ManagementTest::SettingFlags(const wchar_t* key)
{
    CComQIPtr<IStandinSettings> settings(ReplayRecovery(rack_).p);
    long a = -1, b = -1;
    if (!settings || settings->GetWriteFlags(CComBSTR(L""), CComBSTR(key), &a, &b) != S_OK) return {-1, -1};
    return {a, b};
}

// Writes the text under the empty section name; a missing ReplayRecovery item fails the helper.
void ManagementTest::SetSetting(const wchar_t* key, const wchar_t* text)
{
    CComPtr<ITestOptions> item = ReplayRecovery(rack_);
    ASSERT_TRUE(item);
    CComVariant value(text);
    ASSERT_EQ(S_OK, item->SetValue(CComBSTR(L""), CComBSTR(key), &value, 1, 0, 0, 3, 0));
}

// An absent owner comes back as an empty string, which is what TearDown's lock check expects.
std::wstring ManagementTest::LockOwner(const std::wstring& path)
{
    CComBSTR owner;
    script_->GetLockOwner(CComBSTR(path.c_str()), &owner);
    return owner.m_str ? owner.m_str : L"";
}

// ---- driving ----------------------------------------------------------------------------------------------

HWND WaitManager(drv::Ui& ui)
{
    HWND manager = ui.WaitDialog(IDD_RECOVERY_MANAGER);
    ui.Settle();
    return manager;
}

HWND WaitManagerAndOpen(drv::Ui& ui)
{
    HWND manager = WaitManager(ui);
    ui.Click(manager, IDC_MGR_OPEN);
    return manager;
}

// Takes each row's first column; a row with no columns becomes an empty name.
std::vector<std::wstring> RowNames(drv::Ui& ui, HWND dialog, int listId)
{
    std::vector<std::wstring> names;
    for (const auto& row : ui.ListRows(dialog, listId)) names.push_back(row.empty() ? L"" : row[0]);
    return names;
}

// Searching from -1 gives the first selected row, or -1 when none is selected.
int SelectedRow(drv::Ui& ui, HWND dialog, int listId)
{
    return static_cast<int>(ui.Send(ui.Item(dialog, listId), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int RowImage(drv::Ui& ui, HWND dialog, int listId, int row)
{
    // The item is read in the dialog's process: the list view answers into this process's memory.
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // A failed LVM_GETITEMW gives -1.
    if (!ui.Send(ui.Item(dialog, listId), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
    return item.iImage;
}

// Opens the button's drop-down by posting a button-down 5 pixels from its right edge and halfway
// down. It waits for a popup menu, reads each item's text, id and enabled state, closes the menu
// with Escape, then posts the matching button-up.
std::vector<MenuItem> MenuItems(drv::Ui& ui, HWND dialog, int buttonId)
{
    std::vector<MenuItem> items;
    HWND button = ui.Item(dialog, buttonId);
    RECT client;
    ::GetClientRect(button, &client);
    // The menu belongs to the dialog's thread, so that is the thread searched.
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 5, client.bottom / 2));
    HWND menuWindow = nullptr;
    ui.WaitUntil(
        [&] {
            auto menus = PopupMenus(thread);
            menuWindow = menus.empty() ? nullptr : menus.front();
            return menuWindow != nullptr;
        },
        "the drop-down menu");
    auto menu = reinterpret_cast<HMENU>(ui.Send(menuWindow, MN_GETHMENU));
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, MAX_PATH, MF_BYPOSITION);
        // GetMenuItemID yields 0xFFFFFFFF for an item that opens a submenu.
        const UINT id = ::GetMenuItemID(menu, i);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        items.push_back(MenuItem{text, id, !(state & (MF_GRAYED | MF_DISABLED))});
    }
    ui.PressKey(menuWindow, VK_ESCAPE);
    ui.WaitUntil([&] { return PopupMenus(thread).empty(); }, "the menu to close");
    ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 5, client.bottom / 2));
    ui.Settle();
    return items;
}

// Finds the command among the drop-down items and expects each match to be enabled; throws when
// the command is absent.
void ChooseMenuCommand(drv::Ui& ui, HWND dialog, int buttonId, UINT commandId)
{
    bool found = false;
    for (const MenuItem& item : MenuItems(ui, dialog, buttonId))
        if (item.id == commandId) {
            found = true;
            ui.Expect(item.enabled, "menu item " + std::to_string(commandId) + " enabled");
        }
    if (!found) throw drv::DriverError("no menu item " + std::to_string(commandId));
    // What the menu sends when the item is picked; the command may open a modal window, so it is posted.
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(commandId, 0), 0);
}

// Six states in fixed order: new, edit, properties, copy, paste, delete.
std::vector<bool> ScenarioButtons(drv::Ui& ui, HWND dialog)
{
    std::vector<bool> states;
    for (int id : {IDC_MGR_NEW_SCENARIO, IDC_MGR_EDIT, IDC_MGR_PROPERTIES, IDC_MGR_COPY, IDC_MGR_PASTE, IDC_MGR_DELETE})
        states.push_back(ui.Enabled(dialog, id));
    return states;
}

drv::MessageBoxInfo AnswerBox(drv::Ui& ui, int button)
{
    drv::MessageBoxInfo box = ui.WaitMessageBox();
    ui.Answer(box, button);
    ui.Settle();
    return box;
}

// Rebuilds MessageBox style flags from the box's window: the set of visible buttons, the icon, and
// the default button's position. It returns 0xFFFFFFFF whenever one of these matches no known
// flag. For example, visible Yes and No, the question icon and No as default give MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2.
UINT BoxType(const drv::MessageBoxInfo& box)
{
    // The buttons a box may carry, in the order MB_DEFBUTTONn counts them.
    std::vector<int> buttons;
    for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
        HWND button = ::GetDlgItem(box.hwnd, id);
        if (button && ::IsWindowVisible(button)) buttons.push_back(id);
    }
    UINT type = 0xFFFFFFFF;
    if (buttons == std::vector<int>{IDOK}) type = MB_OK;
    else if (buttons == std::vector<int>{IDOK, IDCANCEL}) type = MB_OKCANCEL;
    else if (buttons == std::vector<int>{IDYES, IDNO}) type = MB_YESNO;
    else if (buttons == std::vector<int>{IDYES, IDNO, IDCANCEL}) type = MB_YESNOCANCEL;
    // A button set outside the four known ones, such as OK with Yes, fails at once.
    if (type == 0xFFFFFFFF) return type;

    HICON shown = nullptr;
    ::EnumChildWindows(
        box.hwnd,
        [](HWND child, LPARAM param) -> BOOL {
            // The last visible icon static found is the one kept.
            if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::IsWindowVisible(child))
                *reinterpret_cast<HICON*>(param) = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    const struct {
        LPCWSTR icon;
        UINT flag;
    } icons[] = {{IDI_QUESTION, MB_ICONQUESTION},
                 {IDI_ERROR, MB_ICONERROR},
                 {IDI_WARNING, MB_ICONWARNING},
                 {IDI_INFORMATION, MB_ICONINFORMATION}};
    // With no icon shown, no icon flag is added. System icons loaded with a null module are shared
    // handles, so comparing handles identifies them.
    if (shown) {
        UINT icon = 0xFFFFFFFF;
        for (const auto& known : icons)
            if (::LoadIconW(nullptr, known.icon) == shown) icon = known.flag;
        if (icon == 0xFFFFFFFF) return icon;
        type |= icon;
    }

    // The default button is drawn as one: the push button with the default style.
    const UINT defaults[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    int marked = 0;
    // i counts positions among the visible buttons only, so it picks the MB_DEFBUTTONn flag.
    for (size_t i = 0; i < buttons.size() && i < 3; ++i) {
        const LONG_PTR style = ::GetWindowLongPtrW(::GetDlgItem(box.hwnd, buttons[i]), GWL_STYLE);
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            type |= defaults[i];
            ++marked;
        }
    }
    // No default button, or more than one, is also a mismatch.
    if (marked != 1) return 0xFFFFFFFF;
    return type;
}

AnsweredBox AnswerAndRead(drv::Ui& ui, int button)
{
    drv::MessageBoxInfo box = ui.WaitMessageBox();
    // Text and style are read before answering, while the box window still exists.
    AnsweredBox read{box.text, BoxType(box)};
    ui.Answer(box, button);
    ui.Settle();
    return read;
}

// Throws when the row has no rectangle. The clicks are posted, not sent, so this returns before
// the list handles them.
void DoubleClickRow(drv::Ui& ui, HWND dialog, int listId, int row)
{
    HWND list = ui.Item(dialog, listId);
    // On input, left carries the LVIR_LABEL code, asking for the label's rectangle.
    RECT label{LVIR_LABEL, 0, 0, 0};
    if (!ui.Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label)))
        throw drv::DriverError("no row " + std::to_string(row));
    // Down, up, double-click, up is the order a real double-click arrives in, aimed at the label's
    // centre.
    const LPARAM where = MAKELPARAM((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(list, WM_LBUTTONUP, 0, where);
    ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    ::PostMessageW(list, WM_LBUTTONUP, 0, where);
}

// Posts the click because the wizard runs modally. Walks from welcome to the error trigger, picks
// "Any error", reaches the operation list and leaves the rest to WizardFinishNewScenario.
void WizardNewScenario(drv::Ui& ui, HWND manager, const wchar_t* name, bool addToCurrent, bool addToDefault)
{
    ui.PostClick(manager, IDC_MGR_NEW_SCENARIO);
    HWND welcome = ui.WaitDialog(IDD_WIZ_WELCOME);
    HWND sheet = ::GetParent(welcome);
    HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
    ui.Click(choice, IDC_WIZ_TRIGGER_ERROR);
    HWND error = Next(ui, sheet, IDD_WIZ_ERROR);
    ui.SelectCombo(error, IDC_WIZ_ERROR_LIST, std::wstring(L"Any error"));
    Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    WizardFinishNewScenario(ui, sheet, name, addToCurrent, addToDefault);
}

HWND WizardNext(drv::Ui& ui, HWND sheet, int page)
{
    return Next(ui, sheet, page);
}

// Continues from the operation-list page: adds one click operation and returns to the list. It
// then types the name, ticks the chosen add options on the summary page, presses Finish and waits
// for the sheet to close.
void WizardFinishNewScenario(drv::Ui& ui, HWND sheet, const wchar_t* name, bool addToCurrent, bool addToDefault)
{
    Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
    Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
    HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    // A click toggles the box, so it is clicked only when checked, leaving it unchecked before
    // Next.
    if (ui.Checked(list, IDC_WIZ_ADD_ANOTHER)) ui.Click(list, IDC_WIZ_ADD_ANOTHER);
    Next(ui, sheet, IDD_WIZ_TEST_FLOW);
    HWND description = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
    ui.Type(description, IDC_WIZ_SCENARIO_NAME, name);
    HWND last = Next(ui, sheet, IDD_WIZ_SUMMARY);
    if (addToCurrent) ui.Click(last, IDC_WIZ_ADD_TO_CURRENT);
    if (addToDefault) ui.Click(last, IDC_WIZ_ADD_TO_DEFAULT);
    ui.PressWizardButton(sheet, ID_WIZFINISH);
    ui.WaitGone(sheet);
    ui.Settle();
}

// Expects the scenario under edit to follow the error-trigger page path. It types newName on the
// description page, then finishes or cancels from the summary page.
void WizardEditScenario(drv::Ui& ui, HWND manager, const wchar_t* newName, bool cancel)
{
    ui.PostClick(manager, IDC_MGR_EDIT);
    HWND welcome = ui.WaitDialog(IDD_WIZ_WELCOME);
    HWND sheet = ::GetParent(welcome);
    Next(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
    Next(ui, sheet, IDD_WIZ_ERROR);
    Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    Next(ui, sheet, IDD_WIZ_TEST_FLOW);
    HWND description = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
    ui.Type(description, IDC_WIZ_SCENARIO_NAME, newName);
    Next(ui, sheet, IDD_WIZ_SUMMARY);
    ui.PressWizardButton(sheet, cancel ? IDCANCEL : ID_WIZFINISH);
    ui.WaitGone(sheet);
    ui.Settle();
}

} // namespace mgrtest
