/*
 * Wraps a version-control COM component created from a prog id. The constructor creates it and
 * hands it the server connection and, when given, the rack. Each query then forwards to the
 * component and turns a missing component or a failed call into a neutral answer: 0,
 * kStatusUnknown, or the caller's flags left as they were. Each command instead returns an error
 * HRESULT. The history dialog is a separate component created on every call, and a version chosen
 * in it is opened through the owner.
 */
#include "management/ScenarioVersionControl.h"

#if MENDPANE_EDITION != 8
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "shared/HostServices.h"

namespace {

const wchar_t kVersionControlProgId[] = L"Orrin.PXVersionControl";
const wchar_t kHistoryDialogProgId[] = L"Orrin.VRHistoryDialogInitiator";

// The strings of a history record, freed whatever happens.
struct OwnedRecord {
    // Both strings start null, so the destructor frees nothing when the dialog fills in neither;
    // SysFreeString accepts null.
    HistoryRecord record{VARIANT_FALSE, nullptr, nullptr};
    ~OwnedRecord()
    {
        ::SysFreeString(record.Label);
        ::SysFreeString(record.Version);
    }
};

} // namespace

ScenarioVersionControl::ScenarioVersionControl(IObjectRack* rack, ScenarioVersionControlOwner* owner) : m_owner(owner)
{
    // The creation result is kept so that later commands can report why there is no component.
    m_creationResult = m_component.CoCreateInstance(kVersionControlProgId);
    if (FAILED(m_creationResult) || !m_component) {
        m_component.Release();
        // A creation that succeeds but yields no pointer is recorded as E_NOINTERFACE, so
        // MissingComponent never answers success.
        if (SUCCEEDED(m_creationResult)) m_creationResult = E_NOINTERFACE;
        return;
    }
    CComPtr<IUnknown> connection;
    GetRepositoryConnection(&connection);
    m_component->SetServerConnection(connection);
    if (rack) {
        // A component that takes no rack is used all the same.
        CComQIPtr<IObjectRackClient> client(m_component.p);
        if (client) client->SetRack(rack);
    }
}

ScenarioVersionControl::~ScenarioVersionControl()
{
    m_owner = nullptr;
    m_component.Release();
}

HRESULT ScenarioVersionControl::MissingComponent() const
{
    // Called only without a component: it returns the recorded creation failure, or E_NOINTERFACE.
    return FAILED(m_creationResult) ? m_creationResult : E_NOINTERFACE;
}

void ScenarioVersionControl::GetState(VARIANT_BOOL* connected, VARIANT_BOOL* enabled)
{
    if (!m_component || !connected || !enabled) return;
    // The locals start from the caller's values, and the caller's flags are written only after the
    // component call succeeds.
    VARIANT_BOOL first = *connected, second = *enabled;
    if (FAILED(m_component->GetState(&first, &second))) return;
    *connected = first;
    *enabled = second;
}

long ScenarioVersionControl::IsUnderVersionControl()
{
    if (!m_component) return 0;
    long under = 0;
    if (FAILED(m_component->IsUnderVersionControl(&under))) return 0;
    return under;
}

long ScenarioVersionControl::GetFileStatus(const wchar_t* path)
{
    if (!m_component) return kStatusUnknown;
    CComBSTR text(path);
    long status = kStatusUnknown;
    // An unread status is neither checked in nor anything else.
    if (FAILED(m_component->GetFileStatus(text, 0, &status))) return kStatusUnknown;
    return status;
}

bool ScenarioVersionControl::IsReadOnlyForUser(const wchar_t* path)
{
    const long status = GetFileStatus(path);
    // For example, status 1 (checked out to this user) and status -1 (unknown) both give false, so
    // an unreadable status does not make a file read-only.
    return status == kCheckedIn || status == kCheckedOutToOther;
}

HRESULT ScenarioVersionControl::CheckIn(const wchar_t* path)
{
    if (!m_component) return MissingComponent();
    CComBSTR text(path);
    CComBSTR comment(L"");
    // A null comment means the empty BSTR could not be allocated.
    if (!comment) return E_OUTOFMEMORY;
    // The two output variants are discarded; only the HRESULT reaches the caller.
    CComVariant resultA, resultB;
    return m_component->CheckIn(text, 0, 0, comment, &resultA, &resultB);
}

HRESULT ScenarioVersionControl::CheckOut(const wchar_t* path)
{
    if (!m_component) return MissingComponent();
    CComBSTR text(path);
    CComBSTR comment(L"");
    if (!comment) return E_OUTOFMEMORY;
    CComVariant result;
    return m_component->CheckOut(text, 0, 0, comment, &result);
}

HRESULT ScenarioVersionControl::UndoCheckOut(const wchar_t* path)
{
    if (!m_component) return MissingComponent();
    CComBSTR text(path);
    return m_component->UndoCheckOut(text, 0);
}

HRESULT ScenarioVersionControl::ShowHistory(const wchar_t* path, long kind)
{
    CComPtr<IHistoryDialogInitiator> dialog;
    HRESULT hr = dialog.CoCreateInstance(kHistoryDialogProgId);
    if (FAILED(hr)) return hr;
    if (!dialog) return E_NOINTERFACE;

    // An unresolvable path is handed over as an empty resolved path, never as itself.
    CComBSTR resolved;
    if (FAILED(ResolveScenarioPath(path, &resolved)) || resolved.Length() == 0) resolved = L"";
    CComBSTR text(path);
    hr = dialog->Initialize(kind, -1, resolved, text);
    if (FAILED(hr)) return hr;

    OwnedRecord chosen;
    hr = dialog->ShowDialog(&chosen.record);
    // A record counts only from a dialog that succeeded; the menu narrows only once the version is open.
    if (SUCCEEDED(hr) && chosen.record.Chosen && m_owner) {
        // Reopen 0 asks the owner to open the chosen version read-only; a null version or label is
        // passed as empty text.
        if (m_owner->OpenScenarioFile(0, chosen.record.Version ? chosen.record.Version : L"",
                                      chosen.record.Label ? chosen.record.Label : L""))
            m_owner->EnableVersionControlMenu(false, false, false, true, true);
    }
    // The dialog's HRESULT is returned even when the owner failed to open the version.
    return hr;
}
#endif
