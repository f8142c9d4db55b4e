// The function-call page in a sheet of the operation pages, over the host stand-ins: real library files
// opened through the lock service and listed by the script parser, driven as a tester drives the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "func_support.h"
#include "subsystems/wizard_function_ids.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "ui/MessageBox.h"

namespace {

using namespace functest;
using opstest::Narrow;

const wchar_t kFunc[] = L"Recovery Operation - Function Call";

class FunctionPage : public FunctionTest {
protected:
    // Runs the sheet, prepared with a trigger of the type, once the function page is shown; the script gets
    // the sheet and the page.
    INT_PTR RunOnPage(FuncSheet& ops, long triggerType, const std::function<void(drv::Ui&, HWND, HWND)>& script)
    {
        Prepare(ops, triggerType);
        return Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_FUNC);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_OPERATION_FUNC);
            script(ui, sheet, page);
        });
    }
};

// Only the functions whose parameters fit the trigger are offered; the first is shown, and Next makes the
// action that calls it. The library stays locked for the tester until the wizard closes.
TEST_F(FunctionPage, ListsTheFunctionsThatFitTheTriggerAndCallsTheChosenOne)
{
    struct Case {
        long triggerType;
        std::vector<std::wstring> listed;
        std::wstring firstText;
        long kind;
    } cases[] = {
        {0, {L"CloseDialog", L"Commented"}, L"Function CloseDialog(Object)\r\n    Object.Close\r\nEnd Function", 1},
        {1, {L"CloseDialog", L"Commented"}, L"Function CloseDialog(Object)\r\n    Object.Close\r\nEnd Function", 1},
        {2, {L"Report"}, L"Function Report(Object, Method, Arguments, retVal)\r\nEnd Function", 0},
        {3, {L"KillApp"}, L"Function KillApp(ProcessName, ProcessID)\r\nEnd Function", 2},
    };
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triggerType);
        script_->ClearCallLog();
        std::wstring ownerWhileOpen;
        {
            FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
            INT_PTR result = RunOnPage(ops, c.triggerType, [&](drv::Ui& ui, HWND sheet, HWND page) {
                ui.ExpectEq(ui.Text(page, IDC_WIZ_TITLE), kFunc, "the title");
                ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_SELECT) && !ui.Enabled(page, IDC_WIZ_FUNC_DEFINE),
                          "no library yet: nothing to choose");
                ui.Expect(!WizardButtonEnabled(sheet, ID_WIZNEXT), "no library yet: Next disabled");
                OpenByEnter(ui, page, path);
                ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_OPERATION_FUNC, "Enter keeps the wizard on the page");
                const std::vector<std::wstring> items = ui.ComboItems(page, IDC_WIZ_FUNC_LIST);
                ui.ExpectEq(static_cast<long long>(items.size()), static_cast<long long>(c.listed.size()), "functions listed");
                for (size_t i = 0; i < items.size() && i < c.listed.size(); ++i) ui.ExpectEq(items[i], c.listed[i], "a function");
                ui.Expect(ui.Checked(page, IDC_WIZ_FUNC_SELECT) && !ui.Checked(page, IDC_WIZ_FUNC_DEFINE), "select mode");
                ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_DEFINE), "a writable library offers a new function");
                ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_NAME), c.listed[0], "the first function's name");
                ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_TEXT), c.firstText, "the first function's text");
                ui.Expect(::GetWindowLongPtrW(ui.Item(page, IDC_WIZ_FUNC_TEXT), GWL_STYLE) & ES_READONLY,
                          "a library function is shown read-only");
                ui.Expect(WizardButtonEnabled(sheet, ID_WIZNEXT), "a chosen function: Next enabled");
                ownerWhileOpen = LockOwner(path);
                Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
                ui.PostWizardButton(sheet, IDCANCEL);
            });
            EXPECT_EQ(IDCANCEL, result);
            ASSERT_EQ(1u, ops.sheet.m_operations.size());
            const FunctionCall call = ReadCall(ops.sheet.m_operations[0]);
            EXPECT_EQ(c.listed[0], call.function);
            EXPECT_EQ(0, _wcsicmp(path.c_str(), call.library.c_str())) << Narrow(call.library);
            EXPECT_EQ(std::vector<std::wstring>{L"FunctionCallAction.put_PrototypeKind(" + std::to_wstring(c.kind) + L")"},
                      Calls(L"FunctionCallAction.put_PrototypeKind"));
            EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
            // Edition 8 keeps no lock and no library object.
            EXPECT_EQ(edition::kIs8 ? 0u : 1u, ops.sheet.m_openLibraries.size());
            EXPECT_EQ(edition::kIs8 ? L"" : L"tester", LockOwner(path)) << "locked until the wizard goes";
        }
        EXPECT_EQ(edition::kIs8 ? L"" : L"tester", ownerWhileOpen);
        EXPECT_EQ(L"", LockOwner(path)) << "the wizard gave the library up";
        EXPECT_TRUE(HostBoxes().empty());
    }
}

