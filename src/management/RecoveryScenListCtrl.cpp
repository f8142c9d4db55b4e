/*
 * Shows a scenario file's scenarios in a one-column list view. OpenFile creates a repository
 * object from its ProgID, gives it the rack, opens the path and passes it to FillFromRepository,
 * which adds one row per scenario with its trigger's icon. Initialize must run first so the image
 * list and column exist, and SetRack must run before OpenFile, which fails without a rack.
 */
#include "management/RecoveryScenListCtrl.h"

#include <commctrl.h>

#include "com/ComBSTR.h"
#include "core/ModuleState.h"
#include "shared/TextList.h"
#include "subsystems/management_ids.h"

namespace {
const wchar_t kRepositoryProgId[] = L"Orrin.RecoveryRepository";
} // namespace

int RecoveryScenListCtrl::ImageOfTriggerType(long type)
{
    // Type 2 gives 3, the test-run-error icon; type 3 and any other value, -1 included, give 0,
    // the crash icon.
    switch (type) {
    case 0: return kImageObjectState;
    case 1: return kImagePopup;
    case 2: return kImageTestRunError;
    case 3: return kImageCrash;
    default: return kImageCrash;
    }
}

RecoveryScenListCtrl::~RecoveryScenListCtrl() = default;

void RecoveryScenListCtrl::SetRack(IObjectRack* rack)
{
    if (m_rack.p != rack) m_rack = rack;
}

bool RecoveryScenListCtrl::Initialize()
{
    SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // The flag keeps a second call from building the image list again.
    if (!m_imagesMade) {
        const int cx = ::GetSystemMetrics(SM_CXSMICON);
        const int cy = ::GetSystemMetrics(SM_CYSMICON);
        if (!m_images.Create(cx, cy, ILC_COLOR32 | ILC_MASK, 3, 3)) return false;
        // The load order matches the Image enum, so crash is image 0, object state 1, popup 2 and
        // error 3.
        for (UINT id : {IDI_SCEN_CRASH, IDI_SCEN_OBJECT_STATE, IDI_SCEN_POPUP, IDI_SCEN_ERROR}) {
            HICON icon = static_cast<HICON>(
                ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
            if (icon) {
                m_images.Add(icon);
                ::DestroyIcon(icon); // the list keeps its own copy
            }
        }
        m_imagesMade = true;
        SetImageList(m_images, LVSIL_SMALL);
    }
    if (InsertColumn(0, L"", LVCFMT_LEFT, 150) < 0) return false;
    SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    return true;
}

HRESULT RecoveryScenListCtrl::OpenFile(const wchar_t* path)
{
    if (!m_rack) return E_FAIL;
    CComPtr<IRecoveryRepository> repository;
    HRESULT hr = repository.CoCreateInstance(kRepositoryProgId, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) return hr;
    CComQIPtr<IObjectRackClient> client(repository.p);
    if (!client) return E_NOINTERFACE;
    // The repository gets the rack before Open is called.
    hr = client->SetRack(m_rack);
    if (FAILED(hr)) return hr;
    hr = repository->Open(CComBSTR(path), 1);
    if (FAILED(hr)) return hr;
    return FillFromRepository(repository);
}

HRESULT RecoveryScenListCtrl::FillFromRepository(IRecoveryRepository* repository)
{
    if (!repository) return E_POINTER;
    SAFEARRAY* names = nullptr;
    HRESULT hr = repository->GetScenarioNames(&names);
    if (FAILED(hr)) return hr;
    if (!names) return E_FAIL;
    CRedrawPause drawnOnce(*this);
    DeleteAllItems();
    // Names are strings or VARIANTs holding them; a list of anything else lists nothing.
    TextListReader list(names);
    // Sizing the list once up front avoids growing it row by row.
    if (list.Count() > 0) SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(list.Count()), 0);
    int row = 0;
    for (long i = 0; i < list.Count(); ++i) {
        CComBSTR name;
        // Each failing step skips only that scenario, so there can be fewer rows than names; row
        // counts only inserted rows and leaves no gaps.
        if (FAILED(list.Get(i, name)) || !name) continue;
        CComPtr<IRecoveryScenario> scenario;
        if (FAILED(repository->GetScenario(name, &scenario)) || !scenario) continue;
        CComPtr<IUnknown> trigger;
        if (FAILED(scenario->get_Trigger(&trigger)) || !trigger) continue;
        CComQIPtr<IRecoveryTrigger> typed(trigger.p);
        long type = -1;
        if (!typed || FAILED(typed->GetType(&type))) continue;
        InsertItem(row++, name, ImageOfTriggerType(type));
    }
    ::SafeArrayDestroy(names);
    // The width is fitted again now that the rows are in.
    SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    return S_OK;
}
