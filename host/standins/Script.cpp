#include "Script.h"
#include "ArrayShape.h"
#include "com/ComPtr.h"
#include <algorithm>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace standin {
namespace {

// Every key a test may answer; anything else is a typing error in the test.
const wchar_t* const kAnswerKeys[] = {
    L"FileDialog.Result",     L"FileDialog.Path",       L"FileDialog.ReadOnly",   L"FileDialog.Interactive",
    L"MessageBox.Result",     L"MessageBox.Interactive", L"Host.Mode",            L"Host.EditState",
    L"Host.UserName",         L"Host.Machine",          L"Host.Connected",        L"HostApp.WindowHandle",
    L"HostApp.InstallationDir", L"Recorder.Active",     L"Recorder.PickResult",   L"Recorder.PickArray",
    L"Recorder.PickLowerBound",
    L"Test.Folder", L"Library.Unsaved",
    L"Repository.Root",       L"TestOptions.RegistryPath", L"PluginManager.CanUseRelativePath",
    L"PluginManager.IsRelativeToTest", L"CurrentTest.Exists", L"CurrentTest.Status", L"CurrentTest.IsTemplate",
    L"PageHost.ReadOnly",     L"PageHost.SheetReadOnly",
    L"PageHost.ForceDLX",     L"PageHost.ApplyErrText", L"PageHost.CancelErrText",
    L"VersionControl.Connected", L"VersionControl.Enabled", L"VersionControl.UnderControl", L"VersionControl.Status",
    L"History.Chosen",        L"History.Label",         L"History.Version",       L"Host.TextArrayType",
};

// Orders keys with _wcsicmp, so "C:\A.txt" and "c:\a.TXT" name one entry in the locks and
// check-outs tables.
struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const noexcept
    {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

struct Injection {
    HRESULT failure;
    // Counts down by one per failure returned; -1 never reaches zero, so such an entry stays until
    // InjectFailure with count 0 or Reset removes it.
    long remaining; // -1: unlimited
    long passing;   // calls that go through before the failures start
};

// answers, queued and failures compare keys with case; only locks and checkouts ignore it. picked
// and hostRack each own one reference, changed only through Replace and read through Get.
struct State {
    std::mutex lock;
    std::map<std::wstring, CComVariant> answers;
    std::map<std::wstring, std::deque<CComVariant>> queued;
    std::map<std::wstring, Injection> failures;
    std::vector<std::wstring> log;
    std::map<std::wstring, std::wstring, NoCase> locks;
    std::map<std::wstring, std::wstring, NoCase> checkouts;
    std::vector<std::wstring> unexpectedBoxes;
    IUnknown* picked = nullptr;
    IUnknown* hostRack = nullptr;
    bool recorderPaused = false;
};

State& state()
{
    static State s;
    return s;
}

// Filled while the DLL loads, read-only afterwards; guarded all the same.
struct Methods {
    std::mutex lock;
    std::set<std::wstring> names;
};

Methods& methods()
{
    // A function-local static exists on first use, so KnownMethod initializers running while the
    // DLL loads find the set built whatever the order in which translation units initialize.
    static Methods m;
    return m;
}

// Swaps a held reference; the old one is released outside the lock, since its destructor may call back.
void Replace(IUnknown*& slot, IUnknown* object)
{
    if (object) object->AddRef();
    IUnknown* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(state().lock);
        old = slot;
        slot = object;
    }
    if (old) old->Release();
}

// The AddRef happens under the lock so a concurrent Replace cannot release the object between
// reading the slot and taking the reference; the caller owns the returned reference.
IUnknown* Get(IUnknown* const& slot)
{
    std::lock_guard<std::mutex> hold(state().lock);
    if (slot) slot->AddRef();
    return slot;
}

// Consumes one injected failure for target, if any. Called with the lock held.
HRESULT TakeFailure(State& s, const std::wstring& target)
{
    auto it = s.failures.find(target);
    if (it == s.failures.end()) return S_OK;
    // Passing calls are used up before any failure: for "M#3" with count 2, passing is 2, so calls
    // 1 and 2 succeed, calls 3 and 4 fail, and the entry is erased on call 4, leaving call 5 to
    // succeed.
    if (it->second.passing > 0) {
        --it->second.passing;
        return S_OK;
    }
    HRESULT hr = it->second.failure;
    if (it->second.remaining > 0 && --it->second.remaining == 0) s.failures.erase(it);
    return hr;
}

// The user a file is held by in one of the per-file user tables (locks, check-outs); empty when none.
using FileUsers = std::map<std::wstring, std::wstring, NoCase> State::*;

// A null path looks up the empty-string key, the same key SetFileUser uses for a null path.
std::wstring FileUser(FileUsers table, const wchar_t* path)
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = (s.*table).find(path ? path : L"");
    return it == (s.*table).end() ? std::wstring() : it->second;
}