// A new function is defined on the page, kept until Finish, and then written into the library file.
TEST_F(FunctionPage, NewFunctionIsWrittenIntoTheLibraryAtFinish)
{
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    std::wstring textAfterRename;
    {
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        INT_PTR result = RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_PROTOTYPE), L"Function prototype: Function RecoveryFunction1(Object)",
                        "the prototype label");
            OpenByEnter(ui, page, path);
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_NAME), L"RecoveryFunction1", "the default name");
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_TEXT), L"Function RecoveryFunction1(Object)\r\n\r\nEnd Function\r\n",
                        "the offered text");
            ui.Type(page, IDC_WIZ_FUNC_NAME, L"Cleanup");
            textAfterRename = ui.Text(page, IDC_WIZ_FUNC_TEXT);
            // A person ends each line with Enter.
            ui.Type(page, IDC_WIZ_FUNC_TEXT, L"Function Cleanup(Object)\r  Object.Close\rEnd Function\r");
            HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            ui.Click(list, IDC_WIZ_ADD_ANOTHER);
            Next(ui, sheet, IDD_WIZ_TEST_FLOW);
            HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
            ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Closing");
            Next(ui, sheet, IDD_WIZ_SUMMARY);
            ui.ExpectEq(LockOwner(path), edition::kIs8 ? L"" : L"tester", "the library is locked for the wizard (edition 8: never)");
            ui.PressWizardButton(sheet, ID_WIZFINISH);
        });
        EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
        EXPECT_TRUE(ops.sheet.m_scenario);
        EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
        ASSERT_EQ(1u, ops.sheet.m_operations.size());
        EXPECT_EQ(L"Cleanup", ReadCall(ops.sheet.m_operations[0]).function);
    }
    EXPECT_EQ(L"Function Cleanup(Object)\r\n\r\nEnd Function\r\n", textAfterRename);
    // Edition 8 appends one line break and the trimmed text itself.
    EXPECT_EQ(std::string(kLibraryText) + (edition::kIs8 ? "\r\nFunction Cleanup(Object)\r\n  Object.Close\r\nEnd Function"
                                                         : " \r\nFunction Cleanup(Object)\r\n  Object.Close\r\nEnd Function \r\n "),
              ReadFile(path));
    EXPECT_EQ(L"", LockOwner(path));
    EXPECT_TRUE(HostBoxes().empty());
}

