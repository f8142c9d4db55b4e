#include "func_support.h"

#include "subsystems/wizard_function_ids.h"
#include "subsystems/wizard_ids.h"
#include "ui/CString.h"

namespace functest {

using namespace std::chrono_literals;

// Every line ends in CR LF, and WriteLibrary writes these narrow bytes as they are. CloseDialog
// and Commented take the pop-up trigger's one Object and KillApp the crash trigger's two
// parameters. The commas in Commented's trailing comment must not count as parameters, and Helper
// is a Sub.
const char kLibraryText[] =
    "' Recovery helpers\r\n"
    "Function CloseDialog(Object)\r\n"
    "    Object.Close\r\n"
    "End Function\r\n"
    "\r\n"
    "Function Report(Object, Method, Arguments, retVal)\r\n"
    "End Function\r\n"
    "\r\n"
    "Function KillApp(ProcessName, ProcessID)\r\n"
    "End Function\r\n"
    "\r\n"
    "Function NoArguments()\r\n"
    "End Function\r\n"
    "\r\n"
    "Function Commented(Object) ' closes, then waits, then checks\r\n"
    "End Function\r\n"
    "\r\n"
    "Sub Helper(Object)\r\n"
    "End Sub\r\n";

// Pages are added in the array's order. The loop then activates the page whose template id equals
// firstPage; when no id matches, the sheet is left on its default page.
FuncSheet::FuncSheet(int firstPage) : sheet(IDS_WIZ_CAPTION, nullptr, 0)
{
    WizardPPBase* all[] = {&list, &choice, &func, &flow, &description, &summary};
    for (WizardPPBase* page : all) sheet.AddPage(page);
    // Indexing all by the sheet's page index works only because page i of the sheet was added from
    // all[i].
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (static_cast<CPropertyPage*>(all[i])->GetTemplateId() == static_cast<UINT>(firstPage)) sheet.SetActivePage(i);
}

void FunctionTest::SetUp()
{
    opstest::StandinTest::SetUp();
    // When the base set-up has failed fatally, registryPath_ stays empty, and TearDown then
    // deletes nothing.
    if (HasFatalFailure()) return;
    // The process id in the key name gives each test process its own key.
    registryPath_ = L"Software\\HostStandins\\FunctionPageTest" + std::to_wstring(::GetCurrentProcessId());
    Answer(L"TestOptions.RegistryPath", CComVariant(registryPath_.c_str()));
    HKEY key = nullptr;
    // The handle is needed only to create the ReplayRecovery subkey, so it is closed at once.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, (registryPath_ + L"\\ReplayRecovery").c_str(), 0, nullptr,
                                               0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ::RegCloseKey(key);
}

void FunctionTest::TearDown()
{
    // A test skipped or failed before its set-up named the key has none: an empty name would be the whole of
    // HKEY_CURRENT_USER.
    if (!registryPath_.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, registryPath_.c_str());
    opstest::StandinTest::TearDown();
}

void FunctionTest::Prepare(FuncSheet& ops, long triggerType)
{
    ops.sheet.SetRack(rack_);
    ops.sheet.m_repository = repository_;
    ops.sheet.m_trigger = NewTrigger(triggerType);
}

// Returns the value of DoModal; the thirty-second limit is passed to drv::Drive together with the
// script.
INT_PTR FunctionTest::Run(FuncSheet& ops, std::function<void(drv::Ui&)> script)
{
    return drv::Drive([&] { return ops.sheet.DoModal(); }, std::move(script), 30s);
}

std::wstring FunctionTest::WriteLibrary(const wchar_t* name, const char* text)
{
    const std::wstring path = folder_.File(name);
    // CREATE_ALWAYS replaces a library left by an earlier call. Share mode 0 keeps other openers
    // out until the handle is closed.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    ::CloseHandle(file);
    return path;
}

// Reads in 4096-byte chunks until ReadFile fails or returns zero bytes, which is end of file. A
// file that cannot be opened gives the same empty result as an empty file.
std::string ReadFile(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

std::wstring FunctionTest::LockOwner(const std::wstring& path)
{
    CComBSTR user;
    script_->GetLockOwner(CComBSTR(path.c_str()), &user);
    // A null BSTR, meaning no owner was reported, becomes an empty string. The HRESULT of
    // GetLockOwner is not checked.
    return user.m_str ? user.m_str : L"";
}

namespace {
// The n-th quoted text of a call log line ("" when there is none).
std::wstring QuotedText(const std::wstring& line, int n)
{
    // Example: for the line Open("C:\a.vbs", "x") with n = 1, the first pass skips past "C:\a.vbs"
    // and the second pass returns x. An opening quote with no closing quote gives "".
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        const size_t open = line.find(L'"', at);
        if (open == std::wstring::npos) return L"";
        const size_t close = line.find(L'"', open + 1);
        if (close == std::wstring::npos) return L"";
        if (i == n) return line.substr(open + 1, close - open - 1);
        at = close + 1;
    }
    return L"";
}
} // namespace

std::vector<std::wstring> FunctionTest::HostBoxes()
{
    std::vector<std::wstring> texts;
    // ShowMessageBox(0, "text", 0x..., ...): the text may hold quotes itself, so it ends at the type's quote.
    for (const std::wstring& line : Calls(L"HostApplication.ShowMessageBox")) {
        // Example: for ShowMessageBox(0, "say "hi"", 0x40) the first quote and the last ", 0x give
        // say "hi". A line that does not match still adds "", so the result has one entry per
        // call.
        const size_t open = line.find(L'"');
        const size_t close = line.rfind(L"\", 0x");
        texts.push_back(open == std::wstring::npos || close == std::wstring::npos || close <= open
                            ? L""
                            : line.substr(open + 1, close - open - 1));
    }
    return texts;
}

size_t FunctionTest::OpenCalls(const std::wstring& path)
{
    size_t count = 0;
    for (const std::wstring& line : Calls(L"LibraryLockService.OpenLibrary"))
        if (_wcsicmp(QuotedText(line, 0).c_str(), path.c_str()) == 0) ++count;
    return count;
}

std::wstring FunctionTest::StoredRecentList()
{
    wchar_t value[2048] = L"";
    // RegGetValueW takes its size in bytes, not in characters.
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, (registryPath_ + L"\\ReplayRecovery").c_str(), L"RecoveryFuncLibMRU", RRF_RT_REG_SZ,
                       nullptr, value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

void FunctionTest::StoreRecentList(const wchar_t* value)
{
    // The size passed counts the terminating null and is given in bytes.
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetKeyValueW(HKEY_CURRENT_USER, (registryPath_ + L"\\ReplayRecovery").c_str(), L"RecoveryFuncLibMRU", REG_SZ,
                                value, static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))));
}

