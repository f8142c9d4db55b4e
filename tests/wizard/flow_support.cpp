/*
 * Shared support for the wizard flow tests. WizardTest::SetUp loads the edition's library, hands
 * it to the framework and opens a standin session (script, rack, repository) that NewWizard and
 * RunLocal give to each wizard; TearDown undoes this in reverse. The New* builders make triggers,
 * actions and scenarios through COM, and ReadPopup, TriggerType and ErrorCodeOf turn them back
 * into plain values. The driving helpers find pages by id and reach the pop-up page's values
 * either as plain edit controls or, in edition 11, as Edit windows inside editor controls.
 * AppWindow gives topmost windows to point at, and WindowCreationCounter counts the windows
 * created on the calling thread.
 */
#include "flow_support.h"
#include "standin_session.h"
#include "support/StandinChecks.h"

#include <commctrl.h>

#include "com/ComObject.h"
#include "core/ModuleState.h"
#include "core/WinApp.h"
#include "ui/Wnd.h"
#include "wizard/RecoveryWizard.h"
#include "wizard/WizardPS.h"

namespace flowtest {

std::string Narrow(const std::wstring& text) { return drv::Narrow(text); }

// Returns false if the object is not a pop-up trigger or either getter fails. A null BSTR becomes
// an empty string, and Length is used so that embedded nulls are kept.
bool ReadPopup(IUnknown* trigger, PopupValues& values)
{
    CComQIPtr<IPopUpRecoveryTrigger> popup(trigger);
    if (!popup) return false;
    CComBSTR title, text;
    if (FAILED(popup->get_WindowTitle(&title, &values.titleRegex))) return false;
    if (FAILED(popup->get_WindowText(&text, &values.textRegex))) return false;
    values.title = title.m_str ? std::wstring(title.m_str, title.Length()) : L"";
    values.text = text.m_str ? std::wstring(text.m_str, text.Length()) : L"";
    return true;
}

long TriggerType(IUnknown* trigger)
{
    CComQIPtr<IRecoveryTrigger> typed(trigger);
    long type = -1;
    // -1 stands for both "not a trigger" and "GetType failed".
    if (!typed || FAILED(typed->GetType(&type))) return -1;
    return type;
}

// Uses EXPECT rather than ASSERT so that it can return a value; when there is no scenario it
// returns null and the test goes on.
CComPtr<IRecoveryScenario> HeldScenario(IRecoveryWizard* wizard)
{
    CComPtr<IUnknown> held;
    EXPECT_EQ(S_OK, wizard->get_Scenario(&held));
    CComQIPtr<IRecoveryScenario> scenario(held.p);
    EXPECT_TRUE(scenario) << "the wizard holds no scenario";
    return CComPtr<IRecoveryScenario>(scenario.p);
}

CComPtr<IUnknown> TriggerOf(IRecoveryScenario* scenario)
{
    CComPtr<IUnknown> trigger;
    EXPECT_EQ(S_OK, scenario->get_Trigger(&trigger));
    return trigger;
}

HRESULT ErrorCodeOf(IUnknown* trigger)
{
    CComQIPtr<IErrorRecoveryTrigger> error(trigger);
    HRESULT code = E_UNEXPECTED;
    // E_UNEXPECTED stands both for "not an error trigger" and for "the getter failed".
    if (!error || FAILED(error->get_ErrorCode(&code))) return E_UNEXPECTED;
    return code;
}

// ---- the fixture ------------------------------------------------------------------------------------------

void OpenStandinSession(CComPtr<IHostScript>& script, CComPtr<IObjectRack>& rack,
                        CComPtr<IRecoveryRepository>& repository)
{
    // The order matters: the script is reset before its rack is made, and the repository is given
    // the rack before Open.
    ASSERT_EQ(S_OK, script.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, script->Reset());
    ASSERT_EQ(S_OK, script->CreateRack(&rack));
    ASSERT_EQ(S_OK, repository.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(repository.p);
    ASSERT_TRUE(client);
    ASSERT_EQ(S_OK, client->SetRack(rack));
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
}

void CloseStandinSession(CComPtr<IHostScript>& script, CComPtr<IObjectRack>& rack,
                         CComPtr<IRecoveryRepository>& repository)
{
    // Unexpected message boxes are checked while the script standin is still held.
    standincheck::ExpectNoUnexpectedMessageBoxes(script);
    // The repository and the rack are released before the script is reset and released.
    repository.Release();
    rack.Release();
    if (script) script->Reset();
    script.Release();
}

void WizardTest::SetUp()
{
    // An apartment-threaded COM setup for the modal wizard's UI. S_FALSE, meaning COM was already
    // set up on this thread, also passes.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    library_ = ::LoadLibraryW(MENDPANE_DLL);
    ASSERT_NE(nullptr, library_) << "loading the edition's library";
    // The wizard class of this exe takes its templates and texts from the edition's library, and hosts the
    // editor controls as the library's application object does.
    previousLibrary_ = fw::LibraryModule();
    fw::SetLibraryModule(library_);
    // Needed so that the sheet can host the editor controls.
    AfxEnableControlContainer();
    ASSERT_EQ(S_OK, pointing_.CoCreateInstance(L"HostStandins.Pointing", nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, pointing_->Reset());
    OpenStandinSession(script_, rack_, repository_);
}

void WizardTest::TearDown()
{
    // The pointing standin is reset before release, so no queued picks outlive the test.
    if (pointing_) pointing_->Reset();
    pointing_.Release();
    CloseStandinSession(script_, rack_, repository_);
    if (previousLibrary_) fw::SetLibraryModule(previousLibrary_);
    ::CoUninitialize();
}

// With withRack the fixture's rack is set, and with withRepository the fixture's repository.
// Failures are EXPECTs, so a wizard without either is still returned.
CComPtr<IRecoveryWizard> WizardTest::NewWizard(bool withRack, bool withRepository)
{
    CComPtr<IRecoveryWizard> wizard;
    EXPECT_EQ(S_OK, wizard.CoCreateInstance(L"Orrin.RecoveryWizard"));
    if (!wizard) return wizard;
    if (withRack) {
        CComQIPtr<IObjectRackClient> client(wizard.p);
        EXPECT_TRUE(client);
        if (client) { EXPECT_EQ(S_OK, client->SetRack(rack_)); }
    }
    if (withRepository) { EXPECT_EQ(S_OK, wizard->put_Repository(repository_)); }
    return wizard;
}

HRESULT WizardTest::Run(IRecoveryWizard* wizard, const std::function<void(drv::Ui&)>& script)
{
    // The script drives the UI while DoModal runs; Run returns the HRESULT that DoModal produced.
    return drv::Drive([&] { return wizard->DoModal(); }, script);
}

namespace {
// Points at RunLocal's inspect function only while RunLocal runs. It is file-level because the
// sheet runner is a plain function pointer and cannot capture it.
const std::function<void(WizardPS&)>* g_inspector = nullptr;

INT_PTR RunAndInspect(WizardPS& sheet)
{
    // The inspector runs after DoModal returns but while the sheet object still exists, so members
    // such as m_trigger can be read.
    INT_PTR result = sheet.DoModal();
    if (g_inspector) (*g_inspector)(sheet);
    return result;
}
} // namespace

HRESULT WizardTest::RunLocal(const std::function<void(drv::Ui&)>& script, const std::function<void(WizardPS&)>& inspect,
                             IRecoveryScenario* edit, const wchar_t* name)
{
    // Created in this exe rather than through CoCreateInstance, so that the sheet runner swapped
    // below applies to it. The object has no owner until the CComPtr takes it.
    CComObject<CRecoveryWizard>* created = nullptr;
    HRESULT hr = CComObject<CRecoveryWizard>::CreateInstance(&created);
    if (FAILED(hr)) return hr;
    CComPtr<IRecoveryWizard> wizard(created);
    created->SetRack(rack_);
    wizard->put_Repository(repository_);
    if (edit) wizard->put_Scenario(edit);
    if (name) wizard->put_ScenarioName(CComBSTR(name));
    g_inspector = &inspect;
    // The previous runner is restored and g_inspector cleared once Run returns.
    CRecoveryWizard::SheetRunner previous = CRecoveryWizard::SetSheetRunnerForTesting(&RunAndInspect);
    hr = Run(wizard, script);
    CRecoveryWizard::SetSheetRunnerForTesting(previous);
    g_inspector = nullptr;
    return hr;
}

CComPtr<IRecoveryTrigger> WizardTest::NewPopupTrigger(const wchar_t* title, long titleRegex, const wchar_t* text,
                                                     long textRegex)
{
    CComPtr<IPopUpRecoveryTrigger> popup;
    EXPECT_EQ(S_OK, popup.CoCreateInstance(L"Orrin.PopUpRecoveryTrigger"));
    if (!popup) return nullptr;
    // A null title or text is left unset on the trigger.
    if (title) { EXPECT_EQ(S_OK, popup->put_WindowTitle(CComBSTR(title), titleRegex)); }
    if (text) { EXPECT_EQ(S_OK, popup->put_WindowText(CComBSTR(text), textRegex)); }
    CComQIPtr<IRecoveryTrigger> trigger(popup.p);
    return CComPtr<IRecoveryTrigger>(trigger.p);
}

CComPtr<IRecoveryTrigger> WizardTest::NewErrorTrigger(HRESULT code)
{
    CComPtr<IErrorRecoveryTrigger> error;
    EXPECT_EQ(S_OK, error.CoCreateInstance(L"Orrin.ErrorRecoveryTrigger"));
    if (!error) return nullptr;
    EXPECT_EQ(S_OK, error->put_ErrorCode(code));
    CComQIPtr<IRecoveryTrigger> trigger(error.p);
    return CComPtr<IRecoveryTrigger>(trigger.p);
}

CComPtr<IRecoveryTrigger> WizardTest::NewCrashTrigger(const wchar_t* process)
{
    return NewCrashTrigger(std::vector<std::wstring>{process});
}

CComPtr<IRecoveryTrigger> WizardTest::NewCrashTrigger(const std::vector<std::wstring>& processes)
{
    CComPtr<ICrashRecoveryTrigger> crash;
    EXPECT_EQ(S_OK, crash.CoCreateInstance(L"Orrin.CrashRecoveryTrigger"));
    if (!crash) return nullptr;
    // An empty list gives a zero-length array. SafeArrayPutElement copies each BSTR, so the
    // temporary CComBSTR can free its own copy.
    SAFEARRAY* names = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(processes.size()));
    for (LONG index = 0; index < static_cast<LONG>(processes.size()); ++index)
        ::SafeArrayPutElement(names, &index, CComBSTR(processes[static_cast<size_t>(index)].c_str()).m_str);
    EXPECT_EQ(S_OK, crash->put_ProcessNames(names));
    ::SafeArrayDestroy(names);
    CComQIPtr<IRecoveryTrigger> trigger(crash.p);
    return CComPtr<IRecoveryTrigger>(trigger.p);
}

CComPtr<IRecoveryAction> WizardTest::NewKeyboardAction(const std::vector<DWORD>& events)
{
    CComPtr<IKeyboardSimulatorRecoveryAction> keyboard;
    EXPECT_EQ(S_OK, keyboard.CoCreateInstance(L"Orrin.KeyBoardSimulatorRecoveryAction"));
    if (!keyboard) return nullptr;
    // Each DWORD is copied into a ULONG to match the VT_UI4 array.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(events.size()));
    for (LONG i = 0; i < static_cast<LONG>(events.size()); ++i) {
        ULONG value = events[static_cast<size_t>(i)];
        ::SafeArrayPutElement(array, &i, &value);
    }
    EXPECT_EQ(S_OK, keyboard->put_KeyEvents(array));
    ::SafeArrayDestroy(array);
    CComQIPtr<IRecoveryAction> action(keyboard.p);
    return CComPtr<IRecoveryAction>(action.p);
}

CComPtr<IRecoveryScenario> WizardTest::NewScenario(IUnknown* trigger, const std::vector<CComPtr<IUnknown>>& operations,
                                                   long option, const wchar_t* description)
{
    CComPtr<IRecoveryScenario> scenario;
    EXPECT_EQ(S_OK, scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario"));
    if (!scenario) return scenario;
    EXPECT_EQ(S_OK, scenario->put_PostRecoveryOption(option));
    if (trigger) { EXPECT_EQ(S_OK, scenario->put_Trigger(trigger)); }
    // Each operation is stored as VT_UNKNOWN; destroying the array after put_Operations releases
    // only the array's own references.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(operations.size()));
    for (LONG i = 0; i < static_cast<LONG>(operations.size()); ++i)
        ::SafeArrayPutElement(array, &i, operations[static_cast<size_t>(i)].p);
    EXPECT_EQ(S_OK, scenario->put_Operations(array));
    ::SafeArrayDestroy(array);
    if (description) { EXPECT_EQ(S_OK, scenario->put_Description(CComBSTR(description))); }
    return scenario;
}

void WizardTest::Answer(const wchar_t* key, const VARIANT& value) { ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(key), value)); }

void WizardTest::Fail(const wchar_t* method, HRESULT failure, long count)
{
    ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(method), failure, count));
}

