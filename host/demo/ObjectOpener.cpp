/*
 * Opens one of the classes listed in kOpeners by ProgID, the way the host would, and reports what
 * came back. OpenObject finds the entry and creates the object, except the settings page
 * specifier, which the sheet creates. It then calls the entry's open function, which hands the
 * object the rack, sets what the class needs and runs its modal method; the add-in entry has no
 * open function and goes through DemoAddin's menu command instead. When pictures are enabled, a
 * DialogCamera pictures and dismisses the windows during the modal call. The add dialog is the
 * exception: a thread timer of its own fills it in and confirms it.
 */
#include "ObjectOpener.h"

#include <ocidl.h>

#include <commctrl.h>
#include <cwctype>
#include <memory>

#include "AddinWalk.h"
#include "DemoCalls.h"
#include "DialogCamera.h"
#include "PageNames.h"
#include "PictureFolder.h"
#include "TestSettingsSheet.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

using demo::Report;

namespace {

constexpr wchar_t kAddinProgId[] = L"Orrin.MendpaneAddin";

// "RecoveryAddDlg" of "Orrin.RecoveryAddDlg" as "recovery-add-dlg".
std::wstring PicturePrefix(const std::wstring& progId)
{
    const size_t dot = progId.find(L'.');
    const std::wstring name = dot == std::wstring::npos ? progId : progId.substr(dot + 1);
    std::wstring out = L"object-";
    // With no dot the whole ProgID is used; a dash goes before a capital that follows a lower-case
    // letter or that ends a run of capitals, so "RecoveryPPSpecifier" gives
    // "object-Recovery-PP-Specifier" before NamePart.
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const bool upper = std::iswupper(c) != 0;
        const bool afterLower = i > 0 && std::iswlower(name[i - 1]);
        const bool beforeLower = i > 0 && i + 1 < name.size() && std::iswupper(name[i - 1]) && std::iswlower(name[i + 1]);
        if (upper && (afterLower || beforeLower)) out += L'-';
        out += c;
    }
    return PictureFolder::NamePart(out);
}

// CLSCTX_ALL lets any registered server kind serve the class; on any failure the HRESULT and a
// hint are reported and a null pointer is returned.
CComPtr<IUnknown> Create(const std::wstring& progId)
{
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    CComPtr<IUnknown> object;
    if (SUCCEEDED(hr)) hr = object.CoCreateInstance(clsid, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) {
        Report(L"%ls: could not be created: 0x%08lX %ls%ls\n", progId.c_str(), static_cast<unsigned long>(hr),
               demo::HresultName(hr),
               progId == kAddinProgId ? L" (the add-in comes with edition 8 alone: Mendpane8.dll)"
                                      : L" (is the library registered in this prefix?)");
        return nullptr;
    }
    return object;
}

void HandRack(IUnknown* object, IObjectRack* rack)
{
    // The rack first, then the inputs, then the modal method: the order the host keeps.
    CComQIPtr<IObjectRackClient> client(object);
    // Objects that do not expose IObjectRackClient get no rack and no report.
    if (client) client->SetRack(rack);
}

void DescribeResult(const std::wstring& progId, HRESULT hr, bool unattended)
{
    Report(L"%ls: DoModal returned 0x%08lX %ls\n", progId.c_str(), static_cast<unsigned long>(hr), demo::HresultName(hr));
    // S_FALSE is read as a cancellation; unattended, the camera cancels each window itself, so
    // this is the usual result there.
    if (hr == S_FALSE)
        Report(unattended ? L"  cancelled: the unattended demo closes each window once it is pictured\n"
                          : L"  the user cancelled\n");
    else if (FAILED(hr))
        Report(L"  it failed\n");
}

