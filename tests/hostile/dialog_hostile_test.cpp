// The manager and the add dialog on hostile input: recent-file registry values of every type and length,
// recent-file settings values of the wrong type, paths at and beyond the length limits, and host components
// that fail each call of a clean opening in turn.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "dialog_support.h"
#include "hostile_support.h"
#include "management/RecDlg.h"
#include "subsystems/wizard_ids.h"

namespace {

using namespace mgrtest;
using hostile::Narrow;

const wchar_t kManagerCaption[] = L"Recovery Scenario Manager";
const wchar_t kAddCaption[] = L"Add Recovery Scenario";

// Copies the UTF-16 bytes of text into a zero-filled buffer of exactly byteCount bytes: a smaller
// count cuts the text off, a larger one pads it with zeros. For example, "ab" with 6 bytes gives
// 'a', 'b' and one zero terminator, and with 4 bytes gives no terminator.
std::vector<BYTE> Bytes(const std::wstring& text, size_t byteCount)
{
    std::vector<BYTE> bytes(byteCount, 0);
    std::memcpy(bytes.data(), text.data(), std::min(byteCount, text.size() * sizeof(wchar_t)));
    return bytes;
}

// A long text of paths joined by ";".
std::wstring Paths(size_t count, size_t length)
{
    // Each entry starts as "C:\r<i>\", is padded with 'x' to length - 4 characters and then gets
    // ".wkz", so it is exactly length characters long. Paths(9, 5000) is therefore 9 * 5000 + 8
    // separators = 45,008 characters.
    std::wstring joined;
    for (size_t i = 0; i < count; ++i) {
        std::wstring path = L"C:\\r" + std::to_wstring(i) + L"\\";
        while (path.size() < length - 4) path += L'x';
        if (!joined.empty()) joined += L';';
        joined += path + L".wkz";
    }
    return joined;
}

// Splits at ";" and drops empty pieces, so "a;;b" gives {a, b} and ";;;;" gives nothing.
std::vector<std::wstring> Split(const std::wstring& joined)
{
    std::vector<std::wstring> parts;
    size_t at = 0;
    // The "<=" lets the piece after the last separator be taken, and setting at to end + 1 steps
    // past each separator. Once at passes the end the loop stops.
    while (at <= joined.size()) {
        size_t end = joined.find(L';', at);
        if (end == std::wstring::npos) end = joined.size();
        if (end > at) parts.push_back(joined.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// Helpers that store hostile values where the dialogs read them, and that drain the host's message
// boxes between openings.
class HostileDialogs : public ManagementTest {
protected:
    // Writes the recent-files value with the given raw type and bytes under RecentKey(). Empty
    // data is passed as a null pointer with size 0, which stores a value of zero bytes. A failed
    // ASSERT returns only from this helper.
    void SetRecentValue(DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, RecentKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, L"RecoverySettingsMRU", 0, type, data.empty() ? nullptr : data.data(),
                                                   static_cast<DWORD>(data.size())));
        ::RegCloseKey(key);
    }
    // The host message boxes shown since the last call (answered with their default button).
    std::vector<std::wstring> TakeHostBoxes()
    {
        // Drains the message boxes the host recorded, so the next opening starts with none. A
        // failed call or a null array gives an empty list.
        std::vector<std::wstring> texts;
        SAFEARRAY* array = nullptr;
        if (FAILED(script_->TakeUnexpectedMessageBoxes(&array)) || !array) return texts;
        // high starts at -1 so that, if the bound queries leave the values unchanged, the loop
        // runs zero times.
        LONG low = 0, high = -1;
        ::SafeArrayGetLBound(array, 1, &low);
        ::SafeArrayGetUBound(array, 1, &high);
        for (LONG i = low; i <= high; ++i) {
            CComBSTR text;
            ::SafeArrayGetElement(array, &i, &text);
            // A null BSTR element is kept as an empty string, so the count still matches the boxes
            // shown.
            texts.emplace_back(text.m_str ? text.m_str : L"");
        }
        ::SafeArrayDestroy(array);
        return texts;
    }
    // Walks rack_ to the "TestOptions" object, then to its "ReplayRecovery" item, and stores value
    // under key there.
    void PutSetting(const wchar_t* key, const VARIANT& value)
    {
        CComPtr<IUnknown> unknown;
        ASSERT_EQ(S_OK, rack_->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown));
        CComQIPtr<ITestOptions> options(unknown.p);
        CComVariant name(L"ReplayRecovery"), item;
        ASSERT_EQ(S_OK, options->GetItem(&name, &item));
        CComQIPtr<ITestOptions> replay(item.pdispVal);
        // SetValue takes a non-const VARIANT pointer, so a plain copy of the struct is passed and
        // the caller's value is left as it is.
        VARIANT copy = value;
        ASSERT_EQ(S_OK, replay->SetValue(CComBSTR(L""), CComBSTR(key), &copy, 1, 0, 0, 3, 0)) << Narrow(key);
    }
};

// ---- recent-file registry values ---------------------------------------------------------------------------

TEST_F(HostileDialogs, AddDialogRecentFilesOfEveryRegistryTypeAndLength)
{
    // Two short sample paths; the cases below join them with ";" or with an inner terminator to
    // test how the recent list is split.
    const std::wstring a = L"C:\\r\\a.wkz", b = L"C:\\r\\b.wkz";
    // One 300-character entry, longer than MAX_PATH (260), which the "longer than MAX_PATH" case
    // expects to be shown in full.
    const std::wstring longPath = Paths(1, 300);
    const std::wstring many = Paths(9, 5000); // 45,000 characters, more entries than the box keeps
    // Values of the numeric registry types; the dword and qword cases expect nothing from them in
    // the box.
    const uint64_t qword = 0x0041003B00420043ull;
    const DWORD dword = 0x00410042;
    // 777 patterned bytes, an odd count that cannot be read as whole wide characters; the "binary"
    // case expects an empty box.
    std::vector<BYTE> binary(777);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>((i * 37) ^ 0x5A);
    const std::wstring pair = a + L";" + b;
    // The "very long" case expects only the first four of the nine entries in the box.
    const std::vector<std::wstring> all = Split(many);
    const std::vector<std::wstring> firstFour(all.begin(), all.begin() + 4);
    // Each case holds the raw registry type and bytes to store, and the combo items expected from
    // them; the first expected item is also the expected edit text.
    const struct {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"text", REG_SZ, Bytes(pair, (pair.size() + 1) * 2), {a, b}},
        {"no bytes", REG_SZ, {}, {}},
        {"only a terminator", REG_SZ, Bytes(L"", 2), {}},
        {"unterminated", REG_SZ, Bytes(pair, pair.size() * 2), {a, b}},
        {"odd byte count", REG_SZ, Bytes(pair, pair.size() * 2 + 1), {a, b}},
        {"one odd byte", REG_SZ, {0x41}, {}},
        {"separators only", REG_SZ, Bytes(L";;;;", 10), {}},
        {"unbalanced quote", REG_SZ, Bytes(L"\"C:\\q;" + a, (a.size() + 7) * 2), {L"\"C:\\q", a}},
        {"inner terminator", REG_SZ, Bytes(a + std::wstring(1, L'\0') + b, (a.size() + b.size() + 2) * 2), {a}},
        {"longer than MAX_PATH", REG_SZ, Bytes(longPath, (longPath.size() + 1) * 2), {longPath}},
        {"very long", REG_SZ, Bytes(many, (many.size() + 1) * 2), firstFour},
        {"expandable", REG_EXPAND_SZ, Bytes(L"%TEMP%\\x.wkz", 26), {L"%TEMP%\\x.wkz"}},
        {"multi-string", REG_MULTI_SZ, Bytes(a + std::wstring(1, L'\0') + b, (a.size() + b.size() + 3) * 2), {}},
        {"binary", REG_BINARY, binary, {}},
        {"dword", REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&dword), reinterpret_cast<const BYTE*>(&dword) + 4), {}},
        {"qword", REG_QWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&qword), reinterpret_cast<const BYTE*>(&qword) + 8), {}},
        {"none, empty", REG_NONE, {}, {}},
        {"none, bytes", REG_NONE, Bytes(pair, pair.size() * 2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The value is written before each new dialog, so every case starts from its own registry
        // contents.
        SetRecentValue(c.type, c.data);
        CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
        ASSERT_TRUE(dialog);
        std::vector<std::wstring> items;
        std::wstring shown;
        // The callback drives the open dialog. Cancel ends it, and the dialog then answers
        // S_FALSE.
        HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
            ui.Settle();
            items = ui.ComboItems(d, IDC_ADD_RECENT);
            shown = ui.Text(d, IDC_ADD_RECENT);
            ui.Click(d, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(c.shown, items);
        // The edit part of the combo shows the first item, or nothing when the list is empty.
        EXPECT_EQ(c.shown.empty() ? L"" : c.shown[0], shown);
        // Closing writes the list back as text: what was shown, nothing else.
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, RecentKey().c_str(), 0, KEY_READ, &key));
        DWORD type = 0, size = 0;
        EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExW(key, L"RecoverySettingsMRU", nullptr, &type, nullptr, &size));
        // Sized size / 2 + 1 and zero-filled, so the read-back text is terminated even when the
        // stored bytes have no terminator. For example, 22 bytes give 12 wide characters, the last
        // one a zero.
        std::vector<wchar_t> stored(size / 2 + 1, L'\0');
        ::RegQueryValueExW(key, L"RecoverySettingsMRU", nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size);
        ::RegCloseKey(key);
        // Whatever type was stored before, closing leaves a REG_SZ value.
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        std::wstring joined;
        // The expected stored text is the shown items joined by ";", or empty when nothing was
        // shown.
        for (const std::wstring& item : c.shown) joined += (joined.empty() ? L"" : L";") + item;
        // Only exception: the item with a stray quote is written back wrapped in quotes, with its
        // own quote doubled.
        if (c.type == REG_SZ && std::string(c.what) == "unbalanced quote") joined = L"\"\"\"C:\\q\";" + a;
        EXPECT_EQ(joined, std::wstring(stored.data()));
    }
}

