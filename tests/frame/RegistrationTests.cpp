// Counted registration: the exports against a private HKEY_CLASSES_ROOT, and the helpers on their own.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "FrameTestSupport.h"
#include "ScratchRegistry.h"
#include "com/ComModule.h"
#include "frame/Registration.h"

namespace {

// Drives the library's counted register and unregister exports and its registry helpers against
// HKEY_CLASSES_ROOT, then reads the keys back. The CountedRegistration fixture loads the library
// for each test and checks three things: the RefCount values, that every ProgID, CLSID and type
// library key is present, and that they are all removed. SetRaw plants unusual RefCount values to
// see how they are read. Counts live in each class's InprocServer32 key and in the type library's
// win64 key, so every check walks all of them together. CountKey and the RegistrationNames tests
// call the helpers directly.
const std::wstring kLibId = L"{D44EE04A-373F-47A0-A525-38CF33B032B9}";
const std::wstring kTypeLibKey = L"TypeLib\\" + kLibId;
// Version 1.0, LCID 0 and win64 give the same key that TypeLibCountKeyName builds for those
// attributes in its first case below.
const std::wstring kTypeLibCountKey = kTypeLibKey + L"\\1.0\\0\\win64";

std::wstring ClassKey(const ClassInfo& c) { return L"CLSID\\" + GuidText(c.clsid); }
std::wstring InprocKey(const ClassInfo& c) { return ClassKey(c) + L"\\InprocServer32"; }

// Keeps everything after the last backslash. With no backslash, rfind gives npos, npos + 1 wraps
// to 0, and the whole string comes back.
std::wstring BareName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// Every key the counts live in: each class's InprocServer32 and the type library's platform key.
std::vector<std::wstring> CountKeys()
{
    std::vector<std::wstring> keys;
    for (const ClassInfo& c : EditionClasses()) keys.push_back(InprocKey(c));
    keys.push_back(kTypeLibCountKey);
    return keys;
}

class CountedRegistration : public ::testing::Test {
protected:
    // A fatal assertion in SetUp skips the test body, so no test runs against a library that
    // failed to load.
    void SetUp() override { ASSERT_NE(m_library.module, nullptr); }

