#pragma once
// The function page's tests: a sheet of the operation pages that opens on the function page over the host
// stand-ins, library files written for each test, and readers of what the stand-ins were asked.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_support.h"
#include "support/DialogDriver.h"
#include "wizard/OperationFuncPP.h"
#include "wizard/OperationListPP.h"
#include "wizard/ScenDescriptionPP.h"
#include "wizard/SelectOperationPP.h"
#include "wizard/SummaryPP.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WizardPS.h"

namespace functest {

// The operation pages in the wizard's order, in a sheet that opens on the given page.
struct FuncSheet {
    explicit FuncSheet(int firstPage);
    OperationListPP list;
    SelectOperationPP choice;
    OperationFuncPP func;
    TestFlowPP flow;
    ScenDescriptionPP description;
    SummaryPP summary;
    WizardPS sheet;
};

// A library of one function for each trigger's parameters, a function of none, one whose comment holds
// commas, and a Sub.
extern const char kLibraryText[];

class FunctionTest : public opstest::StandinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sheet with the stand-ins' rack, the scenario file and a trigger of the type.
    void Prepare(FuncSheet& ops, long triggerType);
    INT_PTR Run(FuncSheet& ops, std::function<void(drv::Ui&)> script);
    // A library file of the folder with the text; its full path.
    std::wstring WriteLibrary(const wchar_t* name, const char* text);
    std::wstring LockOwner(const std::wstring& path);
    // The host message boxes shown so far (their texts), and the stand-in calls of a method whose first
    // argument is the path.
    std::vector<std::wstring> HostBoxes();
    size_t OpenCalls(const std::wstring& path);
    // The recent-library list as stored.
    std::wstring StoredRecentList();
    void StoreRecentList(const wchar_t* value);
    static std::wstring LoadText(UINT id);
    static std::wstring Format(UINT id, const std::wstring& a, const std::wstring& b = L"", const std::wstring& c = L"");

    // Driving the page.
    static HWND SheetOf(drv::Ui& ui, int page) { return ::GetParent(ui.WaitDialog(page)); }
    static HWND WaitPage(drv::Ui& ui, HWND sheet, int page);
    static HWND Next(drv::Ui& ui, HWND sheet, int expected);
    // Types the path into the library box and presses Enter there.
    static void OpenByEnter(drv::Ui& ui, HWND page, const std::wstring& path);
    static bool WizardButtonEnabled(HWND sheet, int id) { return ::IsWindowEnabled(::GetDlgItem(sheet, id)) != FALSE; }

    opstest::TempFolder folder_;
    std::wstring registryPath_;
};

// The bytes of a file (empty when it cannot be read).
std::string ReadFile(const std::wstring& path);

// What a function-call action holds.
struct FunctionCall {
    std::wstring function;
    std::wstring library;
};
FunctionCall ReadCall(IRecoveryAction* action);

} // namespace functest