// ---- the manager's recent files in the test settings ------------------------------------------------------

TEST_F(HostileDialogs, ManagerRecentFilesOfTheWrongTypeOrHostileText)
{
    // Setting values of the wrong types, plus text of 2 paths of 300 characters each and of 6
    // paths of 32,767 characters each (196,607 in all).
    CComVariant empty, null, number(42L), text(Paths(2, 300).c_str()), huge(Paths(6, 32767).c_str());
    null.vt = VT_NULL;
    CComVariant array;
    array.vt = VT_ARRAY | VT_BSTR;
    // A two-element BSTR vector; its elements are left null.
    array.parray = ::SafeArrayCreateVector(VT_BSTR, 0, 2);
    CComVariant object;
    object.vt = VT_DISPATCH;
    {
        CComPtr<IUnknown> unknown;
        rack_->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown);
        unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object.pdispVal));
    }
    const std::vector<std::wstring> two = Split(Paths(2, 300));
    // Only four of the six huge paths are expected on the Open button's menu.
    const std::vector<std::wstring> fourHuge = [] {
        auto all = Split(Paths(6, 32767));
        return std::vector<std::wstring>(all.begin(), all.begin() + 4);
    }();
    const struct {
        const char* what;
        const VARIANT* value;
        std::vector<std::wstring> recent;
    } cases[] = {
        {"empty", &empty, {}},           {"null", &null, {}},          {"number", &number, {}},
        {"array", &array, {}},           {"object", &object, {}},      {"long paths", &text, two},
        {"huge paths", &huge, fourHuge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the manager is created, so the manager reads it while opening.
        PutSetting(L"RecoveryManagerMRU", *c.value);
        CComPtr<IRecoveryDlg> manager = NewManager();
        ASSERT_TRUE(manager);
        std::vector<std::wstring> recent;
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            // "<Untitled>" shows that no file was opened from the hostile recent list.
            ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "file text");
            // Without recent files the Open button has no menu.
            if (!c.recent.empty())
                for (const MenuItem& item : MenuItems(ui, d, IDC_MGR_OPEN)) recent.push_back(item.text);
            ui.Click(d, IDC_MGR_CLOSE);
        });
        EXPECT_EQ(S_OK, hr);
        // The menu shows the paths (read back as far as the reading's buffer goes).
        EXPECT_EQ(c.recent.size(), recent.size());
        for (size_t i = 0; i < std::min(c.recent.size(), recent.size()); ++i)
            EXPECT_EQ(c.recent[i].substr(0, MAX_PATH - 1), recent[i]) << i;
        // Closing writes the recent files back as text.
        std::wstring joined;
        for (const std::wstring& path : c.recent) joined += (joined.empty() ? L"" : L";") + path;
        // What is written back is the full paths, not the menu's cut-off text; for the wrong-type
        // cases it is empty text.
        EXPECT_EQ(joined, Setting(L"RecoveryManagerMRU"));
    }
}

