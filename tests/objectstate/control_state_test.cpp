// The stored state each host control of the wizard's and the viewer's templates starts from: the object
// hierarchy tree and the property grid their extents, the edition-11 regular-expression editors their
// property sets, each exactly as its template stores it, handed over once and before the control is shown;
// the viewer's controls start fresh. The one-line editors stay one line.
#include "os_support.h"

#include <cstdint>

#include "ControlStartProbe.h"
#include "StoredStateBytes.h"
#include "ui/AxHost.h"

namespace {

using namespace ostest;
using flowtest::WaitSheet;
using storedstate::Bytes;
using storedstate::PropertySet;
using storedstate::Values;

// The editor's stored properties, in their order, with its size in pixels.
Bytes EditorState(const wchar_t* size)
{
    // Check compares these bytes whole against what the control was handed, so the order, names
    // and values of the pairs fix the expected stream; only Size changes from editor to editor,
    // such as "117, 23" for the properties page's value editor or "207, 98" for the popup's text
    // editor.
    return PropertySet({{L"Name", L"SmartRegexpEditor"},
                        {L"TabIndex", L"0"},
                        {L"RegularExpression", L""},
                        {L"ShowNewline", L"True"},
                        {L"Multiline", L"False"},
                        {L"Size", size},
                        {L"Enabled", L"True"},
                        {L"Location", L"0, 0"},
                        {L"ShowEvaluator", L"True"}});
}

// What a template should hand one of its controls: stored bytes, or a fresh start.
struct Expected {
    const char* what;
    // The template id; Look reads an entry only while it is given this same id, so one list can
    // cover several dialogs shown one after another.
    int dialog;
    // Looked up with startprobe::ControlWindow inside the dialog window that Look is given.
    int control;
    // True expects startprobe::kLoaded, false expects startprobe::kFresh.
    bool stored;
    // Compared byte for byte with the record; left empty for a fresh start.
    Bytes bytes;
};

// How the control had been started, read from the driver thread.
struct Seen {
    // Set only when the control window exists and answers the start message with 1; it stays false
    // for an entry whose dialog was never passed to Look.
    bool answered = false;
    // Filled by the control through the pointer sent in LPARAM, so seen_ must not be resized
    // between Look and Check.
    startprobe::Record record;
};

std::string Show(const Bytes& bytes)
{
    std::string text;
    // Room for two hex digits, the blank and the terminating null that snprintf writes; 0x0a gives
    // "0a ".
    char hex[4];
    for (BYTE b : bytes) {
        snprintf(hex, sizeof(hex), "%02x ", b);
        text += hex;
    }
    return text;
}

// Expect fills the list first, Look reads each dialog while the driver shows it, and Check judges
// everything after the run has returned.
class ControlStateTest : public PickedButtonTest {
protected:
    // Reads the start of every expected control of the dialog now on show.
    void Look(drv::Ui& ui, HWND dialog, int dialogId)
    {
        for (size_t i = 0; i < expected_.size(); ++i) {
            if (expected_[i].dialog != dialogId) continue;
            HWND control = startprobe::ControlWindow(dialog, expected_[i].control);
            // If the window is missing the send is skipped and answered stays false.
            seen_[i].answered =
                control && ui.Send(control, startprobe::StartMessage(), 0, reinterpret_cast<LPARAM>(&seen_[i].record)) == 1;
        }
    }
    void Check()
    {
        for (size_t i = 0; i < expected_.size(); ++i) {
            const Expected& e = expected_[i];
            const startprobe::Record& r = seen_[i].record;
            SCOPED_TRACE(e.what);
            // An ASSERT in a void helper returns from Check, so a missing control also leaves
            // every later entry unchecked.
            ASSERT_TRUE(seen_[i].answered) << "the control is not there";
            EXPECT_EQ(1, r.starts) << "started exactly once";
            EXPECT_FALSE(r.activatedUnstarted) << "the control was to be shown before it was started";
            EXPECT_EQ(e.stored ? startprobe::kLoaded : startprobe::kFresh, r.kind);
            EXPECT_FALSE(r.truncated);
            // The record holds a pointer and a size; the copy lets the bytes compare as a vector
            // and print through Show.
            Bytes got(r.bytes, r.bytes + r.size);
            EXPECT_EQ(e.bytes, got) << "expected " << Show(e.bytes) << "\n     got " << Show(got);
        }
    }
    // seen_ is reset to one default Seen per entry, matched to expected_ by index.
    void Expect(std::vector<Expected> expected)
    {
        expected_ = std::move(expected);
        seen_.assign(expected_.size(), Seen{});
    }
    std::vector<Expected> expected_;
    std::vector<Seen> seen_;
};

TEST_F(ControlStateTest, ObjectPagesAndEditPropertiesStartTheirControlsFromTheTemplates)
{
    // Each Values list is what that template stores for the control, compared exactly; the numbers
    // are not worked out here.
    std::vector<Expected> expected = {
        {"selection page tree", IDD_WIZ_SELECT_OBJECT, IDC_WIZ_OBJECT_TREE, true, Values({0, 0x0710, 8943, 4868})},
        {"properties page tree", IDD_WIZ_OBJECT_PROPS, IDC_WIZ_OBJECT_TREE, true, Values({0, 0x0710, 3572, 4339})},
        {"properties page grid", IDD_WIZ_OBJECT_PROPS, IDC_WIZ_OBJECT_GRID, true, Values({0, 0x10000, 5715, 3096, 0})},
        {"Edit Properties grid", IDD_WIZ_EDIT_PROPERTIES, IDC_EDIT_PROPERTIES_GRID, true,
         Values({0, 0x10000, 5953, 4180, 0})},
    };
    // Only edition 11 stores a property set for the value editor, so only there does it join the
    // list.
    if constexpr (edition::kIs11)
        expected.push_back({"properties page value editor", IDD_WIZ_OBJECT_PROPS, IDC_WIZ_OBJECT_VALUE_EDITOR, true,
                            EditorState(L"117, 23")});
    Expect(expected);
    // False by default, so a missing inner edit window fails the check.
    bool oneLine = false;
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND objectPage = nullptr;
        // The out parameter keeps the selection page's window, so its tree can still be read after
        // the sheet has moved on to the properties page.
        HWND page = GoToPropsPage(ui, sheet, &objectPage);
        Look(ui, objectPage, IDD_WIZ_SELECT_OBJECT);
        Look(ui, page, IDD_WIZ_OBJECT_PROPS);
        if constexpr (edition::kIs11) {
            HWND edit = ::GetDlgItem(startprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR), 100);
            oneLine = edit && !(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_MULTILINE);
        }
        // Posted rather than clicked, so the driver is not held while the modal dialog runs;
        // WaitDialog then finds it.
        ui.PostClick(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
        HWND dialog = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
        Look(ui, dialog, IDD_WIZ_EDIT_PROPERTIES);
        ui.Click(dialog, IDCANCEL);
        // The dialog has to be gone before the sheet is cancelled, or the sheet's Cancel would be
        // pressed while the modal dialog still runs.
        ui.WaitGone(dialog);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    Check();
    if constexpr (edition::kIs11) {
        EXPECT_TRUE(oneLine) << "the value editor stays one line";
    }
}

TEST_F(ControlStateTest, EditorsStartFromTheirPropertySetsInEdition11Only)
{
    // In the other editions the check is on the templates alone: no load-from-stream init data may
    // be found for any of the three editors.
    if constexpr (!edition::kIs11) {
        // Plain edit boxes take the values here: the templates store no editor state.
        const std::pair<int, int> editors[] = {{IDD_WIZ_POPUP, IDC_WIZ_POPUP_TITLE_EDITOR},
                                               {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TEXT_EDITOR},
                                               {IDD_WIZ_OBJECT_PROPS, IDC_WIZ_OBJECT_VALUE_EDITOR}};
        for (const auto& [dialog, control] : editors) {
            const BYTE* data = nullptr;
            DWORD size = 0;
            EXPECT_FALSE(fw::FindDialogInitData(library_, MAKEINTRESOURCEW(dialog), static_cast<WORD>(control),
                                                fw::kAxLoadFromStream, &data, &size))
                << "template " << dialog << ", control " << control;
        }
        // Expect was never called, so there is nothing for Check to judge.
        return;
    }
    Expect({
        {"title editor", IDD_WIZ_POPUP, IDC_WIZ_POPUP_TITLE_EDITOR, true, EditorState(L"252, 23")},
        {"text editor", IDD_WIZ_POPUP, IDC_WIZ_POPUP_TEXT_EDITOR, true, EditorState(L"207, 98")},
    });
    // Defaults that fail if a window is missing, and "?" so that the expected empty texts cannot
    // pass by default.
    bool titleOneLine = false, textLines = false;
    LRESULT titleState = 0;
    std::wstring titleText = L"?", textText = L"?";
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = flowtest::GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        Look(ui, page, IDD_WIZ_POPUP);
        HWND title = flowtest::PopupValueWindow(page, flowtest::PopupValue::kTitle);
        HWND text = flowtest::PopupValueWindow(page, flowtest::PopupValue::kText);
        titleOneLine = title && !(::GetWindowLongPtrW(title, GWL_STYLE) & ES_MULTILINE);
        // The page itself makes the window text's editor one of several lines.
        textLines = text && (::GetWindowLongPtrW(text, GWL_STYLE) & ES_MULTILINE);
        titleText = ui.WindowText(title);
        textText = ui.WindowText(text);
        titleState = ui.Send(startprobe::ControlWindow(page, IDC_WIZ_POPUP_TITLE_EDITOR),
                             ::RegisterWindowMessageW(L"StandinRegexpEditor.State"));
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    Check();
    EXPECT_TRUE(titleOneLine) << "the title editor stays one line";
    EXPECT_TRUE(textLines);
    EXPECT_EQ(L"", titleText);
    EXPECT_EQ(L"", textText);
    // Only the bits within 0x1C are compared, so other bits in the editor's reply do not matter.
    EXPECT_EQ(0x10, titleState & 0x1C) << "line-break marks shown, one line, the evaluator hidden by the page";
}

TEST_F(ControlStateTest, ViewerControlsStartFresh)
{
    // Both entries expect a fresh start and no bytes.
    Expect({
        {"viewer tree", IDD_PROP_OBJECT_STATE, IDC_PROP_OBJECT_TREE, false, {}},
        {"viewer grid", IDD_PROP_OBJECT_STATE, IDC_PROP_OBJECT_GRID, false, {}},
    });
    CComPtr<IScenarioProperties> viewer;
    ASSERT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties"));
    CComQIPtr<IObjectRackClient> client(viewer.p);
    // The viewer gets the rack before DoModal.
    ASSERT_TRUE(client && client->SetRack(rack_) == S_OK);
    std::vector<CComPtr<IUnknown>> operations;
    operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x0D}).p));
    CComPtr<IRecoveryScenario> scenario = NewScenario(NewObjectStateTrigger(button_), operations, 2, L"Lost");
    drv::Drive([&] { return viewer->DoModal(scenario, CComBSTR(L"C:\\rec\\app.qrs"), CComBSTR(L"Lost")); },
               [&](drv::Ui& ui) {
                   HWND sheet = ui.WaitWindow(L"Recovery Scenario Properties");
                   // Switches the sheet to its second page, then waits for the object state page
                   // to be created there.
                   ui.Send(sheet, PSM_SETCURSEL, 1, 0);
                   HWND page = ui.WaitPage(sheet, IDD_PROP_OBJECT_STATE);
                   Look(ui, page, IDD_PROP_OBJECT_STATE);
                   ui.Click(sheet, IDCANCEL);
               });
    Check();
}

} // namespace
