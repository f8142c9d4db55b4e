#include "VersionControl.h"

#include "Paths.h"

namespace standin {
namespace {

// Who holds the file, as its status: 0 nobody, 1 the current user, 2 somebody else.
long StatusOf(const std::wstring& local)
{
    const std::wstring holder = CheckedOutUser(local.c_str());
    if (holder.empty()) return 0;
    return _wcsicmp(holder.c_str(), CurrentUser().c_str()) == 0 ? 1 : 2;
}

// A checked-in file is read-only on the disk; a checked-out one is writable. A missing file is left alone.
void SetReadOnly(const std::wstring& local, bool readOnly)
{
    DWORD attributes = ::GetFileAttributesW(local.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ::SetFileAttributesW(local.c_str(), attributes);
}

void ClearOut(VARIANT* value)
{
    if (value) ::VariantInit(value);
}

// Refused: the file is held by another user, or not checked out by the current one.
constexpr HRESULT kHeldByOther = STG_E_LOCKVIOLATION;
constexpr HRESULT kNotCheckedOut = HRESULT_FROM_WIN32(ERROR_NOT_LOCKED);

// The rack calls are known before the first component exists, so a test may inject into them up front.
[[maybe_unused]] const bool kRackCallsKnown =
    (RegisterMethod(L"VersionControl.SetRack"), RegisterMethod(L"VersionControl.GetRack"), true);

} // namespace

HRESULT CVersionControl::FinalConstruct()
{
    STANDIN_KNOWN_METHOD("VersionControl.Create");
    Call call(L"VersionControl.Create");
    return call.Failure();
}

STDMETHODIMP CVersionControl::IsUnderVersionControl(long* underControl)
{
    STANDIN_LOG("VersionControl.IsUnderVersionControl");
    if (!underControl) return E_POINTER;
    *underControl = 0;
    STANDIN_INJECTED();
    *underControl = AnswerLong(L"VersionControl.UnderControl", 1);
    return S_OK;
}

STDMETHODIMP CVersionControl::CheckOut(BSTR path, long flagA, long flagB, BSTR comment, VARIANT* result)
{
    STANDIN_LOG("VersionControl.CheckOut", Text(path), Num(flagA), Num(flagB), Text(comment));
    ClearOut(result);
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        const std::wstring local = LocalPath(path);
        switch (StatusOf(local)) {
        case 2: return kHeldByOther;
        case 1: return S_FALSE; // already the user's
        default: break;
        }
        SetCheckedOutUser(local.c_str(), CurrentUser().c_str());
        SetReadOnly(local, false);
        return S_OK;
    });
}

STDMETHODIMP CVersionControl::CheckIn(BSTR path, long flagA, long flagB, BSTR comment, VARIANT* resultA, VARIANT* resultB)
{
    STANDIN_LOG("VersionControl.CheckIn", Text(path), Num(flagA), Num(flagB), Text(comment));
    ClearOut(resultA);
    ClearOut(resultB);
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        const std::wstring local = LocalPath(path);
        switch (StatusOf(local)) {
        case 2: return kHeldByOther;
        case 0: return kNotCheckedOut;
        default: break;
        }
        SetCheckedOutUser(local.c_str(), nullptr);
        SetReadOnly(local, true);
        return S_OK;
    });
}

STDMETHODIMP CVersionControl::UndoCheckOut(BSTR path, long flag)
{
    STANDIN_LOG("VersionControl.UndoCheckOut", Text(path), Num(flag));
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        const std::wstring local = LocalPath(path);
        switch (StatusOf(local)) {
        case 2: return kHeldByOther;
        case 0: return kNotCheckedOut;
        default: break;
        }
        SetCheckedOutUser(local.c_str(), nullptr);
        SetReadOnly(local, true);
        return S_OK;
    });
}

STDMETHODIMP CVersionControl::GetFileStatus(BSTR path, long flag, long* status)
{
    STANDIN_LOG("VersionControl.GetFileStatus", Text(path), Num(flag));
    if (!status) return E_POINTER;
    *status = 0;
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // A scripted status stands for a state the check-out table cannot give (any other value).
        *status = AnswerLong(L"VersionControl.Status", StatusOf(LocalPath(path)));
        return S_OK;
    });
}

STDMETHODIMP CVersionControl::GetState(VARIANT_BOOL* connected, VARIANT_BOOL* enabled)
{
    STANDIN_LOG("VersionControl.GetState");
    if (!connected || !enabled) return E_POINTER;
    STANDIN_INJECTED();
    // Connected only with the server connection its user handed over.
    *connected = connection_ && AnswerLong(L"VersionControl.Connected", 1) ? VARIANT_TRUE : VARIANT_FALSE;
    *enabled = AnswerLong(L"VersionControl.Enabled", 1) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CVersionControl::SetServerConnection(IUnknown* connection)
{
    STANDIN_LOG("VersionControl.SetServerConnection", Ptr(connection));
    STANDIN_INJECTED();
    connection_ = connection;
    return S_OK;
}

HRESULT CHistoryDialogInitiator::FinalConstruct()
{
    STANDIN_KNOWN_METHOD("HistoryDialog.Create");
    Call call(L"HistoryDialog.Create");
    return call.Failure();
}

STDMETHODIMP CHistoryDialogInitiator::Initialize(long kind, long reserved, BSTR resolvedPath, BSTR path)
{
    STANDIN_LOG("HistoryDialog.Initialize", Num(kind), Num(reserved), Text(resolvedPath), Text(path));
    STANDIN_INJECTED();
    initialized_ = true;
    return S_OK;
}

STDMETHODIMP CHistoryDialogInitiator::ShowDialog(HistoryRecord* record)
{
    STANDIN_LOG("HistoryDialog.ShowDialog");
    if (!record) return E_POINTER;
    record->Chosen = VARIANT_FALSE;
    record->Label = nullptr;
    record->Version = nullptr;
    if (!initialized_) return FAILED(call_.Failure()) ? call_.Failure() : E_UNEXPECTED;
    HRESULT hr = fw::ComGuard([&] {
        // The tester's choice: "History.Chosen" non-zero picks the record "History.Label" / "History.Version".
        if (!AnswerLong(L"History.Chosen", 0)) return S_OK;
        CComBSTR label(AnswerText(L"History.Label", L"").c_str());
        CComBSTR version(AnswerText(L"History.Version", L"").c_str());
        record->Label = label.Detach();
        record->Version = version.Detach();
        record->Chosen = VARIANT_TRUE;
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    // An injected failure comes with the record filled in, as from a dialog that fails after the choice: the
    // caller must not use it.
    return call_.Failure();
}

} // namespace standin