// Names a new function may not take: message 25 and the wizard stays. A clash with a function the trigger
// does not list, a name the script cannot declare, and a text that declares another name are refused too.
TEST_F(FunctionPage, NewFunctionNamesAreChecked)
{
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    struct Case {
        const char* what;
        const wchar_t* name;
        const wchar_t* text; // typed after the name, when given
        bool accepted;
    } cases[] = {
        {"inner blank", L"Clean up", nullptr, false},
        {"a listed function in another case", L"closedialog", nullptr, false},
        {"a function of another parameter count", L"Report", nullptr, false},
        {"not an identifier", L"2Fast", nullptr, false},
        {"a keyword", L"Loop", nullptr, false},
        {"the text declares another name", L"Cleanup", L"Function Other(Object)\rEnd Function", false},
        {"the text declares no function", L"Cleanup", L"Sub Cleanup(Object)\rEnd Sub", false},
        {"a Sub of the library in another case", L"helper", nullptr, false},
        {"margins are dropped", L"  Cleanup  ", nullptr, true},
    };
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
            OpenByEnter(ui, page, path);
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.Type(page, IDC_WIZ_FUNC_NAME, c.name);
            if (c.text) ui.Type(page, IDC_WIZ_FUNC_TEXT, c.text);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.Settle();
            ui.ExpectEq(ui.CurrentPageId(sheet), c.accepted ? IDD_WIZ_OPERATION_LIST : IDD_WIZ_OPERATION_FUNC, "the page after Next");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        if (c.accepted) {
            EXPECT_TRUE(HostBoxes().empty());
            ASSERT_EQ(1u, ops.sheet.m_operations.size());
            EXPECT_EQ(L"Cleanup", ReadCall(ops.sheet.m_operations[0]).function);
            ASSERT_EQ(1u, ops.sheet.m_newFunctions.size());
            EXPECT_EQ(L"Cleanup", ops.sheet.m_newFunctions.begin()->first.second);
            EXPECT_EQ(0, _wcsicmp(path.c_str(), ops.sheet.m_newFunctions.begin()->first.first.c_str()));
            // Edition 8 keeps the text as typed; its Finish trims it as it appends it.
            EXPECT_EQ(std::wstring(edition::kIs8 ? L"Function Cleanup(Object)\r\n\r\nEnd Function\r\n"
                                                 : L" \nFunction Cleanup(Object)\n \nEnd Function \n "),
                      static_cast<const wchar_t*>(ops.sheet.m_newFunctions.begin()->second));
        } else {
            EXPECT_EQ(std::vector<std::wstring>{LoadText(IDS_WIZ_FUNC_INVALID_NAME)}, HostBoxes());
            EXPECT_TRUE(ops.sheet.m_operations.empty());
            EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
        }
    }
}

// A new function's text must be one the library can still be read with: a text the parser refuses, or one
// that brings further procedures along, is refused with a message that says so, and nothing is kept; the
// corrected text goes on.
TEST_F(FunctionPage, NewFunctionTextIsParsedBeforeItIsKept)
{
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    struct Case {
        const char* what;
        const wchar_t* text;
        std::wstring message;
    } cases[] = {
        {"no End Function", L"Function Cleanup(Object)\r  Object.Close\r", LoadText(IDS_WIZ_FUNC_TEXT_NOT_PARSED)},
        {"the wrong End", L"Function Cleanup(Object)\rEnd Sub\r", LoadText(IDS_WIZ_FUNC_TEXT_NOT_PARSED)},
        {"a Sub along with it", L"Function Cleanup(Object)\rEnd Function\rSub Extra()\rEnd Sub\r",
         Format(IDS_WIZ_FUNC_TEXT_OTHER_PROCEDURES, L"Cleanup")},
        {"a second function", L"Function Cleanup(Object)\rEnd Function\rFunction CloseDialog(Object)\rEnd Function\r",
         Format(IDS_WIZ_FUNC_TEXT_OTHER_PROCEDURES, L"Cleanup")},
    };
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        std::vector<std::wstring> boxesAfterRefusal;
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
            OpenByEnter(ui, page, path);
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.Type(page, IDC_WIZ_FUNC_NAME, L"Cleanup");
            ui.Type(page, IDC_WIZ_FUNC_TEXT, c.text);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.Settle();
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_OPERATION_FUNC, "the page stays");
            boxesAfterRefusal = HostBoxes();
            ui.Expect(ops.sheet.m_operations.empty() && ops.sheet.m_newFunctions.empty(), "nothing is kept");
            ui.Type(page, IDC_WIZ_FUNC_TEXT, L"Function Cleanup(Object)\r  Object.Close\rEnd Function\r");
            Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(std::vector<std::wstring>{c.message}, boxesAfterRefusal);
        EXPECT_EQ(std::vector<std::wstring>{c.message}, HostBoxes()) << "the corrected text is taken silently";
        ASSERT_EQ(1u, ops.sheet.m_operations.size());
        ASSERT_EQ(1u, ops.sheet.m_newFunctions.size());
        EXPECT_EQ(L"Cleanup", ops.sheet.m_newFunctions.begin()->first.second);
    }
    EXPECT_EQ(std::string(kLibraryText), ReadFile(path)) << "nothing reached the library";
}