// An empty or null user clears the entry.
void SetFileUser(FileUsers table, const wchar_t* path, const wchar_t* user)
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Erasing a path that has no entry does nothing.
    if (!user || !*user)
        (s.*table).erase(path ? path : L"");
    else
        (s.*table)[path ? path : L""] = user;
}

std::wstring Quote(const wchar_t* text)
{
    // A null text shows as a bare null, unlike an empty text, which shows as "".
    if (!text) return L"null";
    return L"\"" + std::wstring(text) + L"\"";
}

} // namespace

Arg Text(const wchar_t* text)
{
    Arg a;
    a.shown = Quote(text);
    // A null text still counts as text, so it qualifies injections under the key "Method:" with
    // nothing after the colon.
    a.text = text ? text : L"";
    a.isText = true;
    return a;
}

Arg Num(long value) { return Arg{std::to_wstring(value)}; }

Arg Hex(long value)
{
    wchar_t buffer[16];
    // Cast to unsigned so a negative HRESULT prints as its eight hex digits; the explicit
    // terminator guards against _snwprintf leaving none on truncation.
    _snwprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(value));
    buffer[15] = 0;
    return Arg{buffer};
}

Arg Var(const VARIANT* value)
{
    if (!value) return Arg{L"null"};
    wchar_t prefix[16];
    _snwprintf(prefix, 16, L"vt%u:", static_cast<unsigned>(value->vt));
    prefix[15] = 0;
    std::wstring shown = prefix;
    if (value->vt == VT_BSTR) {
        shown += Quote(value->bstrVal);
    } else if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) {
        shown += value->punkVal ? L"object" : L"null";
    } else if (value->vt & VT_ARRAY) {
        shown += L"array";
    } else {
        // Other types are shown through a conversion to text, e.g. VT_I4 5 as "vt3:5";
        // VARIANT_ALPHABOOL makes booleans words rather than numbers. VT_EMPTY or a failed
        // conversion leaves just the prefix.
        CComVariant text;
        if (value->vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), VARIANT_ALPHABOOL, VT_BSTR)))
            shown += text.bstrVal ? text.bstrVal : L"";
    }
    return Arg{shown};
}

Arg Iid(const GUID* iid)
{
    if (!iid) return Arg{L"null"};
    wchar_t text[40];
    // A braced GUID takes 38 characters plus the terminator, so 40 is enough.
    StringFromGUID2(*iid, text, 40);
    return Arg{text};
}

Arg Ptr(const void* pointer) { return Arg{pointer ? L"object" : L"null"}; }

Arg Arr(SAFEARRAY* array) { return Arg{DescribeArray(array)}; }

Call::Call(const wchar_t* method, std::initializer_list<Arg> args) noexcept
{
    try {
        Record(method, std::vector<Arg>(args));
    } catch (...) {
        // If building the arguments or the log line throws, no line is logged, but a failure
        // injected for the plain method name is still consumed.
        failure_ = TakeFailure(method, nullptr);
    }
}

