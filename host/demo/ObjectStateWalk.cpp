/*
 * Walks the recovery wizard unattended along an object-state scenario, then pictures the
 * properties viewer for one scenario of each trigger kind. It first builds a window, a login
 * dialog and an OK button as test objects, makes the button the picked object and queues a
 * pointing click at the main window's centre. ObjectStateRoad then fills each wizard page until
 * Finish. The wizard walk only counts when DoModal returns S_OK and the wizard hands back a
 * scenario named as typed. For the viewer, a thread timer reaches the walk state through g_viewer,
 * selects and pictures each page, then cancels the sheet; g_viewer is set before the timer starts
 * and cleared after it is killed.
 */
#include "ObjectStateWalk.h"

#include <commctrl.h>
#include <prsht.h>

#include <cwchar>
#include <vector>

#include "DemoCalls.h"
#include "ObjectControlsProbe.h"
#include "ObjectStandinScript.h"
#include "PageNames.h"
#include "PictureFolder.h"
#include "WizardStandinScript.h"
#include "WizardWalk.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_object_ids.h"
#include "ui/Wnd.h"

namespace {

// With a null window, SetTimer picks its own id, and that returned id is the one later passed to
// KillTimer.
constexpr UINT_PTR kTimerId = 0x4F57;
// At 250 ms a tick, a page is pictured on every third tick, leaving about 750 ms between selecting
// a page and picturing it.
constexpr int kTicksBeforeShot = 3;
// 400 ticks of 250 ms is about 100 seconds; after that the sheet is cancelled on whatever page it
// shows.
constexpr int kMaxTicks = 400;

// The template id the page keeps as a window property, or 0 when it has none; FindSheet uses the 0
// to pass over dialogs that are not one of the viewer's pages.
int PageId(HWND page) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(GetPropW(page, fw::kDialogIdProperty))); }

void Click(HWND page, int id)
{
    HWND control = GetDlgItem(page, id);
    // A missing or disabled control is left alone, so a greyed-out option never gets clicked.
    if (control && IsWindowEnabled(control)) SendMessageW(control, BM_CLICK, 0, 0);
}

// Returns whatever the probe left in request.value; row and column are only filled in for the
// operations that take them.
long long Probe(HWND page, int id, int operation, int row = 0, int column = 0)
{
    objectprobe::Request request;
    request.operation = operation;
    request.row = row;
    request.column = column;
    objectprobe::Probe(objectprobe::ControlWindow(page, id), request);
    return request.value;
}

