// Finish appends the new recovery functions to their library files: the wizard created by ProgID over the
// stand-ins and driven from the welcome page to Finish, the library files read back afterwards. A library
// that cannot take its function is told, the others are still written, and the wizard stays open until a
// later Finish writes what is left, never anything twice.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "flow_support.h"
#include "ops_support.h"
#include "subsystems/funcappend8_ids.h"
#include "subsystems/wizard_function_ids.h"
#include "ui/CString.h"
#include "ui/Wnd.h"

namespace {

using namespace flowtest;
using namespace filebytes;

// A library of two functions, in the ANSI code page.
const char kLibrary[] =
    "' Recovery helpers\r\n"
    "Function CloseDialog(Object)\r\n"
    "    Object.Close\r\n"
    "End Function\r\n";

// Cyrillic, Greek and a character beyond the basic plane: in no ANSI code page together.
const wchar_t kForeign[] = L"\x041F\x0440\x0438\x0432\x0435\x0442 \x03A9 \xD83D\xDE00";

struct NewFunction {
    std::wstring library; // as typed into the library box
    std::wstring name;
    std::wstring text; // as typed ("\r" starts a line); empty: the text the page offers
};

class AppendAtFinish : public WizardTest {
protected:
    void TearDown() override
    {
        for (auto it = cleanup_.rbegin(); it != cleanup_.rend(); ++it)
            if (!::DeleteFileW(it->c_str())) ::RemoveDirectoryW(it->c_str());
        WizardTest::TearDown();
    }

    // A library file with the bytes; its full path. folder: a sub-folder of the test's folder, made here.
    std::wstring Library(const wchar_t* name, const std::string& bytes, const wchar_t* folder = nullptr)
    {
        std::wstring path = folder_.File(L"");
        if (folder) {
            path += folder;
            if (::CreateDirectoryW(path.c_str(), nullptr)) cleanup_.push_back(path);
            path += L"\\";
        }
        path += name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        cleanup_.push_back(path);
        return path;
    }

    // The host message boxes the tester is expected to answer (each with OK).
    void ExpectBoxes(int count)
    {
        for (int i = 0; i < count; ++i) script_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(IDOK));
    }

    std::vector<std::wstring> Calls(const wchar_t* method)
    {
        std::vector<std::wstring> found;
        SAFEARRAY* lines = nullptr;
        if (FAILED(script_->GetCallLog(&lines)) || !lines) return found;
        const std::wstring prefix = std::wstring(method) + L"(";
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(lines, 1, &lower);
        ::SafeArrayGetUBound(lines, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            CComBSTR line;
            if (SUCCEEDED(::SafeArrayGetElement(lines, &i, &line.m_str)) && line.m_str && std::wstring(line.m_str).rfind(prefix, 0) == 0)
                found.push_back(std::wstring(line.m_str).substr(prefix.size()));
        }
        ::SafeArrayDestroy(lines);
        return found;
    }

    // The texts of the host message boxes shown.
    std::vector<std::wstring> Boxes()
    {
        std::vector<std::wstring> texts;
        for (const std::wstring& args : Calls(L"HostApplication.ShowMessageBox")) {
            const size_t open = args.find(L'"');
            const size_t close = args.rfind(L"\", 0x");
            texts.push_back(open == std::wstring::npos || close == std::wstring::npos || close <= open
                                ? L""
                                : args.substr(open + 1, close - open - 1));
        }
        return texts;
    }

    // The single text argument of each call of a method that takes one.
    std::vector<std::wstring> PathsReported(const wchar_t* method)
    {
        std::vector<std::wstring> paths;
        for (const std::wstring& args : Calls(method)) paths.push_back(args.size() >= 3 ? args.substr(1, args.size() - 3) : L"");
        return paths;
    }

