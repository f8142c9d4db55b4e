#include "tables_support.h"

#include <commctrl.h>

#include "management/ScenarioPropertiesPS.h"

namespace tables {

namespace {

// Takes ownership of the array and destroys it; a null array gives an empty list.
std::vector<std::wstring> Lines(SAFEARRAY* array)
{
    std::vector<std::wstring> lines;
    if (!array) return lines;
    // With upper at -1, a failed bound query makes the loop run zero times.
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(array, 1, &lower);
    ::SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR line = nullptr;
        if (SUCCEEDED(::SafeArrayGetElement(array, &i, &line)) && line) lines.emplace_back(line);
        ::SysFreeString(line);
    }
    ::SafeArrayDestroy(array);
    return lines;
}

std::vector<std::wstring> OfMethod(const std::vector<std::wstring>& lines, const wchar_t* method)
{
    // The "(" ends the match at the method name, so "A.Set" does not pick up lines of "A.SetX(".
    const std::wstring prefix = std::wstring(method) + L"(";
    std::vector<std::wstring> found;
    for (const std::wstring& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

} // namespace

std::wstring MainGuideEnding(const std::wstring& topic)
{
    return L"\\Help\\GeneralHelp.chm::\\MainUsersGuide.chm::\\" + topic;
}

HRESULT TablesTest::ShowViewer(IRecoveryScenario* scenario, const std::function<void(drv::Ui&, HWND)>& look)
{
    ScenarioPropertiesPS sheet(scenario, L"C:\\rec\\app.qrs", L"Login lost", rack_, nullptr);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); },
                                [&](drv::Ui& ui) {
                                    HWND window = ui.WaitWindow(L"Recovery Scenario Properties");
                                    look(ui, window);
                                    ui.Click(window, IDCANCEL);
                                });
    // Any result other than IDCANCEL counts as failure.
    return result == IDCANCEL ? S_OK : E_FAIL;
}

std::vector<int> TablesTest::ViewerPageIds(drv::Ui& ui, HWND sheet)
{
    std::vector<int> ids;
    HWND tabs = reinterpret_cast<HWND>(ui.Send(sheet, PSM_GETTABCONTROL));
    int count = static_cast<int>(ui.Send(tabs, TCM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
        // Each tab is selected in turn so that its page exists and reports its id; the first tab
        // is reselected afterwards.
        ui.Send(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        ui.Settle();
        ids.push_back(ui.CurrentPageId(sheet));
    }
    ui.Send(sheet, PSM_SETCURSEL, 0, 0);
    ui.Settle();
    return ids;
}

HWND TablesTest::ShowViewerPage(drv::Ui& ui, HWND sheet, int index, int id)
{
    ui.Send(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return ui.WaitPage(sheet, id);
}

CComPtr<IRecoveryScenario> TablesTest::ScenarioOf(IUnknown* trigger, long option, const wchar_t* description)
{
    std::vector<CComPtr<IUnknown>> operations;
    operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x1000D, 0x3000D}).p));
    return NewScenario(trigger, operations, option, description);
}

std::vector<std::wstring> TablesTest::Calls(const wchar_t* method)
{
    return OfMethod(CallLog(), method);
}

std::vector<std::wstring> TablesTest::ControlArrays(const wchar_t* method)
{
    SAFEARRAY* log = nullptr;
    if (FAILED(controls_->GetArrayLog(&log))) return {};
    return OfMethod(Lines(log), method);
}

} // namespace tables
