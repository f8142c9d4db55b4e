#pragma once
// Shared by the table tests: the object-state fixture (stand-ins, the application under test, the object
// controls), the viewer built as this exe's own sheet, and the host's logs of the arrays it was handed.
#include "os_support.h"

#include <functional>
#include <string>
#include <vector>

namespace tables {

// The path of a topic of the main user's guide below the help folder, as it ends.
std::wstring MainGuideEnding(const std::wstring& topic);

class TablesTest : public ostest::ObjectStateTest {
protected:
    // The viewer's sheet of this exe over the scenario, modal, while the script looks at it.
    HRESULT ShowViewer(IRecoveryScenario* scenario, const std::function<void(drv::Ui&, HWND)>& look);
    // The template ids of the viewer's pages, in order, each shown once to learn it.
    static std::vector<int> ViewerPageIds(drv::Ui& ui, HWND sheet);
    static HWND ShowViewerPage(drv::Ui& ui, HWND sheet, int index, int id);
    // A scenario of one keyboard operation (ENTER), the option and the description.
    CComPtr<IRecoveryScenario> ScenarioOf(IUnknown* trigger, long option = 2, const wchar_t* description = L"");

    // The call log lines of one stand-in method, in order.
    std::vector<std::wstring> Calls(const wchar_t* method);
    // The object controls' array log lines of one method, in order.
    std::vector<std::wstring> ControlArrays(const wchar_t* method);
};

} // namespace tables
