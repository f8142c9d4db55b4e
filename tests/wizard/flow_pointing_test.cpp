// Capturing a pop-up window with the pointing hand: the values taken from the window under the point and its
// test object, what a pick that finds nothing shows, and the host's windows, which are hidden only while
// the tester points and come back on every way out. Also the window-text editor's Return key and a page
// whose editor controls could not be made.
#include "flow_support.h"

#include "ui/Wnd.h"
#include "wizard/WizardPS.h"

namespace {

using namespace flowtest;

// A 400 by 240 window at (60, 60); AppWindow::Centre gives (260, 180) for it, and that is where
// these tests queue their picks.
constexpr RECT kAppPlace{60, 60, 460, 300};

// Adds helpers over WizardTest that drive the pointing standin (pointing_) and read the script
// standin (script_). The ASSERTs inside these void helpers return only from the helper on failure,
// so the calling test goes on and fails later.
class PointingTest : public WizardTest {
protected:
    // A dialog of the application under test, with a button, as the recorder sees it; the button is what the
    // tester points at.
    void PrepareApplicationWindow(const wchar_t* caption, const wchar_t* text)
    {
        // Builds a "Dialog" test object with the given caption and text and an "OK" button under
        // it. The button becomes the picked object, so the wizard has to reach the dialog's
        // caption and text from the object it picked.
        CComPtr<IStandinTestObject> window, button;
        ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(caption), &window));
        ASSERT_EQ(S_OK, window->SetText(CComBSTR(text)));
        ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button));
        ASSERT_EQ(S_OK, script_->SetPickedObject(button));
    }
    // Each queued pick is used by one click on the pointing hand. A click with nothing queued
    // still counts in PickCount, as the cancelled case below expects.
    void QueuePickAt(POINT point) { ASSERT_EQ(S_OK, pointing_->QueuePick(point.x, point.y, 0)); }
    bool VisibleAtPick(HWND window)
    {
        // Starts at -1 so that a failed call reads as not visible rather than as a stale value.
        long visible = -1;
        EXPECT_EQ(S_OK, pointing_->WasVisibleAtPick(HandleToLong(window), &visible));
        return visible == 1;
    }
    long PickCount()
    {
        // Starts at -1 so that a failed call can never match an expected count of 0, 1 or 2.
        long count = -1;
        EXPECT_EQ(S_OK, pointing_->GetPickCount(&count));
        return count;
    }
    // Scans the script standin's call log for a line that starts with the method name followed by
    // "(". "Recorder.GetObjectsAtPoint" matches a line beginning "Recorder.GetObjectsAtPoint(" but
    // not one beginning "Recorder.GetObjectsAtPointEx(".
    bool Called(const wchar_t* method)
    {
        SAFEARRAY* lines = nullptr;
        // A log that cannot be read, or a null array, counts as "not called".
        if (FAILED(script_->GetCallLog(&lines)) || !lines) return false;
        bool found = false;
        // Stays at -1 if the bound cannot be read, so the loop then runs zero times.
        LONG upper = -1;
        ::SafeArrayGetUBound(lines, 1, &upper);
        for (LONG i = 0; i <= upper && !found; ++i) {
            BSTR line = nullptr;
            // rfind with position 0 is a starts-with test. The BSTR is freed on every pass,
            // including a null one.
            if (SUCCEEDED(::SafeArrayGetElement(lines, &i, &line)) && line)
                found = std::wstring(line).rfind(std::wstring(method) + L"(", 0) == 0;
            ::SysFreeString(line);
        }
        ::SafeArrayDestroy(lines);
        return found;
    }
};

