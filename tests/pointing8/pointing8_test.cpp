// Pointing in the version-8 edition: the pop-up, object and button pages ask the host's pointer component
// for a point while the wizard's windows stand far off to the left, ask the recorder for the objects at that
// point, and put every window back exactly where it stood, whether the tester picked, gave up, or the
// component or the recorder failed. The host's message boxes are not expected anywhere here but where a test
// waits for one.
#include "os_support.h"

#include <map>

namespace {

using namespace ostest;
using flowtest::AppWindow;
using flowtest::GoToTriggerPage;
using flowtest::PopupValue;
using flowtest::PopupValueText;
using flowtest::ReadButtons;
using flowtest::WaitSheet;

constexpr RECT kAppPlace{60, 60, 460, 300};
constexpr long kShift = 5000;

enum class PageKind { kPopup, kObject, kButton };

const char* NameOf(PageKind kind)
{
    switch (kind) {
    case PageKind::kPopup: return "pop-up page";
    case PageKind::kObject: return "object page";
    default: return "button page";
    }
}

HWND Next(drv::Ui& ui, HWND sheet, int expected)
{
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    HWND page = ui.WaitPage(sheet, expected);
    ui.Settle();
    return page;
}

// From the welcome page to the page that points.
HWND ReachPage(drv::Ui& ui, HWND sheet, PageKind kind)
{
    switch (kind) {
    case PageKind::kPopup: return GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
    case PageKind::kObject: return GoToObjectPage(ui, sheet);
    default: {
        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        flowtest::TypePopupValue(ui, popup, PopupValue::kTitle, L"Login");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        HWND click = Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        ui.Click(click, IDC_WIZ_CLICK_LABEL);
        return click;
    }
    }
}

// What a pick changes on the page, as the tester reads it.
std::wstring ReadPage(drv::Ui& ui, HWND page, PageKind kind)
{
    switch (kind) {
    case PageKind::kPopup:
        return PopupValueText(ui, page, PopupValue::kTitle) + L"/" + PopupValueText(ui, page, PopupValue::kText);
    case PageKind::kObject: return Join(TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE));
    default: return Join(ui.ComboItems(page, IDC_WIZ_BUTTON_LABELS)) + L"/" + ui.Text(page, IDC_WIZ_BUTTON_LABELS);
    }
}

