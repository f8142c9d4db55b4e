/*
 * Drives the manager dialog through a fixed table of nine steps, one tick of a 250 ms timer at a
 * time, with g_walk giving the static timer procedure its object. On each tick, Windows sorts the
 * thread's visible dialogs into a Search. The current step's ready function returns the window to
 * picture once the manager shows the state that step waits for. That state must hold for three
 * ticks in a row before the picture is saved, the step's action is posted and step_ advances. The
 * first step starts a WizardWalk before pressing New Scenario, and the second waits for it to
 * finish; after the last step the walk stops itself once the manager is gone.
 */
#include "ManagerWalk.h"

#include <commctrl.h>
#include <prsht.h>

#include <cwchar>
#include <functional>

#include "PictureFolder.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "subsystems/management_ids.h"
#include "ui/Wnd.h"

namespace {
constexpr UINT_PTR kTimerId = 0x4D4D;
constexpr int kTicksBeforeShot = 3; // 750 ms: time to draw
constexpr int kMaxTicks = 320;      // 80 s: a walk that takes longer has gone wrong and closes everything
constexpr int kStepCount = 9;       // the last one answers the close question
ManagerWalk* g_walk = nullptr;      // the timer procedure has no context of its own

int DialogId(HWND window)
{
    return static_cast<int>(reinterpret_cast<ULONG_PTR>(GetPropW(window, fw::kDialogIdProperty)));
}

struct Search {
    HWND manager = nullptr;
    HWND messageBox = nullptr;
    bool sheet = false;
};

BOOL CALLBACK FindWindows(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    // #32770 is the system dialog class, so message boxes and property sheets are found as well as
    // the manager.
    if (!IsWindowVisible(window) || std::wcscmp(name, L"#32770") != 0) return TRUE;
    // If several windows match one kind, the last one enumerated is kept.
    if (DialogId(window) == IDD_RECOVERY_MANAGER) {
        search->manager = window;
    } else if (SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0)) {
        search->sheet = true;
    } else if (DialogId(window) == 0 && GetWindow(window, GW_OWNER)) {
        search->messageBox = window; // a message box of the manager
    }
    return TRUE;
}

Search Windows()
{
    Search search;
    EnumThreadWindows(GetCurrentThreadId(), &FindWindows, reinterpret_cast<LPARAM>(&search));
    return search;
}

void Press(HWND dialog, int id)
{
    // Press imitates a click, carrying BN_CLICKED and the button's handle; Command posts only the
    // id, as a menu item or a message box answer does.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Command(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

int Rows(HWND manager)
{
    return static_cast<int>(SendDlgItemMessageW(manager, IDC_MGR_LIST, LVM_GETITEMCOUNT, 0, 0));
}

void SelectFirstRow(HWND manager)
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(manager, IDC_MGR_LIST, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
}

std::wstring FileText(HWND manager)
{
    wchar_t text[MAX_PATH] = L"";
    GetDlgItemTextW(manager, IDC_MGR_FILE, text, MAX_PATH);
    return text;
}

struct Step {
    const wchar_t* picture; // null: nothing to picture
    std::function<HWND(const Search&)> ready;
    std::function<void(const Search&)> act;
};

} // namespace

ManagerWalk::ManagerWalk(PictureFolder& pictures, HWND mainWindow, IHostScript* script, std::wstring savedFile,
                         size_t recentFilesBefore)
    : pictures_(pictures), mainWindow_(mainWindow), script_(script), savedFile_(std::move(savedFile)),
      recentFilesBefore_(recentFilesBefore)
{
}

ManagerWalk::~ManagerWalk()
{
    Stop();
}

void ManagerWalk::Start()
{
    // Unattended: the host's file dialog answers with the walk's file at once.
    if (script_) {
        // These are set before the timer starts, so they are in place when step 2 issues Save As.
        script_->SetAnswer(CComBSTR(L"FileDialog.Interactive"), CComVariant(0L));
        script_->SetAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
        script_->SetAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(savedFile_.c_str()));
    }
    g_walk = this;
    timer_ = SetTimer(mainWindow_, kTimerId, 250, &ManagerWalk::OnTimer);
}

void ManagerWalk::Stop()
{
    // Stopped once the host got its call back: the walk finished when it answered the close question.
    if (step_ >= kStepCount && totalTicks_ <= kMaxTicks) finished_ = true;
    if (timer_) KillTimer(mainWindow_, kTimerId);
    timer_ = 0;
    // A wizard walk still alive is stopped here as well, and the count of its pictures is kept
    // before it is destroyed.
    if (wizard_) {
        wizard_->Stop();
        wizardPictures_ = wizard_->Saved().size();
        wizard_.reset();
    }
    if (g_walk == this) g_walk = nullptr;
}

void CALLBACK ManagerWalk::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // No exception may leave a timer procedure.
    try {
        if (g_walk) g_walk->Look();
    } catch (...) {
    }
}

