#pragma once
// The host stand-ins' script for one test: COM for the thread, a clean script state at the start and at the
// end, answers, injected failures and the call log.
#include <windows.h>

#include "StandinScript.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "shared/BstrString.h"
#include "../support/StandinChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A default CComVariant is VT_EMPTY; setting vt gives a VT_NULL value instead.
inline CComVariant NullVariant()
{
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

class StandinSession {
public:
    StandinSession()
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // EXPECT lets the constructor finish on failure; script_ then stays null, which the next
        // check guards.
        EXPECT_EQ(script_.CoCreateInstance(CLSID_StandinScript, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        if (script_)
            script_->Reset();
    }
    ~StandinSession()
    {
        standincheck::ExpectNoUnexpectedMessageBoxes(script_);
        if (script_)
            script_->Reset();
        // The object is let go while the apartment is still entered, before CoUninitialize.
        script_.Release();
        ::CoUninitialize();
    }
    StandinSession(const StandinSession&) = delete;
    StandinSession& operator=(const StandinSession&) = delete;

    IHostScript* operator->() const { return script_; }

    void SetAnswer(const wchar_t* key, const CComVariant& value)
    {
        // A failed ASSERT returns only from this helper; the key is added to the failure text.
        ASSERT_EQ(script_->SetAnswer(CBstrString(key), value), S_OK) << key;
    }
    void Inject(const wchar_t* method, HRESULT failure, long count = -1)
    {
        ASSERT_EQ(script_->InjectFailure(CBstrString(method), failure, count), S_OK) << method;
    }
    void ClearLog() { script_->ClearCallLog(); }
    // Lines of the call log that begin with prefix.
    std::vector<std::wstring> Calls(const std::wstring& prefix = L"") const
    {
        std::vector<std::wstring> lines;
        SAFEARRAY* log = nullptr;
        if (FAILED(script_->GetCallLog(&log)) || !log)
            return lines;
        BSTR* items = nullptr;
        if (SUCCEEDED(::SafeArrayAccessData(log, reinterpret_cast<void**>(&items)))) {
            // Only the first dimension's element count is read, and null entries become empty
            // strings.
            for (ULONG i = 0; i < log->rgsabound[0].cElements; ++i) {
                std::wstring line = items[i] ? items[i] : L"";
                // A line matches when it starts with prefix. An empty prefix matches every line,
                // and a line shorter than the prefix never matches.
                if (line.compare(0, prefix.size(), prefix) == 0)
                    lines.push_back(line);
            }
            ::SafeArrayUnaccessData(log);
        }
        ::SafeArrayDestroy(log);
        return lines;
    }

private:
    CComPtr<IHostScript> script_;
};
