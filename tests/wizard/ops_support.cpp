#include "ops_support.h"
#include "standin_session.h"

#include <ole2.h>

#include "core/ModuleState.h"

namespace opstest {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Each code unit of 128 or above becomes '?', so L"schließen" gives "schlie?en"; the result
    // only feeds assertion messages.
    for (wchar_t ch : text) out += ch < 128 ? static_cast<char>(ch) : '?';
    return out;
}

std::vector<DWORD> ReadKeyEvents(SAFEARRAY* array)
{
    std::vector<DWORD> events;
    LONG lower = 0, upper = -1;
    if (!array || FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper)))
        return events;
    for (LONG i = lower; i <= upper; ++i) {
        ULONG value = 0;
        // An element that cannot be read is skipped, so the vector may be shorter than the array.
        if (SUCCEEDED(::SafeArrayGetElement(array, &i, &value))) events.push_back(value);
    }
    return events;
}

// ---- TempFolder ---------------------------------------------------------------------------------------------

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, base);
    // The counter is shared by every TempFolder in the process, and together with the process id
    // it keeps folders apart, e.g. wizard_ops_1234_1 then wizard_ops_1234_2.
    static int counter = 0;
    path_ = std::wstring(base) + L"wizard_ops_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // Only entries without the directory attribute are deleted, so RemoveDirectoryW succeeds only
    // if the folder holds no subfolder.
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path_.c_str());
}

// ---- LibraryResources -------------------------------------------------------------------------------------

void LibraryResources::SetUp()
{
    // A failed ASSERT returns from SetUp at once, so oleReady_ stays false and TearDown calls
    // OleUninitialize only after a successful OleInitialize.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    oleReady_ = true;
    library_ = ::LoadLibraryW(MENDPANE_DLL);
    // If loading fails, nothing after this line runs, so TearDown finds no previous module and no
    // scope to restore.
    ASSERT_NE(nullptr, library_) << "the edition's library did not load";
    resources_ = std::make_unique<fw::CModuleStateScope>(library_);
    // The current module is read before SetLibraryModule replaces it, so TearDown can put it back.
    previousLibrary_ = fw::LibraryModule();
    fw::SetLibraryModule(library_);
}

void LibraryResources::TearDown()
{
    // Nothing of this test's library stays behind for the next test to rely on.
    if (previousLibrary_) fw::SetLibraryModule(previousLibrary_);
    // The scope goes before FreeLibrary so nothing still names the module when it is unloaded; OLE
    // is shut down last, the reverse of SetUp.
    resources_.reset();
    if (library_) ::FreeLibrary(library_);
    if (oleReady_) ::OleUninitialize();
}

// ---- StandinTest --------------------------------------------------------------------------------------------

void StandinTest::SetUp()
{
    // A fatal assertion in the base SetUp only leaves that function, so the session is still
    // opened here.
    LibraryResources::SetUp();
    flowtest::OpenStandinSession(script_, rack_, repository_);
}

void StandinTest::TearDown()
{
    // The session closes while the library and OLE are still loaded, mirroring SetUp.
    flowtest::CloseStandinSession(script_, rack_, repository_);
    LibraryResources::TearDown();
}

CComPtr<IRecoveryTrigger> StandinTest::NewTrigger(long type)
{
    // The type indexes this table directly, so only 0 to 3 are valid.
    const wchar_t* progIds[] = {L"Orrin.ObjectStateRecoveryTrigger", L"Orrin.PopUpRecoveryTrigger",
                                L"Orrin.ErrorRecoveryTrigger", L"Orrin.CrashRecoveryTrigger"};
    CComPtr<IRecoveryTrigger> trigger;
    // EXPECT rather than ASSERT: if creation fails, a null pointer is returned and the test goes
    // on.
    EXPECT_EQ(S_OK, trigger.CoCreateInstance(progIds[type]));
    return trigger;
}

