// The application crash trigger page and the close-processes operation page, in a wizard sheet of their own
// over the host stand-ins, driven as a tester drives them: running processes (copies of the helper program),
// typed names with their checks, the rows and the wizard buttons, and what Next builds.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_support.h"
#include "process_support.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "support/DialogDriver.h"
#include "ui/CString.h"
#include "wizard/CrashTriggerPP.h"
#include "wizard/OperationListPP.h"
#include "wizard/ProcessCtrlActionPP.h"
#include "wizard/SelectOperationPP.h"
#include "wizard/WizardPS.h"

namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::wstring>;
using proctest::AddTypedName;
using proctest::EndEditor;
using proctest::NameEditor;
using proctest::NameRows;
using proctest::TypeInEditor;

// The process pages with the operation list and choice between them, in the wizard's order.
struct ProcessSheet {
    // The sheet member is built first. The pages are then added in the wizard's order, and the
    // page whose template id equals firstPage is made active, so a test can start anywhere along
    // the chain. If no template matches, SetActivePage is never called.
    explicit ProcessSheet(int firstPage) : sheet(IDS_WIZ_CAPTION, nullptr, 0)
    {
        // The loop below reads all[i] with the sheet's page index i. That pairing holds only
        // because these four pages are the first and only ones added.
        WizardPPBase* all[] = {&crash, &list, &choice, &close};
        for (WizardPPBase* page : all) sheet.AddPage(page);
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (static_cast<CPropertyPage*>(all[i])->GetTemplateId() == static_cast<UINT>(firstPage)) sheet.SetActivePage(i);
    }
    CrashTriggerPP crash;
    OperationListPP list;
    SelectOperationPP choice;
    ProcessCtrlActionPP close;
    // This is declared after the pages, so it is constructed after them and destroyed before them.
    // The pages it holds by pointer therefore outlive it.
    WizardPS sheet;
};

// Loads a string resource into a CString and returns it as std::wstring. Message texts and
// captions are compared with the resources rather than with literals.
std::wstring LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.str();
}

// Copies a one-dimensional SAFEARRAY of BSTRs, from its lower to its upper bound, into a vector. A
// null array or a failed bound query gives an empty vector. A null BSTR becomes an empty string,
// so stored empty names stay in the result as entries. An element that cannot be read is skipped.
Names NamesOf(SAFEARRAY* array)
{
    Names names;
    LONG lower = 0, upper = -1;
    if (!array || FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) return names;
    for (LONG i = lower; i <= upper; ++i) {
        BSTR name = nullptr;
        // SafeArrayGetElement hands out a copy of the BSTR that the caller owns. That is why each
        // one is freed after it is copied. SysFreeString does nothing with the null left by a
        // failed read.
        if (SUCCEEDED(::SafeArrayGetElement(array, &i, &name))) names.emplace_back(name ? name : L"");
        ::SysFreeString(name);
    }
    return names;
}

// Returns the crash trigger's names, or an empty vector when the object has no
// ICrashRecoveryTrigger or the get fails. A comparison with expected names then fails instead of
// crashing. The returned array belongs to the caller and is destroyed once copied.
Names CrashNames(IUnknown* trigger)
{
    CComQIPtr<ICrashRecoveryTrigger> crash(trigger);
    SAFEARRAY* array = nullptr;
    if (!crash || FAILED(crash->get_ProcessNames(&array))) return {};
    Names names = NamesOf(array);
    ::SafeArrayDestroy(array);
    return names;
}

// Does the same for a close-processes operation through IProcessControlRecoveryAction. An object
// without that interface yields an empty vector.
Names CloseNames(IUnknown* action)
{
    CComQIPtr<IProcessControlRecoveryAction> close(action);
    SAFEARRAY* array = nullptr;
    if (!close || FAILED(close->get_ProcessNames(&array))) return {};
    Names names = NamesOf(array);
    ::SafeArrayDestroy(array);
    return names;
}

