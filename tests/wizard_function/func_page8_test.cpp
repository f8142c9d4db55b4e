// Edition 8's function-call page: no lock service, no version control and no unsaved-changes question. The
// library is located through the file locator's LocateFile and its file read as it stands, in its own
// encoding; a library that cannot be used is told in the page's own message box. Nothing stays open, so the
// sheet has nothing to give up later, and Finish appends new functions to the file itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "frame/Edition.h"
#include "func_support.h"
#include "subsystems/wizard_function_ids.h"
#include "subsystems/wizard_ids.h"

namespace {

using namespace functest;
using filebytes::HeldFile;
using filebytes::Utf8;
using opstest::Narrow;

std::string Utf16(const std::wstring& text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>((c >> 8) & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

std::wstring Wide(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c; ++c) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return wide;
}

class FunctionPage8 : public FunctionTest {
protected:
    void SetUp() override
    {
        if constexpr (!edition::kIs8) GTEST_SKIP() << "editions 10 and 11 open libraries through the host's lock service";
        FunctionTest::SetUp();
    }

    std::wstring WriteBytes(const wchar_t* name, const std::string& bytes)
    {
        const std::wstring path = folder_.File(name);
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
        return path;
    }

    // No call of the lock service or of the other locator form, and no library left with the sheet.
    void ExpectNoLockOrLibraryObject(const WizardPS& sheet)
    {
        EXPECT_TRUE(Calls(L"FileLocator.LocateFullPath").empty());
        EXPECT_TRUE(Calls(L"LibraryLockService.OpenLibrary").empty());
        EXPECT_TRUE(Calls(L"HostServerLink.GetFileLockService").empty());
        EXPECT_TRUE(sheet.m_openLibraries.empty());
        EXPECT_TRUE(sheet.m_readOnlyLibraries.empty());
    }
};

// The library's functions are listed from the file in each encoding this edition keeps, the text shown
// with its characters as they stand; the file is found with LocateFile (flags 5).
TEST_F(FunctionPage8, LibraryFileIsListedInItsOwnEncoding)
{
    const std::wstring body = L"    Object.Close ' Fenster schlie\u00DFen, \u7A93\u3092\u9589\u3058\u308B\r\n";
    const std::wstring foreignText = std::wstring(L"Function CloseDialog(Object)\r\n") + body + L"End Function\r\n\r\n" +
                                     Wide(kLibraryText).substr(Wide(kLibraryText).find(L"Function Report"));
    struct Case {
        const char* what;
        const wchar_t* file;
        std::string bytes;
        std::wstring shown; // the first function's text
    } cases[] = {
        {"ANSI", L"plain.vbs", kLibraryText, L"Function CloseDialog(Object)\r\n    Object.Close\r\nEnd Function"},
        {"UTF-8 with its mark, in a folder name outside the code page", L"Bibliothek \u7A93.vbs", "\xEF\xBB\xBF" + Utf8(foreignText),
         L"Function CloseDialog(Object)\r\n" + body + L"End Function"},
        {"UTF-16 LE with its mark", L"wide.vbs", Utf16(foreignText), L"Function CloseDialog(Object)\r\n" + body + L"End Function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring path = WriteBytes(c.file, c.bytes);
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        Prepare(ops, 0);
        Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_FUNC);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_OPERATION_FUNC);
            OpenByEnter(ui, page, path);
            ui.Settle();
            const std::vector<std::wstring> items = ui.ComboItems(page, IDC_WIZ_FUNC_LIST);
            ui.Expect(items == std::vector<std::wstring>{L"CloseDialog", L"Commented"}, "the functions of one parameter");
            ui.ExpectEq(ui.Text(page, IDC_WIZ_FUNC_TEXT), c.shown, "the first function's text");
            ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_DEFINE), "no lock: a new function may be defined");
            ui.Expect(WizardButtonEnabled(sheet, ID_WIZNEXT), "a chosen function: Next enabled");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(std::vector<std::wstring>{L"FileLocator.LocateFile(\"" + path + L"\", 5, 0)"}, Calls(L"FileLocator.LocateFile"));
        ExpectNoLockOrLibraryObject(ops.sheet);
        EXPECT_TRUE(HostBoxes().empty());
    }
}