// A scenario the wizard made for the current test and the defaults, saved while those lists hold values of the
// wrong type: the manager says the association failed and leaves the values as they were.
TEST_F(HostileDialogs, WizardAssociationsOverListsOfTheWrongType)
{
    // The list for the current test has a different settings key in edition 8.
    const wchar_t* current = edition::kIs8 ? L"RecoveryScenarios" : L"RunTimeRecoveryScenarios";
    CComVariant number(5L), null;
    null.vt = VT_NULL;
    // One pass with a VT_I4 number and one with VT_NULL; each value goes into both lists.
    for (const VARIANT* value : {static_cast<const VARIANT*>(&number), static_cast<const VARIANT*>(&null)}) {
        SCOPED_TRACE(value->vt);
        PutSetting(current, *value);
        PutSetting(L"RecoveryDefScenarios", *value);
        // A separate file per pass, named by the variant type: "typed3.wkz" for VT_I4 and
        // "typed1.wkz" for VT_NULL.
        const std::wstring path = folder_ / (L"typed" + std::to_wstring(value->vt) + L".wkz");
        // Queues the path the next file dialog returns, so Save on an untitled file goes to this
        // path.
        NextFileDialog(path.c_str());
        CComPtr<IRecoveryDlg> manager = NewManager();
        ASSERT_TRUE(manager);
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            WizardNewScenario(ui, d, L"Typed", true, true);
            ui.PostClick(d, IDC_MGR_SAVE);
            // The failure box is answered with OK before its text is checked.
            drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
            ui.Expect(box.text.find(L"could not be associated") != std::wstring::npos, "the failure is told");
            // The scenarios still wait for their association: Close asks, and No gives them up.
            ui.PostClick(d, IDC_MGR_CLOSE);
            ui.ExpectEq(AnswerBox(ui, IDNO).text, L"Do you want to save changes before closing?", "Close asks");
            ui.WaitGone(d);
        });
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ((std::vector<std::wstring>{L"Typed"}), NamesIn(path)) << "the file itself was saved";
        // Both lists are read back through the same options path that PutSetting uses, and must
        // keep the variant type stored before the save.
        for (const wchar_t* key : {current, L"RecoveryDefScenarios"}) {
            CComPtr<IUnknown> unknown;
            rack_->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown);
            CComQIPtr<ITestOptions> options(unknown.p);
            CComVariant name(L"ReplayRecovery"), item, stored;
            ASSERT_EQ(S_OK, options->GetItem(&name, &item));
            CComQIPtr<ITestOptions> replay(item.pdispVal);
            ASSERT_EQ(S_OK, replay->GetValue(CComBSTR(L""), CComBSTR(key), &stored, 0, 0));
            EXPECT_EQ(value->vt, stored.vt) << Narrow(key) << " kept";
        }
    }
}