    static std::wstring Told(UINT id, const std::wstring& function, const std::wstring& library)
    {
        CString pattern, refused, text;
        pattern.LoadString(id);
        refused.LoadString(IDS_APPEND8_FINISH_REFUSED);
        text.Format(pattern.GetString(), function.c_str(), library.c_str());
        return (text + refused).str();
    }

    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND page = ui.WaitPage(sheet, expected);
        ui.Settle();
        return page;
    }

    // From the welcome page: a pop-up trigger, one function-call operation per new function (each defined on
    // the function page of its library), then the last page. The sheet.
    static HWND DefineAndReachSummary(drv::Ui& ui, const std::vector<NewFunction>& functions)
    {
        HWND sheet = WaitSheet(ui);
        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, popup, PopupValue::kTitle, L"Disk error");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        for (const NewFunction& function : functions) {
            HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
            ui.Click(choice, IDC_WIZ_OPERATION_FUNCTION_CALL);
            HWND page = Next(ui, sheet, IDD_WIZ_OPERATION_FUNC);
            ui.Type(page, IDC_WIZ_FUNC_LIBRARY, function.library);
            ui.PressKey(::FindWindowExW(ui.Item(page, IDC_WIZ_FUNC_LIBRARY), nullptr, L"Edit", nullptr), VK_RETURN);
            ui.Settle();
            ui.Click(page, IDC_WIZ_FUNC_DEFINE);
            ui.Type(page, IDC_WIZ_FUNC_NAME, function.name);
            if (!function.text.empty()) ui.Type(page, IDC_WIZ_FUNC_TEXT, function.text);
            Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        }
        HWND list = ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Append");
        Next(ui, sheet, IDD_WIZ_SUMMARY);
        return sheet;
    }

    // Finish that the wizard refuses: it stays on its last page.
    static void FinishRefused(drv::Ui& ui, HWND sheet)
    {
        ui.PressWizardButton(sheet, ID_WIZFINISH);
        ui.Settle();
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_SUMMARY, "the wizard stays on its last page");
    }

    // The operations of the scenario the wizard handed back.
    size_t ScenarioOperations(IRecoveryWizard* wizard)
    {
        CComPtr<IUnknown> result;
        if (FAILED(wizard->get_Scenario(&result)) || !result) return 0;
        CComQIPtr<IRecoveryScenario> scenario(result.p);
        SAFEARRAY* operations = nullptr;
        if (!scenario || FAILED(scenario->get_Operations(&operations)) || !operations) return 0;
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(operations, 1, &lower);
        ::SafeArrayGetUBound(operations, 1, &upper);
        ::SafeArrayDestroy(operations);
        return static_cast<size_t>(upper - lower + 1);
    }

    opstest::TempFolder folder_;
    std::vector<std::wstring> cleanup_;
};

// Two new functions of one library, one typed with blank lines around it and spaces after its lines: each
// is appended after one line break, trimmed, with CR LF line ends, in the order of their names; the host's
// plug-in manager hears of the plain path each time, the file locator not at all.
TEST_F(AppendAtFinish, NewFunctionsOfALibraryAreAppendedTrimmedInNameOrder)
{
    const std::wstring library = Library(L"helpers.vbs", kLibrary);
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = DefineAndReachSummary(
            ui, {{library, L"Tidy", L"\r\r  Function Tidy(Object)\r    Object.Close   \rEnd Function   \r\r"}, {library, L"CloseAll", L""}});
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::string(kLibrary) + "\r\nFunction CloseAll(Object)\r\n\r\nEnd Function" +
                  "\r\nFunction Tidy(Object)\r\n    Object.Close   \r\nEnd Function",
              ReadBytes(library));
    EXPECT_TRUE(Boxes().empty());
    const std::vector<std::wstring> reported = PathsReported(L"PluginManager.ReportFileWritten");
    ASSERT_EQ(2u, reported.size());
    for (const std::wstring& path : reported) EXPECT_EQ(0, _wcsicmp(library.c_str(), path.c_str())) << "reported: " << Narrow(path);
    EXPECT_TRUE(Calls(L"FileLocator.ReportFileWritten").empty());
    EXPECT_EQ(2u, ScenarioOperations(wizard));
}