// A library that cannot be locked for writing lists its functions but takes no new one; the tester is told
// why. Without functions the page stays incomplete.
TEST_F(FunctionPage, LibraryThatCannotBeLockedOffersOnlyItsFunctions)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition locks no library (a file that cannot be written is told at Finish)";
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    struct Case {
        const char* what;
        bool lockedByOther;
        bool withFunctions;
    } cases[] = {
        {"locked by another user", true, true},
        {"read-only file", false, true},
        {"read-only file without functions", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring path = WriteLibrary((std::wstring(c.lockedByOther ? L"locked" : L"readonly") +
                                                (c.withFunctions ? L"_full.vbs" : L"_empty.vbs")).c_str(),
                                               c.withFunctions ? kLibraryText : "' nothing yet\r\n");
        if (c.lockedByOther)
            ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(path.c_str()), CComBSTR(L"alice")));
        else
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        {
            FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
            RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
                OpenByEnter(ui, page, path);
                ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_DEFINE) && !ui.Enabled(page, IDC_WIZ_FUNC_NAME) &&
                              !ui.Enabled(page, IDC_WIZ_FUNC_TEXT),
                          "no new function");
                if (c.withFunctions) {
                    ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIST).size()), 2, "its functions");
                    ui.Expect(ui.Checked(page, IDC_WIZ_FUNC_SELECT), "select mode");
                    Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
                } else {
                    ui.Expect(!ui.Checked(page, IDC_WIZ_FUNC_SELECT) && !ui.Checked(page, IDC_WIZ_FUNC_DEFINE), "no mode");
                    ui.Expect(!WizardButtonEnabled(sheet, ID_WIZNEXT), "nothing to call: Next disabled");
                }
                ui.PostWizardButton(sheet, IDCANCEL);
            });
            EXPECT_EQ(c.withFunctions ? 1u : 0u, ops.sheet.m_operations.size());
            EXPECT_EQ(1u, ops.sheet.m_readOnlyLibraries.size());
        }
        const std::wstring why = c.lockedByOther ? Format(IDS_WIZ_FUNC_LOCKED_BY, path, L"alice", L"STANDIN")
                                                 : Format(IDS_WIZ_FUNC_NOT_LOCKED, path);
        EXPECT_EQ(std::vector<std::wstring>{why + LoadText(IDS_WIZ_FUNC_SELECT_ONLY)}, HostBoxes());
        EXPECT_EQ(c.lockedByOther ? L"alice" : L"", LockOwner(path)) << "another's lock stays theirs";
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The page opens a library once per wizard run: going back to it uses the document it holds, with no lock
// of its own in the way, and every library it opened is given up when the wizard closes.
TEST_F(FunctionPage, LibraryOpenedAgainIsTheOneAlreadyOpen)
{
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    const std::wstring first = WriteLibrary(L"first.vbs", kLibraryText);
    const std::wstring second = WriteLibrary(L"second.vbs", "Function Other(Object)\r\nEnd Function\r\n");
    {
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
            OpenByEnter(ui, page, first);
            OpenByEnter(ui, page, second);
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_NAME), L"Other", "the second library's function");
            OpenByEnter(ui, page, first);
            ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIST).size()), 2, "the first library again");
            ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_DEFINE), "still writable");
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.Type(page, IDC_WIZ_FUNC_NAME, L"Cleanup");
            HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            // A second visit: the library shown is loaded again, with the pending function listed.
            HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
            (void)list;
            ui.Click(choice, IDC_WIZ_OPERATION_FUNCTION_CALL);
            page = Next(ui, sheet, IDD_WIZ_OPERATION_FUNC);
            const std::vector<std::wstring> items = ui.ComboItems(page, IDC_WIZ_FUNC_LIST);
            ui.ExpectEq(static_cast<long long>(items.size()), 3, "two functions and the pending one");
            ui.SelectCombo(page, IDC_WIZ_FUNC_LIST, std::wstring(L"Cleanup"));
            // Edition 8 keeps the text as typed, without the blank the other editions put on an empty line.
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_TEXT),
                        edition::kIs8 ? L"Function Cleanup(Object)\r\n\r\nEnd Function" : L"Function Cleanup(Object)\r\n \r\nEnd Function",
                        "the pending text");
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.Type(page, IDC_WIZ_FUNC_NAME, L"cleanup");
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.Settle();
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_OPERATION_FUNC, "a pending name is taken");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        if constexpr (edition::kIs8) {
            // No lock service: each load reads the file again, and the sheet holds nothing to give up.
            EXPECT_EQ(0u, OpenCalls(first) + OpenCalls(second));
            EXPECT_TRUE(ops.sheet.m_openLibraries.empty());
        } else {
            EXPECT_EQ(1u, OpenCalls(first));
            EXPECT_EQ(1u, OpenCalls(second));
            EXPECT_EQ(2u, ops.sheet.m_openLibraries.size());
            EXPECT_EQ(L"tester", LockOwner(first));
        }
    }
    EXPECT_EQ(std::vector<std::wstring>{LoadText(IDS_WIZ_FUNC_INVALID_NAME)}, HostBoxes());
    EXPECT_EQ(L"", LockOwner(first));
    EXPECT_EQ(L"", LockOwner(second));
}

