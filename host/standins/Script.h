#pragma once
// The stand-ins' shared state: the answers a test chose, the failures it injected, the log of calls received,
// repository locks and check-outs, and the object the recorder reports as picked. One per process, guarded
// for callers on any thread; IHostScript (ScriptObject.cpp) is the tests' door to it.
#include <windows.h>
#include <oleauto.h>
#include "com/ComVariant.h"
#include <initializer_list>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// One argument as the call log shows it. Text arguments also qualify failure injections
// ("Component.Method:text").
struct Arg {
    std::wstring shown;
    std::wstring text; // the raw text of a text argument
    bool isText = false;
};
Arg Text(const wchar_t* text);          // "text", or null
Arg Num(long value);                    // decimal
Arg Hex(long value);                    // 0x8003001D
Arg Var(const VARIANT* value);          // vt:value, or null
Arg Iid(const GUID* iid);               // {...}, or null
Arg Ptr(const void* pointer);           // object or null
Arg Arr(SAFEARRAY* array);              // the array's type and shape (ArrayShape.h), or null

// One call received by a stand-in: logged on construction; Failure() gives the injected HRESULT, or S_OK.
// Never throws: a log line that cannot be made is left out, the injected failure still answers.
class Call {
public:
    Call(const wchar_t* method, std::initializer_list<Arg> args = {}) noexcept;
    // The arguments are built inside, so that building them cannot throw out of a COM method either.
    template <class MakeArgs>
    Call(const wchar_t* method, MakeArgs makeArgs) noexcept
    {
        try {
            Record(method, makeArgs());
        } catch (...) {
            failure_ = TakeFailure(method, nullptr);
        }
    }
    HRESULT Failure() const noexcept { return failure_; }

private:
    void Record(const wchar_t* method, const std::vector<Arg>& args);
    static HRESULT TakeFailure(const wchar_t* method, const std::wstring* firstText) noexcept;
    HRESULT failure_ = S_OK;
};

// Every method name a stand-in logs is known while the DLL loads (STANDIN_LOG and STANDIN_RESERVED register
// theirs; a call logged under a name of its own registers it with STANDIN_KNOWN_METHOD), so that a failure
// injected for a component or method no stand-in has is refused as the test's error.
void RegisterMethod(const wchar_t* method) noexcept;
bool IsKnownMethod(const std::wstring& method);

template <size_t N>
struct MethodName {
    wchar_t text[N]{};
    constexpr MethodName(const wchar_t (&name)[N])
    {
        for (size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};
template <MethodName Name>
struct KnownMethod {
    static inline const bool registered = (RegisterMethod(Name.text), true);
};
inline void Known(const bool&) noexcept {}

// A host message box that no answer was set for: answered with its default button and kept for the test's
// fixture to report.
void NoteUnexpectedMessageBox(const std::wstring& text);
std::vector<std::wstring> TakeUnexpectedMessageBoxes();

// The answer chosen for key: a queued one first (consumed), then the standing one.
std::optional<CComVariant> TakeAnswer(const wchar_t* key);
long AnswerLong(const wchar_t* key, long fallback);
std::wstring AnswerText(const wchar_t* key, const std::wstring& fallback);
bool IsKnownAnswerKey(const wchar_t* key) noexcept;

HRESULT SetAnswer(const wchar_t* key, const VARIANT& value);
HRESULT QueueAnswer(const wchar_t* key, const VARIANT& value);
HRESULT PeekAnswer(const wchar_t* key, VARIANT* value);
// E_INVALIDARG for a method no stand-in has ("Component.Method", optionally ":first text argument").
HRESULT InjectFailure(const wchar_t* method, HRESULT failure, long count);
std::vector<std::wstring> CallLog();
void ClearCallLog();
void Log(const std::wstring& line);
void Reset();

// Repository locks and check-outs, by path compared without regard to case.
std::wstring LockOwner(const wchar_t* path);
void SetLockOwner(const wchar_t* path, const wchar_t* user); // null or empty user releases
std::wstring CheckedOutUser(const wchar_t* path);
void SetCheckedOutUser(const wchar_t* path, const wchar_t* user);

// The recorder's picked object (one reference held; released by Reset or a new pick).
void SetPickedObject(IUnknown* object);
IUnknown* PickedObject(); // AddRef'd, or null

// The recorder's pause (Suspend until Resume) and the host's own rack (the mode object's).
void SetRecorderPaused(bool paused);
bool RecorderPaused();
void SetHostRack(IUnknown* rack);
IUnknown* HostRack(); // AddRef'd, or null

// The user the stand-ins act for ("Host.UserName") and the machine name ("Host.Machine").
std::wstring CurrentUser();
std::wstring CurrentMachine();

} // namespace standin