// A library of the test repository, named by its display root: the file locator gives the local file and
// hears of it once written; the plug-in manager is not told.
TEST_F(AppendAtFinish, RepositoryLibraryIsReportedToTheFileLocator)
{
    const std::wstring local = Library(L"repo.vbs", kLibrary);
    Answer(L"Repository.Root", CComVariant(folder_.File(L"").substr(0, folder_.File(L"").size() - 1).c_str()));
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = DefineAndReachSummary(ui, {{L"[Lumbra] repo.vbs", L"Tidy", L""}});
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::string(kLibrary) + "\r\nFunction Tidy(Object)\r\n\r\nEnd Function", ReadBytes(local));
    const std::vector<std::wstring> reported = PathsReported(L"FileLocator.ReportFileWritten");
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ(0, _wcsicmp(local.c_str(), reported[0].c_str())) << "reported: " << Narrow(reported[0]);
    EXPECT_TRUE(Calls(L"PluginManager.ReportFileWritten").empty());
    bool located = false;
    for (const std::wstring& args : Calls(L"FileLocator.LocateFile")) located = located || args.rfind(L"\"[Lumbra] repo.vbs\", 5, ", 0) == 0;
    EXPECT_TRUE(located) << "the library is located by its repository path";
}

// Two libraries, the first held by another program at Finish: the tester is told which function and file,
// the second library is written all the same, and the wizard stays. Once the file is free, Finish writes
// the one still pending and nothing twice.
TEST_F(AppendAtFinish, LibraryThatCannotBeWrittenIsToldTheOthersAreWrittenAndFinishWaits)
{
    const std::wstring first = Library(L"a.vbs", kLibrary);
    const std::wstring second = Library(L"b.vbs", kLibrary);
    HeldFile held;
    std::string firstWhileRefused, secondWhileRefused;
    std::vector<std::wstring> boxesWhileRefused;
    ExpectBoxes(1);
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = DefineAndReachSummary(ui, {{first, L"Alpha", L""}, {second, L"Beta", L""}});
        held.Hold(first);
        ui.Expect(held.Held(), "the first library held by another program");
        FinishRefused(ui, sheet);
        firstWhileRefused = ReadBytes(first);
        secondWhileRefused = ReadBytes(second);
        boxesWhileRefused = Boxes();
        held.Release();
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(1u, boxesWhileRefused.size());
    EXPECT_EQ(Told(IDS_APPEND8_NOT_WRITABLE, L"Alpha", first), boxesWhileRefused[0]);
    EXPECT_EQ(std::string(kLibrary), firstWhileRefused);
    EXPECT_EQ(std::string(kLibrary) + "\r\nFunction Beta(Object)\r\n\r\nEnd Function", secondWhileRefused);
    EXPECT_EQ(std::string(kLibrary) + "\r\nFunction Alpha(Object)\r\n\r\nEnd Function", ReadBytes(first));
    EXPECT_EQ(secondWhileRefused, ReadBytes(second)) << "nothing appended twice";
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_EQ(2u, ScenarioOperations(wizard));
}

// Paths and texts outside the ANSI code page: a library in a folder of such a name takes a text of such
// characters in its own encoding (UTF-8 or UTF-16 with the byte-order mark kept); a library in the ANSI code
// page refuses it with a message rather than write question marks, and the wizard stays.
TEST_F(AppendAtFinish, FilesKeepTheirEncodingAndRefuseWhatItCannotHold)
{
    const std::wstring text = std::wstring(L"  Function Tidy(Object)\r    ' ") + kForeign + L"\rEnd Function";
    const std::wstring appended = std::wstring(L"\r\nFunction Tidy(Object)\r\n    ' ") + kForeign + L"\r\nEnd Function";
    const std::wstring libraryText = L"' \x00DCbersicht\r\nFunction CloseDialog(Object)\r\nEnd Function\r\n";
    struct Case {
        const char* what;
        const wchar_t* file;
        std::string before;
        bool written;
        std::string after;
    } cases[] = {
        {"UTF-8 with its mark", L"utf8.vbs", "\xEF\xBB\xBF" + Utf8(libraryText), true, "\xEF\xBB\xBF" + Utf8(libraryText) + Utf8(appended)},
        {"UTF-16 with its mark", L"utf16.vbs", "\xFF\xFE" + Utf16(libraryText), true, "\xFF\xFE" + Utf16(libraryText) + Utf16(appended)},
        {"ANSI", L"ansi.vbs", kLibrary, false, kLibrary},
    };
    const wchar_t* folder = L"\x0424\x0443\x043D\x043A\x0446\x0438\x0438 \x03A9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring library = Library(c.file, c.before, folder);
        if (!c.written) ExpectBoxes(1);
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = DefineAndReachSummary(ui, {{library, L"Tidy", text}});
            if (c.written) {
                ui.PressWizardButton(sheet, ID_WIZFINISH);
                return;
            }
            FinishRefused(ui, sheet);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(c.written ? S_OK : S_FALSE, hr);
        EXPECT_EQ(c.after, ReadBytes(library));
        if (c.written) {
            EXPECT_TRUE(Boxes().empty());
        } else {
            EXPECT_EQ(std::vector<std::wstring>{Told(IDS_APPEND8_ENCODING, L"Tidy", library)}, Boxes());
        }
    }
}