// A library with unsaved changes in the host: Yes saves it and goes on; No gives it up, leaves the page
// incomplete and keeps the library in the recent list.
TEST_F(FunctionPage, UnsavedLibraryIsSavedOrGivenUp)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition reads the library file itself and asks no such question";
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        script_->ClearCallLog();
        StoreRecentList(path.c_str());
        Answer(L"Library.Unsaved", CComVariant(path.c_str()));
        Answer(L"MessageBox.Result", CComVariant(static_cast<long>(answer)));
        std::wstring ownerAfterAnswer;
        {
            FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
            RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
                ui.SelectCombo(page, IDC_WIZ_FUNC_LIBRARY, 0);
                ownerAfterAnswer = LockOwner(path);
                ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_SELECT) == (answer == IDYES), "the function controls");
                ui.Expect(WizardButtonEnabled(sheet, ID_WIZNEXT) == (answer == IDYES), "Next");
                ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIBRARY).size()), 1, "the recent list");
                ui.PostWizardButton(sheet, IDCANCEL);
            });
        }
        EXPECT_EQ(std::vector<std::wstring>{LoadText(IDS_WIZ_FUNC_UNSAVED)}, HostBoxes());
        EXPECT_EQ(answer == IDYES ? 1u : 0u, Calls(L"FunctionLibrary.Save").size());
        EXPECT_EQ(answer == IDYES ? L"tester" : L"", ownerAfterAnswer);
        EXPECT_EQ(path, StoredRecentList());
        Answer(L"Library.Unsaved", CComVariant());
        Answer(L"MessageBox.Result", CComVariant());
    }
}