// ---- paths at and beyond the length limits -----------------------------------------------------------------

TEST_F(HostileDialogs, AddDialogBrowsesToPathsAtAndBeyondTheLengthLimits)
{
    // Total lengths just below, at and above MAX_PATH (260), and 32,767, the longest
    // extended-length path.
    for (size_t length : {259u, 260u, 261u, 32767u}) {
        SCOPED_TRACE(length);
        std::wstring path = folder_ / L"";
        while (path.size() < length - 4) path += (path.size() % 50 == 49) ? L'\\' : L'd';
        path += L".wkz";
        CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
        ASSERT_TRUE(dialog);
        // The file dialog will hand back this path, which does not exist.
        NextFileDialog(path.c_str());
        std::vector<std::wstring> boxes;
        HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
            ui.Settle();
            ui.PostClick(d, IDC_ADD_BROWSE);
            // No such file: the dialog says so and shows no rows.
            drv::MessageBoxInfo box = ui.WaitMessageBox();
            boxes.push_back(box.text);
            ui.Answer(box, IDOK);
            ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 0, "no rows");
            ui.Expect(!ui.Enabled(d, IDOK), "nothing to confirm");
            ui.Click(d, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        ASSERT_EQ(1u, boxes.size());
        // Only the last 40 characters are searched for, since they hold the file's name and
        // ".wkz".
        EXPECT_NE(std::wstring::npos, boxes[0].find(path.substr(path.size() - 40))) << "the box names the file";
    }
}