TEST_F(PointingTest, PickTakesTheWindowsCaptionAndText)
{
    // The skip text says edition 8 handles its own windows and empty picks differently, so the
    // visibility and message expectations below do not hold there.
    if (edition::kIs8) GTEST_SKIP() << "edition 8 moves its own windows away and picks nothing without objects (pointing8 tests)";
    AppWindow app(L"Login failed", kAppPlace);
    PrepareApplicationWindow(L"Login failed", L"Wrong password.\nTry again.");
    QueuePickAt(app.Centre());
    // Kept outside the lambda so that, once the sheet is gone, its handle can still be checked
    // against the visibility the standin recorded during the pick.
    HWND sheetSeen = nullptr;
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        sheetSeen = sheet;
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        // Flags left from before are cleared by a pick.
        ui.Click(page, IDC_WIZ_POPUP_TITLE_REGEX);
        // Click is enough here because no message box follows the pick; the tests that expect a
        // box use PostClick and WaitMessageBox instead.
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        ui.ExpectEq(PopupValueText(ui, page, PopupValue::kTitle), L"Login failed", "title from the window's caption");
        // The "\n" given to the test object shows up as "\r\n" in the page's text control.
        ui.ExpectEq(PopupValueText(ui, page, PopupValue::kText), L"Wrong password.\r\nTry again.", "text with CR LF");
        ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TITLE_CHECK) && ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK), "both conditions on");
        ui.Expect(!ui.Checked(page, IDC_WIZ_POPUP_TITLE_REGEX) && !ui.Checked(page, IDC_WIZ_POPUP_TEXT_REGEX),
                  "plain texts after a pick");
        ui.Expect(PopupValueEnabled(ui, page, PopupValue::kText), "text value enabled");
        // The picked title and text alone enable Next, with nothing typed by hand.
        ui.Expect(ReadButtons(ui, sheet).next, "a pick completes the page");
        ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back after the pick");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    // Cancelling the wizard makes Run return S_FALSE in every test of this file.
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(1, PickCount());
    // Without a host window in this process only the wizard's own windows went away while pointing.
    EXPECT_FALSE(VisibleAtPick(sheetSeen));
    // The application's window stayed visible, so the tester could see what was being pointed at.
    EXPECT_TRUE(VisibleAtPick(app.hwnd()));
}

TEST_F(PointingTest, PickAtAWindowWithoutCaptionKeepsOnlyTheText)
{
    // The real window has an empty caption while the test object is named "untitled". The title
    // condition staying off shows that the empty caption, not the object's name, decides it.
    AppWindow app(L"", kAppPlace);
    PrepareApplicationWindow(L"untitled", L"Disk full");
    QueuePickAt(app.Centre());
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        ui.Expect(!ui.Checked(page, IDC_WIZ_POPUP_TITLE_CHECK), "title condition off");
        ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK), "text condition on");
        ui.ExpectEq(PopupValueText(ui, page, PopupValue::kText), L"Disk full", "text");
        ui.Expect(ReadButtons(ui, sheet).next, "the text alone completes the page");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

TEST_F(PointingTest, CancelledPickOrMissingRecorderChangesNothing)
{
    struct Case {
        const char* what;
        bool cancel;
        bool removeRecorder;
    };
    // The first case queues no pick, so the click is cancelled. The second removes RecordMgr from
    // a fresh rack, so there is no recorder to ask.
    for (Case c : {Case{"cancelled pick", true, false}, Case{"no recorder in the rack", false, true}}) {
        SCOPED_TRACE(c.what);
        // Both standins are reset on each pass so that PickCount and Called see only this case.
        ASSERT_EQ(S_OK, pointing_->Reset());
        ASSERT_EQ(S_OK, script_->ClearCallLog());
        AppWindow app(L"Login failed", kAppPlace);
        PrepareApplicationWindow(L"Login failed", L"Wrong password.");
        if (!c.cancel) QueuePickAt(app.Centre());
        CComPtr<IObjectRack> rack;
        // A rack of its own rather than the fixture's, so removing RecordMgr does not touch the
        // fixture's rack.
        ASSERT_EQ(S_OK, script_->CreateRack(&rack));
        if (c.removeRecorder) {
            ASSERT_EQ(S_OK, rack->RemoveObject(CComBSTR(L"RecordMgr")));
        }
        // The wizard gets the repository but not the fixture's rack; the rack built above is given
        // to it on the next lines instead.
        CComPtr<IRecoveryWizard> wizard = NewWizard(false, true);
        ASSERT_TRUE(wizard);
        CComQIPtr<IObjectRackClient> client(wizard.p);
        ASSERT_EQ(S_OK, client->SetRack(rack));
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            // A value typed beforehand must survive a pick that yields nothing.
            TypePopupValue(ui, page, PopupValue::kTitle, L"Typed");
            ui.Click(page, IDC_WIZ_POINTING_HAND);
            ui.ExpectEq(PopupValueText(ui, page, PopupValue::kTitle), L"Typed", "title unchanged");
            ui.ExpectEq(PopupValueText(ui, page, PopupValue::kText), L"", "text unchanged");
            ui.Expect(!ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK), "text condition unchanged");
            ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back");
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        // Even the cancelled pick counts as one pick.
        EXPECT_EQ(1, PickCount());
        // In neither case is the recorder ever asked for the objects at the point.
        EXPECT_FALSE(Called(L"Recorder.GetObjectsAtPoint"));
    }
}

