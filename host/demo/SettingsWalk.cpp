/*
 * Drives the Test Settings sheet's Recovery tab without a person and reports what it did.
 * RunSettingsWalk first adds a crash scenario to the demo file, seeds the test's recovery list
 * under both keys and scripts the file dialog's answers, then opens the sheet modally. A thread
 * timer calls Look on each tick through g_walk, which points at a Walk on RunSettingsWalk's stack
 * only while the sheet runs. Look is a step machine: each step waits until the Recovery page has
 * been up a few ticks, pictures the state, then posts the click that leads to the next step. After
 * the sheet closes, the list the page wrote is read back and compared with what was seeded.
 */
#include "SettingsWalk.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include "PageNames.h"
#include "PictureFolder.h"
#include "HostContracts.h"
#include "StandinScript.h"
#include "TestSettingsSheet.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "subsystems/settings_ids.h"

namespace {

// Timer period; with kTicksBeforeShot this gives 4 × 250 ms = 1 s between one step and the next.
constexpr UINT kTickMs = 250;
constexpr int kTicksBeforeShot = 4; // about a second to be drawn
// Cap on ticks for the whole walk: 240 × 250 ms = 60 s, after which Look cancels the sheet so
// RunModal returns even if a step never completes.
constexpr int kMaxTicks = 240;
// The name AddCrashScenario stores the scenario under and the text step 1 searches for in the add
// dialog's list; the two uses must stay equal.
constexpr wchar_t kAddedScenario[] = L"Application crash";

// A crash scenario beside the demo file's pop-up scenario, so the walk has one to add.
void AddCrashScenario(IObjectRack* rack, const std::wstring& path)
{
    CComPtr<IRecoveryRepository> repository;
    CComPtr<IRecoveryScenario> scenario;
    CComPtr<IUnknown> trigger;
    // If any of the three objects cannot be created, the demo file is left as it was and the walk
    // goes on without the added scenario.
    if (FAILED(repository.CoCreateInstance(L"Orrin.RecoveryRepository")) ||
        FAILED(scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario")) ||
        FAILED(trigger.CoCreateInstance(L"Orrin.CrashRecoveryTrigger")))
        return;
    // The repository is given the rack before Open when it offers the client interface; otherwise
    // it is opened as is.
    CComQIPtr<IObjectRackClient> client(repository.p);
    if (client) client->SetRack(rack);
    if (FAILED(repository->Open(CComBSTR(path.c_str()), 0))) return;
    // A zero-length, zero-based vector of VT_UNKNOWN: the added scenario has no operations.
    SAFEARRAY* operations = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
    scenario->put_PostRecoveryOption(2);
    scenario->put_Trigger(trigger);
    scenario->put_Operations(operations);
    scenario->put_Description(CComBSTR(L"Restarts the test run when the application crashes."));
    SafeArrayDestroy(operations);
    repository->AddScenario(scenario, CComBSTR(kAddedScenario), 1);
    // Saved back into the demo file, so browsing to that file in the add dialog lists this
    // scenario next to the existing pop-up one.
    repository->Save(nullptr, 0);
}

// Returns the ReplayRecovery item of the rack's TestOptions as ITestOptions, or an empty pointer
// when TestOptions is missing, the item is missing or the item is not a dispatch object.
CComPtr<ITestOptions> ReplayRecoveryItem(IObjectRack* rack)
{
    CComPtr<IUnknown> object;
    GUID iid = IID_ITestOptions;
    if (FAILED(rack->GetObject(CComBSTR(L"TestOptions"), &iid, &object)) || !object) return {};
    CComQIPtr<ITestOptions> options(object.p);
    CComVariant name(L"ReplayRecovery"), item;
    if (!options || FAILED(options->GetItem(&name, &item)) || item.vt != VT_DISPATCH) return {};
    CComQIPtr<ITestOptions> typed(item.pdispVal);
    return CComPtr<ITestOptions>(typed.p);
}

// State of one walk shared by RunSettingsWalk and the timer: step is the stage of Look's switch,
// ticks counts toward kTicksBeforeShot on the current stage, total counts all ticks toward
// kMaxTicks, taken numbers the pictures.
struct Walk {
    standin::TestSettingsSheet* sheet = nullptr;
    PictureFolder* pictures = nullptr;
    size_t taken = 0;
    SettingsWalkResult* result = nullptr;
    int step = 0;
    int ticks = 0;
    int total = 0;
};
// Non-null only while the sheet's modal loop runs; the timer procedure has no other way to reach
// the walk.
Walk* g_walk = nullptr;

// The sheet's current page, but only once it is the page holding the scenario list; null
// otherwise, so Look keeps waiting.
HWND PageOf(HWND sheet)
{
    HWND page = standin::TestSettingsSheet::ShownPage(sheet);
    return page && GetDlgItem(page, IDC_PP_SCENARIO_LIST) ? page : nullptr;
}

// Looks through the current thread's top-level windows for a visible one with the add dialog's
// caption, stopping at the first; null when it is not open.
HWND FindAddDialog()
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            // Captions are read into 64 characters, so a longer caption is cut and cannot match.
            wchar_t caption[64] = L"";
            GetWindowTextW(window, caption, 64);
            if (IsWindowVisible(window) && std::wcscmp(caption, L"Add Recovery Scenario") == 0) {
                reinterpret_cast<Search*>(param)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posted rather than sent, so the click is handled after the timer returns and a button that opens
// a modal dialog does not block Look; a missing or disabled button is skipped silently while the
// caller still advances its step.
void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button && IsWindowEnabled(button)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void Picture(Walk& walk, HWND window, const wchar_t* what)
{
    // taken is increased before the save, so a picture that fails still uses up its number; only
    // paths actually written go into the result.
    const std::wstring path = walk.pictures->Save(window, L"settings-" + demo::Number(++walk.taken) + L"-" + what);
    if (!path.empty()) walk.result->saved.push_back(path);
}

// Clicks a row's check box where the list itself says it is.
void ClickCheckBox(HWND list, int row)
{
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
    const int y = (bounds.top + bounds.bottom) / 2;
    // Scans the row's middle line from left to right for the first point the list reports as that
    // row's state icon, and clicks there with posted button messages; if no point matches, nothing
    // is clicked.
    for (int x = bounds.left; x < bounds.right; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = POINT{x, y};
        if (SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == row && hit.flags == LVHT_ONITEMSTATEICON) {
            PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            return;
        }
    }
}

void Look(Walk& walk)
{
    HWND sheet = walk.sheet->Window();
    if (!sheet) return;
    // total grows whether or not the Recovery page is shown, so the cap also ends a walk stuck
    // before that page appears.
    if (++walk.total > kMaxTicks) {
        PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND page = PageOf(sheet);
    // ticks grows only while the Recovery page is shown, because the test short-circuits on a
    // missing page.
    if (!page || ++walk.ticks < kTicksBeforeShot) return;
    // Reset before the switch, so a step that returns early to wait (cases 1 and 2) is tried again
    // only after another kTicksBeforeShot ticks.
    walk.ticks = 0;
    switch (walk.step) {
    case 0: // the test's scenarios as stored, one of them missing
        Picture(walk, sheet, L"recovery-tab-as-stored");
        Click(page, IDC_PP_ADD);
        ++walk.step;
        break;
    case 1: { // the add dialog: browse to the demo file, pick the scenario that is not associated yet
        HWND add = FindAddDialog();
        if (!add) return;
        HWND list = GetDlgItem(add, 1002);
        // An empty list: clicks control 1010 of the dialog and tries again on a later tick, by
        // which time the list may have filled.
        if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0) {
            Click(add, 1010);
            return;
        }
        // Clears the selection on every row first (index -1), so only the row found below is
        // selected when OK is pressed.
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        LVFINDINFOW find{};
        find.flags = LVFI_STRING;
        find.psz = kAddedScenario;
        // Searches from the first row for a row whose text is exactly kAddedScenario.
        int row = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        LVITEMW select{};
        select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        select.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
        Picture(walk, add, L"add-dialog-scenario-chosen");
        Click(add, IDOK);
        ++walk.step;
        break;
    }
    case 2:
        // OK was posted, so the dialog may still be open on this tick; the step waits until it has
        // closed.
        if (FindAddDialog()) return;
        Picture(walk, sheet, L"recovery-tab-scenario-added");
        // Toggles the check box of the list's first row; step 3 pictures the result.
        ClickCheckBox(GetDlgItem(page, IDC_PP_SCENARIO_LIST), 0);
        ++walk.step;
        break;
    case 3:
        Picture(walk, sheet, L"recovery-tab-first-unchecked");
        // Apply is posted here; step 4, a few ticks later, reads whether it took effect.
        Click(sheet, standin::TestSettingsSheet::kApplyNow);
        ++walk.step;
        break;
    case 4:
        Picture(walk, sheet, L"recovery-tab-applied");
        // applied is read from the Apply button being disabled after the apply has run, before OK
        // closes the sheet.
        walk.result->applied = !IsWindowEnabled(GetDlgItem(sheet, standin::TestSettingsSheet::kApplyNow));
        Click(sheet, IDOK);
        ++walk.step;
        break;
    default:
        break;
    }
}

// A thread timer with no window: this procedure runs from whatever message loop is pumping on this
// thread, the sheet's or the add dialog's.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // No exception may leave a timer procedure.
    try {
        if (g_walk) Look(*g_walk);
    } catch (...) {
    }
}

} // namespace

SettingsWalkResult RunSettingsWalk(IObjectRack* rack, const std::wstring& demoFile, PictureFolder& pictures,
                                   HWND mainWindow)
{
    SettingsWalkResult result;
    AddCrashScenario(rack, demoFile);
    CComPtr<ITestOptions> item = ReplayRecoveryItem(rack);
    // Without the ReplayRecovery item there is nothing to seed or read back, so an empty result is
    // returned before any window opens.
    if (!item) return result;
    // The missing file is placed in the demo file's folder; with no backslash, npos + 1 wraps to 0
    // and the name stands alone.
    const size_t slash = demoFile.find_last_of(L'\\');
    const std::wstring missing = demoFile.substr(0, slash + 1) + L"Retired.wkz";
    // Entries are path|scenario|field|field, each ending with '*', e.g. two entries: "<demo>|Error
    // pop-up|1|1*<folder>\Retired.wkz|Old dialog|1|1*".
    CComVariant list((demoFile + L"|Error pop-up|1|1*" + missing + L"|Old dialog|1|1*").c_str());
    CComVariant olderList((demoFile + L";Error pop-up;1;1*" + missing + L";Old dialog;1;1*").c_str());
    CComVariant enabled(1L);
    // The test's list as every edition keeps it (edition 8: the older key and the older form with ";").
    item->SetValue(CComBSTR(L""), CComBSTR(L"RunTimeRecoveryScenarios"), &list, 0, 1, 0, 3, 0);
    item->SetValue(CComBSTR(L""), CComBSTR(L"RecoveryScenarios"), &olderList, 0, 1, 0, 3, 0);
    item->SetValue(CComBSTR(L""), CComBSTR(L"Enabled"), &enabled, 0, 1, 0, 3, 0);

    // The add dialog's Browse gets the demo file from the host's file dialog without a person.
    CComPtr<IHostScript> script;
    // If the script object cannot be created, Browse is left to the real file dialog and nothing
    // is reset afterwards.
    if (SUCCEEDED(script.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER))) {
        script->SetAnswer(CComBSTR(L"FileDialog.Interactive"), CComVariant(0L));
        script->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
        script->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(demoFile.c_str()));
    }

    standin::TestSettingsSheet sheet(rack);
    CComPtr<IUnknown> pageHost;
    if (SUCCEEDED(pageHost.CoCreateInstance(L"HostStandins.PageHost", nullptr, CLSCTX_INPROC_SERVER))) sheet.SetPageHost(pageHost);
    if (FAILED(sheet.AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier")) || !sheet.Create(mainWindow)) return result;
    Walk walk;
    walk.sheet = &sheet;
    walk.pictures = &pictures;
    walk.result = &result;
    g_walk = &walk;
    // Started only after Create succeeded and killed as soon as RunModal returns, with g_walk
    // cleared next, so Look never reaches a Walk that has gone out of scope.
    UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, &OnTimer);
    sheet.RunModal();
    KillTimer(nullptr, timer);
    g_walk = nullptr;
    // Gives the file dialog back to a person after the walk.
    if (script) script->SetAnswer(CComBSTR(L"FileDialog.Interactive"), CComVariant(1L));

    // The list the page wrote: under the key of the edition that ran (the other keeps what was seeded).
    const struct {
        const wchar_t* key;
        const VARIANT& seeded;
    } keys[] = {{L"RunTimeRecoveryScenarios", list}, {L"RecoveryScenarios", olderList}};
    for (const auto& k : keys) {
        CComVariant written;
        // Only a value that differs from what was seeded counts as written; when both keys
        // changed, the later entry in keys wins.
        if (SUCCEEDED(item->GetValue(CComBSTR(L""), CComBSTR(k.key), &written, 0, 0)) && written.vt == VT_BSTR &&
            written.bstrVal && std::wcscmp(written.bstrVal, k.seeded.bstrVal) != 0)
            result.list = written.bstrVal;
    }
    return result;
}

bool DemoSettingsTab(IObjectRack* rack, const std::wstring& demoFile, PictureFolder& pictures, HWND mainWindow)
{
    // Prints the number of pictures and whether Apply was reached, then the written list when
    // there is one; the return value is applied alone.
    SettingsWalkResult result = RunSettingsWalk(rack, demoFile, pictures, mainWindow);
    std::fwprintf(stdout, L"Test Settings, Recovery tab: %u state(s) pictured; %ls\n", static_cast<unsigned>(result.saved.size()),
                  result.applied ? L"a scenario added, one unchecked, applied" : L"the walk did not reach Apply");
    if (!result.list.empty()) std::fwprintf(stdout, L"  the test's list now: %ls\n", result.list.c_str());
    std::fflush(stdout);
    return result.applied;
}