// The object-state road: the pointing hand on the login dialog's OK button (the button chosen in the
// selection dialog), its "text" typed as a regular expression, one Enter key operation, "Proceed to next
// step", a name and a description, then Finish.
class ObjectStateRoad : public WizardWalk {
public:
    ObjectStateRoad(PictureFolder& pictures, HWND mainWindow) : WizardWalk(pictures, mainWindow, L"wizard-object-state") {}
    std::wstring ScenarioName() const override { return L"Login button gone"; }

protected:
    // Returns true for each page this road expects and false for any other page id.
    bool Fill(HWND page, int pageId) override
    {
        switch (pageId) {
        case IDD_WIZ_WELCOME:
        case IDD_WIZ_SELECT_OBJECT: // pictured before the tester points (Act)
        case IDD_WIZ_SUMMARY:
            return true;
        case IDD_WIZ_SELECT_TRIGGER:
            Click(page, IDC_WIZ_TRIGGER_OBJECT);
            return true;
        case IDD_WIZ_OBJECT_PROPS: {
            // Moves the grid to row 3, column 1, the cell whose value is replaced below.
            Probe(page, IDC_WIZ_OBJECT_GRID, objectprobe::kGridMoveTo, 3, 1);
            // The value edit is either a direct child of the page or the first child of the editor
            // control, and both are tried.
            HWND edit = GetDlgItem(page, IDC_WIZ_OBJECT_VALUE_EDIT);
            if (!edit) {
                HWND editor = objectprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR);
                edit = editor ? GetWindow(editor, GW_CHILD) : nullptr;
            }
            if (edit) {
                // Selecting all and sending a backspace clears the old value; then O.* goes in one
                // WM_CHAR at a time, the way typing would.
                SendMessageW(edit, EM_SETSEL, 0, -1);
                SendMessageW(edit, WM_CHAR, VK_BACK, 1);
                for (const wchar_t* c = L"O.*"; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
            }
            Click(page, IDC_WIZ_OBJECT_REGEX);
            return true;
        }
        case IDD_WIZ_OPERATION_LIST: {
            HWND add = GetDlgItem(page, IDC_WIZ_ADD_ANOTHER);
            // Before the first operation the box must be checked and afterwards unchecked, so the
            // wizard comes back once for an operation and then leaves the list; the box is clicked
            // only when its state differs from wantMore.
            const bool wantMore = addedOperations_ == 0;
            if (add && (SendMessageW(add, BM_GETCHECK, 0, 0) == BST_CHECKED) != wantMore) Click(page, IDC_WIZ_ADD_ANOTHER);
            return true;
        }
        case IDD_WIZ_SELECT_OPERATION:
            Click(page, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
            return true;
        case IDD_WIZ_OPERATION_CLICK:
            Click(page, IDC_WIZ_CLICK_ENTER);
            // Counted here, so the next visit to the operation list unchecks the box.
            ++addedOperations_;
            return true;
        case IDD_WIZ_TEST_FLOW:
            Click(page, IDC_WIZ_OPTION_NEXT_STEP);
            return true;
        case IDD_WIZ_DESCRIPTION:
            SetDlgItemTextW(page, IDC_WIZ_SCENARIO_NAME, ScenarioName().c_str());
            SetDlgItemTextW(page, IDC_WIZ_DESCRIPTION, L"The login dialog lost its OK button.");
            return true;
        default:
            return false;
        }
    }

    // The wizard is hidden while the tester points: the page is pictured before and again once the pick
    // filled its tree, never in between.
    bool Act(HWND page, int pageId) override
    {
        // pointed_ makes the pointing hand be clicked only on the first visit to the selection
        // page.
        if (pageId != IDD_WIZ_SELECT_OBJECT || pointed_) return false;
        pointed_ = true;
        Click(page, IDC_WIZ_POINTING_HAND);
        return true;
    }

    std::wstring PictureName(HWND page, int pageId) const override
    {
        if (pageId != IDD_WIZ_SELECT_OBJECT) return WizardWalk::PictureName(page, pageId);
        // A filled object tree means the pick came back, so the two pictures of this page get
        // different names.
        const bool picked = Probe(page, IDC_WIZ_OBJECT_TREE, objectprobe::kTreeCount) > 0;
        return demo::WizardPageName(pageId) + (picked ? L"-object-picked" : L"-before-pointing");
    }

private:
    int addedOperations_ = 0;
    bool pointed_ = false;
};

// The properties viewer: each page shown in turn and pictured, then Close. Runs from a timer.
struct ViewerWalk {
    PictureFolder* pictures = nullptr;
    std::wstring prefix;
    // Ticks since the last step, reset at each step.
    int ticks = 0;
    // Ticks since this sheet was first found, checked against kMaxTicks.
    int total = 0;
    // Index of the page to select next; it is also the sequence number in the picture name of the
    // page being left.
    int nextPage = 0;
    // Pictures actually written for the current scenario.
    size_t saved = 0;
};
// The timer procedure takes no pointer of ours, so it reaches the walk through this global; while
// it is null, ticks do nothing.
ViewerWalk* g_viewer = nullptr;

// Stops the enumeration at the first visible dialog-class window whose current page has a template
// id, and writes that window into param.
BOOL CALLBACK FindSheet(HWND window, LPARAM param)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wcscmp(name, L"#32770") != 0) return TRUE;
    auto page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && PageId(page) != 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK OnViewerTimer(HWND, UINT, UINT_PTR, DWORD)
{
    ViewerWalk* walk = g_viewer;
    if (!walk) return;
    HWND sheet = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindSheet, reinterpret_cast<LPARAM>(&sheet));
    // Without a sheet the tick is skipped before total is counted, so time before DoModal shows
    // the sheet does not eat into kMaxTicks.
    if (!sheet) return;
    if (++walk->total > kMaxTicks) {
        PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (++walk->ticks < kTicksBeforeShot) return;
    walk->ticks = 0;
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    // With no tab control, count is 0 and the sheet is cancelled at the first step without a
    // picture.
    const int count = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
    // The first look selects the first page; each later one pictures the page shown and goes on.
    if (walk->nextPage > 0) {
        const std::wstring name = walk->prefix + L"-" + demo::Number(walk->nextPage) + L"-" + demo::PropertiesPageName(PageId(page));
        // Save returns empty when nothing was written, so saved counts only real pictures.
        if (!walk->pictures->Save(sheet, name).empty()) ++walk->saved;
    }
    if (walk->nextPage >= count) {
        PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SendMessageW(sheet, PSM_SETCURSEL, walk->nextPage++, 0);
}

// SafeArrayPutElement copies each BSTR into the zero-based vector, so the temporary CComBSTR may
// free its own string; the array is destroyed after the call.
void PutNames(IProcessControlRecoveryAction* action, std::initializer_list<const wchar_t*> names)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    if (!array) return;
    LONG index = 0;
    for (const wchar_t* name : names) {
        SafeArrayPutElement(array, &index, CComBSTR(name).m_str);
        ++index;
    }
    action->put_ProcessNames(array);
    SafeArrayDestroy(array);
}