TEST_F(PointingTest, PickWithoutAWindowTextTellsTheTester)
{
    if (edition::kIs8) GTEST_SKIP() << "edition 8 moves its own windows away and picks nothing without objects (pointing8 tests)";
    struct Case {
        const char* what;
        bool plainObject;
        bool nothingPicked;
        bool recorderFails;
    };
    // The three cases are: an Edit object with no text is picked; no object is picked at all; and
    // the recorder's GetObjectsAtPoint fails with E_FAIL.
    const Case cases[] = {
        {"the object at the point shows no text", true, false, false},
        {"no object at the point", false, true, false},
        {"the recorder fails without an array", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script is reset on each pass so that one case's picked object and injected failure
        // do not carry into the next.
        ASSERT_EQ(S_OK, script_->Reset());
        ASSERT_EQ(S_OK, pointing_->Reset());
        AppWindow app(L"Login failed", kAppPlace);
        if (c.plainObject) {
            CComPtr<IStandinTestObject> field;
            ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Edit"), CComBSTR(L"user"), &field));
            ASSERT_EQ(S_OK, script_->SetPickedObject(field));
        } else if (!c.nothingPicked) {
            PrepareApplicationWindow(L"Login failed", L"Wrong password.");
        }
        if (c.recorderFails) Fail(L"Recorder.GetObjectsAtPoint", E_FAIL);
        QueuePickAt(app.Centre());
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            TypePopupValue(ui, page, PopupValue::kTitle, L"Typed");
            // Posted rather than clicked, because the message box shown by the pick blocks until
            // it is answered.
            ui.PostClick(page, IDC_WIZ_POINTING_HAND);
            drv::MessageBoxInfo box = ui.WaitMessageBox();
            ui.ExpectEq(box.caption, L"Vestrel Workbench", "message caption");
            ui.ExpectEq(box.text, L"The object you selected does not support this operation.", "message text");
            // The wizard's windows are restored before the box appears, not after it is closed.
            ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back before the message");
            // After OK the page keeps the typed title, and the text condition stays off.
            ui.Answer(box, IDOK);
            ui.ExpectEq(PopupValueText(ui, page, PopupValue::kTitle), L"Typed", "title unchanged");
            ui.Expect(!ui.Checked(page, IDC_WIZ_POPUP_TEXT_CHECK), "text condition unchanged");
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
    }
}

TEST_F(PointingTest, HostWindowsAreHiddenOnlyWhileThePickRuns)
{
    if (edition::kIs8) GTEST_SKIP() << "edition 8 moves its own windows away and picks nothing without objects (pointing8 tests)";
    // The host's main window lives in this process, as the host's windows do when the wizard runs in place.
    AppWindow host(L"Vestrel Workbench - Test1", RECT{500, 40, 900, 340});
    // Answering HostApp.WindowHandle with this window's handle makes the wizard treat it as the
    // host's main window.
    Answer(L"HostApp.WindowHandle", CComVariant(static_cast<long>(HandleToLong(host.hwnd()))));
    HWND sheetSeen = nullptr;
    // Each flag starts at the opposite of its expected value, so a check that never runs still
    // fails the test.
    bool hostVisibleAfterFirst = false, hostVisibleAfterSecond = true, sheetVisibleAfterSecond = false;
    bool sheetHiddenAtFirst = false;
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        sheetSeen = sheet;
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        // Two cancelled picks; between them the host hides its own main window.
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        // VisibleAtPick reads the visibility the standin recorded while the pick was running, not
        // the state after it.
        sheetHiddenAtFirst = !VisibleAtPick(sheet);
        ui.Expect(!VisibleAtPick(host.hwnd()), "host window hidden while pointing");
        hostVisibleAfterFirst = ::IsWindowVisible(host.hwnd()) != FALSE;
        ::ShowWindow(host.hwnd(), SW_HIDE);
        // Settle lets the hide take effect before the second pick starts.
        ui.Settle();
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        // The wizard shows again only the windows it hid itself, so the window the host hid must
        // stay hidden.
        hostVisibleAfterSecond = ::IsWindowVisible(host.hwnd()) != FALSE;
        sheetVisibleAfterSecond = ::IsWindowVisible(sheet) != FALSE;
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(2, PickCount());
    EXPECT_TRUE(sheetHiddenAtFirst) << "in the host's process the wizard goes with the host's windows";
    EXPECT_TRUE(hostVisibleAfterFirst);
    EXPECT_FALSE(hostVisibleAfterSecond) << "a window the host hid itself stays hidden";
    EXPECT_TRUE(sheetVisibleAfterSecond);
    // This reads the sheet's visibility recorded at the latest pick, the second one, during which
    // the sheet was hidden too.
    EXPECT_FALSE(VisibleAtPick(sheetSeen));
}

TEST_F(PointingTest, ReturnInTheWindowTextStartsANewLine)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, page, PopupValue::kTitle, L"Login failed");
        // The text condition is turned on before its value is typed.
        ui.Click(page, IDC_WIZ_POPUP_TEXT_CHECK);
        TypePopupValue(ui, page, PopupValue::kText, L"Line one");
        HWND text = PopupValueWindow(page, PopupValue::kText);
        // Puts the caret at offset 8, the end of "Line one", so that Return appends the new line.
        ui.Send(text, EM_SETSEL, 8, 8);
        // Return must reach the text control as a new line; the check after it makes sure it did
        // not move the wizard to another page.
        ui.PressKey(text, VK_RETURN);
        ui.Expect(ui.CurrentPageId(sheet) == IDD_WIZ_POPUP, "Return stays on the page");
        ui.ExpectEq(PopupValueText(ui, page, PopupValue::kText), L"Line one\r\n", "a new line in the text");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