// The texts of a VARIANT holding a one-dimensional BSTR array.
std::vector<std::wstring> Texts(const VARIANT& value)
{
    std::vector<std::wstring> texts;
    // Anything other than a BSTR array, or a null array, gives an empty list.
    if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) return texts;
    // high starts below low so that a failed bound query runs the loop zero times.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        BSTR text = nullptr;
        // SafeArrayGetElement hands back a copy of each BSTR, which is freed once its text is in
        // the vector; a null element becomes an empty string.
        if (SUCCEEDED(SafeArrayGetElement(value.parray, &i, &text))) {
            texts.push_back(text ? text : L"");
            SysFreeString(text);
        }
    }
    return texts;
}

// Unattended, the add dialog is used as a tester would: the most recent scenario file chosen from the
// recent-file box, every scenario of it selected, the dialog pictured, then "Add Scenario".
struct AddDialogChoice {
    PictureFolder* pictures = nullptr;
    std::wstring prefix;
    // ticks counts timer ticks while the dialog is visible and restarts after the recent file is
    // chosen; chosen and confirmed keep each action to once; saved holds the picture paths.
    int ticks = 0;
    bool chosen = false;
    bool confirmed = false;
    std::vector<std::wstring> saved;
};
// The timer procedure has no context of its own; OpenObject points this at a stack object only for
// the modal call and clears it afterwards.
AddDialogChoice* g_choice = nullptr;

constexpr int kAddList = 1002;
constexpr int kAddRecentFiles = 1095;

// The add dialog is recognised by having both the list and the recent-file box, whatever its
// caption; enumeration stops at the first match.
HWND FindAddDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            if (IsWindowVisible(window) && GetDlgItem(window, kAddList) && GetDlgItem(window, kAddRecentFiles)) {
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK OnAddDialogTimer(HWND, UINT, UINT_PTR, DWORD)
{
    AddDialogChoice* choice = g_choice;
    HWND add = choice ? FindAddDialog() : nullptr;
    if (!add || choice->confirmed) return;
    ++choice->ticks;
    if (choice->ticks > 80) { // 20 s: the dialog did not take the choice
        // This limit also covers a list that never fills after the file was chosen; Cancel is
        // posted again on each later tick.
        PostMessageW(add, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (choice->ticks < 3) return;
    HWND list = GetDlgItem(add, kAddList);
    HWND recent = GetDlgItem(add, kAddRecentFiles);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (!choice->chosen) {
        choice->chosen = true;
        // A count of zero, or an error from CB_GETCOUNT, means there is no recent file.
        if (SendMessageW(recent, CB_GETCOUNT, 0, 0) <= 0) {
            // Nothing to choose from: pictured as it is, then cancelled.
            const std::wstring path = choice->pictures->Save(add, choice->prefix + L"-01-" + DialogCamera::Describe(add) + L"-no-recent-file");
            if (!path.empty()) choice->saved.push_back(path);
            choice->confirmed = true;
            PostMessageW(add, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        // A person picks the entry from the open list: the selection ends with CBN_SELENDOK.
        SendMessageW(recent, CB_SETCURSEL, 0, 0);
        SendMessageW(add, WM_COMMAND, MAKEWPARAM(kAddRecentFiles, CBN_SELENDOK), reinterpret_cast<LPARAM>(recent));
        // Ticks restart so the file's scenarios get three more ticks to load into the list.
        choice->ticks = 0;
        return;
    }
    // The procedure waits until the list holds rows, up to the 80-tick limit.
    if (rows == 0) return;
    LVITEMW all{};
    all.stateMask = LVIS_SELECTED;
    all.state = LVIS_SELECTED;
    // Index -1 makes LVM_SETITEMSTATE apply the state to every item.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
    // The dialog is redrawn at once so the picture shows the selection.
    UpdateWindow(add);
    const std::wstring path =
        choice->pictures->Save(add, choice->prefix + L"-01-" + DialogCamera::Describe(add) + L"-recent-file-chosen");
    if (!path.empty()) choice->saved.push_back(path);
    choice->confirmed = true;
    // The click is posted, so the dialog handles it in its own modal loop after this procedure
    // returns.
    PostMessageW(add, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(add, IDOK)));
}

// What each class needs to be opened; each answers its modal method's result.
HRESULT OpenManager(DemoSession& session, IUnknown* object, const std::wstring& progId)
{
    HandRack(object, session.rack);
    const HRESULT hr = demo::CallBySlot(object, L"DoModal", INVOKE_FUNC, nullptr);
    DescribeResult(progId, hr, session.pictures->Enabled());
    return hr;
}

HRESULT OpenWizard(DemoSession& session, IUnknown* object, const std::wstring& progId)
{
    HandRack(object, session.rack);
    // The wizard needs the scenario file its scenario goes to: a new, untitled one.
    CComPtr<IRecoveryRepository> repository;
    if (SUCCEEDED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
        HandRack(repository, session.rack);
        repository->Open(nullptr, 0);
        demo::CallBySlot(object, L"Repository", INVOKE_PROPERTYPUT, repository);
    }
    const HRESULT hr = demo::CallBySlot(object, L"DoModal", INVOKE_FUNC, nullptr);
    DescribeResult(progId, hr, session.pictures->Enabled());
    if (hr == S_OK) Report(L"  finished; new scenario: %ls\n", demo::PropertyText(object, L"ScenarioName").c_str());
    return hr;
}

HRESULT OpenAddDialog(DemoSession& session, IUnknown* object, const std::wstring& progId)
{
    HandRack(object, session.rack);
    const HRESULT hr = demo::CallBySlot(object, L"DoModal", INVOKE_FUNC, nullptr);
    DescribeResult(progId, hr, session.pictures->Enabled());
    // S_FALSE and failures end here, so the properties are read only after a confirmed dialog.
    if (hr != S_OK) return hr;
    // What the host reads after a confirmed dialog: the file and the chosen names.
    Report(L"  file: %ls\n", demo::PropertyText(object, L"FilePath").c_str());
    // ScenariosNames is read through IDispatch directly and must come back as a BSTR array for
    // Texts to unpack; a value of another type lists no names.
    CComQIPtr<IDispatch> dispatch(object);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"ScenariosNames")};
    CComVariant chosen;
    DISPPARAMS none{};
    if (dispatch && SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) &&
        SUCCEEDED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &chosen, nullptr, nullptr))) {
        for (const std::wstring& name : Texts(chosen)) Report(L"  scenario: %ls\n", name.c_str());
    } else {
        Report(L"  no scenario names came back\n");
    }
    return hr;
}