// ---- driving ----------------------------------------------------------------------------------------------

HWND WaitSheet(drv::Ui& ui)
{
    // The welcome page is a child of the sheet, so its parent is the sheet window.
    HWND welcome = ui.WaitDialog(IDD_WIZ_WELCOME);
    return ::GetParent(welcome);
}

// Expects the sheet to be on the welcome page; it chooses the trigger's radio button and returns
// the page that follows.
HWND GoToTriggerPage(drv::Ui& ui, HWND sheet, int radioId, int pageId)
{
    ui.WaitPage(sheet, IDD_WIZ_WELCOME);
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    HWND choice = ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
    ui.Click(choice, radioId);
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    return ui.WaitPage(sheet, pageId);
}

HWND WalkErrorRoadWithTheRestart(drv::Ui& ui, HWND sheet, int optionRadio, const std::wstring& name,
                                 const std::wstring& description, const std::function<bool(HWND page)>& atPage)
{
    struct Step {
        int page;
        std::function<void(HWND page)> act;
    };
    // IDD_WIZ_OPERATION_LIST comes twice: first empty, then after the restart operation has been
    // chosen.
    const Step steps[] = {
        {IDD_WIZ_WELCOME, nullptr},
        {IDD_WIZ_SELECT_TRIGGER, [&](HWND page) { ui.Click(page, IDC_WIZ_TRIGGER_ERROR); }},
        {IDD_WIZ_ERROR, [&](HWND page) { ui.SelectCombo(page, IDC_WIZ_ERROR_LIST, std::wstring(L"Object not found")); }},
        {IDD_WIZ_OPERATION_LIST, nullptr},
        {IDD_WIZ_SELECT_OPERATION, [&](HWND page) { ui.Click(page, IDC_WIZ_OPERATION_RESTART); }},
        {IDD_WIZ_OPERATION_LIST,
         [&](HWND page) {
             // Unchecks "add another" if it is checked, so that Next leaves the list instead of
             // going to choose another operation.
             if (ui.Checked(page, IDC_WIZ_ADD_ANOTHER)) ui.Click(page, IDC_WIZ_ADD_ANOTHER);
         }},
        {IDD_WIZ_TEST_FLOW, [&](HWND page) { ui.Click(page, optionRadio); }},
        {IDD_WIZ_DESCRIPTION,
         [&](HWND page) {
             ui.Type(page, IDC_WIZ_SCENARIO_NAME, name);
             ui.Type(page, IDC_WIZ_DESCRIPTION, description);
         }},
    };
    for (const Step& step : steps) {
        HWND page = ui.WaitPage(sheet, step.page);
        // atPage sees each page before that page's action. Returning false stops the walk with
        // nullptr, and the summary page gets the same check.
        if (atPage && !atPage(page)) return nullptr;
        if (step.act) step.act(page);
        ui.PressWizardButton(sheet, ID_WIZNEXT);
    }
    HWND summary = ui.WaitPage(sheet, IDD_WIZ_SUMMARY);
    return atPage && !atPage(summary) ? nullptr : summary;
}