    void ExpectCounts(DWORD expected)
    {
        // Each failure is tagged with the key path, so a mismatch names which count key is wrong.
        for (const std::wstring& key : CountKeys()) EXPECT_EQ(ReadDword(key, L"RefCount"), expected) << key;
    }
    void ExpectRegistered()
    {
        for (const ClassInfo& c : EditionClasses()) {
            // A class's ProgID is its name behind the Orrin. prefix; both the version-independent
            // name and the .1 name must exist.
            std::wstring progId = std::wstring(L"Orrin.") + c.name;
            EXPECT_TRUE(KeyExists(progId)) << progId;
            EXPECT_TRUE(KeyExists(progId + L".1")) << progId;
            EXPECT_TRUE(KeyExists(InprocKey(c))) << c.name;
        }
        EXPECT_TRUE(KeyExists(kTypeLibCountKey));
    }
    void ExpectNothingLeft()
    {
        for (const ClassInfo& c : EditionClasses()) {
            std::wstring progId = std::wstring(L"Orrin.") + c.name;
            EXPECT_FALSE(KeyExists(progId)) << progId;
            EXPECT_FALSE(KeyExists(progId + L".1")) << progId;
            // After the last unregistration the whole CLSID\{guid} tree must be gone, not only
            // InprocServer32.
            EXPECT_FALSE(KeyExists(ClassKey(c))) << c.name;
        }
        // The whole TypeLib\{libid} key must be gone, not just the win64 key that holds the count.
        EXPECT_FALSE(KeyExists(kTypeLibKey));
        EXPECT_TRUE(KeyExists(L"CLSID")) << "the shared CLSID key is never removed";
    }
    void SetRaw(const std::wstring& keyPath, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << keyPath;
        // REG_NONE means delete the count outright rather than write a value of that type.
        if (type == REG_NONE)
            RegDeleteValueW(key, L"RefCount");
        else
            RegSetValueExW(key, L"RefCount", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    // Members are built in declaration order and destroyed in reverse, so the scratch root exists
    // before the library loads and outlives it.
    ScratchClassesRoot m_root;
    ComApartment m_com;
    Library m_library;
};

TEST_F(CountedRegistration, EachUnregistrationUndoesOneRegistration)
{
    // Runs 1, 2 and 3 registrations in turn on the same registry. Each round must end with nothing
    // left, or the next round's counts would start high.
    for (DWORD times : {1u, 2u, 3u}) {
        SCOPED_TRACE(times);
        for (DWORD i = 1; i <= times; ++i) {
            ASSERT_EQ(m_library.Register(), S_OK);
            ExpectCounts(i);
        }
        // For times = 3, the counts go to 2 and then 1, each unregistration returning S_FALSE with
        // every key still in place. For times = 1 this loop does not run.
        for (DWORD left = times - 1; left > 0; --left) {
            EXPECT_EQ(m_library.Unregister(), S_FALSE);
            ExpectRegistered();
            ExpectCounts(left);
        }
        EXPECT_EQ(m_library.Unregister(), S_OK);
        ExpectNothingLeft();
    }
}

TEST_F(CountedRegistration, WriteTheScriptsKeysAndTheBareFileName)
{
    ASSERT_EQ(m_library.Register(), S_OK);
    // The InprocServer32 default value and the type library path hold only the file name, not the
    // full path that Path() returns.
    const std::wstring bare = BareName(m_library.Path());
    for (const ClassInfo& c : EditionClasses()) {
        SCOPED_TRACE(c.name);
        const std::wstring className = std::wstring(c.name) + L" Class";
        const std::wstring progId = std::wstring(L"Orrin.") + c.name;
        const std::wstring clsid = GuidText(c.clsid);
        EXPECT_EQ(ReadString(progId + L".1"), className);
        EXPECT_EQ(ReadString(progId + L".1\\CLSID"), clsid);
        EXPECT_EQ(ReadString(progId), className);
        EXPECT_EQ(ReadString(progId + L"\\CLSID"), clsid);
        EXPECT_EQ(ReadString(progId + L"\\CurVer"), progId + L".1");
        EXPECT_EQ(ReadString(ClassKey(c)), className);
        EXPECT_EQ(ReadString(ClassKey(c) + L"\\ProgID"), progId + L".1");
        EXPECT_EQ(ReadString(ClassKey(c) + L"\\VersionIndependentProgID"), progId);
        EXPECT_TRUE(KeyExists(ClassKey(c) + L"\\Programmable"));
        EXPECT_EQ(ReadString(InprocKey(c)), bare);
        EXPECT_EQ(ReadString(InprocKey(c), L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(ReadString(ClassKey(c) + L"\\TypeLib"), kLibId);
    }
    EXPECT_EQ(ReadString(kTypeLibCountKey), bare) << "the type library is found by its bare name too";
    // One unregistration undoes the single registration, so the test leaves no keys behind.
    EXPECT_EQ(m_library.Unregister(), S_OK);
}

TEST_F(CountedRegistration, CountsThatCannotBeReadCountAsNone)
{
    const DWORD zero = 0;
    const wchar_t text[] = L"7";
    const unsigned long long wide = 5;
    struct Corruption {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
    } corruptions[] = {
        {"missing", REG_NONE, nullptr, 0},
        {"string", REG_SZ, text, sizeof(text)},
        {"eight bytes", REG_QWORD, &wide, sizeof(wide)},
        {"zero", REG_DWORD, &zero, sizeof(zero)},
    };
    // Each case registers, corrupts every count, then registers again. The count must come back as
    // 1, never as 2 or as 1 more than the planted value.
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        // Registering over such a count starts it at 1 as a REG_DWORD.
        ASSERT_EQ(m_library.Register(), S_OK);
        // Overwrites what the first Register wrote, so the second Register sees only the corrupted
        // value.
        for (const std::wstring& key : CountKeys()) SetRaw(key, c.type, c.data, c.size);
        ASSERT_EQ(m_library.Register(), S_OK);
        ExpectCounts(1);
        // Unregistering over it removes everything at once, as for a count of 1.
        for (const std::wstring& key : CountKeys()) SetRaw(key, c.type, c.data, c.size);
        // For the zero case the result matches the missing case: the counted keys are removed
        // entirely.
        EXPECT_EQ(m_library.Unregister(), S_OK);
        ExpectNothingLeft();
    }
}

TEST_F(CountedRegistration, WithoutTheTypeLibraryNothingIsUnregistered)
{
    ASSERT_EQ(m_library.Register(), S_OK);
    // Removes the type library registration behind the export's back. Unregister then fails and
    // leaves every class key with its count of 1.
    ASSERT_EQ(UnRegisterTypeLib(LIBID_MENDPANELib, 1, 0, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(m_library.Unregister(), E_FAIL);
    for (const ClassInfo& c : EditionClasses()) {
        EXPECT_TRUE(KeyExists(InprocKey(c))) << c.name;
        EXPECT_EQ(ReadDword(InprocKey(c), L"RefCount"), 1u) << c.name;
    }
}

TEST_F(CountedRegistration, AClassThatCannotBeUnregisteredIsReported)
{
    const std::vector<ClassInfo> classes = EditionClasses();
    // Breaks the first, third and last class in turn; classes[2] requires EditionClasses to have
    // at least three entries.
    for (size_t broken : {size_t{0}, size_t{2}, classes.size() - 1}) {
        SCOPED_TRACE(classes[broken].name);
        ASSERT_EQ(m_library.Register(), S_OK);
        // Deleting one class's InprocServer32 also deletes its count, so Unregister has nothing to
        // decrement for that class.
        ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, InprocKey(classes[broken]).c_str()), ERROR_SUCCESS);

        EXPECT_EQ(m_library.Unregister(), E_FAIL);
        // Classes before the broken one are already removed, while those after it keep a count of
        // 1. So unregistration walks EditionClasses in order and stops at the first failure.
        for (size_t i = 0; i < classes.size(); ++i) {
            if (i < broken) {
                EXPECT_FALSE(KeyExists(ClassKey(classes[i]))) << classes[i].name << " came before and went";
            } else if (i > broken) {
                EXPECT_EQ(ReadDword(InprocKey(classes[i]), L"RefCount"), 1u) << classes[i].name << " stays as it was";
            }
        }
        EXPECT_TRUE(KeyExists(ClassKey(classes[broken])));
        EXPECT_FALSE(KeyExists(kTypeLibKey)) << "its last count went, so the type library goes";

        // Leave a clean registry for the next case.
        for (const ClassInfo& c : classes) {
            // Results are unchecked because earlier classes are already gone. These calls only
            // clear what remains.
            RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(c).c_str());
            RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"Orrin.") + c.name).c_str());
            RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"Orrin.") + c.name + L".1").c_str());
        }
    }
}