TEST_F(PointingTest, ConditionWithoutItsEditorNeverCompletesThePage)
{
    if (!edition::kIs11) GTEST_SKIP() << "only edition 11 edits the values in editor controls";
    // The title's editor cannot be made; the text's can.
    ASSERT_EQ(S_OK, pointing_->FailEditorCreation(1));
    // Filled by the inspector after the sheet closes, from the trigger the sheet built.
    CComPtr<IUnknown> built;
    // RunLocal is used so that the WizardPS object can be reached after DoModal and its m_trigger
    // read.
    HRESULT hr = RunLocal(
        [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            ui.Expect(PopupValueWindow(page, PopupValue::kTitle) == nullptr, "no title editor");
            ui.Expect(!ReadButtons(ui, sheet).next, "incomplete without an editor");
            // The first click turns the title condition on, even though it has no editor.
            ui.Click(page, IDC_WIZ_POPUP_TITLE_CHECK);
            ui.Click(page, IDC_WIZ_POPUP_TEXT_CHECK);
            ui.Expect(ui.Checked(page, IDC_WIZ_POPUP_TITLE_CHECK), "title condition on");
            TypePopupValue(ui, page, PopupValue::kText, L"Disk full");
            // Filled text is not enough while a checked condition has no editor.
            ui.Expect(!ReadButtons(ui, sheet).next, "a condition without its editor keeps the page incomplete");
            ui.Click(page, IDC_WIZ_POPUP_TITLE_CHECK);
            ui.Expect(ReadButtons(ui, sheet).next, "the text alone completes the page");
            // Next makes the sheet keep the trigger it built, which is read back below.
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
            ui.PressWizardButton(sheet, IDCANCEL);
        },
        [&](WizardPS& sheet) { built = sheet.m_trigger; });
    EXPECT_EQ(S_FALSE, hr);
    PopupValues values;
    ASSERT_TRUE(ReadPopup(built, values));
    // The title condition was turned off before Next, so the trigger holds no title.
    EXPECT_EQ(L"", values.title);
    EXPECT_EQ(L"Disk full", values.text);
}