CComPtr<IRecoveryAction> StandinTest::NewKeyboardAction(const std::vector<DWORD>& events)
{
    CComPtr<IKeyboardSimulatorRecoveryAction> keyboard;
    EXPECT_EQ(S_OK, keyboard.CoCreateInstance(L"Orrin.KeyBoardSimulatorRecoveryAction"));
    // The array stays owned here; SafeArrayPutElement copies each value, and the array is
    // destroyed once put_KeyEvents returns.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(events.size()));
    for (LONG i = 0; i < static_cast<LONG>(events.size()); ++i) {
        ULONG value = events[static_cast<size_t>(i)];
        ::SafeArrayPutElement(array, &i, &value);
    }
    EXPECT_EQ(S_OK, keyboard->put_KeyEvents(array));
    ::SafeArrayDestroy(array);
    // If the object lacks IRecoveryAction, the query yields null and so does the result.
    CComQIPtr<IRecoveryAction> action(keyboard.p);
    // The returned pointer takes its own reference, and the query pointer releases its reference
    // on return.
    return CComPtr<IRecoveryAction>(action.p);
}

CComPtr<IRecoveryAction> StandinTest::NewFunctionCall(const wchar_t* library, const wchar_t* function)
{
    CComPtr<IFunctionCallRecoveryAction> call;
    EXPECT_EQ(S_OK, call.CoCreateInstance(L"Orrin.FunctionCallRecoveryAction"));
    EXPECT_EQ(S_OK, call->put_FunctionName(CComBSTR(function)));
    EXPECT_EQ(S_OK, call->put_Library(CComBSTR(library)));
    CComQIPtr<IRecoveryAction> action(call.p);
    return CComPtr<IRecoveryAction>(action.p);
}

CComPtr<IRecoveryAction> StandinTest::NewProcessAction(const wchar_t* process)
{
    return NewProcessAction(std::vector<std::wstring>{process});
}

CComPtr<IRecoveryAction> StandinTest::NewProcessAction(const std::vector<std::wstring>& processes)
{
    CComPtr<IProcessControlRecoveryAction> close;
    EXPECT_EQ(S_OK, close.CoCreateInstance(L"Orrin.ProcessControlRecoveryAction"));
    // Unlike the other factories, this one returns null before a failed object would be used.
    if (!close) return nullptr;
    SAFEARRAY* names = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(processes.size()));
    for (LONG index = 0; index < static_cast<LONG>(processes.size()); ++index) {
        // SafeArrayPutElement copies the BSTR, so it does not matter that the CComBSTR frees its
        // string at the end of each pass.
        CComBSTR name(processes[static_cast<size_t>(index)].c_str());
        ::SafeArrayPutElement(names, &index, name.m_str);
    }
    EXPECT_EQ(S_OK, close->put_ProcessNames(names));
    ::SafeArrayDestroy(names);
    CComQIPtr<IRecoveryAction> action(close.p);
    return CComPtr<IRecoveryAction>(action.p);
}

CComPtr<IRecoveryScenario> StandinTest::NewScenario(IRecoveryTrigger* trigger,
                                                    const std::vector<CComPtr<IRecoveryAction>>& operations,
                                                    long option, const wchar_t* description)
{
    CComPtr<IRecoveryScenario> scenario;
    EXPECT_EQ(S_OK, scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario"));
    EXPECT_EQ(S_OK, scenario->put_PostRecoveryOption(option));
    EXPECT_EQ(S_OK, scenario->put_Trigger(trigger));
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(operations.size()));
    for (LONG i = 0; i < static_cast<LONG>(operations.size()); ++i)
        ::SafeArrayPutElement(array, &i, static_cast<IUnknown*>(operations[static_cast<size_t>(i)].p));
    EXPECT_EQ(S_OK, scenario->put_Operations(array));
    ::SafeArrayDestroy(array);
    EXPECT_EQ(S_OK, scenario->put_Description(CComBSTR(description)));
    return scenario;
}

void StandinTest::Answer(const wchar_t* key, const VARIANT& value)
{
    ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(key), value)) << Narrow(key);
}

void StandinTest::Fail(const wchar_t* method, HRESULT failure, long count)
{
    // The header defaults count to -1.
    ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(method), failure, count)) << Narrow(method);
}