TEST_F(HostileDialogs, SaveAsExtensionOfPathsAtAndBeyondTheLengthLimits)
{
    // Every prefix is tested at every length, from around MAX_PATH up to 100,000 characters.
    std::vector<std::wstring> prefixes = {L"C:\\t\\"};
#if MENDPANE_EDITION != 8
    prefixes.push_back(L"[PX];;");
#endif
    for (const std::wstring& prefix : prefixes)
        for (size_t length : {259u, 260u, 261u, 32767u, 100000u}) {
            std::wstring typed = prefix;
            while (typed.size() < length) typed += L'e';
            CComBSTR saved = RecDlg::WithDefaultExtension(typed.c_str());
            // A name without an extension gets ".wkz" appended, at any length.
            EXPECT_EQ(typed + L".wkz", std::wstring(saved.m_str)) << Narrow(prefix) << length;
            // A dot four from the end gives a three-letter extension such as "...e.eee", which
            // must be kept unchanged, with no ".wkz" added.
            typed[typed.size() - 4] = L'.';
            saved = RecDlg::WithDefaultExtension(typed.c_str());
            EXPECT_EQ(typed, std::wstring(saved.m_str)) << Narrow(prefix) << length;
        }
}

// Save As of a new file typed without an extension, at and beyond the length limits: the file is saved under
// the name with ".wkz", or the manager says it failed and keeps the changes; it never claims a save it did
// not make.
TEST_F(HostileDialogs, ManagerSaveAsPathsAtAndBeyondTheLengthLimits)
{
    // Lengths spread over 255, 256 and the MAX_PATH boundary, and up to 32,767; ".wkz" is added on
    // top of each.
    for (size_t length : {200u, 255u, 256u, 259u, 260u, 261u, 32767u}) {
        SCOPED_TRACE(length);
        // Starts from the test folder and pads with 's' to length characters; a folder path
        // already that long gets no padding.
        std::wstring typed = folder_ / L"";
        while (typed.size() < length) typed += L's';
        // The queued path is the one Save As of the untitled file receives.
        NextFileDialog(typed.c_str());
        CComPtr<IRecoveryDlg> manager = NewManager();
        ASSERT_TRUE(manager);
        std::wstring fileText;
        std::vector<std::wstring> boxes;
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            WizardNewScenario(ui, d, L"Long", false, false);
            ui.PostClick(d, IDC_MGR_SAVE);
            // Either the failure box comes or the file text changes.
            for (int round = 0; round < 100 && boxes.empty(); ++round) {
                try {
                    drv::MessageBoxInfo box = ui.WaitMessageBox(std::chrono::milliseconds(200));
                    boxes.push_back(box.text);
                    ui.Answer(box, IDOK);
                } catch (const drv::DriverError&) {
                    if (ui.Text(d, IDC_MGR_FILE) != L"<Untitled>") break;
                }
            }
            // Read after the loop, so a save that finished late is still seen.
            fileText = ui.Text(d, IDC_MGR_FILE);
            ui.PostClick(d, IDC_MGR_CLOSE);
            // Changes that could not be saved are asked about when the manager closes.
            if (!boxes.empty()) AnswerBox(ui, IDNO);
        });
        EXPECT_EQ(S_OK, hr);
        const std::wstring saved = typed + L".wkz";
        // The outcome per length is printed, since either result is allowed.
        std::cout << "Save As of " << length << " characters: " << (boxes.empty() ? "saved" : "refused") << "\n";
        if (boxes.empty()) {
            EXPECT_EQ((std::vector<std::wstring>{L"Long"}), NamesIn(saved)) << "saved where it says";
            EXPECT_TRUE(fileText == saved) << Narrow(fileText);
        } else {
            EXPECT_EQ(L"Failed to save recovery file.", boxes[0]);
            EXPECT_EQ(L"<Untitled>", fileText);
        }
    }
}

// ---- host components that fail each call in turn -------------------------------------------------------

struct Walked {
    // The method that was made to fail, with " (first call)" when only its first call failed, the
    // opening's outcome, and the host boxes collected after it.
    std::wstring method;
    hostile::Outcome outcome;
    std::vector<std::wstring> hostBoxes;
};

void Report(const std::vector<Walked>& walked, const char* dialog)
{
    for (const Walked& w : walked) {
        // Writes one line per walked method: the result in hex, whether the dialog was shown, and
        // the dialog's and the host's boxes.
        std::cout << dialog << " with " << Narrow(w.method) << " failing: result 0x" << std::hex << w.outcome.result
                  << std::dec << (w.outcome.shown ? ", shown" : ", refused");
        for (const std::wstring& box : w.outcome.boxes) std::cout << "; box \"" << Narrow(box) << "\"";
        for (const std::wstring& box : w.hostBoxes) std::cout << "; host box \"" << Narrow(box) << "\"";
        std::cout << "\n";
    }
}

TEST_F(HostileDialogs, ManagerOpensOrRefusesWhenEachHostCallFails)
{
    // Two stored scenarios, a popup and a crash, give the manager content to read while it opens.
    const std::wstring path = WriteFile(L"walk.wkz", {{L"Alpha", kPopup, L"A."}, {L"Beta", kCrash, L""}});
    // The recent list names the file, so the manager's opening goes through reading it.
    SetSetting(L"RecoveryManagerMRU", path.c_str());
    // OpenAndClose runs DoModal, finds the window by its caption and carries out the steps, here a
    // single Close.
    auto open = [&] {
        CComPtr<IRecoveryDlg> manager = NewManager();
        return hostile::OpenAndClose([&] { return static_cast<long long>(manager->DoModal()); },
                                     [] { return hostile::FindCaption(kManagerCaption); },
                                     {[](drv::Ui& ui, HWND d) { ui.PostClick(d, IDC_MGR_CLOSE); }});
    };
    // The clean opening records every host call, and MethodsOf turns those records into the list
    // of methods to make fail.
    ClearCalls();
    hostile::Outcome clean = open();
    ASSERT_TRUE(clean.shown);
    ASSERT_EQ(S_OK, clean.result);
    ASSERT_TRUE(clean.boxes.empty());
    std::vector<std::wstring> methods = hostile::MethodsOf(Calls(L""));
    ASSERT_FALSE(methods.empty());
    std::vector<Walked> walked;
    // Every call of the method failing, then only its first call.
    for (long count : {-1L, 1L}) for (const std::wstring& method : methods) {
        SCOPED_TRACE(Narrow(method) + (count == 1 ? " (first call)" : ""));
        // Each method is made to fail with E_FAIL, for every call (-1) or only its first call (1).
        Fail(method.c_str(), E_FAIL, count);
        hostile::Outcome outcome = open();
        // Reset at once, so one method's failure never carries into the next opening.
        Fail(method.c_str(), S_OK, 0);
        // Taking the host boxes here also empties the host's list before the next opening.
        walked.push_back({method + (count == 1 ? L" (first call)" : L""), outcome, TakeHostBoxes()});
        // The manager answers S_OK however it was closed; a manager that could not open says so.
        if (outcome.shown) EXPECT_EQ(S_OK, outcome.result);
        else EXPECT_TRUE(FAILED(static_cast<HRESULT>(outcome.result))) << "refused, yet reported success";
        // Closing writes the recent list back, and a failed opening may have changed it, so it is
        // set again before each opening.
        SetSetting(L"RecoveryManagerMRU", path.c_str());
    }
    Report(walked, "manager");
}