// An uninstaller unregisters the library by its full path from a folder of its own: neither the
// program's folder nor the current folder holds the library, so its bare registered name is found nowhere.
TEST_F(CountedRegistration, UnregisteringByFullPathFromAnotherFolderLeavesNoKey)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id in the folder name keeps concurrent runs from sharing a folder.
    const std::wstring folder = std::wstring(temp) + L"mendpane_unregister_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    // Under a name of its own, so the copy beside this program cannot stand in for it.
    const std::wstring copy = folder + L"\\MendpaneElsewhere.dll";
    ASSERT_TRUE(CopyFileW(m_library.Path().c_str(), copy.c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder becomes the temp folder, which holds the new subfolder but neither
    // library file.
    ASSERT_TRUE(SetCurrentDirectoryW(temp));
    {
        // The inner scope ends this Library before DeleteFileW and RemoveDirectoryW run.
        Library elsewhere(copy.c_str());
        ASSERT_NE(elsewhere.module, nullptr);
        ASSERT_EQ(elsewhere.Register(), S_OK);
        ASSERT_EQ(elsewhere.Register(), S_OK);
        // The registered name is the copy's own file name, which shows that this registration came
        // from the copy.
        EXPECT_EQ(ReadString(kTypeLibCountKey), L"MendpaneElsewhere.dll");
        // The IRecoveryDlg interface key comes from registering the type library, so its removal
        // shows the library itself was unregistered.
        const std::wstring dispatchKey = L"Interface\\" + GuidText(IID_IRecoveryDlg);
        EXPECT_TRUE(KeyExists(dispatchKey));

        EXPECT_EQ(elsewhere.Unregister(), S_FALSE);
        ExpectRegistered();
        EXPECT_EQ(elsewhere.Unregister(), S_OK);
        ExpectNothingLeft();
        EXPECT_FALSE(KeyExists(dispatchKey)) << "the type library's interfaces go with it";
        // Once everything is gone, a further unregistration finds nothing to remove and adds nothing.
        EXPECT_EQ(elsewhere.Unregister(), E_FAIL);
        ExpectNothingLeft();
    }
    // Restores the previous folder before cleanup, so later tests see the usual current folder.
    SetCurrentDirectoryW(previous);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The helpers on their own, on a key of their own.
class CountKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key sits inside the scratch root, which m_root sets up during construction, before
        // SetUp runs.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ProbeCount", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(m_key); }

    ScratchClassesRoot m_root;
    HKEY m_key = nullptr;
};

TEST_F(CountKey, AdjustRegistrationCount)
{
    const wchar_t text[] = L"3";
    const WORD two = 2;
    // The rows show how counts are read. A missing, zero, string or two-byte value counts as none,
    // and going up writes 1 as a REG_DWORD. Going down from 1 deletes the value. Going down from
    // none returns 0 and leaves a zero or a string as it was.
    struct Case {
        const char* name;
        DWORD type; // REG_NONE: no value
        DWORD stored;
        DWORD size;
        bool up;
        DWORD result;
        DWORD typeAfter; // REG_NONE: the value is gone
        DWORD after;     // the REG_DWORD left
    } cases[] = {
        {"missing up", REG_NONE, 0, 0, true, 1, REG_DWORD, 1},
        {"missing down", REG_NONE, 0, 0, false, 0, REG_NONE, 0},
        {"zero up", REG_DWORD, 0, 4, true, 1, REG_DWORD, 1},
        {"zero down", REG_DWORD, 0, 4, false, 0, REG_DWORD, 0},
        {"one down", REG_DWORD, 1, 4, false, 0, REG_NONE, 0},
        {"two down", REG_DWORD, 2, 4, false, 1, REG_DWORD, 1},
        {"five up", REG_DWORD, 5, 4, true, 6, REG_DWORD, 6},
        {"string up", REG_SZ, 0, 0, true, 1, REG_DWORD, 1},
        {"string down", REG_SZ, 0, 0, false, 0, REG_SZ, 0},
        {"two-byte dword up", REG_DWORD, two, sizeof(two), true, 1, REG_DWORD, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps one case's count from carrying into the next.
        RegDeleteValueW(m_key, L"RefCount");
        // REG_SZ rows ignore stored and size and write the text "3". A result of 1 going up shows
        // that text is not read as a count.
        if (c.type == REG_SZ)
            RegSetValueExW(m_key, L"RefCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
        else if (c.type != REG_NONE)
            RegSetValueExW(m_key, L"RefCount", 0, c.type, reinterpret_cast<const BYTE*>(&c.stored), c.size);
        // The return value is the count after the change; 0 when nothing is left.
        EXPECT_EQ(AdjustRegistrationCount(m_key, c.up), c.result);
        if (c.typeAfter == REG_NONE)
            EXPECT_FALSE(ValueExists(L"ProbeCount", L"RefCount"));
        else if (c.typeAfter == REG_SZ)
            EXPECT_EQ(ReadString(L"ProbeCount", L"RefCount"), text) << "an unreadable count is left alone";
        else
            EXPECT_EQ(ReadDword(L"ProbeCount", L"RefCount"), c.after);
    }
}

TEST_F(CountKey, OpenClsidSubKey)
{
    const CLSID clsid = CLSID_RecoveryDlg;
    const std::wstring path = L"CLSID\\" + GuidText(clsid) + L"\\InprocServer32";
    // Before the key exists the helper returns null and does not create it.
    EXPECT_EQ(OpenClsidSubKey(clsid, L"InprocServer32"), nullptr) << "missing key";
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    HKEY opened = OpenClsidSubKey(clsid, L"InprocServer32");
    ASSERT_NE(opened, nullptr);
    // Opened with full access: the count can be written through it.
    EXPECT_EQ(AdjustRegistrationCount(opened, true), 1u);
    RegCloseKey(opened);
    // A null subkey name and an absent subkey both give null.
    EXPECT_EQ(OpenClsidSubKey(clsid, nullptr), nullptr);
    EXPECT_EQ(OpenClsidSubKey(clsid, L"NoSuchKey"), nullptr);
}

TEST(RegistrationNames, TypeLibCountKeyName)
{
    struct Case {
        WORD major, minor;
        LCID lcid;
        const wchar_t* expected;
    } cases[] = {
        {1, 0, 0, L"TypeLib\\{D44EE04A-373F-47A0-A525-38CF33B032B9}\\1.0\\0\\win64"},
        {2, 10, 0x409, L"TypeLib\\{D44EE04A-373F-47A0-A525-38CF33B032B9}\\2.10\\1033\\win64"},
    };
    for (const Case& c : cases) {
        // Only the guid, version and lcid shape the name. The version prints as major.minor in
        // decimal and the lcid in decimal, so 0x409 becomes 1033.
        TLIBATTR attr{};
        attr.guid = LIBID_MENDPANELib;
        attr.wMajorVerNum = c.major;
        attr.wMinorVerNum = c.minor;
        attr.lcid = c.lcid;
        wchar_t name[128];
        ASSERT_TRUE(TypeLibCountKeyName(attr, name, std::size(name)));
        EXPECT_STREQ(name, c.expected);
    }
    // A zeroed attr still yields "TypeLib\" plus a 38-character GUID, more than 20 characters. The
    // call must fail and still leave the last element as a terminator.
    TLIBATTR attr{};
    wchar_t tiny[20];
    EXPECT_FALSE(TypeLibCountKeyName(attr, tiny, std::size(tiny))) << "a name that does not fit is refused";
    EXPECT_EQ(tiny[std::size(tiny) - 1], L'\0');
}

TEST(RegistrationNames, GetModuleFileNameOnly)
{
    Library library;
    ASSERT_NE(library.module, nullptr);
    wchar_t name[MAX_PATH];
    // The result must be the bare file name, with no folder part.
    GetModuleFileNameOnly(library.module, name);
    EXPECT_STREQ(name, MENDPANE_DLL);

    // A library in a folder whose path is longer than MAX_PATH still gives its whole name.
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring folder = std::wstring(L"\\\\?\\") + temp + L"mendpane-long-" + std::to_wstring(GetCurrentProcessId());
    std::wstring deep = folder;
    CreateDirectoryW(deep.c_str(), nullptr);
    for (int i = 0; i < 6; ++i) {
        deep += L"\\" + std::wstring(50, wchar_t(L'a' + i));
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    const std::wstring copy = deep + L"\\" + MENDPANE_DLL;
    ASSERT_TRUE(CopyFileW(library.Path().c_str(), copy.c_str(), FALSE));
    // DONT_RESOLVE_DLL_REFERENCES maps the copy without running its entry point or loading its
    // imports.
    HMODULE distant = LoadLibraryExW(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(distant, nullptr);
    // Confirms the module path really exceeds MAX_PATH; otherwise this case would only repeat the
    // first one.
    ASSERT_GT(fw::ModuleFileName(distant).size(), size_t{MAX_PATH});
    GetModuleFileNameOnly(distant, name);
    EXPECT_STREQ(name, MENDPANE_DLL);
    FreeLibrary(distant);
    DeleteFileW(copy.c_str());
    // Removes the nested folders deepest first, cutting one segment per pass until only the top
    // folder is left.
    for (std::wstring d = deep; d.size() > folder.size(); d = d.substr(0, d.rfind(L'\\'))) RemoveDirectoryW(d.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace
