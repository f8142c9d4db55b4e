#pragma once
// The recovery values of the test settings: the shared settings keys, the "ReplayRecovery" item with its read
// and write calls (each write carries the flag pair that tells the host what kind of value it is), and the
// scenario list string, a concatenation of entries
//     file "|" name "|" enabled (1 or 0) "|" activation (lower-case hex) "*"
// whose older form separates the first three fields with ";". The settings page and the manager read and
// write lists only through this file.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "HostContracts.h"
#include "ObjectRack.h"
#include "com/ComBSTR.h"
#include "frame/Edition.h"

// ---- settings keys ------------------------------------------------------------------------------------
// One shared list of BSTRs, allocated when the library loads and freed when it unloads.
namespace SettingsKey {
extern const CComBSTR ReplayRecovery;       // the settings item; also the recent-file combos' last sub-key
extern const CComBSTR RecoveryScenarios;    // the test's list in the version-8 edition
#if MENDPANE_EDITION != 8
extern const CComBSTR RunTimeRecoveryScenarios; // the current test's list
#endif
extern const CComBSTR RecoveryDefScenarios; // the default list of new tests
extern const CComBSTR WastedTransTime;
extern const CComBSTR ExcludeAUT;
extern const CComBSTR ExcludeTestingTool;
extern const CComBSTR Enabled;              // VT_I4: 1 recovery active, 0 activation "Never"
extern const CComBSTR ReasonFilter;
extern const CComBSTR RecoveryManagerMRU;   // the manager's recent scenario files
extern const CComBSTR RecoverySettingsMRU;  // registry value of the add dialog's recent-file combo
extern const CComBSTR RecoveryFuncLibMRU;   // registry value of the wizard's function-library combo

// The key of the current test's list in this edition.
const CComBSTR& CurrentTestList();
} // namespace SettingsKey

// ---- reading and writing values -----------------------------------------------------------------------
// The flag pair of ITestOptions::SetValue.
struct SettingsFlags {
    long a;
    long b;
};
inline constexpr SettingsFlags kCurrentTestValue{0, 1}; // the current test's values
inline constexpr SettingsFlags kDefaultValue{1, 0};     // defaults of new tests, the manager's recent files
inline constexpr SettingsFlags kSheetWideValue{0, 0};   // the "GlobalVariables" values

// The rack's "TestOptions" object's "ReplayRecovery" item, as ITestOptions. E_FAIL without a rack or
// without "TestOptions"; the item call's failure, or E_FAIL when it is no object answering ITestOptions.
HRESULT GetReplayRecoveryItem(IObjectRack* rack, ITestOptions** item);

// GetValue(section, key, out, 0, 0). The caller owns *value (cleared first).
HRESULT ReadSettingsValue(ITestOptions* item, const wchar_t* section, const wchar_t* key, VARIANT* value);
// A text value: S_OK only when the call succeeds and the value is VT_BSTR (a null BSTR stays null).
HRESULT ReadSettingsText(ITestOptions* item, const wchar_t* section, const wchar_t* key, CComBSTR& text);
// SetValue(section, key, value, a, b, 0, 3, 0).
HRESULT WriteSettingsValue(ITestOptions* item, const wchar_t* section, const wchar_t* key, const VARIANT& value,
                           SettingsFlags flags);
HRESULT WriteSettingsText(ITestOptions* item, const wchar_t* section, const wchar_t* key, const wchar_t* text,
                          SettingsFlags flags);

// ---- the scenario list string -------------------------------------------------------------------------
// When the host runs the test's recovery scenarios.
enum ActivationMode : long {
    kActivationEveryStep = -1, // "On every step" (string 97), written ffffffff
    kActivationNever = 0,      // "Never" (string 99): never written; "Enabled" becomes 0 instead
    kActivationOnError = 1,    // "On error" (string 98)
};

struct ScenarioListEntry {
    CComBSTR file;             // the scenario file (.wkz)
    CComBSTR name;             // the scenario's name in that file
    long imageIndex = 0;       // the settings page's icon; not part of the text
    bool enabled = true;
    long activation = kActivationOnError;
};

enum class ScenarioListForm {
    kBar,       // "|" between the fields
    kSemicolon, // the older form: ";" between the fields
};
// What this edition writes: the version-8 edition writes (and reads) only the older form.
inline constexpr ScenarioListForm kWrittenListForm =
    edition::kIs8 ? ScenarioListForm::kSemicolon : ScenarioListForm::kBar;

