/*
 * Turns HRESULTs into message texts. GetErrorText picks one of two generic texts for high
 * control-facility and interface-facility codes and asks the system for the text of any other
 * code. GetReplayErrorText maps the host's replay range onto kReplayTexts by offset and hands
 * every other code to GetErrorText. Texts come from the resource library held in g_library when
 * TextModule yields one, otherwise from the strings built into this file. The library handle and
 * the cached generic texts stay in g_library until FreeBaseLibResources,
 * SetBaseLibFolderForTesting or process exit frees them.
 */
#include "shared/ErrorText.h"

#include "shared/BstrString.h"
#include "com/ComError.h"

#include <shlwapi.h>

#include <cwchar>
#include <iterator>

namespace {

constexpr UINT kControlErrorId = 101;
constexpr UINT kInterfaceErrorId = 102;
constexpr UINT kCantIdentifyPatternId = 103;
constexpr UINT kCantIdentifyNoNameId = 123;

// The texts built into the library: the version-8 edition's own, and everybody's when the resource library
// cannot be loaded.
constexpr const wchar_t* kGenericTexts[2] = {
    L"This is a FACILITY_CONTROL error that is specific to the control's interface that returned this error. "
    L"See the documentation of the interface that returned this error for information about this HRESULT.",
    L"This is a FACILITY_ITF error that is specific to the interface that returned this error. See the "
    L"documentation of the interface that returned this error for information about this HRESULT.",
};
constexpr wchar_t kCantIdentify[] = L"Can't identify the ";

struct ReplayText {
    UINT id; // 0: the system's text of the code
    const wchar_t* text;
};

// Indexed by hr - kReplayErrorFirst, so entry k belongs to code kReplayErrorFirst + k, and the
// order follows the codes, not the ids. An entry with id 0 has no replay text, and its code falls
// back to GetErrorText.
constexpr ReplayText kReplayTexts[] = {
    {104, L"Object is not supported in this replay mode"},
    {110, L"Could not create physical description"},
    {kCantIdentifyPatternId, kCantIdentify},
    {105, L"More than one object responds to the physical description"},
    {109, L"Object's parent not found"},
    {113, L"Object not visible"},
    {106, L"The operation can not be performed"},
    {107, L"Compare fail"},
    {108, L"Object is disabled"},
    {111, L"Item in list or menu not found"},
    {112, L"Item in list or menu is not unique"},
    {114, L"Acknowledge failed"},
    {115, L"Synchronization failed"},
    {116, L"Illegal Object Identifier"},
    {0, nullptr},
    {117, L"Try to replay with UI in no UI mode"},
    {119, L"Browser is not installed"},
    {121, L"The specified value is not valid. It is either too small or too large"},
    {118, L"Closing a window under Load replay"},
    {0, nullptr},
    {0, nullptr},
    {120, L"Failed to create a run in Praxdeck"},
    {122, L"Could not load XML file. XML may be invalid or parsing has failed"},
};
// Keeps exactly one entry per code of the replay range, 23 in all.
static_assert(std::size(kReplayTexts) == kReplayErrorLast - kReplayErrorFirst + 1);

// The resource library and the two generic texts taken from it; freed when the library is unloaded.
struct BaseLibrary {
    HMODULE module = nullptr;
    CBstrString generic[2];
    CBstrString folderForTesting;

    // g_library is a global, so this destructor frees the library at process end if nothing freed
    // it earlier.
    ~BaseLibrary() { Free(); }
    void Free() noexcept
    {
        generic[0].Empty();
        generic[1].Empty();
        if (module)
            ::FreeLibrary(module);
        module = nullptr;
    }
};

BaseLibrary g_library;

// The library's module, or 0 when its texts are the built-in ones.
HMODULE TextModule()
{
#if MENDPANE_EDITION != 8
    // Loads the library on the first call and returns the held handle afterwards.
    return LoadBaseLibResources();
#else
    return nullptr;
#endif
}

// Text of string 101 or 102, cached after its first non-empty load.
const wchar_t* GenericText(int which)
{
    const HMODULE module = TextModule();
    if (!module)
        return kGenericTexts[which];
    CBstrString& cached = g_library.generic[which];
    // An empty cache is reloaded on every call, so a missing resource is tried again each time; a
    // null result reads as an empty text.
    if (cached.IsEmpty())
        cached.LoadString(module, which == 0 ? kControlErrorId : kInterfaceErrorId);
    return cached.m_str ? cached.m_str : L"";
}

} // namespace