HRESULT OpenProperties(DemoSession& session, IUnknown* object, const std::wstring& progId)
{
    HandRack(object, session.rack);
    // The viewer shows a scenario of a file, as the Recovery page hands it one: the demo file's first.
    CComPtr<IRecoveryRepository> repository;
    CComPtr<IRecoveryScenario> scenario;
    std::wstring name;
    if (SUCCEEDED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
        HandRack(repository, session.rack);
        SAFEARRAY* names = nullptr;
        // Only the first name, at the array's lower bound, is used, and the array is destroyed
        // here once read.
        if (SUCCEEDED(repository->Open(CComBSTR(session.demoFile.c_str()), 1)) &&
            SUCCEEDED(repository->GetScenarioNames(&names)) && names) {
            LONG first = 0;
            BSTR text = nullptr;
            SafeArrayGetLBound(names, 1, &first);
            if (SUCCEEDED(SafeArrayGetElement(names, &first, &text)) && text) name = text;
            SysFreeString(text);
            SafeArrayDestroy(names);
        }
        if (!name.empty()) repository->GetScenario(CComBSTR(name.c_str()), &scenario);
    }
    // Without a scenario, DoModal is not called and E_FAIL goes back to OpenObject.
    if (!scenario) {
        Report(L"  the demo file %ls holds no scenario to show\n", session.demoFile.c_str());
        return E_FAIL;
    }
    Report(L"%ls: scenario \"%ls\" of %ls\n", progId.c_str(), name.c_str(), session.demoFile.c_str());
    // The viewer's DoModal takes the scenario object, the file path and the scenario name, in that
    // order.
    const HRESULT hr = demo::InvokeByName(object, L"DoModal", DISPATCH_METHOD,
                                          {CComVariant(static_cast<IUnknown*>(scenario.p)), CComVariant(session.demoFile.c_str()),
                                           CComVariant(name.c_str())});
    DescribeResult(progId, hr, session.pictures->Enabled());
    return hr;
}