// A library that is not there, cannot be read, or is no library: message 96 in the page's own box (never
// the host's), the function controls stay disabled and Next with them.
TEST_F(FunctionPage8, LibraryThatCannotBeUsedIsToldInThePagesOwnBox)
{
    struct Case {
        const char* what;
        const wchar_t* file;
        std::string bytes; // empty: no file
        bool locatorFails;
        bool heldExclusively;
    } cases[] = {
        {"no such file", L"missing.vbs", "", false, false},
        {"the locator fails", L"unlocated.vbs", kLibraryText, true, false},
        {"held by a program that shares it with nobody", L"exclusive.vbs", kLibraryText, false, true},
        {"UTF-16 big-endian, an encoding this edition does not keep", L"bigendian.vbs", Utf16(Wide(kLibraryText), true), false, false},
        {"a text the parser refuses", L"broken.vbs", "Function Open(Object)\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->ClearCallLog();
        const std::wstring path = c.bytes.empty() ? folder_.File(c.file) : WriteBytes(c.file, c.bytes);
        if (c.locatorFails) Fail(L"FileLocator.LocateFile", E_FAIL, 1);
        HeldFile held(path, GENERIC_READ | GENERIC_WRITE, 0);
        if (!c.heldExclusively) held.Release();
        ASSERT_EQ(c.heldExclusively, held.Held());
        FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
        Prepare(ops, 0);
        std::wstring boxText, boxCaption;
        Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_FUNC);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_OPERATION_FUNC);
            OpenByEnter(ui, page, path);
            const drv::MessageBoxInfo box = ui.WaitMessageBox();
            boxText = box.text;
            boxCaption = box.caption;
            ui.Answer(box, IDOK);
            ui.Settle();
            ui.Expect(!ui.Enabled(page, IDC_WIZ_FUNC_SELECT) && !ui.Enabled(page, IDC_WIZ_FUNC_DEFINE), "nothing to choose");
            ui.Expect(!WizardButtonEnabled(sheet, ID_WIZNEXT), "Next disabled");
            ui.PostWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(LoadText(IDS_WIZ_FUNC_NOT_A_LIBRARY), boxText);
        EXPECT_EQ(LoadText(IDS_WIZ_MESSAGE_CAPTION), boxCaption);
        EXPECT_TRUE(HostBoxes().empty()) << "the page's own box, not the host's";
        EXPECT_EQ(1u, Calls(L"FileLocator.LocateFile").size());
        ExpectNoLockOrLibraryObject(ops.sheet);
        EXPECT_TRUE(ops.sheet.m_operations.empty());
    }
}

// A library another program has open for writing is still listed, since this edition takes no lock. Once
// that program lets go, a new function defined on the page reaches the file at Finish, the file keeping its
// mark; nothing was registered with the sheet on the way.
TEST_F(FunctionPage8, LibraryHeldOpenForWritingIsListedAndTakesItsNewFunctionAtFinish)
{
    const std::string original = "\xEF\xBB\xBF" + std::string(kLibraryText);
    const std::wstring path = WriteBytes(L"shared.vbs", original);
    HeldFile editor(path, GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(editor.Held());
    FuncSheet ops(IDD_WIZ_OPERATION_FUNC);
    Prepare(ops, 0);
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_FUNC);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_OPERATION_FUNC);
        OpenByEnter(ui, page, path);
        ui.Settle();
        ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, IDC_WIZ_FUNC_LIST).size()), 2, "listed while held");
        ui.Expect(ui.Enabled(page, IDC_WIZ_FUNC_DEFINE), "a new function may be defined");
        editor.Release();
        ui.Click(page, IDC_WIZ_FUNC_DEFINE);
        ui.Type(page, IDC_WIZ_FUNC_NAME, L"Cleanup");
        ui.Type(page, IDC_WIZ_FUNC_TEXT, L"Function Cleanup(Object)\r  Object.Close ' \u00DF\rEnd Function\r");
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Closing");
        Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
    EXPECT_TRUE(ops.sheet.m_scenario);
    EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
    ASSERT_EQ(1u, ops.sheet.m_operations.size());
    EXPECT_EQ(L"Cleanup", ReadCall(ops.sheet.m_operations[0]).function);
    ExpectNoLockOrLibraryObject(ops.sheet);
    EXPECT_EQ(original + Utf8(L"\r\nFunction Cleanup(Object)\r\n  Object.Close ' \u00DF\r\nEnd Function"), ReadFile(path));
    EXPECT_TRUE(HostBoxes().empty());
}

} // namespace