// A keyboard action with two events for one key, down then up. The high word of each event is
// 0x0001 or 0x0003 and the low word is the key, so VK_RETURN (0x0D) gives 0x0001000D and
// 0x0003000D. Returns null when the class cannot be created or the array cannot be made.
CComPtr<IUnknown> KeyOperation(WORD key)
{
    CComPtr<IKeyboardSimulatorRecoveryAction> keys;
    if (FAILED(keys.CoCreateInstance(L"Orrin.KeyBoardSimulatorRecoveryAction"))) return nullptr;
    SAFEARRAY* events = SafeArrayCreateVector(VT_UI4, 0, 2);
    if (!events) return nullptr;
    ULONG down = 0x00010000u | key, up = 0x00030000u | key;
    LONG index = 0;
    SafeArrayPutElement(events, &index, &down);
    index = 1;
    SafeArrayPutElement(events, &index, &up);
    keys->put_KeyEvents(events);
    SafeArrayDestroy(events);
    // The new CComPtr takes its own reference, so the action outlives the local keys.
    return CComPtr<IUnknown>(keys.p);
}

CComPtr<IUnknown> CloseOperation(std::initializer_list<const wchar_t*> names)
{
    CComPtr<IProcessControlRecoveryAction> close;
    if (FAILED(close.CoCreateInstance(L"Orrin.ProcessControlRecoveryAction"))) return nullptr;
    PutNames(close, names);
    return CComPtr<IUnknown>(close.p);
}

// Null when the class, either interface or either call fails; the scenario then goes to the viewer
// without a trigger.
CComPtr<IUnknown> ObjectStateTrigger(IObjectRack* rack, IUnknown* object)
{
    CComPtr<IObjectStateRecoveryTrigger> trigger;
    if (FAILED(trigger.CoCreateInstance(L"Orrin.ObjectStateRecoveryTrigger"))) return nullptr;
    CComQIPtr<IObjectRackClient> client(trigger.p);
    CComQIPtr<ITestObjectCore> core(object);
    if (!client || !core || FAILED(client->SetRack(rack)) || FAILED(trigger->put_TestObject(core))) return nullptr;
    return CComPtr<IUnknown>(trigger.p);
}

// A scenario of each trigger kind as the viewer shows it: the kind's picture name, the scenario's name,
// its trigger, operations and post-recovery option.
struct ViewerScenario {
    const wchar_t* kind;
    const wchar_t* name;
    const wchar_t* description;
    CComPtr<IUnknown> trigger;
    std::vector<CComPtr<IUnknown>> operations;
    long postRecovery;
};