// Creates a crash trigger through COM and gives it the names as a zero-based BSTR vector. For
// example, {zeta.exe, alpha.exe} becomes elements 0 and 1 in that order. Returns null when
// creation fails, and every caller checks that with ASSERT_TRUE.
CComPtr<IRecoveryTrigger> NewCrashTrigger(const Names& names)
{
    CComPtr<ICrashRecoveryTrigger> crash;
    if (FAILED(crash.CoCreateInstance(L"Orrin.CrashRecoveryTrigger"))) return {};
    // The lower bound of 0 matches the loop index starting at 0. An empty vector gives an array
    // with no elements.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        // SafeArrayPutElement copies a BSTR, so the CComBSTR may free its own string at the end of
        // each pass.
        CComBSTR name(names[static_cast<size_t>(i)].c_str());
        ::SafeArrayPutElement(array, &i, name.m_str);
    }
    crash->put_ProcessNames(array);
    ::SafeArrayDestroy(array);
    // The return type is IRecoveryTrigger, so the same object is queried for that interface. The
    // result is null if the object lacks it.
    CComQIPtr<IRecoveryTrigger> trigger(crash.p);
    return CComPtr<IRecoveryTrigger>(trigger.p);
}

// The tests use rack_, Answer, Fail, NewTrigger and NewProcessAction unqualified from the
// StandinTest base.
class ProcessPages : public opstest::StandinTest {
protected:
    // Hands the sheet's DoModal and the script to drv::Drive with a 40-second limit. The tests
    // compare the result with IDCANCEL, the answer every script ends with.
    INT_PTR Run(ProcessSheet& pages, std::function<void(drv::Ui&)> script)
    {
        return drv::Drive([&] { return pages.sheet.DoModal(); }, std::move(script), 40s);
    }
    // Page dialogs are children of the sheet, so the parent of the first page that shows is the
    // sheet window that the button presses go to.
    static HWND SheetOf(drv::Ui& ui, int page) { return ::GetParent(ui.WaitDialog(page)); }
    // Settles after the page shows so that the checks that follow read the page after it has been
    // set up.
    static HWND WaitPage(drv::Ui& ui, HWND sheet, int page)
    {
        HWND shown = ui.WaitPage(sheet, page);
        ui.Settle();
        return shown;
    }
    // Used only where the page must move on. The refusal tests press the button themselves and
    // read CurrentPageId, because there the page stays.
    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        return WaitPage(ui, sheet, expected);
    }
    // Settles first so that the button state reflects the rows changed just before.
    static bool NextEnabled(drv::Ui& ui, HWND sheet)
    {
        ui.Settle();
        return ui.Enabled(sheet, ID_WIZNEXT);
    }
    // From the operation list through the choice to the close-processes page, which starts empty with Next
    // disabled; the names typed and Next: the list shows this many operations. Answers the list.
    static HWND AddCloseOperation(drv::Ui& ui, HWND sheet, const Names& names, long long operations)
    {
        // Called on the operation list page, from which Next leads to the operation choice.
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_CLOSE_PROCESS);
        HWND page = Next(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        ui.Expect(NameRows(ui, page).empty(), "the close-processes page starts empty");
        ui.Expect(!NextEnabled(ui, sheet), "Next disabled on the empty page");
        for (const std::wstring& name : names) AddTypedName(ui, page, name);
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // operations counts the new operation as well. For example, it is 2 when an edited
        // operation was listed already.
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), operations,
                    "the operations listed");
        return list;
    }
    // Enter on the editor with a refused text: the message, then the editor open again with that text.
    static void ExpectRefused(drv::Ui& ui, HWND page, const std::wstring& typed, UINT message, const std::string& what)
    {
        // Forwards with the reopened text equal to the typed one, for texts that have no blanks at
        // either end.
        ExpectRefused(ui, page, typed, typed, message, what);
    }
    // The editor opens again with the typed text without blanks at either end.
    static void ExpectRefused(drv::Ui& ui, HWND page, const std::wstring& typed, const std::wstring& reopened, UINT message,
                              const std::string& what)
    {
        TypeInEditor(ui, page, typed);
        HWND editor = NameEditor(ui, page);
        // Enter ends the label edit, which is where the page checks the text.
        ui.PressKey(editor, VK_RETURN);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        ui.ExpectEq(box.text, LoadText(message), what + ": the message");
        ui.ExpectEq(box.caption, LoadText(IDS_WIZ_MESSAGE_CAPTION), what + ": the caption");
        // The message comes once the list view has finished with its editor.
        ui.Expect(NameEditor(ui, page) == nullptr, what + ": no editor while the message shows");
        // The editor opens only after the box is answered, so its return is waited for rather than
        // checked at once.
        ui.Answer(box, IDOK);
        ui.WaitUntil([&] { return NameEditor(ui, page) != nullptr; }, what + ": the editor opens again");
        // For example, " NotePad.EXE " is refused and the editor reopens holding "NotePad.EXE".
        ui.ExpectEq(ui.WindowText(NameEditor(ui, page)), reopened, what + ": the editor holds the typed text");
    }
};