TEST_F(PointingTest, PageWithoutEditorsStaysIncompleteAndSurvivesAPick)
{
    if (!edition::kIs11) GTEST_SKIP() << "only edition 11 edits the values in editor controls";
    // Neither editor can be made, yet a pick must still run and leave the page working.
    ASSERT_EQ(S_OK, pointing_->FailEditorCreation(2));
    AppWindow app(L"Login failed", kAppPlace);
    PrepareApplicationWindow(L"Login failed", L"Wrong password.");
    QueuePickAt(app.Centre());
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        ui.Click(page, IDC_WIZ_POPUP_TITLE_CHECK);
        ui.Click(page, IDC_WIZ_POPUP_TEXT_CHECK);
        // The pick must not fail for want of editors; Next must stay disabled, and the wizard must
        // come back.
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        ui.Expect(!ReadButtons(ui, sheet).next, "no editor, no Next");
        ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

TEST_F(PointingTest, HostWindowsComeBackWhenACallFailsWhilePointing)
{
    if (edition::kIs8) GTEST_SKIP() << "edition 8 moves its own windows away and picks nothing without objects (pointing8 tests)";
    AppWindow host(L"Vestrel Workbench - Test1", RECT{500, 40, 900, 340});
    Answer(L"HostApp.WindowHandle", CComVariant(static_cast<long>(HandleToLong(host.hwnd()))));
    AppWindow target(L"Login", RECT{100, 100, 300, 200});
    // The picked button belongs to a "Login" dialog, which matches the target window under the
    // queued point.
    PrepareApplicationWindow(L"Login", L"Wrong password.");
    struct Case {
        const wchar_t* failing;
        bool told; // the failure leaves nothing to read: the tester is told after the windows are back
    } cases[] = {{L"Recorder.GetObjectsAtPoint", true}, {L"Rack.GetObject:RecordMgr", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.failing));
        // One pick is queued per case; the pointing standin is reset at the end of each case.
        QueuePickAt(target.Centre());
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        bool hostBack = false, sheetBack = false;
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            // The failure is injected only once the page is showing, so the calls the wizard makes
            // before that are not affected.
            ui.Expect(script_->InjectFailure(CComBSTR(c.failing), E_FAIL, -1) == S_OK, "the failure is injected");
            ui.PostClick(page, IDC_WIZ_POINTING_HAND);
            if (c.told) {
                drv::MessageBoxInfo box = ui.WaitMessageBox();
                hostBack = ::IsWindowVisible(host.hwnd()) != FALSE;
                sheetBack = ::IsWindowVisible(sheet) != FALSE;
                ui.Answer(box, IDOK);
            } else {
                // With no box to wait for, the wait polls until the pick has been counted and the
                // sheet is visible again. Settle then lets the host's window be shown before it is
                // read.
                ui.WaitUntil([&] { return PickCount() >= 1 && ::IsWindowVisible(sheet); }, "the pick to end");
                ui.Settle();
                hostBack = ::IsWindowVisible(host.hwnd()) != FALSE;
                sheetBack = ::IsWindowVisible(sheet) != FALSE;
            }
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        // The same method is failed again with a count of 0 after the run, before the next case
        // starts.
        Fail(c.failing, E_FAIL, 0);
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_TRUE(hostBack) << "the host's window is back";
        EXPECT_TRUE(sheetBack) << "the wizard is back";
        // Clears the pick count and the queue, so the next case's pick starts from nothing.
        ASSERT_EQ(S_OK, pointing_->Reset());
    }
}

} // namespace
