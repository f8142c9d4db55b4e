#pragma once
// Shared by the operation and last-page tests: the library's resources for pages built in the test, the
// stand-ins (script, rack, scenario file, triggers, actions) and readers of what the pages built.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostContracts.h"
#include "StandinScript.h"
#include "WizardHostContracts.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"

namespace opstest {

std::string Narrow(const std::wstring& text);

// The events of a keyboard operation's array, in order.
std::vector<DWORD> ReadKeyEvents(SAFEARRAY* array);

// Loads the edition's library for its resources (templates, strings, icons) and makes it the resource
// module of the pages a test builds itself, and the library module whose state the pages switch to (and
// every thread reads texts from, the driver's included), until the test ends.
class LibraryResources : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HMODULE library_ = nullptr;
    // Puts the thread's resource module back as it was, whatever it was.
    std::unique_ptr<fw::CModuleStateScope> resources_;
    HINSTANCE previousLibrary_ = nullptr;
    bool oleReady_ = false;
};

// Stand-ins reset for every test: a rack, an untitled scenario file on it, and the means to make
// triggers, actions and test objects.
class StandinTest : public LibraryResources {
protected:
    void SetUp() override;
    void TearDown() override;

    CComPtr<IRecoveryTrigger> NewTrigger(long type);
    CComPtr<IRecoveryAction> NewKeyboardAction(const std::vector<DWORD>& events);
    CComPtr<IRecoveryAction> NewFunctionCall(const wchar_t* library, const wchar_t* function);
    CComPtr<IRecoveryAction> NewProcessAction(const wchar_t* process);
    CComPtr<IRecoveryAction> NewProcessAction(const std::vector<std::wstring>& processes);
    // A scenario as an edit hands it over.
    CComPtr<IRecoveryScenario> NewScenario(IRecoveryTrigger* trigger, const std::vector<CComPtr<IRecoveryAction>>& operations,
                                           long option, const wchar_t* description);
    void Answer(const wchar_t* key, const VARIANT& value);
    void Fail(const wchar_t* method, HRESULT failure, long count = -1);
    std::vector<std::wstring> Calls(const wchar_t* method);

    CComPtr<IHostScript> script_;
    CComPtr<IObjectRack> rack_;
    CComPtr<IRecoveryRepository> repository_;
};

// What an action holds, for comparisons.
long ActionType(IRecoveryAction* action);
std::vector<DWORD> KeyEventsOf(IRecoveryAction* action);
// Method name, target kind and the arguments of a button action as the stand-in logged them.
std::vector<std::wstring> ArgumentsOf(IRecoveryAction* action);

// A folder of its own under the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// A function library document that records what is added and saved, and can refuse either.
class FakeLibrary : public IFunctionLibraryDocument, public IPersistFile {
public:
    static CComPtr<FakeLibrary> Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddFunctionText(BSTR text, long position, long kind) override;
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetText(BSTR* text) override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR file, BOOL remember) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

    // Calls in order: "add:<text>|<position>|<kind>", "save", "unlock".
    std::vector<std::wstring> calls;
    HRESULT addResult = S_OK;
    HRESULT saveResult = S_OK;
    bool persists = true;

private:
    FakeLibrary() = default;
    virtual ~FakeLibrary() = default;
    ULONG references_ = 0;
};

} // namespace opstest