// ---- the crash trigger page ------------------------------------------------------------------------------

TEST_F(ProcessPages, RunningProgramListedOncePerProcessAndAddedOnce)
{
    // Two copies run under the same name, so the name shows twice in the running list. That lets
    // the test select two entries that must give one row.
    proctest::RunningHelpers helpers(2);
    ASSERT_TRUE(helpers.Started()) << "the helper program did not start twice";
    const std::wstring name = helpers.Name();
    ProcessSheet pages(IDD_WIZ_CRASH);
    // The sheet gets the fixture's rack before DoModal, as in every test here.
    pages.sheet.SetRack(rack_);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        ui.Expect(!NextEnabled(ui, sheet), "Next disabled without names");
        Names running = proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES);
        std::vector<int> mine;
        for (size_t i = 0; i < running.size(); ++i)
            if (_wcsicmp(running[i].c_str(), name.c_str()) == 0) mine.push_back(static_cast<int>(i));
        // Names are matched without regard to letter case, as the page itself compares them.
        ui.ExpectEq(static_cast<long long>(mine.size()), 2, "the program is listed once per running process");
        // Sorted order is checked with the same case-insensitive comparison.
        ui.Expect(std::is_sorted(running.begin(), running.end(),
                                 [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; }),
                  "the running list is sorted");
        HWND list = ui.Item(page, IDC_WIZ_RUNNING_PROCESSES);
        // Each entry of the copy is selected. LB_SETSEL selects several entries at once only in a
        // list that allows multiple selection.
        for (int index : mine) ui.Send(list, LB_SETSEL, TRUE, index);
        ui.Click(page, IDC_WIZ_ADD_SELECTED_PROCESSES);
        ui.Expect(NameRows(ui, page) == Names{name}, "both entries give one row");
        ui.ExpectEq(static_cast<long long>(ui.Send(list, LB_GETSELCOUNT)), 0, "the running list is deselected");
        ui.Expect(NextEnabled(ui, sheet), "Next enabled with a name");
        // Adding again adds nothing.
        ui.Send(list, LB_SETSEL, TRUE, mine[0]);
        ui.Click(page, IDC_WIZ_ADD_SELECTED_PROCESSES);
        ui.Expect(NameRows(ui, page) == Names{name}, "a listed name is not added again");
        // Next builds the trigger into m_trigger. The Cancel that follows leaves it there, so the
        // checks after Run can read it.
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    // The trigger outlives the closed sheet, so its type and names can be read here.
    ASSERT_TRUE(pages.sheet.m_trigger);
    long type = -1;
    EXPECT_EQ(S_OK, pages.sheet.m_trigger->GetType(&type));
    EXPECT_EQ(3, type);
    EXPECT_EQ(Names{name}, CrashNames(pages.sheet.m_trigger));
}