Buttons ReadButtons(drv::Ui& ui, HWND sheet)
{
    // Settles first so that button states updated by pending messages are read. A button counts as
    // enabled only if it is both visible and enabled; the last field is Finish's visibility alone.
    ui.Settle();
    return Buttons{ui.Visible(sheet, ID_WIZBACK) && ui.Enabled(sheet, ID_WIZBACK),
                   ui.Visible(sheet, ID_WIZNEXT) && ui.Enabled(sheet, ID_WIZNEXT),
                   ui.Visible(sheet, ID_WIZFINISH) && ui.Enabled(sheet, ID_WIZFINISH), ui.Visible(sheet, ID_WIZFINISH)};
}

namespace {

HWND FindDescendant(HWND parent, const wchar_t* className)
{
    // A depth-first search in child order that returns the first window of the class, compared
    // case-insensitively. Class names are read into 64 characters.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = L"";
        ::GetClassNameW(child, name, 64);
        if (::lstrcmpiW(name, className) == 0) return child;
        if (HWND deeper = FindDescendant(child, className)) return deeper;
    }
    return nullptr;
}

int PopupControlId(PopupValue which)
{
    // Edition 11 uses the editor controls' ids; other editions use plain edit ids.
    if constexpr (edition::kIs11)
        return which == PopupValue::kTitle ? IDC_WIZ_POPUP_TITLE_EDITOR : IDC_WIZ_POPUP_TEXT_EDITOR;
    else
        return which == PopupValue::kTitle ? IDC_WIZ_POPUP_TITLE_EDIT : IDC_WIZ_POPUP_TEXT_EDIT;
}

} // namespace