std::vector<std::wstring> StandinTest::Calls(const wchar_t* method)
{
    std::vector<std::wstring> found;
    SAFEARRAY* lines = nullptr;
    // The log is fetched afresh on each call; a failed or empty fetch yields no lines.
    if (FAILED(script_->GetCallLog(&lines)) || !lines) return found;
    // The opening parenthesis makes "FileLocator.LocateFile(" miss
    // "FileLocator.LocateFullPath(...)"; rfind at position 0 tests that the line starts with the
    // prefix.
    const std::wstring prefix = std::wstring(method) + L"(";
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(lines, 1, &lower);
    ::SafeArrayGetUBound(lines, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        CComBSTR line;
        // The element comes out as a copy owned by line and freed at the end of each pass.
        if (SUCCEEDED(::SafeArrayGetElement(lines, &i, &line.m_str)) && line.m_str &&
            std::wstring(line.m_str).rfind(prefix, 0) == 0)
            found.emplace_back(line.m_str);
    }
    ::SafeArrayDestroy(lines);
    return found;
}

// ---- readers ------------------------------------------------------------------------------------------------

long ActionType(IRecoveryAction* action)
{
    long type = -1;
    // -1 stands both for a null action and for a failed GetType.
    if (!action || FAILED(action->GetType(&type))) return -1;
    return type;
}

std::vector<DWORD> KeyEventsOf(IRecoveryAction* action)
{
    CComQIPtr<IKeyboardSimulatorRecoveryAction> keyboard(action);
    SAFEARRAY* array = nullptr;
    // An action that is not a keyboard action yields an empty vector.
    if (!keyboard || FAILED(keyboard->get_KeyEvents(&array))) return {};
    std::vector<DWORD> events = ReadKeyEvents(array);
    ::SafeArrayDestroy(array);
    return events;
}

std::vector<std::wstring> ArgumentsOf(IRecoveryAction* action)
{
    std::vector<std::wstring> texts;
    CComQIPtr<IObjectAccessorRecoveryAction> accessor(action);
    SAFEARRAY* array = nullptr;
    if (!accessor || FAILED(accessor->get_Arguments(&array)) || !array) return texts;
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(array, 1, &lower);
    ::SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        CComVariant value;
        ::SafeArrayGetElement(array, &i, static_cast<VARIANT*>(&value));
        texts.push_back(value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"(not a text)");
    }
    ::SafeArrayDestroy(array);
    return texts;
}

// ---- FakeLibrary --------------------------------------------------------------------------------------------

CComPtr<FakeLibrary> FakeLibrary::Create() { return CComPtr<FakeLibrary>(new FakeLibrary()); }

HRESULT FakeLibrary::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // IPersistFile is offered only while persists is true, so a test can hand over a library that
    // cannot be saved.
    if (iid == IID_IUnknown || iid == __uuidof(IFunctionLibraryDocument))
        *out = static_cast<IFunctionLibraryDocument*>(this);
    else if (iid == IID_IPersistFile && persists)
        *out = static_cast<IPersistFile*>(this);
    else
        return E_NOINTERFACE;
    // A successful query adds a reference, as COM requires.
    AddRef();
    return S_OK;
}

ULONG FakeLibrary::Release()
{
    const ULONG left = --references_;
    // Create starts the count at 0 and its CComPtr takes the first reference, so the object is
    // deleted when the last holder releases it.
    if (!left) delete this;
    return left;
}

HRESULT FakeLibrary::Unlock()
{
    calls.push_back(L"unlock");
    return S_OK;
}

HRESULT FakeLibrary::AddFunctionText(BSTR text, long position, long kind)
{
    // A null text is logged as empty, e.g. "add:|3|1".
    calls.push_back(L"add:" + std::wstring(text ? text : L"") + L"|" + std::to_wstring(position) + L"|" +
                    std::to_wstring(kind));
    return addResult;
}

HRESULT FakeLibrary::GetText(BSTR* text)
{
    // No text is ever returned, only a null BSTR together with S_OK.
    if (!text) return E_POINTER;
    *text = nullptr;
    return S_OK;
}

HRESULT FakeLibrary::Save(LPCOLESTR file, BOOL remember)
{
    // A non-null file or a true remember logs "save with arguments", keeping it apart from a plain
    // Save(nullptr, FALSE).
    calls.push_back(file || remember ? L"save with arguments" : L"save");
    return saveResult;
}

} // namespace opstest