// Why an entry cannot be stored: the format has no escaping, so an empty field or a separator inside one
// would shift every field after it.
enum class EntryProblem {
    kNone,
    kEmptyFile,
    kEmptyName,
    kSeparatorInFile,
    kSeparatorInName,
};
EntryProblem CheckScenarioListEntry(const wchar_t* file, const wchar_t* name, ScenarioListForm form);

// Appends one entry to target in the given form. An entry that cannot be stored appends nothing and gives
// E_INVALIDARG. Raises E_OUTOFMEMORY when the text cannot grow.
HRESULT AppendScenarioListEntry(CComBSTR& target, const wchar_t* file, const wchar_t* name, bool enabled,
                                long activation, ScenarioListForm form = kWrittenListForm);

// The state of one iteration over one string; each caller keeps its own.
class ScenarioListReader {
public:
    // Whether file tokens are resolved through the host (the default) or taken as written.
    bool resolvePaths = true;

    // What could not be read: from the first entry that failed to the end of the string, empty when every
    // entry read (trailing separators alone count as nothing). A writer appends it back unchanged.
    const std::wstring& Unread() const { return unread_; }

private:
    friend bool NextScenarioEntry(const wchar_t* text, ScenarioListEntry& entry, ScenarioListReader& reader);
    bool Token(const wchar_t* delimiters, std::wstring& token);
    void StopAt(size_t entryStart);

    std::wstring text_;
    size_t position_ = 0;
    wchar_t separator_ = L'|';
    bool started_ = false;
    bool done_ = false;
    std::wstring unread_;
    // The last file token and what it resolved to: long lists name the same file entry after entry, and each
    // resolution is a round of host calls.
    std::wstring file_, name_, enabled_, activation_;
    std::wstring lastFile_;
    CComBSTR lastResolved_;
    bool haveLastFile_ = false;
};

// Reads the next entry into entry's file, name, enabled and activation (the image index is left alone).
// The first call passes the string, later calls pass null. False when no further entry can be read; the
// caller stops. An activation that is not hexadecimal (or longer than eight digits) ends the reading.
bool NextScenarioEntry(const wchar_t* text, ScenarioListEntry& entry, ScenarioListReader& reader);

// A whole list and the part of its string that could not be read.
struct ScenarioList {
    std::vector<ScenarioListEntry> entries;
    std::wstring unread;
};

// Splits text into entries (none for null or empty text).
void ParseScenarioList(const wchar_t* text, ScenarioList& list, bool resolvePaths = true);

// The form a stored string is read in: the version-8 edition reads every string in the older form; the others
// read a string holding any "|" in the "|" form, any other non-empty string in the older form. An empty
// string has no form of its own: it takes the form this edition writes.
ScenarioListForm StoredListForm(const wchar_t* text);

// A stored list with entries added after the entries it reads to and before the part it could not read, so
// that they read back (a last entry stored without its "*" gets it before them). The additions are written in the stored string's form; a list in a form this edition
// does not write is rewritten whole in its own form (entries as they were written, the unread part kept last).
// Files are written as given. Additions that cannot be stored are left out and listed in refused.
CComBSTR AddToStoredList(const wchar_t* stored, const std::vector<ScenarioListEntry>& additions,
                         std::vector<size_t>* refused);

// The file as it is written: when the current test's location is not relative, the host's converted form
// of the path (when the conversion gives a text), else the path unchanged.
CComBSTR PrepareScenarioFileForWriting(const wchar_t* file);

// The string of a list: every entry that can be stored (files prepared when preparePaths), then the unread
// part unchanged. The indices of the entries that could not be stored go to refused (when given); S_FALSE
// when there are any.
HRESULT BuildScenarioList(const ScenarioList& list, CComBSTR& text, std::vector<size_t>* refused,
                          bool preparePaths = true, ScenarioListForm form = kWrittenListForm);

// The list of key from the rack's "ReplayRecovery" item. A missing item or value, a failed read or a value
// that is not text yields an empty list and a failure code, which callers treat as an empty list.
HRESULT ReadScenarioList(IObjectRack* rack, const wchar_t* key, ScenarioList& list);
HRESULT ReadScenarioList(ITestOptions* item, const wchar_t* key, ScenarioList& list);
// Builds the string and writes it to key with the flag pair. S_FALSE when entries were refused (listed in
// refused); the write's failure otherwise.
HRESULT WriteScenarioList(IObjectRack* rack, const wchar_t* key, const ScenarioList& list, SettingsFlags flags,
                          std::vector<size_t>* refused);
HRESULT WriteScenarioList(ITestOptions* item, const wchar_t* key, const ScenarioList& list, SettingsFlags flags,
                          std::vector<size_t>* refused);