TEST_F(HostileDialogs, AddDialogOpensOrRefusesWhenEachHostCallFails)
{
    const std::wstring path = WriteFile(L"walk.wkz", {{L"Alpha", kPopup, L"A."}, {L"Beta", kCrash, L""}});
    // Every opening uses browse = true: the path is queued for the file dialog and Browse is
    // clicked before Cancel.
    auto open = [&](bool browse) {
        CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
        if (browse) NextFileDialog(path.c_str());
        std::vector<std::wstring> rows;
        hostile::Outcome outcome = hostile::OpenAndClose(
            [&] { return static_cast<long long>(dialog->DoModal()); }, [] { return hostile::FindCaption(kAddCaption); },
            browse ? std::vector<hostile::Step>{[](drv::Ui& ui, HWND d) { ui.PostClick(d, IDC_ADD_BROWSE); },
                                                [](drv::Ui& ui, HWND d) { ui.PostClick(d, IDCANCEL); }}
                   : std::vector<hostile::Step>{[](drv::Ui& ui, HWND d) { ui.PostClick(d, IDCANCEL); }});
        return outcome;
    };
    ClearCalls();
    hostile::Outcome clean = open(true);
    ASSERT_TRUE(clean.shown);
    // A cancelled add dialog answers S_FALSE, not S_OK.
    ASSERT_EQ(S_FALSE, clean.result);
    ASSERT_TRUE(clean.boxes.empty());
    std::vector<std::wstring> methods = hostile::MethodsOf(Calls(L""));
    ASSERT_FALSE(methods.empty());
    std::vector<Walked> walked;
    // Every call of the method failing, then only its first call.
    for (long count : {-1L, 1L}) for (const std::wstring& method : methods) {
        SCOPED_TRACE(Narrow(method) + (count == 1 ? " (first call)" : ""));
        Fail(method.c_str(), E_FAIL, count);
        hostile::Outcome outcome = open(true);
        Fail(method.c_str(), S_OK, 0);
        // Unused file-dialog answers must not reach the next opening.
        script_->SetAnswer(CComBSTR(L"FileDialog.Result"), CComVariant());
        walked.push_back({method + (count == 1 ? L" (first call)" : L""), outcome, TakeHostBoxes()});
        // Cancelled: S_FALSE; refused: a failure, never a success.
        if (outcome.shown) EXPECT_EQ(S_FALSE, outcome.result);
        else EXPECT_TRUE(FAILED(static_cast<HRESULT>(outcome.result))) << "refused, yet reported success";
    }
    Report(walked, "add dialog");
}

