#pragma once
// Shared by the stand-in tests: COM for the test thread, the script object reset around each test, the
// call log, and raw calls by method-table slot (independent of the declarations they check).
#include <windows.h>
#include <oleauto.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace hosttest {

// Every test starts from a clean script: no answers, no failures, an empty log.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::wstring> Log() const;
    // Lines of the log that start with method followed by "(".
    std::vector<std::wstring> Calls(const wchar_t* method) const;
    void Answer(const wchar_t* key, const VARIANT& value);
    void Fail(const wchar_t* method, HRESULT failure, long count = -1);

    template <class I>
    CComPtr<I> Create(const wchar_t* progId)
    {
        CComPtr<I> object;
        EXPECT_EQ(S_OK, object.CoCreateInstance(progId)) << "creating " << std::string(progId, progId + wcslen(progId));
        return object;
    }
    // The object a new rack holds under key, as interface I.
    template <class I>
    CComPtr<I> FromRack(IObjectRack* rack, const wchar_t* key)
    {
        CComPtr<IUnknown> object;
        GUID iid = __uuidof(I);
        EXPECT_EQ(S_OK, rack->GetObject(CComBSTR(key), &iid, &object));
        CComQIPtr<I> typed(object.p);
        return CComPtr<I>(typed.p);
    }

    bool comReady_ = false;
    CComPtr<IHostScript> script_;
};

// Calls slot `slot` of the method table of `object` with args, whatever the declarations say.
template <class... A>
HRESULT CallSlot(IUnknown* object, int slot, A... args)
{
    using Method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, A...);
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Method>(table[slot])(object, args...);
}

// Texts of a one-dimensional BSTR array (destroyed afterwards).
std::vector<std::wstring> TakeTexts(SAFEARRAY* array);
std::string Narrow(const std::wstring& text);
// A folder of its own under the temporary folder, removed with all it holds when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::wstring& Path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

} // namespace hosttest