// The recent-library list: loaded from the settings key, a library that cannot be loaded leaves it, one
// opened by typing or browsing comes to its top, and the list is stored when the wizard closes.
TEST_F(FunctionPage, RecentLibraryList)
{
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    const std::wstring good = WriteLibrary(L"good.vbs", kLibraryText);
    const std::wstring typed = WriteLibrary(L"typed.vbs", kLibraryText);
    const std::wstring browsed = WriteLibrary(L"browsed.vbs", kLibraryText);
    const std::wstring broken = WriteLibrary(L"broken.vbs", "Function Open(Object)\r\n");
    const std::wstring missing = folder_.File(L"missing.vbs");
    StoreRecentList((missing + L";" + broken + L";" + good).c_str());
    Answer(L"FileDialog.Result", CComVariant(static_cast<long>(S_OK)));
    Answer(L"FileDialog.Path", CComVariant(browsed.c_str()));
    // Edition 8 tells of a library it cannot use in the page's own box.
    std::vector<std::wstring> ownBoxes;
    fw::SetMessageBoxAnswerer([&](const fw::MessageBoxRequest& request) {
        ownBoxes.emplace_back(request.text ? request.text : L"");
        return IDOK;
    });
    {
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
            ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIBRARY).size()), 3, "the stored list");
            ui.SelectCombo(page, IDC_WIZ_FUNC_LIBRARY, missing);
            ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_SELECT), "a missing library is not loaded");
            ui.SelectCombo(page, IDC_WIZ_FUNC_LIBRARY, broken);
            ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_SELECT), "no library text");
            ui.SelectCombo(page, IDC_WIZ_FUNC_LIBRARY, good);
            ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_SELECT), "a good library is loaded");
            OpenByEnter(ui, page, typed);
            ui.Click(page, IDC_WIZ_FUNC_BROWSE);
            ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_SELECT), "the browsed library is loaded");
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_LIBRARY), browsed, "the browsed library is shown");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
    }
    fw::SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(browsed + L";" + typed + L";" + good, StoredRecentList());
    // The broken library's text is refused by the parser; a missing one is not found at all (edition 8
    // tells of both).
    const std::vector<std::wstring> refused{LoadText(IDS_WIZ_FUNC_NOT_A_LIBRARY)};
    if constexpr (edition::kIs8) {
        EXPECT_EQ(std::vector<std::wstring>(2, refused[0]), ownBoxes);
        EXPECT_TRUE(HostBoxes().empty());
    } else {
        EXPECT_TRUE(ownBoxes.empty());
        EXPECT_EQ(refused, HostBoxes());
    }
    EXPECT_EQ(0u, OpenCalls(missing));
    EXPECT_EQ(L"", LockOwner(broken)) << "a library that cannot be listed is given up at once";
}

// A lock refused and a read-only open that fails as well: the tester learns why, and the library is not
// used.
TEST_F(FunctionPage, LockRefusedAndUnreadableLibraryIsTold)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition has no lock service (func_page8_test: a file that cannot be read)";
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    const std::wstring path = WriteLibrary(L"helpers.vbs", kLibraryText);
    Fail(L"LibraryLockService.OpenLibrary", STG_E_LOCKVIOLATION, 2);
    FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
    RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
        OpenByEnter(ui, page, path);
        ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_SELECT), "not loaded");
        ui.PostWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(std::vector<std::wstring>{Format(IDS_WIZ_FUNC_NOT_LOCKED, path)}, HostBoxes());
    EXPECT_EQ(2u, OpenCalls(path));
    EXPECT_TRUE(ops.sheet.m_openLibraries.empty());
}