HWND PopupValueWindow(HWND page, PopupValue which)
{
    HWND control = ::GetDlgItem(page, PopupControlId(which));
    // In edition 11 the value lives in an Edit window inside the editor control; the result is
    // nullptr when the editor was never made.
    if constexpr (edition::kIs11) return control ? FindDescendant(control, L"Edit") : nullptr;
    return control;
}

void TypePopupValue(drv::Ui& ui, HWND page, PopupValue which, const std::wstring& text)
{
    if constexpr (!edition::kIs11) {
        ui.Type(page, PopupControlId(which), text);
        return;
    }
    HWND edit = PopupValueWindow(page, which);
    // Throws DriverError only in edition 11, when the editor is missing.
    if (!edit) throw drv::DriverError("the pop-up page has no editor for this value");
    ui.TypeInto(edit, text);
}

std::wstring PopupValueText(drv::Ui& ui, HWND page, PopupValue which)
{
    HWND window = PopupValueWindow(page, which);
    // A missing window reads as "", the same as an empty value.
    return window ? ui.WindowText(window) : L"";
}

bool PopupValueEnabled(drv::Ui&, HWND page, PopupValue which)
{
    HWND window = PopupValueWindow(page, which);
    return window && ::IsWindowEnabled(window);
}

bool EditorInPatternMode(drv::Ui& ui, HWND page, PopupValue which)
{
    // False outside edition 11 or when no editor is found; otherwise a bit of the editor's reply
    // to its registered state message decides.
    if constexpr (!edition::kIs11) return false;
    HWND control = ::GetDlgItem(page, PopupControlId(which));
    HWND editor = control ? FindDescendant(control, L"StandinRegexpEditor") : nullptr;
    if (!editor) return false;
    return (ui.Send(editor, ::RegisterWindowMessageW(L"StandinRegexpEditor.State")) & 2) != 0;
}

