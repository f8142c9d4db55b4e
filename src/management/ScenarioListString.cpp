#include "management/ScenarioListString.h"

#include <cwchar>
#include <cwctype>

#include "com/ComError.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "shared/HostServices.h"
#if MENDPANE_EDITION == 8
#include "edition8/PXPathMarkers.h"
#endif

namespace SettingsKey {
const CComBSTR ReplayRecovery(L"ReplayRecovery");
const CComBSTR RecoveryScenarios(L"RecoveryScenarios");
#if MENDPANE_EDITION != 8
const CComBSTR RunTimeRecoveryScenarios(L"RunTimeRecoveryScenarios");
#endif
const CComBSTR RecoveryDefScenarios(L"RecoveryDefScenarios");
const CComBSTR WastedTransTime(L"WastedTransTime");
const CComBSTR ExcludeAUT(L"ExcludeAUT");
const CComBSTR ExcludeTestingTool(L"ExcludeTestingTool");
const CComBSTR Enabled(L"Enabled");
const CComBSTR ReasonFilter(L"ReasonFilter");
const CComBSTR RecoveryManagerMRU(L"RecoveryManagerMRU");
const CComBSTR RecoverySettingsMRU(L"RecoverySettingsMRU");
const CComBSTR RecoveryFuncLibMRU(L"RecoveryFuncLibMRU");

const CComBSTR& CurrentTestList()
{
#if MENDPANE_EDITION == 8
    return RecoveryScenarios;
#else
    return RunTimeRecoveryScenarios;
#endif
}
} // namespace SettingsKey

// ---- values -----------------------------------------------------------------------------------------------

HRESULT GetReplayRecoveryItem(IObjectRack* rack, ITestOptions** item)
{
    if (!item) return E_POINTER;
    *item = nullptr;
    if (!rack) return E_FAIL;
    CComPtr<IUnknown> unknown;
    if (FAILED(rack->GetObject(CComBSTR(L"TestOptions"), const_cast<GUID*>(&IID_ITestOptions), &unknown)) || !unknown) return E_FAIL;
    CComQIPtr<ITestOptions> options(unknown.p);
    if (!options) return E_FAIL;
    CComVariant name(SettingsKey::ReplayRecovery.m_str);
    CComVariant result;
    HRESULT hr = options->GetItem(&name, &result);
    if (FAILED(hr)) return hr;
    if (result.vt != VT_DISPATCH || !result.pdispVal) return E_FAIL;
    hr = result.pdispVal->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(item));
    return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT ReadSettingsValue(ITestOptions* item, const wchar_t* section, const wchar_t* key, VARIANT* value)
{
    if (!item || !value) return E_POINTER;
    ::VariantClear(value);
    return item->GetValue(CComBSTR(section ? section : L""), CComBSTR(key), value, 0, 0);
}

HRESULT ReadSettingsText(ITestOptions* item, const wchar_t* section, const wchar_t* key, CComBSTR& text)
{
    text.Empty();
    CComVariant value;
    HRESULT hr = ReadSettingsValue(item, section, key, &value);
    if (FAILED(hr)) return hr;
    if (value.vt != VT_BSTR) return E_FAIL;
    text.Attach(value.bstrVal);
    value.vt = VT_EMPTY; // the text now belongs to `text`
    return S_OK;
}

HRESULT WriteSettingsValue(ITestOptions* item, const wchar_t* section, const wchar_t* key, const VARIANT& value,
                           SettingsFlags flags)
{
    if (!item) return E_POINTER;
    VARIANT copy = value; // SetValue takes the value by pointer and does not keep it
    return item->SetValue(CComBSTR(section ? section : L""), CComBSTR(key), &copy, flags.a, flags.b, 0, 3, 0);
}

HRESULT WriteSettingsText(ITestOptions* item, const wchar_t* section, const wchar_t* key, const wchar_t* text,
                          SettingsFlags flags)
{
    CComVariant value(text ? text : L"");
    return WriteSettingsValue(item, section, key, value, flags);
}

// ---- entries ----------------------------------------------------------------------------------------------

