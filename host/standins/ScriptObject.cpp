#include "ScriptObject.h"
#include "HostServices.h"
#include "Paths.h"
#include "Rack.h"
#include "Repository.h"
#include "TestObjects.h"
#include "TestOptions.h"

namespace standin {

namespace {
// Creates one object of class T and stores it in the rack under key; if creation fails the rack is
// not touched and the creation HRESULT is returned.
template <class T>
HRESULT PutNew(IObjectRack* rack, const wchar_t* key)
{
    CComPtr<IUnknown> object;
    HRESULT hr = NewObject<T>(&object);
    return SUCCEEDED(hr) ? rack->SetObject(CComBSTR(key), object) : hr;
}
} // namespace

// Stops at the first failure, so objects stored before it stay in the rack; the keys must match
// the host's keys exactly, spaces and case included.
HRESULT FillRack(IObjectRack* rack)
{
    HRESULT hr = PutNew<CTestOptions>(rack, L"TestOptions");
    if (SUCCEEDED(hr)) hr = PutNew<CRecordManager>(rack, L"RecordMgr");
    if (SUCCEEDED(hr)) hr = PutNew<CFileLocator>(rack, L"RACK_FILE_LOCATOR");
    if (SUCCEEDED(hr)) hr = PutNew<CReplayRecovery>(rack, L"Replay Recovery");
    if (SUCCEEDED(hr)) hr = PutNew<CActiveFlow>(rack, L"ActiveFlow");
    return hr;
}

STDMETHODIMP CScriptObject::Reset()
{
    return fw::ComGuard([] {
        // Qualified with standin:: because inside a member the unqualified name finds the member
        // itself, which would recurse; the same holds in the forwarding methods below.
        standin::Reset();
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::SetAnswer(BSTR key, VARIANT value)
{
    return fw::ComGuard([&] { return standin::SetAnswer(key, value); });
}

STDMETHODIMP CScriptObject::QueueAnswer(BSTR key, VARIANT value)
{
    return fw::ComGuard([&] { return standin::QueueAnswer(key, value); });
}

STDMETHODIMP CScriptObject::PeekAnswer(BSTR key, VARIANT* value)
{
    return fw::ComGuard([&] { return standin::PeekAnswer(key, value); });
}

STDMETHODIMP CScriptObject::InjectFailure(BSTR method, HRESULT failure, long count)
{
    // A null or empty method name is refused before any shared state changes.
    if (!method || !*method) return E_INVALIDARG;
    return fw::ComGuard([&] { return standin::InjectFailure(method, failure, count); });
}

STDMETHODIMP CScriptObject::GetCallLog(SAFEARRAY** lines)
{
    // The out-pointer is nulled before the guarded work, so a failure never leaves an unset
    // SAFEARRAY pointer.
    if (!lines) return E_POINTER;
    *lines = nullptr;
    return fw::ComGuard([&] {
        *lines = MakeTextVector(CallLog());
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::ClearCallLog()
{
    standin::ClearCallLog();
    return S_OK;
}

STDMETHODIMP CScriptObject::CreateRack(IObjectRack** rack)
{
    if (!rack) return E_POINTER;
    *rack = nullptr;
    // The rack is registered only after it is fully filled; on any failure nothing is registered
    // and *rack stays null.
    return fw::ComGuard([&] {
        CComPtr<IObjectRack> created;
        HRESULT hr = NewObject<CObjectRack>(&created);
        if (SUCCEEDED(hr)) hr = FillRack(created);
        if (FAILED(hr)) return hr;
        SetHostRack(created); // the host's mode object hands out the host's rack
        *rack = created.Detach();
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::CreateTestObject(BSTR className, BSTR name, IStandinTestObject** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // Not wrapped here because standin::CreateTestObject runs its own ComGuard.
    return standin::CreateTestObject(className, name, object);
}

STDMETHODIMP CScriptObject::SetPickedObject(IUnknown* testObject)
{
    return fw::ComGuard([&] {
        standin::SetPickedObject(testObject);
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::LockFileAs(BSTR path, BSTR user)
{
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // The path goes through LocalPath before use, as in GetLockOwner and SetCheckedOutUser, so
        // all three key their entries on the same form.
        SetLockOwner(LocalPath(path).c_str(), user);
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::GetLockOwner(BSTR path, BSTR* user)
{
    if (!user) return E_POINTER;
    *user = nullptr;
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::wstring owner = LockOwner(LocalPath(path).c_str());
        // No recorded owner answers S_FALSE with *user left null, which tells an unlocked file
        // apart from an error.
        if (owner.empty()) return S_FALSE;
        *user = CComBSTR(owner.c_str()).Detach();
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::SetCheckedOutUser(BSTR path, BSTR user)
{
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        standin::SetCheckedOutUser(LocalPath(path).c_str(), user);
        return S_OK;
    });
}

STDMETHODIMP CScriptObject::GetCurrentTest(IUnknown** test)
{
    if (!test) return E_POINTER;
    *test = nullptr;
    return fw::ComGuard([&] {
        // When AnswerLong for "CurrentTest.Exists" (called with 1) yields zero, this answers
        // S_FALSE with *test null; otherwise a new CCurrentTest is made on each call.
        if (!AnswerLong(L"CurrentTest.Exists", 1)) return S_FALSE;
        return NewObject<CCurrentTest>(test);
    });
}

} // namespace standin

namespace standin {

// Hands over the collected unexpected message-box texts as a text vector; *texts stays null if the
// guarded work fails.
STDMETHODIMP CScriptObject::TakeUnexpectedMessageBoxes(SAFEARRAY** texts)
{
    if (!texts) return E_POINTER;
    *texts = nullptr;
    return fw::ComGuard([&] {
        *texts = MakeTextVector(standin::TakeUnexpectedMessageBoxes());
        return S_OK;
    });
}

} // namespace standin