// The host's Test Settings sheet with the page (or the pages a specifier names).
HRESULT OpenInSettingsSheet(DemoSession& session, IUnknown* object, const std::wstring& progId, bool specifier)
{
    // The sheet lives on this stack frame for the whole modal run.
    standin::TestSettingsSheet sheet(session.rack);
    CComPtr<IUnknown> pageHost;
    // The page host is optional: if it cannot be created, the sheet is used without one.
    if (SUCCEEDED(pageHost.CoCreateInstance(L"HostStandins.PageHost", nullptr, CLSCTX_INPROC_SERVER))) sheet.SetPageHost(pageHost);
    HRESULT hr = S_OK;
    if (specifier) {
        // Here object is null, since OpenObject skips creating the specifier, and the sheet adds
        // the pages named by the ProgID.
        hr = sheet.AddPagesFromSpecifier(progId.c_str());
    } else {
        CComQIPtr<IPropertyPage> page(object);
        hr = page ? sheet.AddPage(page) : E_NOINTERFACE;
    }
    // A success that added no page is reported and returned as E_FAIL.
    if (FAILED(hr) || sheet.PageCount() == 0) {
        Report(L"%ls: no page could be added to the Test Settings sheet: 0x%08lX %ls\n", progId.c_str(),
               static_cast<unsigned long>(FAILED(hr) ? hr : E_FAIL), demo::HresultName(FAILED(hr) ? hr : E_FAIL));
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (!sheet.Create(session.mainWindow)) {
        Report(L"%ls: the Test Settings sheet could not be made\n", progId.c_str());
        return E_FAIL;
    }
    Report(L"%ls: the Test Settings sheet shows tab \"%ls\"\n", progId.c_str(), sheet.PageTitle(0).c_str());
    const int end = sheet.RunModal();
    Report(L"%ls: the Test Settings sheet was closed with %ls\n", progId.c_str(), end == IDOK ? L"OK" : L"Cancel");
    // OK and Cancel both count as success; only which button closed the sheet is reported.
    return S_OK;
}

struct Opener {
    const wchar_t* progId;
    HRESULT (*open)(DemoSession&, IUnknown*, const std::wstring&);
};

// The capture-less lambdas convert to the open function pointer; a null open marks the entry that
// OpenObject handles through the add-in.
const Opener kOpeners[] = {
    {L"Orrin.RecoveryDlg", OpenManager},
    {L"Orrin.RecoveryWizard", OpenWizard},
    {L"Orrin.RecoveryAddDlg", OpenAddDialog},
    {L"Orrin.RecoveryPP", [](DemoSession& s, IUnknown* o, const std::wstring& p) { return OpenInSettingsSheet(s, o, p, false); }},
    {L"Orrin.RecoveryPPSpecifier",
     [](DemoSession& s, IUnknown* o, const std::wstring& p) { return OpenInSettingsSheet(s, o, p, true); }},
    {L"Orrin.ScenarioProperties", OpenProperties},
    {kAddinProgId, nullptr}, // connected and driven through the host's menus (below)
};

} // namespace

const std::vector<std::wstring>& MendpaneProgIds()
{
    static const std::vector<std::wstring> ids = [] {
        std::vector<std::wstring> all;
        for (const Opener& opener : kOpeners) all.push_back(opener.progId);
        return all;
    }();
    return ids;
}