#if MENDPANE_EDITION != 8
HMODULE LoadBaseLibResources()
{
    // A failed load leaves module null, so the next call tries again.
    if (g_library.module)
        return g_library.module;
    wchar_t path[MAX_PATH] = {};
    if (!g_library.folderForTesting.IsEmpty()) {
        // The test folder replaces the executable's folder. It is cut to MAX_PATH - 1 characters,
        // leaving the zeroed last slot as the terminator.
        wcsncpy(path, g_library.folderForTesting.m_str, MAX_PATH - 1);
    } else {
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        // A zero return or a full buffer means the name failed or was cut, so no library is
        // loaded.
        if (length == 0 || length >= MAX_PATH)
            return nullptr;
        ::PathRemoveFileSpecW(path);
    }
    if (!::PathAppendW(path, L"PellBaseLibResU.dll"))
        return nullptr;
    // Only its string resources are used: none of its code is run or linked.
    g_library.module = ::LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    return g_library.module;
}
#endif

void FreeBaseLibResources()
{
    g_library.Free();
}

void SetBaseLibFolderForTesting(const wchar_t* folder)
{
    // Frees first, so the next lookup loads from the new folder instead of reusing the old handle.
    g_library.Free();
    g_library.folderForTesting = folder;
}

void GetErrorText(HRESULT hr, BSTR* out)
{
    wchar_t buffer[800] = {};
    // The facility is the 13 bits above the low 16-bit code. For 0x800A0258 the facility is 10
    // (FACILITY_CONTROL) and the code is 600, so the generic control text is used.
    const unsigned facility = (static_cast<unsigned>(hr) >> 16) & 0x1FFF;
    const unsigned code = static_cast<unsigned>(hr) & 0xFFFF;
    const unsigned value = static_cast<unsigned>(hr);
    // Three control-facility values at or above code 600 are excluded by value and take the
    // system's text instead.
    if (facility == FACILITY_CONTROL && code >= 600 && value != 0x800A02DF && value != 0x800A02E8 &&
        value != 0x800A02EA) {
        wcsncpy(buffer, GenericText(0), std::size(buffer) - 1);
    } else if (facility == FACILITY_ITF && code >= 512) {
        wcsncpy(buffer, GenericText(1), std::size(buffer) - 1);
    } else if (!::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(hr), 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr)) {
        // Inserts are left as they stand: there are no arguments to put in.
        buffer[0] = L'\0';
    }
    BSTR text = ::SysAllocString(buffer);
    if (!text)
        fw::ThrowHr(E_OUTOFMEMORY);
    if (out)
        *out = text;
    else
        ::SysFreeString(text);
}

void GetReplayErrorText(HRESULT hr, const wchar_t* objectName, BSTR* text)
{
    if (!text)
        return;
    CBstrString result;
    // Unsigned subtraction turns codes below the range into huge offsets, so a single comparison
    // checks both ends. For example, 0x80040202 gives k = 2, the can't-identify entry.
    const unsigned k = static_cast<unsigned>(hr) - static_cast<unsigned>(kReplayErrorFirst);
    if (k < std::size(kReplayTexts) && kReplayTexts[k].id) {
        const ReplayText& entry = kReplayTexts[k];
        const HMODULE module = TextModule();
        const bool named = objectName && *objectName;
        // The can't-identify text has three forms: the built-in prefix plus the name when there is
        // no library, string 123 when there is a library but no name, and pattern 103 formatted
        // with the name otherwise.
        if (entry.id == kCantIdentifyPatternId) {
            if (!module) {
                result = kCantIdentify;
                if (named)
                    result += objectName;
            } else if (!named) {
                result.LoadString(module, kCantIdentifyNoNameId);
            } else {
                CBstrString pattern;
                if (pattern.LoadString(module, kCantIdentifyPatternId))
                    result.Format(pattern, objectName);
            }
        } else if (module) {
            // A failed load leaves result null, so the caller receives a null text.
            result.LoadString(module, entry.id);
        } else {
            result = entry.text;
        }
    } else {
        // result is null here, so the BSTR that GetErrorText stores through its address is taken
        // over without a leak.
        GetErrorText(hr, &result);
    }
    ::SysFreeString(*text);
    *text = result.Detach();
}