namespace {

const wchar_t* Separators(ScenarioListForm form)
{
    return form == ScenarioListForm::kBar ? L"|*" : L";*";
}

bool HoldsAny(const wchar_t* text, const wchar_t* characters)
{
    return std::wcspbrk(text, characters) != nullptr;
}

// Whether anything but separators and entry ends remains.
bool HasContent(const std::wstring& text, size_t from, wchar_t separator)
{
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] != separator && text[i] != L'*') return true;
    return false;
}

// An unsigned hexadecimal number of one to eight digits, nothing else.
bool ParseHexActivation(const std::wstring& token, long& value)
{
    if (token.empty() || token.size() > 8) return false;
    unsigned long result = 0;
    for (wchar_t c : token) {
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return false;
        result = (result << 4) | digit;
    }
    value = static_cast<long>(static_cast<unsigned long>(result & 0xFFFFFFFFul));
    return true;
}

} // namespace

EntryProblem CheckScenarioListEntry(const wchar_t* file, const wchar_t* name, ScenarioListForm form)
{
    const wchar_t* separators = Separators(form);
    if (!file || !*file) return EntryProblem::kEmptyFile;
    if (!name || !*name) return EntryProblem::kEmptyName;
    if (HoldsAny(file, separators)) return EntryProblem::kSeparatorInFile;
    if (HoldsAny(name, separators)) return EntryProblem::kSeparatorInName;
    return EntryProblem::kNone;
}