void ManagerWalk::Picture(HWND window, const wchar_t* name)
{
    std::wstring path = pictures_.Save(window, name);
    if (!path.empty()) saved_.push_back(path);
}

void ManagerWalk::Look()
{
    static const std::wstring untitled = L"<Untitled>";
    const Step steps[] = {
        {L"manager-01-untitled-file", [&](const Search& s) { return s.manager; },
         [&](const Search& s) {
             wizard_ = std::make_unique<WizardWalk>(pictures_, mainWindow_, L"manager-wizard");
             wizard_->Start();
             Press(s.manager, IDC_MGR_NEW_SCENARIO);
         }},
        {L"manager-02-scenario-added-by-wizard",
         [&](const Search& s) {
             // The wizard's sheet must also be gone and the list must hold a row, so the picture
             // shows the added scenario.
             return wizard_ && wizard_->Finished() && !s.sheet && Rows(s.manager) > 0 ? s.manager : nullptr;
         },
         [&](const Search& s) {
             wizard_->Stop();
             wizardPictures_ = wizard_->Saved().size();
             Command(s.manager, ID_MGR_SAVE_AS);
         }},
        {L"manager-03-file-saved-as", [&](const Search& s) { return FileText(s.manager) != untitled ? s.manager : nullptr; },
         [&](const Search& s) { Press(s.manager, IDC_MGR_NEW_FILE); }},
        {L"manager-04-new-untitled-file",
         [&](const Search& s) { return FileText(s.manager) == untitled && Rows(s.manager) == 0 ? s.manager : nullptr; },
         [&](const Search& s) { Command(s.manager, static_cast<int>(ID_MGR_RECENT_FIRST + recentFilesBefore_)); }},
        {L"manager-05-saved-file-reopened-from-recent-files",
         [&](const Search& s) {
             // Step 4 opened the recent entry at ID_MGR_RECENT_FIRST plus recentFilesBefore_: with
             // two files listed before the walk, that is the third, the one Save As added. This
             // step waits until the file field names the saved file (case ignored) and the list
             // has rows.
             return _wcsicmp(FileText(s.manager).c_str(), savedFile_.c_str()) == 0 && Rows(s.manager) > 0 ? s.manager
                                                                                                       : nullptr;
         },
         [&](const Search& s) {
             SelectFirstRow(s.manager);
             // Copy is sent rather than posted, so it is handled before the posted Paste.
             SendMessageW(s.manager, WM_COMMAND, MAKEWPARAM(IDC_MGR_COPY, BN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(s.manager, IDC_MGR_COPY)));
             Press(s.manager, IDC_MGR_PASTE);
         }},
        {L"manager-06-paste-replace-question", [&](const Search& s) { return s.messageBox; },
         [&](const Search& s) { Command(s.messageBox, IDYES); }},
        {L"manager-07-scenario-pasted", [&](const Search& s) { return s.messageBox ? nullptr : s.manager; },
         [&](const Search& s) {
             SelectFirstRow(s.manager);
             Press(s.manager, IDC_MGR_DELETE);
         }},
        {L"manager-08-scenario-deleted", [&](const Search& s) { return Rows(s.manager) == 0 ? s.manager : nullptr; },
         [&](const Search& s) { Press(s.manager, IDC_MGR_CLOSE); }},
        {L"manager-09-close-save-question", [&](const Search& s) { return s.messageBox; },
         [&](const Search& s) { Command(s.messageBox, IDNO); }},
    };
    constexpr int kSteps = static_cast<int>(sizeof(steps) / sizeof(steps[0]));
    // Stop's finished check uses kStepCount, so the assertion keeps it equal to the table's
    // length.
    static_assert(kSteps == kStepCount, "the step count");

    Search search = Windows();
    if (search.manager) manager_ = search.manager;
    // All steps are done, the last one having answered No to the save question; the walk waits for
    // the manager to close before it stops.
    if (step_ >= kSteps) {
        if (!search.manager) {
            finished_ = true;
            Stop();
        }
        return;
    }
    // Only ticks before the last step count toward the limit; once over it, one action is taken
    // per tick until nothing is left and the walk stops.
    if (++totalTicks_ > kMaxTicks) {
        // Gone wrong: leave every window without saving, so that the host gets its call back.
        if (search.messageBox) Command(search.messageBox, IDNO);
        else if (search.sheet) return; // the wizard walk cancels its own sheet
        else if (search.manager) Press(search.manager, IDC_MGR_CLOSE);
        else Stop();
        return;
    }
    // Before the manager shows, or while it is hidden, no step advances.
    if (!search.manager) return;
    const Step& step = steps[step_];
    HWND shown = step.ready(search);
    // A state that goes away restarts the wait, so a picture is taken only after three ticks in a
    // row in the awaited state.
    if (!shown) {
        ticks_ = 0;
        return;
    }
    if (++ticks_ < kTicksBeforeShot) return;
    if (step.picture) Picture(shown, step.picture);
    // The action follows the picture, so the picture shows the state before the action.
    step.act(search);
    ++step_;
    ticks_ = 0;
}