// Four scenarios in the order object-state, popup-window, test-run-error, application-crash; a
// trigger whose class cannot be created stays null.
std::vector<ViewerScenario> ViewerScenarios(IObjectRack* rack, IUnknown* button)
{
    std::vector<ViewerScenario> scenarios;
    scenarios.push_back({L"object-state", L"Login button gone", L"The login dialog lost its OK button: Enter, then the next step.",
                         ObjectStateTrigger(rack, button), {KeyOperation(VK_RETURN)}, 2});
    CComPtr<IPopUpRecoveryTrigger> popup;
    if (SUCCEEDED(popup.CoCreateInstance(L"Orrin.PopUpRecoveryTrigger"))) {
        popup->put_WindowTitle(CComBSTR(L"Disk error"), 0);
        popup->put_WindowText(CComBSTR(L"The disk is full.\nRetry?"), 0);
    }
    scenarios.push_back({L"popup-window", L"Disk full", L"Answers the disk-full question with Escape and repeats the step.",
                         CComPtr<IUnknown>(popup.p), {KeyOperation(VK_ESCAPE)}, 1});
    CComPtr<IErrorRecoveryTrigger> error;
    if (SUCCEEDED(error.CoCreateInstance(L"Orrin.ErrorRecoveryTrigger"))) error->put_ErrorCode(static_cast<HRESULT>(0x80040208));
    scenarios.push_back({L"test-run-error", L"Object disabled", L"Closes the flight application when a step meets a disabled object.",
                         CComPtr<IUnknown>(error.p), {CloseOperation({L"flights.exe"})}, 5});
    CComPtr<ICrashRecoveryTrigger> crash;
    if (SUCCEEDED(crash.CoCreateInstance(L"Orrin.CrashRecoveryTrigger"))) {
        SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 2);
        LONG index = 0;
        SafeArrayPutElement(names, &index, CComBSTR(L"flights.exe").m_str);
        index = 1;
        SafeArrayPutElement(names, &index, CComBSTR(L"mail.exe").m_str);
        crash->put_ProcessNames(names);
        SafeArrayDestroy(names);
    }
    // Option 8: stop the run after restarting Windows, the viewer's last operation row.
    scenarios.push_back({L"application-crash", L"Application crash", L"Closes what is left and restarts Windows.",
                         CComPtr<IUnknown>(crash.p), {CloseOperation({L"flights.exe", L"mail.exe"})}, 8});
    return scenarios;
}

} // namespace