// What changed on the disk after the function page: a library deleted is not made again, and one that
// meanwhile declares the new name (a Sub, in another letter case) does not receive a second declaration.
// Each is told and the wizard stays until the tester gives up.
TEST_F(AppendAtFinish, DeletedLibraryAndNameDeclaredSinceAreRefused)
{
    const std::string declaredSince = std::string(kLibrary) + "Sub newcleanup\r\nEnd Sub\r\n";
    struct Case {
        const char* what;
        bool deleted;
        UINT message;
    } cases[] = {
        {"library deleted", true, IDS_APPEND8_NOT_FOUND},
        {"name declared since", false, IDS_APPEND8_DECLARED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring library = Library(c.deleted ? L"deleted.vbs" : L"declared.vbs", kLibrary);
        ExpectBoxes(1);
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = DefineAndReachSummary(ui, {{library, L"NewCleanup", L""}});
            if (c.deleted)
                ui.Expect(::DeleteFileW(library.c_str()) != FALSE, "the library deleted");
            else
                EXPECT_TRUE(WriteBytes(library, declaredSince));
            FinishRefused(ui, sheet);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(std::vector<std::wstring>{Told(c.message, L"NewCleanup", library)}, Boxes());
        if (c.deleted)
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(library.c_str())) << "not created";
        else
            EXPECT_EQ(declaredSince, ReadBytes(library));
        EXPECT_TRUE(Calls(L"PluginManager.ReportFileWritten").empty());
    }
}

// The host failing for one library stops no other: a library the file locator cannot find is told and the
// next is written; a file written whose report the plug-in manager refuses holds its function all the same,
// so Finish goes on and never appends it again.
TEST_F(AppendAtFinish, HostFailureForOneLibraryStopsNoOther)
{
    struct Case {
        const char* what;
        bool locateFails;
    } cases[] = {
        {"the file locator cannot find the first library", true},
        {"the plug-in manager refuses every report", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring first = Library(c.locateFails ? L"a1.vbs" : L"a2.vbs", kLibrary);
        const std::wstring second = Library(c.locateFails ? L"b1.vbs" : L"b2.vbs", kLibrary);
        // The function page locates its library too: the locator fails only once the last page is reached.
        const std::wstring locateFirst = L"FileLocator.LocateFile:" + first;
        if (c.locateFails) {
            ExpectBoxes(1);
        } else {
            Fail(L"PluginManager.ReportFileWritten", E_FAIL);
        }
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = DefineAndReachSummary(ui, {{first, L"Alpha", L""}, {second, L"Beta", L""}});
            if (c.locateFails)
                ui.Expect(script_->InjectFailure(CComBSTR(locateFirst.c_str()), E_FAIL, -1) == S_OK, "the failure is injected");
            if (!c.locateFails) {
                ui.PressWizardButton(sheet, ID_WIZFINISH);
                return;
            }
            FinishRefused(ui, sheet);
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        Fail(c.locateFails ? locateFirst.c_str() : L"PluginManager.ReportFileWritten", S_OK, 0);
        EXPECT_EQ(c.locateFails ? S_FALSE : S_OK, hr);
        EXPECT_EQ(c.locateFails ? std::string(kLibrary) : std::string(kLibrary) + "\r\nFunction Alpha(Object)\r\n\r\nEnd Function",
                  ReadBytes(first));
        EXPECT_EQ(std::string(kLibrary) + "\r\nFunction Beta(Object)\r\n\r\nEnd Function", ReadBytes(second));
        if (c.locateFails)
            EXPECT_EQ(std::vector<std::wstring>{Told(IDS_APPEND8_NOT_FOUND, L"Alpha", first)}, Boxes());
        else
            EXPECT_EQ(2u, Calls(L"PluginManager.ReportFileWritten").size());
    }
}

} // namespace
