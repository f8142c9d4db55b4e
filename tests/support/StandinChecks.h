#pragma once
// What a fixture that works with the host stand-ins checks at its end: every host message box the product
// showed was one the test expected (it set "MessageBox.Result" for it); any other is the test's failure.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "StandinScript.h"

namespace standincheck {

inline void ExpectNoUnexpectedMessageBoxes(IHostScript* script)
{
    if (!script) return;
    SAFEARRAY* texts = nullptr;
    if (FAILED(script->TakeUnexpectedMessageBoxes(&texts)) || !texts) return;
    LONG low = 0, high = -1;
    ::SafeArrayGetLBound(texts, 1, &low);
    ::SafeArrayGetUBound(texts, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        BSTR text = nullptr;
        if (SUCCEEDED(::SafeArrayGetElement(texts, &i, &text))) {
            std::wstring wide = text ? text : L"";
            std::string shown;
            for (wchar_t ch : wide) shown += ch < 0x80 ? static_cast<char>(ch) : '?';
            ADD_FAILURE() << "the host showed a message box the test did not expect (answered with its default "
                             "button): \"" << shown << "\"";
            ::SysFreeString(text);
        }
    }
    ::SafeArrayDestroy(texts);
}

} // namespace standincheck
