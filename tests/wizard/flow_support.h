#pragma once
// Shared by the flow tests: the wizard created through COM against the stand-ins (rack, scenario file,
// window picker, editor), the same wizard class run in the test exe where a test must look into the sheet,
// scenarios to edit, and the driver steps that reach and read the trigger pages in every edition.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostContracts.h"
#include "Mendpane.h"
#include "StandinScript.h"
#include "WizardHostContracts.h"
#include "WizardStandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "support/DialogDriver.h"

class WizardPS;

namespace flowtest {

std::string Narrow(const std::wstring& text);

// The values of a pop-up trigger.
struct PopupValues {
    std::wstring title;
    long titleRegex = 0;
    std::wstring text;
    long textRegex = 0;
};
bool ReadPopup(IUnknown* trigger, PopupValues& values);
long TriggerType(IUnknown* trigger);
HRESULT ErrorCodeOf(IUnknown* trigger);
// The scenario a wizard holds after a finished run (null, with a failure, when it holds none), and its trigger.
CComPtr<IRecoveryScenario> HeldScenario(IRecoveryWizard* wizard);
CComPtr<IUnknown> TriggerOf(IRecoveryScenario* scenario);

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new wizard object of the edition's library, created by ProgID as the manager creates it.
    CComPtr<IRecoveryWizard> NewWizard(bool withRack = true, bool withRepository = true);
    // Runs DoModal while the script drives it.
    HRESULT Run(IRecoveryWizard* wizard, const std::function<void(drv::Ui&)>& script);
    // Runs the wizard class of this exe (resources from the edition's library); after the sheet closed the
    // inspector sees the sheet's shared state.
    HRESULT RunLocal(const std::function<void(drv::Ui&)>& script, const std::function<void(WizardPS&)>& inspect,
                     IRecoveryScenario* edit = nullptr, const wchar_t* name = nullptr);

    // Scenarios as an edit hands them over.
    CComPtr<IRecoveryTrigger> NewPopupTrigger(const wchar_t* title, long titleRegex, const wchar_t* text, long textRegex);
    CComPtr<IRecoveryTrigger> NewErrorTrigger(HRESULT code);
    CComPtr<IRecoveryTrigger> NewCrashTrigger(const wchar_t* process);
    // The names in this order.
    CComPtr<IRecoveryTrigger> NewCrashTrigger(const std::vector<std::wstring>& processes);
    CComPtr<IRecoveryAction> NewKeyboardAction(const std::vector<DWORD>& events);
    CComPtr<IRecoveryScenario> NewScenario(IUnknown* trigger, const std::vector<CComPtr<IUnknown>>& operations, long option,
                                           const wchar_t* description);

    void Answer(const wchar_t* key, const VARIANT& value);
    void Fail(const wchar_t* method, HRESULT failure, long count = -1);

    HMODULE library_ = nullptr;
    // The library module before the test, put back after it: no later test reads texts through this one.
    HINSTANCE previousLibrary_ = nullptr;
    CComPtr<IHostScript> script_;
    CComPtr<IStandinPointing> pointing_;
    CComPtr<IObjectRack> rack_;
    CComPtr<IRecoveryRepository> repository_;
};

// ---- driving ----------------------------------------------------------------------------------------------

// The sheet, once its welcome page shows.
HWND WaitSheet(drv::Ui& ui);
// From the welcome page: Next, choose the trigger radio, Next; the trigger page.
HWND GoToTriggerPage(drv::Ui& ui, HWND sheet, int radioId, int pageId);

// From the welcome page to the summary along the test run error's road ("Object not found") with the
// Windows restart as the only operation, the option radio clicked and the name and description typed.
// `atPage` sees each page as it comes, the welcome page first and the summary last, before anything is done
// on it; when it answers false the walk stops there. The summary page, or null when the walk stopped.
HWND WalkErrorRoadWithTheRestart(drv::Ui& ui, HWND sheet, int optionRadio, const std::wstring& name,
                                 const std::wstring& description, const std::function<bool(HWND page)>& atPage = nullptr);

// The wizard buttons as a person sees them.
struct Buttons {
    bool back;
    bool next;
    bool finish;
    bool finishVisible;
};
Buttons ReadButtons(drv::Ui& ui, HWND sheet);

// The pop-up page's two values: the editor control (edition 11) or the edit box (editions 10 and 8).
enum class PopupValue { kTitle, kText };
HWND PopupValueWindow(HWND page, PopupValue which);
// Replaces the value as a person types it; "\r" starts a new line.
void TypePopupValue(drv::Ui& ui, HWND page, PopupValue which, const std::wstring& text);
std::wstring PopupValueText(drv::Ui& ui, HWND page, PopupValue which);
bool PopupValueEnabled(drv::Ui& ui, HWND page, PopupValue which);
// Edition 11: whether the editor is in regular-expression mode (false in the other editions).
bool EditorInPatternMode(drv::Ui& ui, HWND page, PopupValue which);

// A top-level window of the application under test, owned by nobody and above the others, until the
// object goes.
class AppWindow {
public:
    AppWindow(const wchar_t* caption, RECT place);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    HWND hwnd() const { return hwnd_; }
    POINT Centre() const;

private:
    HWND hwnd_ = nullptr;
};

// The crash trigger of a faulty host component: asked for its process names, it faults.
class FaultingCrashTrigger : public IRecoveryTrigger, public ICrashRecoveryTrigger {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IRecoveryTrigger)
            *out = static_cast<IRecoveryTrigger*>(this);
        else if (iid == IID_ICrashRecoveryTrigger)
            *out = static_cast<ICrashRecoveryTrigger*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override { return --references_; } // lives on the test's stack
    STDMETHODIMP GetType(long* type) override
    {
        *type = 3;
        return S_OK;
    }
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP get_ProcessNames(SAFEARRAY** names) override
    {
        *names = nullptr;
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return S_OK;
    }
    STDMETHODIMP put_ProcessNames(SAFEARRAY*) override { return E_NOTIMPL; }

private:
    ULONG references_ = 1;
};

// Counts the windows created on this thread while it lives.
class WindowCreationCounter {
public:
    WindowCreationCounter();
    ~WindowCreationCounter();
    int Count() const;

private:
    HHOOK hook_ = nullptr;
};

} // namespace flowtest