bool RunObjectStateDemo(IHostScript* script, IObjectRack* rack, PictureFolder& pictures, HWND mainWindow)
{
    CComPtr<IStandinObjectControls> controls;
    if (FAILED(controls.CoCreateInstance(L"HostStandins.ObjectControls", nullptr, CLSCTX_INPROC_SERVER))) {
        demo::Report(L"demo host: the object controls are not registered\n");
        return false;
    }
    controls->Reset();
    // The application under test: a login dialog in the main window, its OK button pointed at.
    CComPtr<IStandinTestObject> window, dialog, button;
    // Without the window nothing else can be built, so the whole demo part fails here.
    script->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Flights"), &window);
    if (!window) return false;
    window->AddChild(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &dialog);
    dialog->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button);
    button->SetProperty(CComBSTR(L"text"), CComVariant(L"OK"), 0x50, 0);
    button->SetProperty(CComBSTR(L"enabled"), CComVariant(true), 0x450, 0);
    button->SetProperty(CComBSTR(L"x"), CComVariant(42L), 0x40, 0);
    script->SetPickedObject(button);
    controls->QueueChoice(3);
    // Edition 8 points through the host's pointer component: the tester clicks in the main window.
    CComPtr<IStandinPointing> pointing;
    if (SUCCEEDED(pointing.CoCreateInstance(CLSID_StandinPointing, nullptr, CLSCTX_INPROC_SERVER))) {
        RECT r{};
        GetWindowRect(mainWindow, &r);
        pointing->Reset();
        // The centre of the main window; a rect of (100,100)-(900,700) gives (500,400).
        pointing->QueuePick((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    }

    // Starts as E_FAIL, so when the wizard or repository cannot be created the report says Finish
    // did not end the wizard with S_OK.
    HRESULT hr = E_FAIL;
    bool stored = false;
    ObjectStateRoad road(pictures, mainWindow);
    CComPtr<IUnknown> wizard;
    CComPtr<IRecoveryRepository> repository;
    if (SUCCEEDED(wizard.CoCreateInstance(L"Orrin.RecoveryWizard")) &&
        SUCCEEDED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
        CComQIPtr<IObjectRackClient> client(wizard.p), repositoryClient(repository.p);
        if (client) client->SetRack(rack);
        if (repositoryClient) repositoryClient->SetRack(rack);
        repository->Open(nullptr, 0);
        // The opened repository is handed to the wizard before DoModal.
        demo::CallBySlot(wizard, L"Repository", INVOKE_PROPERTYPUT, repository);
        // DoModal blocks until the wizard closes, so the walk is started before it and stopped
        // after it.
        road.Start();
        demo::ActivateHost(mainWindow);
        hr = demo::CallBySlot(wizard, L"DoModal", INVOKE_FUNC, nullptr);
        road.Stop();
        CComQIPtr<IRecoveryScenario> made(demo::PropertyObject(wizard, L"Scenario").p);
        // Stored only when Finish gave S_OK, the wizard exposes a scenario, and its ScenarioName
        // equals the name the road typed.
        stored = hr == S_OK && made && demo::PropertyText(wizard, L"ScenarioName") == road.ScenarioName();
    }
    demo::Report(L"Orrin.RecoveryWizard: walked %u page(s) of an object-state scenario%ls\n",
                 static_cast<unsigned>(road.Saved().size()), road.Finished() ? L" to Finish" : L"");
    // A stall, a road that never reached Finish, or a missing scenario each make the part fail;
    // the message names the first of these that applies.
    const bool finished = road.Stall().empty() && road.Finished() && stored;
    if (!finished)
        demo::Report(L"demo host: the object-state walk did not reach Finish with its scenario: %ls\n",
                     !road.Stall().empty() ? road.Stall().c_str() : hr != S_OK ? L"Finish did not end the wizard with S_OK"
                                                                               : L"the wizard gave no scenario of the name typed");

    // The properties viewer, one scenario of each trigger kind.
    ViewerWalk viewer;
    viewer.pictures = &pictures;
    g_viewer = &viewer;
    // One timer serves every scenario in the loop, and the walk fields are reset per scenario
    // instead.
    UINT_PTR timer = SetTimer(nullptr, kTimerId, 250, OnViewerTimer);
    for (const ViewerScenario& shown : ViewerScenarios(rack, button)) {
        CComPtr<IRecoveryScenario> scenario;
        // A creation failure stops the loop, so the later trigger kinds are not shown.
        if (FAILED(scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario"))) break;
        if (shown.trigger) scenario->put_Trigger(shown.trigger);
        scenario->put_PostRecoveryOption(shown.postRecovery);
        scenario->put_Description(CComBSTR(shown.description));
        SAFEARRAY* operations = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(shown.operations.size()));
        LONG index = 0;
        // The index moves on even for a null operation, which leaves an empty slot instead of
        // shifting later operations up.
        for (const CComPtr<IUnknown>& operation : shown.operations) {
            if (operation) SafeArrayPutElement(operations, &index, operation.p);
            ++index;
        }
        scenario->put_Operations(operations);
        SafeArrayDestroy(operations);
        CComPtr<IUnknown> properties;
        if (FAILED(properties.CoCreateInstance(L"Orrin.ScenarioProperties"))) break;
        CComQIPtr<IObjectRackClient> client(properties.p);
        if (client) client->SetRack(rack);
        // Gives names such as properties-popup-window-01- followed by the page's name.
        viewer.prefix = std::wstring(L"properties-") + shown.kind;
        viewer.nextPage = 0;
        viewer.ticks = 0;
        viewer.total = 0;
        viewer.saved = 0;
        demo::ActivateHost(mainWindow);
        // The viewer gets the scenario, the scenario file path shown with it and the scenario
        // name; it stays modal while the timer walks its pages.
        hr = demo::InvokeByName(properties, L"DoModal", DISPATCH_METHOD,
                                {CComVariant(static_cast<IUnknown*>(scenario.p)), CComVariant(L"[Lumbra] Recovery\\Demo.wkz"),
                                 CComVariant(shown.name)});
        demo::Report(L"Orrin.ScenarioProperties (%ls): DoModal returned 0x%08lX; %u page(s) pictured\n", shown.kind,
                     static_cast<unsigned long>(hr), static_cast<unsigned>(viewer.saved));
    }
    // The timer is killed before g_viewer is cleared, because viewer is a local that ends with
    // this function.
    KillTimer(nullptr, timer);
    g_viewer = nullptr;
    controls->Reset();
    if (pointing) pointing->Reset();
    // Only the wizard walk decides the result; the viewer runs are reported but never fail the
    // part.
    return finished;
}
