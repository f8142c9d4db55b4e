/*
 * Supports the process page tests. RunningHelpers copies the helper program into the temp folder
 * under a name unique to this process and object, then starts the requested number of copies. It
 * polls CountRunning until the snapshot shows all of them, and its destructor ends each copy and
 * deletes the file. The other functions drive the names list and its in-place editor through
 * drv::Ui, settling after steps that post further messages.
 */
#include "process_support.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <chrono>
#include <thread>

#include "subsystems/wizard_processes_ids.h"

namespace proctest {

namespace {

// Keeps this executable's path up to and including its last backslash, so C:\bin\tests.exe gives
// C:\bin\process_helper.exe; with no backslash, npos + 1 wraps to 0 and only the bare name is
// left.
std::wstring HelperProgram()
{
    wchar_t self[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + L"process_helper.exe";
}

} // namespace

int CountRunning(const std::wstring& name)
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot counts as zero, so the constructor's polling leaves Started false.
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        const wchar_t* exe = entry.szExeFile;
        // Only the part after a final backslash is compared, in case the entry holds a path.
        if (const wchar_t* slash = wcsrchr(exe, L'\\')) exe = slash + 1;
        if (_wcsicmp(exe, name.c_str()) == 0) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

RunningHelpers::RunningHelpers(int count)
{
    static int serial = 0;
    // The process id keeps names apart across test processes and the serial across objects, e.g.
    // id 123 and the second object give ..._123_2.exe.
    name_ = L"mendpane_proc_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++serial) + L".exe";
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name_;
    // If the copy fails, no process starts and Started stays false; path_ is already set, so the
    // destructor still tries the delete.
    if (!::CopyFileW(HelperProgram().c_str(), path_.c_str(), FALSE)) return;
    for (int i = 0; i < count; ++i) {
        std::wstring command = L"\"" + path_ + L"\" 120";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // A failed start returns with the copies started so far kept in processes_, so the
        // destructor still ends them.
        if (!::CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &info))
            return;
        ::CloseHandle(info.hThread);
        processes_.push_back(info.hProcess);
    }
    // A started process shows in the snapshot once it runs.
    for (int tries = 0; tries < 500 && !started_; ++tries) {
        // Up to 500 tries 20 ms apart, about ten seconds in all; the exact count works because no
        // other process carries this name.
        started_ = CountRunning(name_) == count;
        if (!started_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

RunningHelpers::~RunningHelpers()
{
    // Each copy is waited on after termination because the file of a running image cannot be
    // deleted.
    for (HANDLE process : processes_) {
        ::TerminateProcess(process, 0);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
}

std::vector<std::wstring> ListBoxItems(drv::Ui& ui, HWND dialog, int id)
{
    HWND list = ui.Item(dialog, id);
    std::vector<std::wstring> items;
    const auto count = static_cast<int>(ui.Send(list, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<int>(ui.Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(i)));
        if (length < 0) continue;
        // One extra character for the terminating null that LB_GETTEXT writes, trimmed off
        // afterwards; a negative length (LB_ERR) skips the item.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ui.Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

std::vector<std::wstring> NameRows(drv::Ui& ui, HWND page)
{
    std::vector<std::wstring> names;
    for (const auto& row : ui.ListRows(page, IDC_WIZ_PROCESS_NAMES)) names.push_back(row.empty() ? L"" : row[0]);
    return names;
}

HWND NameEditor(drv::Ui& ui, HWND page)
{
    return reinterpret_cast<HWND>(ui.Send(ui.Item(page, IDC_WIZ_PROCESS_NAMES), LVM_GETEDITCONTROL));
}

void TypeInEditor(drv::Ui& ui, HWND page, const std::wstring& text)
{
    HWND editor = NameEditor(ui, page);
    if (!editor) throw drv::DriverError("no row is being edited");
    ui.Send(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EndEditor(drv::Ui& ui, HWND page, UINT key)
{
    HWND editor = NameEditor(ui, page);
    if (!editor) throw drv::DriverError("no row is being edited");
    ui.PressKey(editor, key);
    // The key ends the edit, the page finishes it with a message it posts to itself, and that may post the
    // wizard buttons to the sheet: one settling for each of these steps.
    ui.Settle();
    ui.Settle();
}

void SelectOnlyRow(drv::Ui& ui, HWND page, int row)
{
    HWND list = ui.Item(page, IDC_WIZ_PROCESS_NAMES);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    // Index -1 applies the state to every item, so a zero state under the selected mask clears all
    // selections before the one row is selected.
    ui.Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    ui.SelectListRow(page, IDC_WIZ_PROCESS_NAMES, row);
}

void AddTypedName(drv::Ui& ui, HWND page, const std::wstring& text)
{
    ui.Click(page, IDC_WIZ_NEW_PROCESS);
    TypeInEditor(ui, page, text);
    EndEditor(ui, page, VK_RETURN);
}

void PressAltKey(drv::Ui& ui, HWND target, UINT virtualKey)
{
    // Bit 29 of a system key message: Alt is down.
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    // The key-up also sets bit 30 (the key was down) and bit 31 (it is being released).
    if (!::PostMessageW(target, WM_SYSKEYDOWN, virtualKey, 1 | scan | (1LL << 29)) ||
        !::PostMessageW(target, WM_SYSKEYUP, virtualKey, 1 | scan | (1LL << 29) | (1LL << 30) | (1LL << 31)))
        throw drv::DriverError("the window for Alt is gone");
    // The loop translates the key into its system character, which the sheet takes as a mnemonic.
    ui.Settle();
    ui.Settle();
}

} // namespace proctest