// ---- windows of the test ----------------------------------------------------------------------------------

AppWindow::AppWindow(const wchar_t* caption, RECT place)
{
    // Registered once per process on first use, with DefWindowProc as its only behaviour.
    static const ATOM cls = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"FlowTestApplication";
        return ::RegisterClassExW(&wc);
    }();
    // Topmost and no-activate, so the window stays above others without taking focus. RECT {500,
    // 40, 900, 340} becomes a 400 by 300 window at (500, 40).
    hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, MAKEINTATOM(cls), caption, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                              place.left, place.top, place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
}

AppWindow::~AppWindow()
{
    if (hwnd_) ::DestroyWindow(hwnd_);
}

POINT AppWindow::Centre() const
{
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    // Integer centre of the window's screen rectangle: (60 + 460) / 2 gives 260.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

namespace {
// thread_local because the hook is installed only for the creating thread.
thread_local int t_created = 0;

LRESULT CALLBACK CountCreation(int code, WPARAM wParam, LPARAM lParam)
{
    // Counts each window creation seen by the CBT hook, then passes the event on.
    if (code == HCBT_CREATEWND) ++t_created;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace

WindowCreationCounter::WindowCreationCounter()
{
    // Restarts the count, so only the windows created after construction are counted.
    t_created = 0;
    hook_ = ::SetWindowsHookExW(WH_CBT, CountCreation, nullptr, ::GetCurrentThreadId());
}

WindowCreationCounter::~WindowCreationCounter()
{
    if (hook_) ::UnhookWindowsHookEx(hook_);
}

// -1 when the hook could not be installed, so that no count is mistaken for zero.
int WindowCreationCounter::Count() const { return hook_ ? t_created : -1; }

} // namespace flowtest