// What a pick at the application's button shows on each page.
std::wstring Picked(PageKind kind)
{
    switch (kind) {
    case PageKind::kPopup: return L"Main/Please log in.";
    case PageKind::kObject: return L"Window:Main|Dialog:Login|Button:OK";
    default: return L"OK|Cancel/OK";
    }
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Pointing8Test : public ObjectStateTest {
protected:
    void SetUp() override
    {
        ObjectStateTest::SetUp();
        if (HasFatalFailure()) return;
        MakeApplication();
        ASSERT_EQ(S_OK, dialog_->SetText(CComBSTR(L"Please log in.")));
        CComPtr<IStandinTestObject> cancel;
        ASSERT_EQ(S_OK, dialog_->AddChild(CComBSTR(L"Button"), CComBSTR(L"Cancel"), &cancel));
        ASSERT_EQ(S_OK, script_->SetPickedObject(button_));
    }

    // The host's main window, active when the wizard opens: the sheet's owner, moved away and back with it.
    void OpenHost()
    {
        host_ = std::make_unique<AppWindow>(L"Vestrel Workbench - Test1", RECT{500, 40, 900, 340});
        Answer(L"HostApp.WindowHandle", CComVariant(static_cast<long>(HandleToLong(host_->hwnd()))));
        ::SetActiveWindow(host_->hwnd());
    }

    long PickCount()
    {
        long count = -1;
        EXPECT_EQ(S_OK, pointing_->GetPickCount(&count));
        return count;
    }
    // Where the window stood while the last pick ran.
    bool RectAtPick(HWND window, RECT& place)
    {
        return pointing_->GetRectAtPick(HandleToLong(window), &place.left, &place.top, &place.right, &place.bottom) == S_OK;
    }
    std::vector<std::wstring> RecorderCalls()
    {
        std::vector<std::wstring> calls;
        for (const std::wstring& line : CallLog())
            if (line.rfind(L"Recorder.", 0) == 0) calls.push_back(line);
        return calls;
    }

    // The sheet and the windows up its chain of parents and owners, each with its place.
    static std::map<HWND, RECT> Chain(HWND sheet)
    {
        std::map<HWND, RECT> places;
        for (HWND window = sheet; window && places.size() < 16; window = ::GetParent(window)) {
            RECT place{};
            ::GetWindowRect(window, &place);
            places[window] = place;
        }
        return places;
    }

    std::unique_ptr<AppWindow> host_;
};

// A click on the pointing hand where the tester picks, gives up, or the component fails: the page shows the
// pick only in the first case; in every case each window of the chain stood 5000 pixels further left (same
// top and size) while the pick ran and is back at its very place afterwards.
TEST_F(Pointing8Test, EachPageTakesAPickAndPutsItsWindowsBack)
{
    AppWindow app(L"Main", kAppPlace);
    const POINT at = app.Centre();
    OpenHost();
    enum class Outcome { kPick, kCancel, kFailedPick };
    struct Case {
        const char* what;
        Outcome outcome;
    };
    const Case cases[] = {{"a pick", Outcome::kPick}, {"a cancel", Outcome::kCancel}, {"a failed pick", Outcome::kFailedPick}};
    for (PageKind kind : {PageKind::kPopup, PageKind::kObject, PageKind::kButton}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.what);
            ASSERT_EQ(S_OK, pointing_->Reset());
            ASSERT_EQ(S_OK, script_->ClearCallLog());
            if (c.outcome == Outcome::kPick) {
                ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
            }
            // The component writes a point and "not cancelled" and yet fails: nothing is picked.
            if (c.outcome == Outcome::kFailedPick) {
                ASSERT_EQ(S_OK, pointing_->QueueFailedPick(at.x, at.y, E_FAIL));
            }
            if (kind == PageKind::kObject) {
                ASSERT_EQ(S_OK, controls_->QueueChoice(3));
            }
            std::map<HWND, RECT> before, after;
            std::wstring empty, shown;
            bool complete = false;
            HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                HWND page = ReachPage(ui, sheet, kind);
                empty = ReadPage(ui, page, kind);
                before = Chain(sheet);
                ui.Click(page, IDC_WIZ_POINTING_HAND);
                after = Chain(sheet);
                shown = ReadPage(ui, page, kind);
                complete = ReadButtons(ui, sheet).next;
                ui.PressWizardButton(sheet, IDCANCEL);
            });
            EXPECT_EQ(S_FALSE, hr);
            EXPECT_EQ(1, PickCount());
            ASSERT_EQ(1u, before.count(host_->hwnd())) << "the host's window owns the sheet";
            for (const auto& [window, place] : before) {
                RECT atPick{};
                if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
                    ASSERT_TRUE(RectAtPick(window, atPick));
                    EXPECT_TRUE(SameRect(atPick, RECT{place.left - kShift, place.top, place.right - kShift, place.bottom}))
                        << "moved off to the left while pointing";
                }
                ASSERT_EQ(1u, after.count(window));
                EXPECT_TRUE(SameRect(place, after[window])) << "back at its place";
            }
            const bool picked = c.outcome == Outcome::kPick;
            EXPECT_EQ(picked ? Picked(kind) : empty, shown);
            if (kind != PageKind::kPopup) {
                EXPECT_EQ(picked, complete);
            }
            const std::vector<std::wstring> expectedCalls =
                picked ? std::vector<std::wstring>{L"Recorder.GetObjectsAtPoint(" + std::to_wstring(at.x) + L", " +
                                                   std::to_wstring(at.y) + L")"}
                       : std::vector<std::wstring>{};
            EXPECT_EQ(expectedCalls, RecorderCalls());
        }
    }
}