void Call::Record(const wchar_t* method, const std::vector<Arg>& args)
{
    std::wstring line = method;
    line += L"(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += L", ";
        line += args[i].shown;
    }
    line += L")";
    {
        State& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        s.log.push_back(line);
    }
    // Only the first argument, and only if it was made by Text, can qualify the failure key.
    failure_ = TakeFailure(method, !args.empty() && args[0].isText ? &args[0].text : nullptr);
}

HRESULT Call::TakeFailure(const wchar_t* method, const std::wstring* firstText) noexcept
{
    try {
        State& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        HRESULT hr = S_OK;
        if (firstText) hr = standin::TakeFailure(s, std::wstring(method) + L":" + *firstText);
        // The plain name is tried only when the qualified key gave S_OK, including when the
        // qualified entry is still in its passing calls; then both entries count that call.
        if (hr == S_OK) hr = standin::TakeFailure(s, method);
        return hr;
    } catch (...) {
        // If building the key throws, the call gets no injected failure.
        return S_OK;
    }
}

bool IsKnownAnswerKey(const wchar_t* key) noexcept
{
    if (!key) return false;
    // Exact, case-sensitive match by linear scan over the fixed key list.
    for (const wchar_t* known : kAnswerKeys)
        if (std::wcscmp(known, key) == 0) return true;
    return false;
}

std::optional<CComVariant> TakeAnswer(const wchar_t* key)
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    auto q = s.queued.find(key);
    // An emptied deque stays in the map and is simply skipped, falling through to the standing
    // answer, which is never consumed.
    if (q != s.queued.end() && !q->second.empty()) {
        CComVariant v(q->second.front());
        q->second.pop_front();
        return v;
    }
    auto it = s.answers.find(key);
    if (it == s.answers.end()) return std::nullopt;
    return it->second;
}

long AnswerLong(const wchar_t* key, long fallback)
{
    std::optional<CComVariant> v = TakeAnswer(key);
    if (!v) return fallback;
    CComVariant number;
    // A value that will not convert, such as the text "abc", yields the fallback, yet a queued
    // answer is used up all the same.
    if (FAILED(number.ChangeType(VT_I4, &*v))) return fallback;
    return number.lVal;
}

std::wstring AnswerText(const wchar_t* key, const std::wstring& fallback)
{
    std::optional<CComVariant> v = TakeAnswer(key);
    if (!v) return fallback;
    if (v->vt == VT_BSTR) return v->bstrVal ? v->bstrVal : L"";
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, &*v))) return fallback;
    return text.bstrVal ? text.bstrVal : L"";
}

HRESULT SetAnswer(const wchar_t* key, const VARIANT& value)
{
    if (!IsKnownAnswerKey(key)) return E_INVALIDARG;
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // VT_EMPTY clears only the standing answer; queued answers for the key remain.
    if (value.vt == VT_EMPTY)
        s.answers.erase(key);
    else
        s.answers[key] = value;
    return S_OK;
}

HRESULT QueueAnswer(const wchar_t* key, const VARIANT& value)
{
    if (!IsKnownAnswerKey(key)) return E_INVALIDARG;
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.queued[key].push_back(CComVariant(value));
    return S_OK;
}

HRESULT PeekAnswer(const wchar_t* key, VARIANT* value)
{
    if (!value) return E_POINTER;
    // The out value is initialised before the key check so it is valid even on E_INVALIDARG;
    // S_FALSE with VT_EMPTY means nothing is set. Nothing is consumed.
    VariantInit(value);
    if (!IsKnownAnswerKey(key)) return E_INVALIDARG;
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    auto q = s.queued.find(key);
    if (q != s.queued.end() && !q->second.empty()) return VariantCopy(value, &q->second.front());
    auto it = s.answers.find(key);
    if (it == s.answers.end()) return S_FALSE;
    return VariantCopy(value, &it->second);
}

void RegisterMethod(const wchar_t* method) noexcept
{
    try {
        std::lock_guard<std::mutex> hold(methods().lock);
        // A name that fails to register stays unknown, so injections aimed at it are refused.
        methods().names.insert(method);
    } catch (...) {
    }
}