namespace {

// Appends one entry's text to a growing string; false (nothing appended) for an entry that cannot be stored.
bool AppendEntryText(std::wstring& target, const wchar_t* file, const wchar_t* name, bool enabled, long activation,
                     ScenarioListForm form)
{
    if (CheckScenarioListEntry(file, name, form) != EntryProblem::kNone) return false;
    const wchar_t* separator = form == ScenarioListForm::kBar ? L"|" : L";";
    // Lower-case hexadecimal without leading zeros, as "%lx" writes it.
    wchar_t hex[9] = {};
    unsigned long value = static_cast<unsigned long>(activation) & 0xFFFFFFFFul;
    int start = 8;
    do {
        hex[--start] = L"0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value && start > 0);
    target.append(file).append(separator).append(name).append(separator);
    target.append(enabled ? L"1" : L"0").append(separator).append(hex + start, static_cast<size_t>(8 - start)).append(L"*");
    return true;
}

} // namespace

HRESULT AppendScenarioListEntry(CComBSTR& target, const wchar_t* file, const wchar_t* name, bool enabled,
                                long activation, ScenarioListForm form)
{
    std::wstring entry;
    if (!AppendEntryText(entry, file, name, enabled, activation, form)) return E_INVALIDARG;
    target.Append(entry.c_str(), static_cast<UINT>(entry.size()));
    return S_OK;
}

// ---- reading ----------------------------------------------------------------------------------------------

bool ScenarioListReader::Token(const wchar_t* delimiters, std::wstring& token)
{
    // Leading delimiters are skipped and a run of them counts as one: tokens are never empty.
    while (position_ < text_.size() && std::wcschr(delimiters, text_[position_])) ++position_;
    if (position_ >= text_.size()) return false;
    size_t end = position_;
    while (end < text_.size() && !std::wcschr(delimiters, text_[end])) ++end;
    token.assign(text_, position_, end - position_);
    position_ = end < text_.size() ? end + 1 : end;
    return true;
}

void ScenarioListReader::StopAt(size_t entryStart)
{
    done_ = true;
    unread_ = HasContent(text_, entryStart, separator_) ? text_.substr(entryStart) : std::wstring();
}

bool NextScenarioEntry(const wchar_t* text, ScenarioListEntry& entry, ScenarioListReader& reader)
{
    if (!reader.started_) {
        reader.started_ = true;
        if (!text || !*text) {
            reader.done_ = true;
            return false;
        }
        reader.text_ = text;
        reader.position_ = 0;
        if constexpr (edition::kIs8)
            reader.separator_ = L';';
        else
            reader.separator_ = reader.text_.find(L'|') != std::wstring::npos ? L'|' : L';';
    }
    if (reader.done_) return false;

    // Empty entries ("**") and stray separators before an entry belong to no entry: skipped, they can neither
    // join the next file's name nor start the unread part.
    while (reader.position_ < reader.text_.size() &&
           (reader.text_[reader.position_] == reader.separator_ || reader.text_[reader.position_] == L'*'))
        ++reader.position_;
    const size_t entryStart = reader.position_;
    const wchar_t separator[2] = {reader.separator_, 0};
    // The reader's own buffers: a long list reuses them instead of allocating four strings per entry.
    std::wstring& file = reader.file_;
    std::wstring& name = reader.name_;
    std::wstring& enabled = reader.enabled_;
    std::wstring& activation = reader.activation_;
    // An entry end inside the first three fields means a truncated entry ran into the next one: what it
    // would give could never be written back, so the reading stops there and keeps the rest as it is.
    auto truncated = [](const std::wstring& field) { return field.find(L'*') != std::wstring::npos; };
    if (!reader.Token(separator, file) || truncated(file)) {
        reader.StopAt(entryStart);
        return false;
    }
    entry.file = file.c_str();
    if (reader.resolvePaths) {
        if (!reader.haveLastFile_ || reader.lastFile_ != file) {
            CComBSTR resolved;
            if (FAILED(ResolveScenarioPath(file.c_str(), &resolved))) resolved.Empty();
            reader.lastFile_ = file;
            reader.lastResolved_ = std::move(resolved);
            reader.haveLastFile_ = true;
        }
        if (reader.lastResolved_.Length() > 0) entry.file = reader.lastResolved_;
    }
    if (!reader.Token(separator, name) || truncated(name)) {
        reader.StopAt(entryStart);
        return false;
    }
    entry.name = name.c_str();
    if (!reader.Token(separator, enabled) || truncated(enabled)) {
        reader.StopAt(entryStart);
        return false;
    }
    entry.enabled = std::wcstol(enabled.c_str(), nullptr, 10) == 1;
    long value = 0;
    if (!reader.Token(L"*", activation) || !ParseHexActivation(activation, value)) {
        reader.StopAt(entryStart);
        return false;
    }
    entry.activation = value;
    return true;
}

void ParseScenarioList(const wchar_t* text, ScenarioList& list, bool resolvePaths)
{
    list.entries.clear();
    list.unread.clear();
    ScenarioListReader reader;
    reader.resolvePaths = resolvePaths;
    ScenarioListEntry entry;
    const wchar_t* next = text;
    while (NextScenarioEntry(next, entry, reader)) {
        list.entries.push_back(std::move(entry));
        entry = ScenarioListEntry();
        next = nullptr;
    }
    list.unread = reader.Unread();
}

// ---- writing ----------------------------------------------------------------------------------------------

CComBSTR PrepareScenarioFileForWriting(const wchar_t* file)
{
    CComBSTR written(file);
#if MENDPANE_EDITION != 8
    if (file && *file && !IsTestPathRelative(file)) {
        CComBSTR converted;
        if (SUCCEEDED(ConvertScenarioPath(&converted, file, 0)) && converted.Length() > 0) written = converted;
    }
#else
    // The older list form separates its fields with ";", so a "[PX];;" path could not be stored: repository
    // files are written in their "[Lumbra] " display form, which reading resolves again. Other paths, and a
    // repository path without a display form, are written as they stand.
    if (file && *file) {
        CComBSTR shown;
        HRESULT hr = E_FAIL;
        if (IsRootMarkedPath(file) == 0)
            hr = MakeRepositoryDisplayPath(file, &shown);
        else if (GetPXPathKind(file) == 0)
            hr = ResolvePXPath(file, &shown);
        if (SUCCEEDED(hr) && shown.Length() > 0) written = shown;
    }
#endif
    return written;
}

ScenarioListForm StoredListForm(const wchar_t* text)
{
    if constexpr (edition::kIs8) return ScenarioListForm::kSemicolon;
    if (!text || !*text) return kWrittenListForm;
    return std::wcschr(text, L'|') ? ScenarioListForm::kBar : ScenarioListForm::kSemicolon;
}

CComBSTR AddToStoredList(const wchar_t* stored, const std::vector<ScenarioListEntry>& additions,
                         std::vector<size_t>* refused)
{
    if (refused) refused->clear();
    const std::wstring text = stored ? stored : L"";
    // The entries as written: the file tokens unresolved, so a rewrite changes nothing but the separators.
    ScenarioList list;
    ParseScenarioList(text.c_str(), list, false);
    std::wstring built;
    if (StoredListForm(text.c_str()) == kWrittenListForm) {
        built.assign(text, 0, text.size() - list.unread.size());
    } else {
        // Appended in the "|" form, the additions would make the reader take the older entries in that form
        // too, and lose them. Tokens read from a string without "|" hold neither "|" nor "*": every entry
        // goes over.
        for (const ScenarioListEntry& entry : list.entries)
            AppendEntryText(built, entry.file, entry.name, entry.enabled, entry.activation, kWrittenListForm);
    }
    std::wstring added;
    for (size_t i = 0; i < additions.size(); ++i) {
        const ScenarioListEntry& entry = additions[i];
        if (!AppendEntryText(added, entry.file, entry.name, entry.enabled, entry.activation, kWrittenListForm) &&
            refused)
            refused->push_back(i);
    }
    // A last entry without its "*" reads to the end of the string: an addition written straight after it
    // would become part of its activation, and neither would read. It gets its "*" first.
    const wchar_t separator = kWrittenListForm == ScenarioListForm::kBar ? L'|' : L';';
    if (!added.empty() && !list.entries.empty() && !built.empty() && built.back() != L'*' &&
        built.back() != separator)
        built.push_back(L'*');
    built.append(added);
    built.append(list.unread);
    CComBSTR result(L"");
    result.Append(built.c_str(), static_cast<UINT>(built.size()));
    return result;
}

HRESULT BuildScenarioList(const ScenarioList& list, CComBSTR& text, std::vector<size_t>* refused, bool preparePaths,
                          ScenarioListForm form)
{
    if (refused) refused->clear();
    bool anyRefused = false;
    // The whole string grows in one buffer and becomes a BSTR once: appending entry by entry to a BSTR copies
    // everything written so far each time, which made long lists quadratic.
    std::wstring built;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ScenarioListEntry& entry = list.entries[i];
        const wchar_t* file = entry.file;
        CComBSTR prepared;
        if (preparePaths) {
            prepared = PrepareScenarioFileForWriting(entry.file);
            file = prepared;
        }
        if (!AppendEntryText(built, file, entry.name, entry.enabled, entry.activation, form)) {
            anyRefused = true;
            if (refused) refused->push_back(i);
        }
    }
    built.append(list.unread);
    text = L"";
    text.Append(built.c_str(), static_cast<UINT>(built.size()));
    return anyRefused ? S_FALSE : S_OK;
}