TEST_F(ProcessPages, TypedNamesAreTrimmedAndCheckedAndTheEditorReopensWithTheText)
{
    ProcessSheet pages(IDD_WIZ_CRASH);
    pages.sheet.SetRack(rack_);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        // Two leading blanks and a trailing blank and tab are all trimmed, giving "notepad.exe".
        AddTypedName(ui, page, L"  notepad.exe \t");
        ui.Expect(NameRows(ui, page) == Names{L"notepad.exe"}, "the typed name is trimmed");
        ui.Expect(NameEditor(ui, page) == nullptr, "an accepted name closes the editor");
        ui.Expect(NextEnabled(ui, sheet), "Next enabled with a typed name");

        // The plus button adds a row with its editor open, which is the editor every ExpectRefused
        // call below types into.
        ui.Click(page, IDC_WIZ_NEW_PROCESS);
        // This clashes with the "notepad.exe" row regardless of letter case, and the editor
        // reopens with the trimmed text.
        ExpectRefused(ui, page, L" NotePad.EXE ", L"NotePad.EXE", IDS_WIZ_PROCESS_EXISTS, "same name in other letter case");
        // Blanks alone trim to nothing, so the editor reopens empty.
        ExpectRefused(ui, page, L"   ", L"", IDS_WIZ_PROCESS_NAME_EMPTY, "blanks only");
        // Every character a process name cannot contain, the question mark among them.
        for (wchar_t refused : std::wstring(L"\\/:*?\"<>|")) {
            // For example, '?' gives "calc?.exe". Each name is tried in the same reopened editor.
            std::wstring typed = std::wstring(L"calc") + refused + L".exe";
            // Narrow turns the refused character into text for the failure message.
            ExpectRefused(ui, page, typed, IDS_WIZ_PROCESS_BAD_CHARS, "refused character " + drv::Narrow(std::wstring(1, refused)));
        }
        // Corrected: the row takes the name.
        TypeInEditor(ui, page, L" calc.exe");
        // After all those refusals, the same editor finally accepts " calc.exe" as "calc.exe",
        // placed after the existing row.
        EndEditor(ui, page, VK_RETURN);
        ui.Expect(NameRows(ui, page) == (Names{L"notepad.exe", L"calc.exe"}), "the corrected name is kept after the other");

        // Editing an existing row to its own name in other letter case is no duplicate.
        ui.Send(ui.Item(page, IDC_WIZ_PROCESS_NAMES), LVM_EDITLABELW, 1);
        // Row 1 is "calc.exe". The duplicate check leaves out the row being edited, so its own
        // name in other letters passes.
        TypeInEditor(ui, page, L"CALC.exe");
        EndEditor(ui, page, VK_RETURN);
        ui.Expect(NameRows(ui, page) == (Names{L"notepad.exe", L"CALC.exe"}), "a row may change its own letter case");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(ProcessPages, RefusedMessageListsEveryRefusedCharacter)
{
    // Checks the message against IsRefusedCharacter so that both name the same nine characters.
    const std::wstring text = LoadText(IDS_WIZ_PROCESS_BAD_CHARS);
    // Each refused character must appear in the message, so the tester learns every one of them.
    for (wchar_t refused : std::wstring(L"\\/:*?\"<>|"))
        EXPECT_NE(std::wstring::npos, text.find(refused)) << "missing " << static_cast<char>(refused);
    // IsRefusedCharacter is a static member of ProcessSelectionPP and is called here without any
    // page.
    for (wchar_t refused : std::wstring(L"\\/:*?\"<>|")) EXPECT_TRUE(ProcessSelectionPP::IsRefusedCharacter(refused));
    // A blank inside a name, a dot, a dash, an underscore, a digit and a dollar sign are all
    // allowed.
    for (wchar_t allowed : std::wstring(L"a.-_ 9$")) EXPECT_FALSE(ProcessSelectionPP::IsRefusedCharacter(allowed));
}

TEST_F(ProcessPages, EscapeRemovesANewRowAndRemovingTheLastRowDisablesNext)
{
    ProcessSheet pages(IDD_WIZ_CRASH);
    pages.sheet.SetRack(rack_);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        // The new row has no name until its edit ends.
        ui.Click(page, IDC_WIZ_NEW_PROCESS);
        ui.ExpectEq(static_cast<long long>(NameRows(ui, page).size()), 1, "'+' adds a row");
        EndEditor(ui, page, VK_ESCAPE);
        ui.Expect(NameRows(ui, page).empty(), "Escape on a new empty row removes it");
        ui.Expect(!NextEnabled(ui, sheet), "Next still disabled");

        AddTypedName(ui, page, L"a.exe");
        AddTypedName(ui, page, L"b.exe");
        AddTypedName(ui, page, L"c.exe");
        // Escape on an edit of a named row keeps the row.
        ui.Send(ui.Item(page, IDC_WIZ_PROCESS_NAMES), LVM_EDITLABELW, 0);
        // The editor is on row 0, "a.exe". Escape then drops "changed.exe".
        TypeInEditor(ui, page, L"changed.exe");
        EndEditor(ui, page, VK_ESCAPE);
        ui.Expect(NameRows(ui, page) == (Names{L"a.exe", L"b.exe", L"c.exe"}), "Escape keeps a named row unchanged");

        // Row 1 is "b.exe".
        proctest::SelectOnlyRow(ui, page, 1);
        ui.Click(page, IDC_WIZ_REMOVE_PROCESS);
        ui.Expect(NameRows(ui, page) == (Names{L"a.exe", L"c.exe"}), "the selected row is removed");
        // With "b.exe" gone, row 1 is "c.exe". The Delete key below therefore removes "c.exe" and
        // leaves "a.exe".
        ui.ExpectEq(static_cast<long long>(ui.Send(ui.Item(page, IDC_WIZ_PROCESS_NAMES), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)),
                    1, "the row at the removed place is selected");
        // The Delete key removes the selected row too.
        ui.PressKey(ui.Item(page, IDC_WIZ_PROCESS_NAMES), VK_DELETE);
        ui.Expect(NameRows(ui, page) == Names{L"a.exe"}, "Delete removes the selected row");
        ui.Expect(NextEnabled(ui, sheet), "Next enabled while a row remains");
        // Removing the one row left brings the page back to its empty state.
        ui.Click(page, IDC_WIZ_REMOVE_PROCESS);
        ui.Expect(NameRows(ui, page).empty(), "the last row is removed");
        ui.Expect(!NextEnabled(ui, sheet), "Next disabled without rows");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(ProcessPages, EditedCrashTriggerShowsItsNamesAndNextGivesTheSameNames)
{
    ProcessSheet pages(IDD_WIZ_CRASH);
    pages.sheet.SetRack(rack_);
    // The names are deliberately unsorted, so rows in exactly this order show that stored names
    // keep their order.
    const Names stored{L"zeta.exe", L"alpha.exe"};
    pages.sheet.m_trigger = NewCrashTrigger(stored);
    ASSERT_TRUE(pages.sheet.m_trigger);
    // Kept to compare pointers after Next.
    CComPtr<IRecoveryTrigger> original = pages.sheet.m_trigger;
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        ui.Expect(NameRows(ui, page) == stored, "the stored names in their order");
        ui.Expect(NextEnabled(ui, sheet), "Next enabled at once");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_TRUE(pages.sheet.m_trigger);
    // Next builds a new trigger rather than changing the edited one. The names still match.
    EXPECT_NE(original.p, pages.sheet.m_trigger.p) << "Next makes a new trigger";
    EXPECT_EQ(stored, CrashNames(pages.sheet.m_trigger));
}

TEST_F(ProcessPages, EditedCrashTriggerNamesOfEveryElementTypeTheHostMayHandOver)
{
    // Names come as BSTRs or as VARIANTs holding them; an array of anything else is no edit.
    const Names stored{L"zeta.exe", L"alpha.exe"};
    struct Case {
        long type;
        Names shown;
        bool next;
    };
    const Case cases[] = {{VT_BSTR, stored, true}, {VT_VARIANT, stored, true}, {VT_I4, {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ProcessSheet pages(IDD_WIZ_CRASH);
        pages.sheet.SetRack(rack_);
        pages.sheet.m_trigger = NewCrashTrigger(stored);
        ASSERT_TRUE(pages.sheet.m_trigger);
        // Set before Run and reset to an empty VARIANT after it, so the next case and later tests
        // get the host's default again.
        Answer(L"Host.TextArrayType", CComVariant(c.type));
        Names shown;
        // Starts as the opposite of the expected value, so a script that never ran fails the
        // check.
        bool next = !c.next;
        INT_PTR result = Run(pages, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
            shown = NameRows(ui, page);
            next = NextEnabled(ui, sheet);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        Answer(L"Host.TextArrayType", CComVariant());
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.next, next);
    }
}

TEST_F(ProcessPages, EditedCrashTriggerDropsEmptyStoredNames)
{
    // An empty name names no process: it gets no row (a row without text shows nothing, and Next could build
    // nothing from it), the other names keep their order, and stored names that are all empty leave the page
    // as a new trigger has it. Names as BSTRs and as VARIANTs holding them alike.
    struct Case {
        const char* what;
        Names stored;
        long type;
        Names shown;
    };
    const Case cases[] = {
        {"an empty name among others", {L"", L"zeta.exe", L"", L"alpha.exe", L""}, VT_BSTR, {L"zeta.exe", L"alpha.exe"}},
        {"an empty name among others, as VARIANTs", {L"zeta.exe", L"", L"alpha.exe"}, VT_VARIANT, {L"zeta.exe", L"alpha.exe"}},
        {"one empty name", {L""}, VT_BSTR, {}},
        {"only empty names", {L"", L""}, VT_BSTR, {}},
        {"only empty names, as VARIANTs", {L"", L""}, VT_VARIANT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessSheet pages(IDD_WIZ_CRASH);
        pages.sheet.SetRack(rack_);
        pages.sheet.m_trigger = NewCrashTrigger(c.stored);
        ASSERT_TRUE(pages.sheet.m_trigger);
        CComPtr<IRecoveryTrigger> original = pages.sheet.m_trigger;
        Answer(L"Host.TextArrayType", CComVariant(c.type));
        Names shown;
        // Starts as the opposite of what the check after Run expects, for the same reason as in
        // the test above.
        bool next = c.shown.empty();
        INT_PTR result = Run(pages, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
            shown = NameRows(ui, page);
            next = NextEnabled(ui, sheet);
            // With rows shown, Next builds from them. Without rows, Next stays disabled until a
            // name is typed.
            if (next) {
                Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            } else {
                // A name added by the tester is all the page needs.
                AddTypedName(ui, page, L"typed.exe");
                ui.Expect(NameRows(ui, page) == Names{L"typed.exe"}, "the typed name is the only row");
                Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            }
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        Answer(L"Host.TextArrayType", CComVariant());
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(!c.shown.empty(), next) << "Next is offered only with a name to build from";
        ASSERT_TRUE(pages.sheet.m_trigger);
        EXPECT_NE(original.p, pages.sheet.m_trigger.p) << "Next makes a new trigger";
        // For example, {"", zeta.exe, "", alpha.exe, ""} builds {zeta.exe, alpha.exe}, while only
        // empty names build {typed.exe}.
        EXPECT_EQ(c.shown.empty() ? Names{L"typed.exe"} : c.shown, CrashNames(pages.sheet.m_trigger));
    }
}

TEST_F(ProcessPages, EditedCloseProcessesOperationStaysInTheListAndIsNotReopened)
{
    // An edit's close-processes operation, empty names and all, is the operation list's: the close-processes
    // page starts empty, and the operation is kept as it was beside the new one.
    ProcessSheet pages(IDD_WIZ_OPERATION_LIST);
    pages.sheet.SetRack(rack_);
    pages.sheet.m_trigger = NewTrigger(3);
    const Names stored{L"", L"old.exe", L""};
    // Empty names at both ends of this edited operation must survive unchanged. The crash
    // trigger's stored empty names, by contrast, are dropped.
    pages.sheet.m_operations = {NewProcessAction(stored)};
    ASSERT_TRUE(pages.sheet.m_operations[0]);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 1, "the edited operation is listed");
        // The new operation is listed beside the edited one, making two.
        AddCloseOperation(ui, sheet, {L"new.exe"}, 2);
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(2u, pages.sheet.m_operations.size());
    EXPECT_EQ(stored, CloseNames(pages.sheet.m_operations[0]));
    EXPECT_EQ(Names{L"new.exe"}, CloseNames(pages.sheet.m_operations[1]));
}

TEST_F(ProcessPages, OtherTriggerLeavesTheCrashPageEmpty)
{
    ProcessSheet pages(IDD_WIZ_CRASH);
    pages.sheet.SetRack(rack_);
    // A trigger of another type, which holds no process names.
    pages.sheet.m_trigger = NewTrigger(1);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        ui.Expect(NameRows(ui, page).empty(), "no names from a pop-up trigger");
        ui.Expect(!NextEnabled(ui, sheet), "Next disabled");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(ProcessPages, RefusedCrashTriggerKeepsThePage)
{
    ProcessSheet pages(IDD_WIZ_CRASH);
    pages.sheet.SetRack(rack_);
    Fail(L"CrashTrigger.put_ProcessNames", E_FAIL);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_CRASH);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_CRASH);
        AddTypedName(ui, page, L"app.exe");
        // Pressed directly rather than through Next, because no other page follows.
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.Settle();
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_CRASH, "the page stays");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    // A build that failed leaves m_trigger as it was before the sheet ran, which here is null.
    EXPECT_FALSE(pages.sheet.m_trigger);
}

// ---- leaving a page while a name is typed --------------------------------------------------------------------

// Next (the button or Alt+N) or Back while a row's name is still in its editor: the edit ends first. An
// accepted name goes into what Next builds; a refused one shows its message while the page stays, the
// editor opens again, and nothing empty or refused is ever built, not even by a later Next. An editor left
// untouched ends as if given up (the list view reports no new text): its row goes.
TEST_F(ProcessPages, LeavingThePageWhileANameIsTypedEndsTheEditFirst)
{
    // kPressNext: Next pressed through the sheet (PSM_PRESSBUTTON), which leaves the focus in the editor.
    enum class Leave { kNextButton, kAltN, kBackButton, kPressNext };
    struct Case {
        const char* what;
        int page;
        Leave leave;
        const wchar_t* typed; // null: the editor is left untouched
        UINT refusal;         // 0: the name is accepted (or, untouched, its row goes)
    };
    const Case cases[] = {
        {"crash page, Next, good name", IDD_WIZ_CRASH, Leave::kNextButton, L" typed.exe ", 0},
        {"crash page, Alt+N, good name", IDD_WIZ_CRASH, Leave::kAltN, L"typed.exe", 0},
        {"crash page, Next, refused character", IDD_WIZ_CRASH, Leave::kNextButton, L"bad?.exe", IDS_WIZ_PROCESS_BAD_CHARS},
        {"crash page, Alt+N, refused character", IDD_WIZ_CRASH, Leave::kAltN, L"bad|.exe", IDS_WIZ_PROCESS_BAD_CHARS},
        {"crash page, Next, blanks only", IDD_WIZ_CRASH, Leave::kNextButton, L"   ", IDS_WIZ_PROCESS_NAME_EMPTY},
        {"crash page, Alt+N, nothing typed", IDD_WIZ_CRASH, Leave::kAltN, nullptr, 0},
        {"close page, Next, good name", IDD_WIZ_PROCESS_CTRL, Leave::kNextButton, L"typed.exe", 0},
        {"close page, Alt+N, good name", IDD_WIZ_PROCESS_CTRL, Leave::kAltN, L"typed.exe ", 0},
        {"close page, Next, duplicate", IDD_WIZ_PROCESS_CTRL, Leave::kNextButton, L"FIRST.exe", IDS_WIZ_PROCESS_EXISTS},
        {"close page, Alt+N, refused character", IDD_WIZ_PROCESS_CTRL, Leave::kAltN, L"a:b.exe", IDS_WIZ_PROCESS_BAD_CHARS},
        {"close page, Back, refused character", IDD_WIZ_PROCESS_CTRL, Leave::kBackButton, L"a*b.exe", IDS_WIZ_PROCESS_BAD_CHARS},
        {"crash page, pressed through the sheet, good name", IDD_WIZ_CRASH, Leave::kPressNext, L"typed.exe", 0},
        {"close page, pressed through the sheet, refused character", IDD_WIZ_PROCESS_CTRL, Leave::kPressNext, L"a<b.exe",
         IDS_WIZ_PROCESS_BAD_CHARS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The crash page needs nothing set up. The close page is started with a trigger, as in the
        // other close-page tests.
        const bool crash = c.page == IDD_WIZ_CRASH;
        ProcessSheet pages(c.page);
        pages.sheet.SetRack(rack_);
        if (!crash) pages.sheet.m_trigger = NewTrigger(3);
        // Back from the close page leads to the operation choice, while every other way of leaving
        // leads to the operation list.
        const int onward = c.leave == Leave::kBackButton ? IDD_WIZ_SELECT_OPERATION : IDD_WIZ_OPERATION_LIST;
        // Posted or sent as a key, so the script itself goes on to wait for either the next page
        // or the message box.
        const auto leave = [&](drv::Ui& ui, HWND sheet, HWND page) {
            switch (c.leave) {
            case Leave::kNextButton: ui.PostWizardButton(sheet, ID_WIZNEXT); break;
            case Leave::kBackButton: ui.PostWizardButton(sheet, ID_WIZBACK); break;
            // Alt+N is pressed in the editor, so the page sees it while the edit is still open.
            case Leave::kAltN: proctest::PressAltKey(ui, NameEditor(ui, page), 'N'); break;
            // The sheet is told to press Next, which leaves the focus in the editor.
            case Leave::kPressNext: ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0); break;
            }
        };
        INT_PTR result = Run(pages, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, c.page);
            HWND page = WaitPage(ui, sheet, c.page);
            // The accepted first name enables Next. It also gives the duplicate case a row to
            // clash with, since "FIRST.exe" matches it regardless of letter case.
            AddTypedName(ui, page, L"first.exe");
            ui.Click(page, IDC_WIZ_NEW_PROCESS);
            // With no text typed, the editor of the new row is left as it opened.
            if (c.typed) TypeInEditor(ui, page, c.typed);
            leave(ui, sheet, page);
            if (c.refusal == 0) {
                WaitPage(ui, sheet, onward);
                // The page handle is still the one that was left, and it must have no editor open.
                ui.Expect(NameEditor(ui, page) == nullptr, "the edit has ended");
                ui.PostWizardButton(sheet, IDCANCEL);
                return;
            }
            drv::MessageBoxInfo box = ui.WaitMessageBox();
            ui.ExpectEq(box.text, LoadText(c.refusal), "the refusal's message");
            ui.ExpectEq(ui.CurrentPageId(sheet), c.page, "the page stays while the message shows");
            ui.Answer(box, IDOK);
            ui.WaitUntil([&] { return NameEditor(ui, page) != nullptr; }, "the editor opens again");
            ui.ExpectEq(ui.CurrentPageId(sheet), c.page, "the page stays");
            // Given up: the row that never had a name goes, and Next builds from the names alone.
            EndEditor(ui, page, VK_ESCAPE);
            ui.Expect(NameRows(ui, page) == Names{L"first.exe"}, "only the accepted name is left");
            // The same button is pressed again. With the refused row gone, the page now lets the
            // wizard move on.
            ui.PressWizardButton(sheet, c.leave == Leave::kBackButton ? ID_WIZBACK : ID_WIZNEXT);
            WaitPage(ui, sheet, onward);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, result);
        Names expected{L"first.exe"};
        // Only an accepted typed name is added, trimmed. For example, " typed.exe " is stored as
        // "typed.exe".
        if (c.refusal == 0 && c.typed) expected.push_back(L"typed.exe");
        // Back builds no operation, so the list stays empty.
        if (c.leave == Leave::kBackButton) {
            EXPECT_TRUE(pages.sheet.m_operations.empty());
        } else if (crash) {
            ASSERT_TRUE(pages.sheet.m_trigger);
            EXPECT_EQ(expected, CrashNames(pages.sheet.m_trigger));
        } else {
            ASSERT_EQ(1u, pages.sheet.m_operations.size());
            EXPECT_EQ(expected, CloseNames(pages.sheet.m_operations[0]));
        }
    }
}

// ---- the close-processes page ----------------------------------------------------------------------------

TEST_F(ProcessPages, CloseProcessesGivesOneOperationPerPageRunAndStartsEmptyAgain)
{
    ProcessSheet pages(IDD_WIZ_OPERATION_LIST);
    pages.sheet.SetRack(rack_);
    // The sheet has a trigger, as in the other close-page tests.
    pages.sheet.m_trigger = NewTrigger(3);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_CLOSE_PROCESS);
        HWND page = Next(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        ui.Expect(!NextEnabled(ui, sheet), "Next disabled on the empty page");
        AddTypedName(ui, page, L"first.exe");
        AddTypedName(ui, page, L"second.exe");
        // Back to the choice and forward again through it keeps the rows.
        ui.PressWizardButton(sheet, ID_WIZBACK);
        WaitPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        // Forward again, the same page shows the two rows it kept.
        page = Next(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        ui.Expect(NameRows(ui, page) == (Names{L"first.exe", L"second.exe"}), "Back keeps the rows");
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // One pass through the close-processes page adds one operation with both names.
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 1, "one operation");

        // The next operation starts from an empty page.
        AddCloseOperation(ui, sheet, {L"third.exe"}, 2);
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(2u, pages.sheet.m_operations.size());
    EXPECT_EQ(2, opstest::ActionType(pages.sheet.m_operations[0]));
    EXPECT_EQ((Names{L"first.exe", L"second.exe"}), CloseNames(pages.sheet.m_operations[0]));
    EXPECT_EQ(Names{L"third.exe"}, CloseNames(pages.sheet.m_operations[1]));
}

TEST_F(ProcessPages, RefusedCloseOperationKeepsThePageAndItsRows)
{
    ProcessSheet pages(IDD_WIZ_PROCESS_CTRL);
    pages.sheet.SetRack(rack_);
    pages.sheet.m_trigger = NewTrigger(3);
    Fail(L"ProcessControlAction.put_ProcessNames", E_FAIL);
    INT_PTR result = Run(pages, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_PROCESS_CTRL);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        AddTypedName(ui, page, L"app.exe");
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.Settle();
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_PROCESS_CTRL, "the page stays");
        ui.Expect(NameRows(ui, page) == Names{L"app.exe"}, "the rows stay");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    // No operation is kept from the failed build.
    EXPECT_TRUE(pages.sheet.m_operations.empty());
}

} // namespace