// A pointer component that cannot be made leaves every window where it was and asks nobody. A recorder that
// is missing from the rack leaves the page as it was, without a message. A recorder that fails or finds
// nothing: the pop-up page says the pick holds no window (its answer is not looked at), the button page
// says a success without objects holds no buttons, the object page stays as it was. The windows come back
// before any message.
TEST_F(Pointing8Test, NoPointerOrNoObjectsLeavesThePageAsItWas)
{
    AppWindow app(L"Main", kAppPlace);
    const POINT at = app.Centre();
    OpenHost();
    enum class Trouble { kNoPointer, kRecorderFails, kNothingAtPoint, kNoRecorder };
    struct Case {
        const char* what;
        Trouble trouble;
    };
    const Case cases[] = {{"no pointer component", Trouble::kNoPointer},
                          {"the recorder fails", Trouble::kRecorderFails},
                          {"nothing at the point", Trouble::kNothingAtPoint},
                          {"no recorder in the rack", Trouble::kNoRecorder}};
    const std::wstring noWindow = L"The object you selected does not support this operation.";
    const std::wstring noButtons = L"The dialog box or window you clicked does not contain any buttons";
    for (PageKind kind : {PageKind::kPopup, PageKind::kObject, PageKind::kButton}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.what);
            std::wstring message;
            if (kind == PageKind::kPopup && (c.trouble == Trouble::kRecorderFails || c.trouble == Trouble::kNothingAtPoint))
                message = noWindow;
            if (kind == PageKind::kButton && c.trouble == Trouble::kNothingAtPoint) message = noButtons;
            ASSERT_EQ(S_OK, pointing_->Reset());
            ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(L"Recorder.GetObjectsAtPoint"), S_OK, 0));
            ASSERT_EQ(S_OK, script_->SetPickedObject(button_));
            ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
            if (kind == PageKind::kObject) {
                ASSERT_EQ(S_OK, controls_->QueueChoice(3));
            }
            CComPtr<IObjectRack> rack;
            ASSERT_EQ(S_OK, script_->CreateRack(&rack));
            switch (c.trouble) {
            case Trouble::kNoPointer: ASSERT_EQ(S_OK, pointing_->FailPointerCreation(1)); break;
            case Trouble::kRecorderFails: Fail(L"Recorder.GetObjectsAtPoint", E_FAIL); break;
            case Trouble::kNothingAtPoint: ASSERT_EQ(S_OK, script_->SetPickedObject(nullptr)); break;
            case Trouble::kNoRecorder: break;
            }
            CComPtr<IRecoveryWizard> wizard = NewWizard(false, true);
            ASSERT_TRUE(wizard);
            CComQIPtr<IObjectRackClient> client(wizard.p);
            ASSERT_EQ(S_OK, client->SetRack(rack));
            std::map<HWND, RECT> before, after;
            std::wstring empty, shown;
            HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                HWND page = ReachPage(ui, sheet, kind);
                // The recorder goes once the page is reached (the pages before it may look for it).
                if (c.trouble == Trouble::kNoRecorder) rack->RemoveObject(CComBSTR(L"RecordMgr"));
                empty = ReadPage(ui, page, kind);
                before = Chain(sheet);
                if (message.empty()) {
                    ui.Click(page, IDC_WIZ_POINTING_HAND);
                } else {
                    ui.PostClick(page, IDC_WIZ_POINTING_HAND);
                    drv::MessageBoxInfo box = ui.WaitMessageBox();
                    ui.ExpectEq(box.caption, L"Vestrel Workbench", "message caption");
                    ui.ExpectEq(box.text, message, "message text");
                    std::map<HWND, RECT> now = Chain(sheet);
                    bool back = now.size() == before.size();
                    for (const auto& [window, place] : before) back = back && SameRect(place, now[window]);
                    ui.Expect(back, "the windows are back before the message");
                    ui.Answer(box, IDOK);
                }
                after = Chain(sheet);
                shown = ReadPage(ui, page, kind);
                ui.PressWizardButton(sheet, IDCANCEL);
            });
            EXPECT_EQ(S_FALSE, hr);
            EXPECT_EQ(c.trouble == Trouble::kNoPointer ? 0 : 1, PickCount());
            EXPECT_EQ(empty, shown);
            EXPECT_EQ(before.size(), after.size());
            for (const auto& [window, place] : before) EXPECT_TRUE(SameRect(place, after[window])) << "at its place";
        }
    }
}

// The button page takes a recorder answer of S_FALSE that holds objects as a pick; the object page shows the
// version-8 selection without giving it a window, with the version-8 title and topic.
TEST_F(Pointing8Test, ButtonPageTakesSFalseAndObjectSelectionHasNoParent)
{
    AppWindow app(L"Main", kAppPlace);
    const POINT at = app.Centre();
    OpenHost();
    Answer(L"Recorder.PickResult", CComVariant(static_cast<long>(S_FALSE)));
    ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
    std::wstring shown;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = ReachPage(ui, sheet, PageKind::kButton);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        shown = ReadPage(ui, page, PageKind::kButton);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(Picked(PageKind::kButton), shown);

    Answer(L"Recorder.PickResult", CComVariant());
    ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
    ASSERT_EQ(S_OK, controls_->QueueChoice(2));
    hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = ReachPage(ui, sheet, PageKind::kObject);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        shown = ReadPage(ui, page, PageKind::kObject);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(L"Window:Main|Dialog:Login", shown);
    CComBSTR title, topic, objects;
    long withRack = 0;
    LONG_PTR parent = -1;
    ASSERT_EQ(S_OK, controls_->GetLastSelection(&title, &topic, &objects, &withRack, &parent));
    EXPECT_STREQ(L"Object Selection - Object State Trigger", title);
    EXPECT_STREQ(L"OS_Object_State.htm", topic);
    EXPECT_STREQ(L"Window:Main|Dialog:Login|Button:OK", objects);
    EXPECT_EQ(1, withRack);
    EXPECT_EQ(0, parent);
}

// The pop-up page tells the tester when the objects at the point hold no window, once its windows are back.
TEST_F(Pointing8Test, PopupPickWithoutAWindowTellsTheTester)
{
    AppWindow app(L"Main", kAppPlace);
    const POINT at = app.Centre();
    OpenHost();
    CComPtr<IStandinTestObject> field;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Edit"), CComBSTR(L"user"), &field));
    ASSERT_EQ(S_OK, script_->SetPickedObject(field));
    ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = ReachPage(ui, sheet, PageKind::kPopup);
        const std::map<HWND, RECT> before = Chain(sheet);
        ui.PostClick(page, IDC_WIZ_POINTING_HAND);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        ui.ExpectEq(box.caption, L"Vestrel Workbench", "message caption");
        ui.ExpectEq(box.text, L"The object you selected does not support this operation.", "message text");
        std::map<HWND, RECT> now = Chain(sheet);
        bool back = now.size() == before.size();
        for (const auto& [window, place] : before) back = back && SameRect(place, now[window]);
        ui.Expect(back, "the windows are back before the message");
        ui.Answer(box, IDOK);
        ui.ExpectEq(ReadPage(ui, page, PageKind::kPopup), L"/", "the page is unchanged");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

} // namespace