// Finish writes new functions all or none: a library that is not open for writing stops it before any
// function is added anywhere, and the tester is told which function and library.
TEST_F(FunctionPage, FinishWritesNoFunctionUnlessEveryLibraryTakesIt)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition appends new functions to the library files itself";
    struct Case {
        const char* what;
        bool secondOpen;
        bool secondReadOnly;
    } cases[] = {
        {"second library not open", false, false},
        {"second library read-only", true, true},
    };
    const std::wstring first = L"C:\\Libs\\A.vbs", second = L"C:\\Libs\\B.vbs";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FuncSheet ops(IDD_WIZ_SUMMARY);
        ops.sheet.SetRack(rack_);
        ops.sheet.m_repository = repository_;
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.m_operations = {NewFunctionCall(first.c_str(), L"Alpha"), NewFunctionCall(second.c_str(), L"Beta")};
        ops.sheet.m_postRecoveryOption = 2;
        ops.sheet.m_scenarioName = L"Both";
        CComPtr<opstest::FakeLibrary> a = opstest::FakeLibrary::Create();
        CComPtr<opstest::FakeLibrary> b = opstest::FakeLibrary::Create();
        ops.sheet.m_openLibraries[CBstrString(first.c_str())] = a.p;
        if (c.secondOpen) ops.sheet.m_openLibraries[CBstrString(second.c_str())] = b.p;
        if (c.secondReadOnly) ops.sheet.m_readOnlyLibraries.insert(CBstrString(second.c_str()));
        ops.sheet.m_newFunctions[{first, L"Alpha"}] = CComBSTR(L"text a");
        ops.sheet.m_newFunctions[{second, L"Beta"}] = CComBSTR(L"text b");
        std::vector<std::wstring> boxes;
        fw::SetMessageBoxAnswerer([&](const fw::MessageBoxRequest& request) {
            boxes.emplace_back(request.text ? request.text : L"");
            return IDOK;
        });
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.PressWizardButton(sheet, ID_WIZFINISH);
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_SUMMARY, "the wizard stays");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        fw::SetMessageBoxAnswerer(nullptr);
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_FALSE(ops.sheet.m_scenario);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Format(IDS_WIZ_FUNCTION_NOT_WRITTEN, L"Beta", second), boxes[0]);
        EXPECT_TRUE(a->calls.empty()) << "nothing added to the library that could take it";
        EXPECT_TRUE(b->calls.empty());
        EXPECT_EQ(2u, ops.sheet.m_newFunctions.size());
    }
}

// A library kept under version control: checked in or checked out to another user it is opened read-only
// (edition 11 tells why); checked out to the tester, or when its status cannot be read, it takes new
// functions. A new function is kept under the library's located path, so deleting its operation, which
// names the library by its repository path, forgets it.
TEST_F(FunctionPage, LibraryUnderVersionControl)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition has no version control";
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK))); // the boxes this test means are answered OK
    struct Case {
        const char* what;
        long status; // -1: the status query fails
        bool blocked;
    } cases[] = {
        {"checked in", 0, true},
        {"checked out to another user", 2, true},
        {"checked out to the tester", 1, false},
        {"status cannot be read", -1, false},
    };
    const std::wstring local = WriteLibrary(L"vc.vbs", kLibraryText);
    Answer(L"Repository.Root", CComVariant(local.substr(0, local.rfind(L'\\')).c_str()));
    const std::wstring shown = L"[PX];;vc.vbs";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        if (c.status >= 0)
            Answer(L"VersionControl.Status", CComVariant(c.status));
        else
            Fail(L"VersionControl.GetFileStatus", E_FAIL);
        {
            FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
            RunOnPage(ops, 0, [&](drv::Ui& ui, HWND sheet, HWND page) {
                OpenByEnter(ui, page, shown);
                ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIST).size()), 2, "its functions");
                ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_DEFINE) == !c.blocked, "a new function only when writable");
                if (!c.blocked) {
                    ui.Click(page, IDC_WIZ_FUNC_DEFINE);
                    ui.Type(page, IDC_WIZ_FUNC_NAME, L"Cleanup");
                    HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
                    ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
                    ui.Click(list, IDC_WIZ_DELETE_OPERATION);
                }
                ui.PostWizardButton(sheet, IDCANCEL);
            });
            EXPECT_TRUE(ops.sheet.m_newFunctions.empty()) << "the deleted operation's function is forgotten";
            EXPECT_EQ(c.blocked ? 1u : 0u, ops.sheet.m_readOnlyLibraries.size());
        }
        const std::wstring open = L"LibraryLockService.OpenLibrary(\"" + local + L"\", " + (c.blocked ? L"1" : L"0") + L", -1)";
        EXPECT_EQ(std::vector<std::wstring>{open}, Calls(L"LibraryLockService.OpenLibrary"));
        std::vector<std::wstring> boxes;
        if (c.blocked && edition::kIs11) boxes.push_back(Format(IDS_WIZ_FUNC_VERSION_BLOCKED, shown));
        EXPECT_EQ(boxes, HostBoxes());
        Answer(L"VersionControl.Status", CComVariant());
        Fail(L"VersionControl.GetFileStatus", S_OK, 0);
    }
}

} // namespace