HRESULT ReadScenarioList(ITestOptions* item, const wchar_t* key, ScenarioList& list)
{
    list.entries.clear();
    list.unread.clear();
    CComBSTR text;
    HRESULT hr = ReadSettingsText(item, L"", key, text);
    if (FAILED(hr)) return hr;
    ParseScenarioList(text, list);
    return S_OK;
}

HRESULT ReadScenarioList(IObjectRack* rack, const wchar_t* key, ScenarioList& list)
{
    list.entries.clear();
    list.unread.clear();
    CComPtr<ITestOptions> item;
    HRESULT hr = GetReplayRecoveryItem(rack, &item);
    if (FAILED(hr)) return hr;
    return ReadScenarioList(item, key, list);
}

HRESULT WriteScenarioList(ITestOptions* item, const wchar_t* key, const ScenarioList& list, SettingsFlags flags,
                          std::vector<size_t>* refused)
{
    if (!item) return E_POINTER;
    return fw::ComGuard([&] {
        CComBSTR text;
        HRESULT built = BuildScenarioList(list, text, refused);
        HRESULT hr = WriteSettingsText(item, L"", key, text, flags);
        return FAILED(hr) ? hr : built;
    });
}

HRESULT WriteScenarioList(IObjectRack* rack, const wchar_t* key, const ScenarioList& list, SettingsFlags flags,
                          std::vector<size_t>* refused)
{
    if (refused) refused->clear();
    CComPtr<ITestOptions> item;
    HRESULT hr = GetReplayRecoveryItem(rack, &item);
    if (FAILED(hr)) return hr;
    return WriteScenarioList(item, key, list, flags, refused);
}