std::wstring FunctionTest::LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.str();
}

std::wstring FunctionTest::Format(UINT id, const std::wstring& a, const std::wstring& b, const std::wstring& c)
{
    CString text;
    // All three strings are always passed; the loaded format uses only as many of them as it
    // names.
    text.Format(LoadText(id).c_str(), a.c_str(), b.c_str(), c.c_str());
    return text.str();
}

HWND FunctionTest::WaitPage(drv::Ui& ui, HWND sheet, int page)
{
    HWND shown = ui.WaitPage(sheet, page);
    ui.Settle();
    return shown;
}

HWND FunctionTest::Next(drv::Ui& ui, HWND sheet, int expected)
{
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    return WaitPage(ui, sheet, expected);
}

void FunctionTest::OpenByEnter(drv::Ui& ui, HWND page, const std::wstring& path)
{
    ui.Type(page, IDC_WIZ_FUNC_LIBRARY, path);
    // Enter is sent to the library item's child window of class Edit, not to the item itself.
    HWND edit = ::FindWindowExW(ui.Item(page, IDC_WIZ_FUNC_LIBRARY), nullptr, L"Edit", nullptr);
    ui.PressKey(edit, VK_RETURN);
}

FunctionCall ReadCall(IRecoveryAction* action)
{
    FunctionCall call;
    CComQIPtr<IFunctionCallRecoveryAction> function(action);
    // An action that is not a function call gives both fields empty. Null BSTRs also become empty
    // strings.
    if (!function) return call;
    CComBSTR name, library;
    function->get_FunctionName(&name);
    function->get_Library(&library);
    call.function = name.m_str ? name.m_str : L"";
    call.library = library.m_str ? library.m_str : L"";
    return call;
}

} // namespace functest