bool OpenObject(DemoSession& session, const std::wstring& progId)
{
    const Opener* opener = nullptr;
    // Matching ignores case.
    for (const Opener& candidate : kOpeners)
        if (_wcsicmp(candidate.progId, progId.c_str()) == 0) opener = &candidate;
    if (!opener) {
        std::wstring known;
        for (const std::wstring& id : MendpaneProgIds()) known += L" " + id;
        Report(L"%ls: not one of Mendpane's classes; --object opens one of:%ls\n", progId.c_str(), known.c_str());
        return false;
    }
    // name takes the table's spelling, so the exact comparisons below hold whatever case the
    // caller used.
    const std::wstring name = opener->progId;
    // Unattended needs a picture folder that is enabled; the counts of saved and failed pictures
    // are taken now so that only this call's pictures are judged at the end.
    const bool unattended = session.pictures && session.pictures->Enabled();
    const size_t picturesBefore = unattended ? session.pictures->Saved().size() : 0;
    const size_t failedBefore = unattended ? session.pictures->Failed().size() : 0;

    HRESULT hr = E_FAIL;
    if (!opener->open) {
        // The version-8 host reaches the manager through the add-in's menu command.
        CLSID clsid{};
        // The ProgID is checked before DemoAddin is made, so an unregistered add-in gets this
        // report rather than a failed connection.
        if (FAILED(CLSIDFromProgID(kAddinProgId, &clsid))) {
            Report(L"%ls: not registered: the add-in comes with edition 8 alone (Mendpane8.dll)\n", kAddinProgId);
            return false;
        }
        DemoAddin addin(session.rack);
        if (!addin.Connected()) return false;
        // The camera is made in every case but started only when unattended, and stopped once the
        // menu command returns.
        DialogCamera camera(*session.pictures, session.mainWindow, PicturePrefix(name));
        if (unattended) camera.Start();
        demo::ActivateHost(session.mainWindow);
        hr = addin.ChooseManagerCommand();
        camera.Stop();
    } else {
        CComPtr<IUnknown> object;
        // The settings page specifier is created by the sheet itself, as the host's sheet does.
        if (name != L"Orrin.RecoveryPPSpecifier") {
            object = Create(name);
            if (!object) return false;
        }
        std::unique_ptr<DialogCamera> camera;
        AddDialogChoice choice;
        UINT_PTR timer = 0;
        // The add dialog gets its own timer instead of a camera, so no camera cancels it before
        // the choice is made.
        if (unattended && name == L"Orrin.RecoveryAddDlg") {
            choice.pictures = session.pictures;
            choice.prefix = PicturePrefix(name);
            g_choice = &choice;
            // With no window, SetTimer makes a thread timer and returns its id, which KillTimer
            // needs later.
            timer = SetTimer(nullptr, 0, 250, &OnAddDialogTimer);
        } else if (unattended) {
            camera = std::make_unique<DialogCamera>(*session.pictures, session.mainWindow, PicturePrefix(name));
            camera->Start();
        }
        demo::ActivateHost(session.mainWindow);
        hr = opener->open(session, object, name);
        if (timer) KillTimer(nullptr, timer);
        // g_choice is cleared before choice leaves scope, so a later tick cannot reach it.
        g_choice = nullptr;
        if (camera) camera->Stop();
    }
    bool ok = hr == S_OK || hr == S_FALSE;
    if (unattended && name == L"Orrin.RecoveryAddDlg" && hr != S_OK) {
        // Unattended, the add dialog is confirmed with the most recent file's scenarios.
        Report(L"%ls: the dialog was not confirmed with a scenario of the most recent file\n", name.c_str());
        ok = false;
    }
    if (unattended) {
        // Only this call's pictures count: 2 saved before and 5 after gives 3 taken; unattended
        // success needs at least one taken and none failed.
        const size_t taken = session.pictures->Saved().size() - picturesBefore;
        const size_t failed = session.pictures->Failed().size() - failedBefore;
        Report(L"%ls: %u picture(s) taken%ls\n", name.c_str(), static_cast<unsigned>(taken),
               failed ? L", some could not be saved" : L"");
        ok = ok && taken > 0 && failed == 0;
    }
    return ok;
}
