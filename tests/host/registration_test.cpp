// The stand-ins' registration: every class under HKEY_CLASSES_ROOT with its ProgID, and gone again after
// unregistration. Changes the prefix's registry, so it runs alone and leaves the DLL registered as it found it.
#include "HostTestSupport.h"

using namespace hosttest;

namespace {

using Entry = HRESULT(STDAPICALLTYPE*)();

// A class as the test knows it: either by ProgID, whose class identifier is looked up in the
// registry, or by class identifier alone.
struct Registered {
    const wchar_t* progId; // null: reached by class identifier only
    const wchar_t* clsid;
};

// Every class the DLL must register; the identifiers collected from these entries are later
// matched back to them by index.
const Registered kClasses[] = {
    {L"HostStandins.Script", L"{9A334C3B-4014-4424-8ED9-FB2D998CFBC9}"},
    {L"Orrin.RecoveryRepository", nullptr},
    {L"Orrin.ReplayRecoveryScenario", nullptr},
    {L"Orrin.PopUpRecoveryTrigger", nullptr},
    {L"Orrin.ObjectStateRecoveryTrigger", nullptr},
    {L"Orrin.ErrorRecoveryTrigger", nullptr},
    {L"Orrin.CrashRecoveryTrigger", nullptr},
    {L"Orrin.ObjectAccessorRecoveryAction", nullptr},
    {L"Orrin.FunctionCallRecoveryAction", nullptr},
    {L"Orrin.ProcessControlRecoveryAction", nullptr},
    {L"Orrin.KeyBoardSimulatorRecoveryAction", nullptr},
    {L"Orrin.VRCommonFileDialog", nullptr},
    {L"Orrin.RelativePathChecker", nullptr},
    {nullptr, L"{AEC568EA-B63B-4AED-9869-D1BD7B11B3A7}"},
    {nullptr, L"{479B30A8-93C1-11D4-8EBA-0001022C3670}"},
};

// Returns the InprocServer32 path for a class identifier, or an empty string when the key or value
// is missing. The size is given in bytes, as RegGetValueW expects.
std::wstring ServerOf(const wchar_t* clsid)
{
    wchar_t value[MAX_PATH] = L"";
    DWORD size = sizeof(value);
    std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"";
    return value;
}

// A ProgID that does not resolve gives an empty string, which the test treats as a failure. Forty
// characters hold the 38-character braced form plus its terminator.
std::wstring ClsidOf(const Registered& r)
{
    if (r.clsid) return r.clsid;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(r.progId, &clsid))) return L"";
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

TEST(Registration, EveryClassIsRegisteredAndUnregisteredAgain)
{
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    HMODULE dll = LoadLibraryW(L"HostStandins.dll");
    ASSERT_NE(nullptr, dll);
    auto registerServer = reinterpret_cast<Entry>(GetProcAddress(dll, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Entry>(GetProcAddress(dll, "DllUnregisterServer"));
    ASSERT_TRUE(registerServer && unregisterServer);
    wchar_t path[MAX_PATH];
    // Full path of the loaded DLL, compared case-insensitively with each InprocServer32 value.
    GetModuleFileNameW(dll, path, MAX_PATH);

    std::vector<std::wstring> clsids;
    for (const Registered& r : kClasses) {
        std::wstring clsid = ClsidOf(r);
        ASSERT_FALSE(clsid.empty()) << Narrow(r.progId ? r.progId : r.clsid);
        EXPECT_EQ(0, _wcsicmp(path, ServerOf(clsid.c_str()).c_str())) << Narrow(clsid);
        clsids.push_back(clsid);
    }
    // After unregistration no class keeps a server path, and no ProgID resolves any more.
    ASSERT_EQ(S_OK, unregisterServer());
    for (size_t i = 0; i < clsids.size(); ++i) {
        EXPECT_EQ(L"", ServerOf(clsids[i].c_str())) << Narrow(clsids[i]);
        CLSID ignored;
        if (kClasses[i].progId) {
            EXPECT_TRUE(FAILED(CLSIDFromProgID(kClasses[i].progId, &ignored))) << Narrow(kClasses[i].progId);
        }
    }
    // The shared CLSID key itself stays.
    HKEY clsidKey = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &clsidKey));
    if (clsidKey) RegCloseKey(clsidKey);
    // Registration is restored before the test ends, so later tests find the classes again.
    ASSERT_EQ(S_OK, registerServer());
    for (const std::wstring& clsid : clsids) EXPECT_EQ(0, _wcsicmp(path, ServerOf(clsid.c_str()).c_str()));
    FreeLibrary(dll);
    CoUninitialize();
}

} // namespace