bool IsKnownMethod(const std::wstring& method)
{
    std::lock_guard<std::mutex> hold(methods().lock);
    return methods().names.count(method) != 0;
}

void NoteUnexpectedMessageBox(const std::wstring& text)
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.unexpectedBoxes.push_back(text);
}

std::vector<std::wstring> TakeUnexpectedMessageBoxes()
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<std::wstring> taken;
    // Swapping hands over the stored list and leaves it empty in one step under the lock.
    taken.swap(s.unexpectedBoxes);
    return taken;
}

HRESULT InjectFailure(const wchar_t* method, HRESULT failure, long count)
{
    std::wstring target = method ? method : L"";
    // "Component.Method#n" (before any ":"): the failures start with the n-th call from now.
    long passing = 0;
    // "#" is looked for only before the first ":", so text after it is kept. "Repo.Open#3:C:\x"
    // gives digits "3", passing 2 and target "Repo.Open:C:\x".
    const size_t mark = target.substr(0, target.find(L':')).find(L'#');
    if (mark != std::wstring::npos) {
        // With no ":" find gives npos, so min makes the digits run to the end of the string.
        const size_t end = std::min(target.find(L':'), target.size());
        const std::wstring digits = target.substr(mark + 1, end - mark - 1);
        // At most six digits keeps stol within long range; "#0" is refused next.
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
            return E_INVALIDARG;
        const long nth = std::stol(digits);
        if (nth < 1) return E_INVALIDARG;
        passing = nth - 1;
        target.erase(mark, end - mark);
    }
    if (!IsKnownMethod(target.substr(0, target.find(L':')))) return E_INVALIDARG;
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Re-injecting a target replaces its entry, passing count included; a negative count means
    // unlimited.
    if (count == 0)
        s.failures.erase(target);
    else
        s.failures[target] = Injection{failure, count < 0 ? -1 : count, passing};
    return S_OK;
}

std::vector<std::wstring> CallLog()
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Returns a copy so callers read it without holding the lock.
    return s.log;
}

void ClearCallLog()
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.log.clear();
}

void Log(const std::wstring& line)
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.log.push_back(line);
}

void Reset()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.answers.clear();
        s.queued.clear();
        s.failures.clear();
        s.log.clear();
        s.unexpectedBoxes.clear();
        s.locks.clear();
        s.checkouts.clear();
        s.recorderPaused = false;
    }
    // The held objects are dropped after the lock is released, since their Release may call back
    // into this state.
    Replace(s.picked, nullptr);
    Replace(s.hostRack, nullptr);
}

std::wstring LockOwner(const wchar_t* path) { return FileUser(&State::locks, path); }

void SetLockOwner(const wchar_t* path, const wchar_t* user) { SetFileUser(&State::locks, path, user); }

std::wstring CheckedOutUser(const wchar_t* path) { return FileUser(&State::checkouts, path); }

void SetCheckedOutUser(const wchar_t* path, const wchar_t* user) { SetFileUser(&State::checkouts, path, user); }

void SetPickedObject(IUnknown* object) { Replace(state().picked, object); }
IUnknown* PickedObject() { return Get(state().picked); }
void SetHostRack(IUnknown* rack) { Replace(state().hostRack, rack); }
IUnknown* HostRack() { return Get(state().hostRack); }

void SetRecorderPaused(bool paused)
{
    std::lock_guard<std::mutex> hold(state().lock);
    state().recorderPaused = paused;
}

bool RecorderPaused()
{
    std::lock_guard<std::mutex> hold(state().lock);
    return state().recorderPaused;
}

// Reads through TakeAnswer, so a queued name is consumed; "tester" is used when none is set.
std::wstring CurrentUser() { return AnswerText(L"Host.UserName", L"tester"); }
std::wstring CurrentMachine() { return AnswerText(L"Host.Machine", L"STANDIN"); }

} // namespace standin
