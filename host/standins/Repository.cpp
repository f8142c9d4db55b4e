/*
 * Stores recovery scenarios in a compound file. A Contents stream holds a magic number, a format
 * version, a count and the scenario names, and the scenario at index i is stored in a stream named
 * "Scenario" followed by i, holding its IStandinRecord bytes. ReadScenarioFile checks the whole
 * file before the caller sees any entry. WriteScenarioFile deletes every element, writes all the
 * streams again and commits the transacted storage, or reverts it on failure. CRecoveryRepository
 * keeps the entries in memory with names unique regardless of case, plus held_, a read-write
 * storage that a plain Save writes back into. Scenarios move in and out only as copies.
 */
#include "Repository.h"
#include "Paths.h"
#include "Recovery.h"
#include "Record.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <cwchar>

namespace standin {
namespace {

// The first field of Contents. A mismatch here gives STG_E_INVALIDHEADER, while a matching magic
// with another version gives STG_E_OLDFORMAT.
constexpr uint32_t kMagic = 0x315A4B57; // "WKZ1"
constexpr uint32_t kFormatVersion = 1;
// 64 << 20 is 67,108,864 bytes. A larger stream is reported as corrupt instead of being allocated,
// which also keeps the size within the ULONG that Read takes.
constexpr ULONGLONG kMaxStream = 64ull << 20;
const wchar_t kContents[] = L"Contents";
// Running the initializer registers both method names during static initialization. The bool
// exists only so that the calls run.
[[maybe_unused]] const bool kRackCallsKnown =
    (RegisterMethod(L"RecoveryRepository.SetRack"), RegisterMethod(L"RecoveryRepository.GetRack"), true);

// Compares without regard to case. A null b compares as an empty name.
bool SameName(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b ? b : L"") == 0; }

// StreamName(2) gives "Scenario2". The index is the entry's position in the list, so stream names
// follow the current order each time the file is written.
std::wstring StreamName(size_t index) { return L"Scenario" + std::to_wstring(index); }

// Reads a whole stream into bytes, replacing what bytes held before.
HRESULT ReadStream(IStorage* storage, const wchar_t* name, std::vector<BYTE>& bytes)
{
    CComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (hr == STG_E_FILENOTFOUND) return STG_E_DOCFILECORRUPT; // a listed scenario without its stream
    if (FAILED(hr)) return hr;
    STATSTG stat = {};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // The size is checked before resize, so a damaged size cannot ask for a huge buffer.
    if (stat.cbSize.QuadPart > kMaxStream) return STG_E_DOCFILECORRUPT;
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A zero-length stream skips Read and succeeds, with read still 0.
    hr = bytes.empty() ? S_OK : stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (FAILED(hr)) return hr;
    // A short read means the stream ended before its stated size.
    return read == bytes.size() ? S_OK : STG_E_DOCFILECORRUPT;
}

HRESULT WriteStream(IStorage* storage, const wchar_t* name, const std::vector<BYTE>& bytes)
{
    CComPtr<IStream> stream;
    // STGM_CREATE replaces a stream of the same name if one exists.
    HRESULT hr = storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = bytes.empty() ? S_OK : stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // A write that succeeds but stores fewer bytes than asked is turned into a failure.
    if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_WRITEFAULT;
    return hr;
}

// Fills entries only when Contents and every scenario stream have been read without error. On any
// failure the caller's vector keeps what it had.
HRESULT ReadEntries(IStorage* storage, std::vector<ScenarioEntry>& entries)
{
    std::vector<BYTE> bytes;
    HRESULT hr = ReadStream(storage, kContents, bytes);
    // Any damage to Contents, including a missing Contents stream (which ReadStream reports as
    // DOCFILECORRUPT), is reported as a bad header.
    if (FAILED(hr)) return hr == STG_E_DOCFILECORRUPT ? STG_E_INVALIDHEADER : hr;
    RecordReader contents(bytes.data(), bytes.size());
    uint32_t magic = 0, version = 0, count = 0;
    if (!contents.GetU32(magic) || magic != kMagic || !contents.GetU32(version)) return STG_E_INVALIDHEADER;
    if (version != kFormatVersion) return STG_E_OLDFORMAT;
    // The count may be no more than a quarter of the stream's size, checked before the vector is
    // sized. For example, a 40-byte Contents allows at most 10 names.
    if (!contents.GetU32(count) || count > bytes.size() / 4) return STG_E_DOCFILECORRUPT;
    std::vector<ScenarioEntry> read(count);
    for (ScenarioEntry& entry : read) {
        if (!contents.GetText(entry.name) || entry.name.empty()) return STG_E_DOCFILECORRUPT;
        // Each name is compared only with the names before it, stopping at itself. A repeat that
        // differs only in case is rejected.
        for (const ScenarioEntry& earlier : read) {
            if (&earlier == &entry) break;
            if (SameName(earlier.name, entry.name.c_str())) return STG_E_DOCFILECORRUPT;
        }
    }
    // Bytes after the last name mean the count and the names disagree.
    if (!contents.AtEnd()) return STG_E_DOCFILECORRUPT;
    for (size_t i = 0; i < read.size(); ++i) {
        // The stream at index i belongs to the i-th name. bytes is reused for each stream.
        hr = ReadStream(storage, StreamName(i).c_str(), bytes);
        if (FAILED(hr)) return hr;
        RecordReader record(bytes.data(), bytes.size());
        hr = ReadScenarioRecord(record, &read[i].scenario);
        if (FAILED(hr)) return hr;
        if (!record.AtEnd()) return STG_E_DOCFILECORRUPT;
    }
    // Swapping leaves the caller's vector untouched unless everything has been read.
    entries.swap(read);
    return S_OK;
}

bool IsReadOnlyFile(const std::wstring& path)
{
    // A path that does not exist counts as writable here.
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Repository folders exist as far as the host is concerned: make them on disk before a file goes there.
void EnsureRepositoryFolder(const wchar_t* path, const std::wstring& local)
{
    // Plain paths are left alone. For other forms, the parent folder of the local path is created
    // first.
    if (ParsePath(path).form == PathForm::Plain) return;
    // Keeps everything before the last backslash.
    std::wstring folder = local.substr(0, local.find_last_of(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

// The repository keeps another user's locked file from being written, whoever asks.
bool LockedByOtherUser(const std::wstring& local)
{
    // An empty owner means the file has no lock. The comparison with the current user ignores
    // case.
    const std::wstring owner = LockOwner(local.c_str());
    return !owner.empty() && _wcsicmp(owner.c_str(), CurrentUser().c_str()) != 0;
}

HRESULT CreateScenarioFile(const std::wstring& local, DWORD share, IStorage** storage)
{
    // The system lets an administrator replace a read-only file; the host does not.
    if (IsReadOnlyFile(local)) return STG_E_ACCESSDENIED;
    // STGM_TRANSACTED keeps the new content out of the file until WriteScenarioFile commits it.
    return StgCreateDocfile(local.c_str(), STGM_CREATE | STGM_READWRITE | STGM_TRANSACTED | share, 0, storage);
}

} // namespace

// A read-only open shares with everyone and never returns a storage. A writable open denies others
// write access and can hand its open storage back through held.
HRESULT ReadScenarioFile(const std::wstring& localPath, bool readOnly, std::vector<ScenarioEntry>& entries,
                         IStorage** held)
{
    if (held) *held = nullptr;
    return fw::ComGuard([&] {
        DWORD mode = STGM_READ | STGM_SHARE_DENY_NONE | STGM_TRANSACTED;
        if (!readOnly) {
            if (IsReadOnlyFile(localPath)) return STG_E_ACCESSDENIED;
            mode = STGM_READWRITE | STGM_SHARE_DENY_WRITE | STGM_TRANSACTED;
        }
        CComPtr<IStorage> storage;
        HRESULT hr = StgOpenStorage(localPath.c_str(), nullptr, mode, nullptr, 0, &storage);
        // Opening a file that is not a compound file reports STG_E_FILEALREADYEXISTS, which is
        // turned into a bad header.
        if (hr == STG_E_FILEALREADYEXISTS) return STG_E_INVALIDHEADER; // a file that is no compound file
        if (FAILED(hr)) return hr;
        hr = ReadEntries(storage, entries);
        if (FAILED(hr)) return hr;
        // For a read-only open, or when held is null, the storage closes when this lambda returns.
        if (!readOnly && held) *held = storage.Detach();
        return S_OK;
    });
}

// Makes the storage match entries exactly, so no stream from an earlier, longer list remains. For
// example, Scenario4 is removed when only three entries are written.
HRESULT WriteScenarioFile(IStorage* storage, const std::vector<ScenarioEntry>& entries)
{
    HRESULT hr = fw::ComGuard([&] {
        std::vector<std::wstring> old;
        CComPtr<IEnumSTATSTG> list;
        HRESULT hr = storage->EnumElements(0, nullptr, 0, &list);
        if (FAILED(hr)) return hr;
        STATSTG stat;
        // The names are collected first and the enumerator is released before any element is
        // destroyed, so the storage is not changed while it is being enumerated.
        while (list->Next(1, &stat, nullptr) == S_OK) {
            old.emplace_back(stat.pwcsName ? stat.pwcsName : L"");
            CoTaskMemFree(stat.pwcsName);
        }
        list.Release();
        for (const std::wstring& name : old) {
            hr = storage->DestroyElement(name.c_str());
            if (FAILED(hr)) return hr;
        }
        RecordWriter contents;
        contents.PutU32(kMagic);
        contents.PutU32(kFormatVersion);
        contents.PutU32(static_cast<uint32_t>(entries.size()));
        for (const ScenarioEntry& entry : entries) contents.PutText(entry.name);
        hr = WriteStream(storage, kContents, contents.Bytes());
        // The loop stops at the first failure. That failure skips Commit and leads to Revert.
        for (size_t i = 0; SUCCEEDED(hr) && i < entries.size(); ++i) {
            CComQIPtr<IStandinRecord> record(entries[i].scenario.p);
            // Returning here also counts as a failure, so the revert below still runs.
            if (!record) return E_NOINTERFACE; // only the host's own scenarios can be written
            RecordWriter bytes;
            hr = record->WriteRecord(bytes);
            if (SUCCEEDED(hr)) hr = WriteStream(storage, StreamName(i).c_str(), bytes.Bytes());
        }
        if (SUCCEEDED(hr)) hr = storage->Commit(STGC_DEFAULT);
        return hr;
    });
    // Nothing of a failed save reaches the file.
    if (FAILED(hr)) storage->Revert();
    return hr;
}

// Returns the first entry whose name matches regardless of case, or null. A pointer into entries_
// stays usable only until the vector is next changed.
ScenarioEntry* CRecoveryRepository::Find(const wchar_t* name)
{
    for (ScenarioEntry& entry : entries_)
        if (SameName(entry.name, name)) return &entry;
    return nullptr;
}

STDMETHODIMP CRecoveryRepository::GetFilePath(BSTR* path)
{
    STANDIN_LOG("RecoveryRepository.GetFilePath");
    if (!path) return E_POINTER;
    *path = nullptr;
    STANDIN_INJECTED();
    // An untitled repository reports success and leaves *path null.
    if (path_.empty()) return S_OK; // untitled
    *path = SysAllocString(path_.c_str());
    return *path ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CRecoveryRepository::GetScenarioNames(SAFEARRAY** names)
{
    STANDIN_LOG("RecoveryRepository.GetScenarioNames");
    if (!names) return E_POINTER;
    *names = nullptr;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        std::vector<std::wstring> list;
        for (const ScenarioEntry& entry : entries_) list.push_back(entry.name);
        *names = MakeHostTextVector(list);
        return S_OK;
    });
}

STDMETHODIMP CRecoveryRepository::GetScenario(BSTR name, IRecoveryScenario** scenario)
{
    STANDIN_LOG("RecoveryRepository.GetScenario", Text(name));
    if (!scenario) return E_POINTER;
    *scenario = nullptr;
    STANDIN_INJECTED();
    ScenarioEntry* entry = Find(name);
    // The lookup ignores case, as every name lookup here does.
    if (!entry) return TYPE_E_ELEMENTNOTFOUND;
    // A fresh object each time, as read from a file: changing it changes nothing stored.
    return CopyScenario(entry->scenario, scenario);
}

// When a version is given, it is appended to the local path after a dot: path X with version v
// opens X.v.
HRESULT CRecoveryRepository::OpenFile(const wchar_t* path, const wchar_t* version, bool readOnly)
{
    return fw::ComGuard([&] {
        std::wstring local = LocalPath(path);
        if (version) local += std::wstring(L".") + version;
        // Our own hold on the file would refuse us: let it go first when the same file opens again.
        std::wstring heldLocal = held_ && !path_.empty() ? LocalPath(path_.c_str()) : std::wstring();
        // Compares local paths without regard to case, so two spellings of the same file count as
        // the same file.
        bool reopening = !heldLocal.empty() && _wcsicmp(heldLocal.c_str(), local.c_str()) == 0;
        if (reopening) held_.Release();
        std::vector<ScenarioEntry> entries;
        CComPtr<IStorage> held;
        HRESULT hr = ReadScenarioFile(local, readOnly, entries, &held);
        if (FAILED(hr)) {
            if (reopening) { // keep the file we still have, as we had it
                std::vector<ScenarioEntry> ignored;
                // The result is not checked. If this reopen also fails, held_ stays empty and a
                // later Save without a path answers STG_E_ACCESSDENIED.
                ReadScenarioFile(heldLocal, false, ignored, &held_);
            }
            return hr;
        }
        // Nothing in the object changes until the new file has been read in full.
        entries_.swap(entries);
        held_ = held;
        // Stores the caller's path, not the local one. Save and OpenFile map it back with
        // LocalPath when they need it.
        path_ = path;
        readOnly_ = readOnly;
        return S_OK;
    });
}

STDMETHODIMP CRecoveryRepository::Open(BSTR path, long readOnly)
{
    STANDIN_LOG("RecoveryRepository.Open", Text(path), Num(readOnly));
    STANDIN_INJECTED();
    // A path the caller gives is checked only after the rack test.
    if (!Rack()) return E_UNEXPECTED; // every caller hands the file the rack first
    // An empty or null path makes the repository untitled and empty, releasing any held file.
    if (!path || !*path) {
        held_.Release();
        entries_.clear();
        path_.clear();
        readOnly_ = false;
        return S_OK;
    }
    return OpenFile(path, nullptr, readOnly != 0);
}

STDMETHODIMP CRecoveryRepository::OpenVersion(BSTR path, BSTR version, long reopen, long readOnly)
{
    STANDIN_LOG("RecoveryRepository.OpenVersion", Text(path), Text(version), Num(reopen), Num(readOnly));
    STANDIN_INJECTED();
    if (!Rack()) return E_UNEXPECTED;
    if (!path || !*path) return E_INVALIDARG;
    // A stored version is never written: it opens read-only whatever the caller asked.
    bool hasVersion = version && *version;
    // For example, version "2" with readOnly 0 still opens read-only.
    return OpenFile(path, hasVersion ? version : nullptr, hasVersion || readOnly != 0);
}

STDMETHODIMP CRecoveryRepository::Save(BSTR path, long saveAs)
{
    STANDIN_LOG("RecoveryRepository.Save", Text(path), Num(saveAs));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        // Without a path, Save writes back into the held file. With a path, it either writes to
        // its own file or creates another one.
        bool named = path && *path;
        if (!named) {
            if (saveAs) return E_INVALIDARG;
            if (path_.empty()) return STG_E_INVALIDNAME; // an untitled file has no place to be saved in
            if (readOnly_ || !held_) return STG_E_ACCESSDENIED;
            // Checks the lock on the current file before writing.
            if (LockedByOtherUser(LocalPath(path_.c_str()))) return STG_E_LOCKVIOLATION;
            return WriteScenarioFile(held_, entries_);
        }
        std::wstring local = LocalPath(path);
        if (LockedByOtherUser(local)) return STG_E_LOCKVIOLATION;
        // Saving to the file already held writes into held_, since creating that file again would
        // collide with the hold the object keeps on it.
        bool ownFile = held_ && !path_.empty() && _wcsicmp(LocalPath(path_.c_str()).c_str(), local.c_str()) == 0;
        if (ownFile) {
            HRESULT hr = WriteScenarioFile(held_, entries_);
            if (SUCCEEDED(hr) && saveAs) path_ = path;
            return hr;
        }
        EnsureRepositoryFolder(path, local);
        CComPtr<IStorage> storage;
        // Save As opens the new file denying write to others, because it becomes held_. A plain
        // Save takes it exclusively only for this copy.
        HRESULT hr = CreateScenarioFile(local, saveAs ? STGM_SHARE_DENY_WRITE : STGM_SHARE_EXCLUSIVE, &storage);
        if (SUCCEEDED(hr)) hr = WriteScenarioFile(storage, entries_);
        if (FAILED(hr)) {
            // The failed new file is released and held_, path_ and the entries are left as they
            // were.
            storage.Release();
            return hr;
        }
        // On a plain Save, storage is released when the lambda returns.
        if (saveAs) { // the object now works on the new file; a plain Save with a path leaves a copy
            held_ = storage;
            path_ = path;
            readOnly_ = false;
        }
        return S_OK;
    });
}

STDMETHODIMP CRecoveryRepository::ScenarioExists(BSTR name, long* exists)
{
    STANDIN_LOG("RecoveryRepository.ScenarioExists", Text(name));
    if (!exists) return E_POINTER;
    *exists = 0;
    STANDIN_INJECTED();
    *exists = Find(name) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CRecoveryRepository::AddScenario(IRecoveryScenario* scenario, BSTR name, long replace)
{
    STANDIN_LOG("RecoveryRepository.AddScenario", Text(name), Ptr(scenario), Num(replace));
    STANDIN_INJECTED();
    // A null or empty name is refused before any lookup takes place.
    if (!scenario || !name || !*name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        ScenarioEntry* entry = Find(name);
        // An existing name, matched regardless of case, is kept unless replace is nonzero.
        if (entry && !replace) return STG_E_FILEALREADYEXISTS;
        // The file keeps what the scenario holds now; later changes to the caller's object are not stored.
        CComPtr<IRecoveryScenario> copy;
        HRESULT hr = CopyScenario(scenario, &copy);
        if (FAILED(hr)) return hr;
        if (entry) {
            // The entry keeps its position, so its stream index does not change.
            entry->name = name; // the new spelling of the name
            entry->scenario = copy;
            return S_OK;
        }
        // New entries go to the end and take the next stream index when the file is written.
        entries_.push_back(ScenarioEntry{name, copy});
        return S_OK;
    });
}

STDMETHODIMP CRecoveryRepository::RemoveScenario(BSTR name)
{
    STANDIN_LOG("RecoveryRepository.RemoveScenario", Text(name));
    STANDIN_INJECTED();
    // Only the first match is removed. Later entries each move down one stream index at the next
    // write.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (SameName(it->name, name)) {
            entries_.erase(it);
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP CReplayRecovery::LoadScenario(BSTR file, BSTR name, IRecoveryScenario** scenario)
{
    STANDIN_LOG("ReplayRecovery.LoadScenario", Text(file), Text(name));
    if (!scenario) return E_POINTER;
    *scenario = nullptr;
    STANDIN_INJECTED();
    if (!file || !*file) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::vector<ScenarioEntry> entries;
        // Opens the file read-only without a held storage, so nothing stays open after the call.
        HRESULT hr = ReadScenarioFile(LocalPath(file), true, entries, nullptr);
        if (FAILED(hr)) return hr;
        for (ScenarioEntry& entry : entries)
            if (SameName(entry.name, name)) return entry.scenario.CopyTo(scenario);
        return TYPE_E_ELEMENTNOTFOUND;
    });
}

} // namespace standin