// The wizard over a stored scenario, its road from Welcome to Finish with every page as it is: Next while it
// leads on, Finish on the summary, Cancel when the road stops.
TEST_F(HostileDialogs, WizardOpensOrRefusesWhenEachHostCallFails)
{
    CComPtr<IRecoveryRepository> repository;
    // The repository is created, given the rack and opened once, and then shared by every wizard
    // opening in the walk.
    ASSERT_EQ(S_OK, repository.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> fileClient(repository.p);
    ASSERT_TRUE(fileClient);
    ASSERT_EQ(S_OK, fileClient->SetRack(rack_));
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    CComPtr<IRecoveryScenario> edited = MakeScenario(kTestRunError, L"Any error.");
    ASSERT_TRUE(edited);
    // Holds the scenario the wizard hands back after an opening. It is released at the start of
    // each opening, so an earlier result is never checked again.
    CComPtr<IUnknown> finished;
    auto open = [&] {
        finished.Release();
        CComPtr<IRecoveryWizard> wizard;
        EXPECT_EQ(S_OK, wizard.CoCreateInstance(L"Orrin.RecoveryWizard"));
        CComQIPtr<IObjectRackClient> client(wizard.p);
        if (client) client->SetRack(rack_);
        // If creating the wizard failed, it gets no inputs, and E_POINTER stands in for the result
        // of DoModal.
        if (wizard) {
            wizard->put_Repository(repository);
            wizard->put_Scenario(edited);
            wizard->put_ScenarioName(CComBSTR(L"Walked"));
        }
        // On the summary page the step presses Finish, on any other page Next. If that button is
        // missing, hidden or disabled it presses Cancel instead.
        hostile::Step onward = [](drv::Ui& ui, HWND sheet) {
            int button = ui.CurrentPageId(sheet) == IDD_WIZ_SUMMARY ? ID_WIZFINISH : ID_WIZNEXT;
            HWND item = ::GetDlgItem(sheet, button);
            if (!item || !::IsWindowVisible(item) || !::IsWindowEnabled(item)) button = IDCANCEL;
            ui.PostWizardButton(sheet, button);
        };
        // Fourteen onward steps followed by a plain Cancel.
        std::vector<hostile::Step> road(14, onward);
        road.push_back([](drv::Ui& ui, HWND sheet) { ui.PostWizardButton(sheet, IDCANCEL); });
        hostile::Outcome outcome =
            hostile::OpenAndClose([&] { return static_cast<long long>(wizard ? wizard->DoModal() : E_POINTER); },
                                  [] { return hostile::FindCaption(L"Recovery Scenario Wizard"); }, road);
        if (wizard) wizard->get_Scenario(&finished);
        return outcome;
    };
    ClearCalls();
    hostile::Outcome clean = open();
    ASSERT_TRUE(clean.shown);
    // The clean walk must reach Finish and hand back a scenario, or the walk below has nothing to
    // compare with.
    ASSERT_EQ(S_OK, clean.result) << "the road reaches Finish";
    ASSERT_TRUE(finished);
    std::vector<std::wstring> methods = hostile::MethodsOf(Calls(L""));
    ASSERT_FALSE(methods.empty());
    std::vector<Walked> walked;
    // Every call of the method failing, then only its first call.
    for (long count : {-1L, 1L}) for (const std::wstring& method : methods) {
        SCOPED_TRACE(Narrow(method) + (count == 1 ? " (first call)" : ""));
        Fail(method.c_str(), E_FAIL, count);
        hostile::Outcome outcome = open();
        Fail(method.c_str(), S_OK, 0);
        walked.push_back({method + (count == 1 ? L" (first call)" : L""), outcome, TakeHostBoxes()});
        // Finished: a new scenario to store; cancelled: S_FALSE; refused: a failure.
        if (outcome.result == S_OK) {
            CComQIPtr<IRecoveryScenario> scenario(finished.p);
            EXPECT_TRUE(scenario) << "Finish reported without a scenario";
            EXPECT_NE(static_cast<IUnknown*>(edited.p), finished.p) << "Finish hands back a new scenario";
        } else if (outcome.shown) {
            EXPECT_EQ(S_FALSE, outcome.result);
        } else {
            EXPECT_TRUE(FAILED(static_cast<HRESULT>(outcome.result))) << "refused, yet reported success";
        }
    }
    Report(walked, "wizard");
}

TEST_F(HostileDialogs, PropertiesViewerOpensOrRefusesWhenEachHostCallFails)
{
    // Three scenarios of different kinds, so the viewer is walked once for each kind.
    const std::wstring path = WriteFile(L"viewer.wkz", {{L"Pop", kPopup, L"P."}, {L"Err", kTestRunError, L"E."},
                                                        {L"Crash", kCrash, L"C."}});
    for (const wchar_t* name : {L"Pop", L"Err", L"Crash"}) {
        SCOPED_TRACE(Narrow(name));
        // Read once, before the walk: the viewer's own calls are walked, not the test's reading.
        CComPtr<IRecoveryScenario> scenario = ScenarioIn(path, name);
        ASSERT_TRUE(scenario);
        auto open = [&] {
            CComPtr<IScenarioProperties> viewer;
            EXPECT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties"));
            CComQIPtr<IObjectRackClient> client(viewer.p);
            if (client) client->SetRack(rack_);
            return hostile::OpenAndClose(
                [&] {
                    // The viewer gets the scenario read once outside the walk, with its file path
                    // and name. E_POINTER stands in when the viewer could not be created.
                    return static_cast<long long>(viewer ? viewer->DoModal(scenario, CComBSTR(path.c_str()), CComBSTR(name))
                                                         : E_POINTER);
                },
                [] { return hostile::FindCaption(L"Recovery Scenario Properties"); },
                {[](drv::Ui& ui, HWND sheet) { ui.PostClick(sheet, IDCANCEL); }});
        };
        // Cleared per scenario, so each scenario's walk covers only the calls of its own clean
        // opening.
        ClearCalls();
        hostile::Outcome clean = open();
        ASSERT_TRUE(clean.shown);
        ASSERT_EQ(S_OK, clean.result);
        std::vector<std::wstring> methods = hostile::MethodsOf(Calls(L""));
        std::vector<Walked> walked;
        // Every call of the method failing, then only its first call.
        for (long count : {-1L, 1L}) for (const std::wstring& method : methods) {
            SCOPED_TRACE(Narrow(method) + (count == 1 ? " (first call)" : ""));
            Fail(method.c_str(), E_FAIL, count);
            hostile::Outcome outcome = open();
            Fail(method.c_str(), S_OK, 0);
            walked.push_back({method + (count == 1 ? L" (first call)" : L""), outcome, TakeHostBoxes()});
            // A shown viewer closed with Cancel still answers S_OK.
            if (outcome.shown) EXPECT_EQ(S_OK, outcome.result);
            else EXPECT_TRUE(FAILED(static_cast<HRESULT>(outcome.result))) << "refused, yet reported success";
        }
        Report(walked, "properties viewer");
    }
}

} // namespace
