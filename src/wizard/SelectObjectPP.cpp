/*
 * Lets the tester pick the test object of an object-state trigger. The pointing-hand button gets a
 * table of candidate objects from the host's recorder; edition 8 instead asks for the objects at
 * the point clicked through the pointer component. The table's rows are reversed, and the object
 * selection dialog picks one row. The chosen object's ancestor chain is then rebuilt, each object
 * gets the rack and is initialised, and the hierarchy goes to the tree control and the sheet. When
 * the sheet already holds an object-state trigger, init loads the hierarchy from its stored object
 * instead.
 */
#include "wizard/SelectObjectPP.h"

#include <vector>

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "edition8/PellFingerPointing.h"
#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"
#include "shared/ObjectHierarchy.h"
#include "shared/WindowUtils.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_object_ids.h"
#include "wizard/WizardPS.h"

namespace {

// The edition, fixed at compile time, decides which help page the selection dialog opens.
constexpr const wchar_t* kSelectionHelp = edition::kIs11 ? L"und_obj_sel_dialog.htm" : L"OS_Object_State.htm";

// The VT_DISPATCH element of (row, column 0), or null.
CComPtr<IDispatch> ObjectAt(const CPellSafeArray& array, long row)
{
    CComPtr<IDispatch> object;
    CComVariant cell;
    if (FAILED(array.GetElement(&cell, row, 0)) || cell.vt != VT_DISPATCH || !cell.pdispVal) return object;
    object = cell.pdispVal;
    return object;
}

} // namespace

BEGIN_MESSAGE_MAP(SelectObjectPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_POINTING_HAND, OnPointingHand)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

SelectObjectPP::SelectObjectPP() : WizardPPBase(IDD_WIZ_SELECT_OBJECT, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_TRIGGER;
    m_nextPage = IDD_WIZ_OBJECT_PROPS;
    m_psp.dwFlags |= PSP_HASHELP;
}

SelectObjectPP::~SelectObjectPP() { m_tree.Release(); }

void SelectObjectPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Object_State.htm"); }

void SelectObjectPP::ReverseArrayRows(CPellSafeArray& array)
{
    if (!array.m_psa) return;
    long rows = array.GetRowCount(), columns = array.GetColumnCount();
    VARTYPE type = VT_EMPTY;
    if (rows <= 0 || columns <= 0 || FAILED(::SafeArrayGetVartype(array.m_psa, &type)) || type != VT_VARIANT) return;
    // Each cell goes to the mirrored row: with 3 rows, row 0 goes to 2, row 1 stays at 1 and row 2
    // goes to 0. The input is replaced only after every cell has been copied.
    CPellSafeArray reversed(rows, columns, type);
    for (long row = 0; row < rows; ++row)
        for (long column = 0; column < columns; ++column) {
            CComVariant cell;
            fw::CheckHr(array.GetElement(&cell, row, column));
            fw::CheckHr(reversed.PutElement(&cell, rows - 1 - row, column));
        }
    array.Destroy();
    array.Attach(reversed.Detach(), true);
}

HRESULT SelectObjectPP::BuildHierarchyFromParents(SAFEARRAY** objects, short chosen)
{
    if (!objects) return E_INVALIDARG;
    return fw::ComGuard([&]() -> HRESULT {
        CPellSafeArray input;
        input.Attach(*objects, false);
        long rows = *objects ? input.GetRowCount() : 0;
        // chosen is 1-based, as the selection dialog reports it, so chosen 1 reads row 0. A null
        // array counts as 0 rows, so any chosen value is refused for it.
        if (chosen < 1 || chosen > rows) return E_INVALIDARG;
        // From the chosen object up, while there is room; a cycle or an unreadable parent ends the walk.
        std::vector<CComPtr<IDispatch>> chain;
        CComPtr<IDispatch> current = ObjectAt(input, chosen - 1);
        // The chain is capped at the row count. For example, a 4-row pick yields at most the
        // chosen object and 3 ancestors.
        while (current && static_cast<long>(chain.size()) < rows) {
            bool seen = false;
            // A repeated object means the parent links form a loop, so the walk stops before
            // adding that object again.
            for (const auto& earlier : chain) seen = seen || SameComObject(earlier, current);
            if (seen) break;
            chain.push_back(current);
            CComVariant parent;
            if (FAILED(GetTestObjectProperty(current, L"parent", &parent, 0, 0, 0)) || parent.vt != VT_DISPATCH ||
                !parent.pdispVal)
                break;
            current = parent.pdispVal;
        }
        CPellSafeArray result;
        // The caller's array is destroyed only after the new one is built, so the early refusal
        // above leaves *objects as it was.
        MakeHierarchyArray(chain, result);
        ::SafeArrayDestroy(*objects);
        *objects = result.Detach();
        return S_OK;
    });
}

HRESULT SelectObjectPP::QueryRecordMgr(SAFEARRAY** hierarchy)
{
    if (!hierarchy) return E_INVALIDARG;
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack) return E_FAIL;
    CComPtr<IUnknown> object;
    GUID iid = IID_IRecordManagerObjects;
    // The recorder is looked up in the rack under the name "RecordMgr", asking for the interface
    // used for the pick.
    HRESULT hr = sheet->m_rack->GetObject(CComBSTR(L"RecordMgr"), &iid, &object);
    if (FAILED(hr)) return hr;
    CComQIPtr<IRecordManagerObjects> recorder(object.p);
    if (!recorder) return E_FAIL;
    return recorder->PickObject(hierarchy, 0, 0, 0);
}

HRESULT SelectObjectPP::AttachRackToHierarchy(SAFEARRAY** objects, short chosen)
{
    if (!objects) return E_POINTER;
    HRESULT hr = BuildHierarchyFromParents(objects, chosen);
    if (FAILED(hr)) return hr;
    WizardPS* sheet = GetWizardSheet();
    // At this point *objects already holds the rebuilt hierarchy; a missing or empty hierarchy is
    // refused.
    if (!sheet || !sheet->m_rack || !*objects) return E_FAIL;
    CPellSafeArray array;
    array.Attach(*objects, false);
    long rows = array.GetRowCount();
    if (rows < 1) return E_FAIL;
    // Each object gets the rack first and Initialize second. The first failure returns at once,
    // leaving later objects untouched, and TakeChosenHierarchy then does not pass the hierarchy
    // on.
    for (long row = 0; row < rows; ++row) {
        CComVariant cell;
        hr = array.GetElement(&cell, row, 0);
        if (FAILED(hr)) return hr;
        if (cell.vt != VT_DISPATCH || !cell.pdispVal) return E_FAIL;
        CComQIPtr<IObjectRackClient> client(cell.pdispVal);
        if (!client) return E_NOINTERFACE;
        hr = client->SetRack(sheet->m_rack);
        if (FAILED(hr)) return hr;
        CComQIPtr<ITestObjectCore> core(cell.pdispVal);
        if (!core) return E_NOINTERFACE;
        hr = core->Initialize();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

BOOL SelectObjectPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    CComPtr<IObjectRackClient> client;
    // If the tree control does not accept the rack, m_tree stays null. The page then stays
    // incomplete, and the pointing hand returns at once.
    if (!sheet || !sheet->m_rack ||
        FAILED(GetDlgControl(IDC_WIZ_OBJECT_TREE, IID_IObjectRackClient, reinterpret_cast<void**>(&client))) || !client ||
        FAILED(client->SetRack(sheet->m_rack)))
        return TRUE;
    if (FAILED(GetDlgControl(IDC_WIZ_OBJECT_TREE, IID_IObjectHierarchyTree, reinterpret_cast<void**>(&m_tree))) || !m_tree) {
        m_tree.Release();
        return TRUE;
    }
    if (sheet->m_trigger) {
        long type = -1;
        if (FAILED(sheet->m_trigger->GetType(&type))) return TRUE;
        // Only a trigger whose GetType answers 0 is loaded into the tree; any other trigger leaves
        // the tree empty.
        if (type == 0) LoadHierarchyFromTrigger();
    }
    // The icon is set after all the early returns, so a page without a usable tree also shows no
    // icon on the button.
    SendDlgItemMessage(IDC_WIZ_POINTING_HAND, BM_SETIMAGE, IMAGE_ICON,
                       reinterpret_cast<LPARAM>(LoadSharedIcon(IDI_WIZ_POINTING_HAND, 32)));
    return TRUE;
}

void SelectObjectPP::LoadHierarchyFromTrigger()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack || !m_tree) return;
    CComQIPtr<IObjectStateRecoveryTrigger> trigger(sheet->m_trigger.p);
    CComPtr<IUnknown> object;
    if (!trigger || FAILED(trigger->get_TestObject(&object)) || !object) return;
    std::vector<CComPtr<IDispatch>> chain;
    // The stored object and its ancestors are walked with the rack. A failed walk or an empty
    // chain leaves the page incomplete.
    if (FAILED(WalkParents(object, sheet->m_rack, RackHandOver::kBestEffort, chain)) || chain.empty()) return;
    CPellSafeArray hierarchy;
    MakeHierarchyArray(chain, hierarchy);
    if (FAILED(m_tree->SetHierarchy(hierarchy.m_psa))) return;
    // The sheet's previous hierarchy is replaced only after the tree has accepted the new one, so
    // a refused hierarchy leaves both the tree and the sheet as they were.
    sheet->m_hierarchy.Destroy();
    sheet->m_hierarchy.Attach(hierarchy.Detach(), true);
    SetPageComplete(true);
}

void SelectObjectPP::OnPointingHand()
{
    if (!m_tree) return;
    // Edition 8 takes the pointer-component path and returns, so it does not reach the recorder
    // pick below.
    if constexpr (edition::kIs8) {
        PointWithPellFinger();
        return;
    }
    CPellSafeArray picked;
    HRESULT hr = E_FAIL;
    {
        // The host's windows stay hidden only while the tester points.
        HostWindowsHidden hidden(*this);
        SAFEARRAY* objects = nullptr;
        hr = QueryRecordMgr(&objects);
        picked.Attach(objects, true);
        // The host windows are restored and the host is brought forward before the answer is
        // checked, so a failed or empty pick still gives the host back.
        hidden.Restore();
        if (HWND host = GetHostWindowHandle()) PellSetForegroundWindow(host);
    }
    // The recorder answers a table; an array of any other shape picked nothing the page could take.
    if (hr != S_OK || !picked.IsTable()) return;

    WizardPS* sheet = GetWizardSheet();
    CComPtr<IObjectSelection> selection;
    if (!sheet || !sheet->m_rack) return;
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(L"Orrin.ObjectSelection", &clsid)) ||
        FAILED(selection.CoCreateInstance(clsid, nullptr, CLSCTX_ALL)) || !selection)
        return;

    CBstrString title;
    title.LoadModuleString(IDS_WIZ_OBJECT_SELECTION_TITLE);
    // Rows are reversed before the dialog, so chosen counts rows in the reversed order.
    // TakeChosenHierarchy reads the rows in that same order.
    ReverseArrayRows(picked);
    selection->SetParentWindow(reinterpret_cast<LONG_PTR>(m_hWnd));
    CComVariant detail;
    short chosen = 0;
    // A failed dialog, or a chosen value of 0 or less, counts as a cancel, and the page and sheet
    // keep what they had.
    if (FAILED(selection->SelectObject(picked.m_psa, title, CComBSTR(kSelectionHelp), sheet->m_rack, &detail, &chosen)) ||
        chosen <= 0)
        return;

    TakeChosenHierarchy(picked, chosen);
}

void SelectObjectPP::TakeChosenHierarchy(CPellSafeArray& picked, short chosen)
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return;
    // The detached array is handed to AttachRackToHierarchy, which may replace it with the rebuilt
    // hierarchy. result then holds whichever array the pointer refers to afterwards.
    SAFEARRAY* hierarchy = picked.Detach();
    HRESULT hr = AttachRackToHierarchy(&hierarchy, chosen);
    CPellSafeArray result;
    result.Attach(hierarchy, true);
    if (FAILED(hr)) return;
    if (FAILED(m_tree->SetHierarchy(result.m_psa))) return;
    sheet->m_hierarchy.Destroy();
    sheet->m_hierarchy.Attach(result.Detach(), true);
    SetPageComplete(true);
}

HRESULT SelectObjectPP::QueryRecordMgr(POINT at, SAFEARRAY** objects)
{
    if (!objects) return E_INVALIDARG;
    *objects = nullptr;
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack) return E_FAIL;
    CComPtr<IUnknown> object;
    GUID iid = IID_IRecordManagerPicking;
    HRESULT hr = sheet->m_rack->GetObject(CComBSTR(L"RecordMgr"), &iid, &object);
    if (FAILED(hr)) return hr;
    CComQIPtr<IRecordManagerPicking> recorder(object.p);
    if (!recorder) return E_FAIL;
    SAFEARRAY* found = nullptr;
    hr = recorder->GetObjectsAtPoint(&found, at.x, at.y);
    CPellSafeArray answer;
    // The recorder's array is held before hr is checked, so on failure *objects stays null.
    answer.Attach(found, true);
    if (FAILED(hr)) return hr;
    *objects = answer.Detach();
    return S_OK;
}

void SelectObjectPP::PointWithPellFinger()
{
    // The pointer component's procedure is built into edition 8 alone.
    if constexpr (edition::kIs8) {
        CPellSafeArray picked;
        HRESULT hr = E_FAIL;
        // The callback receives the clicked point, and hr and picked keep its last answer. If the
        // callback never runs, hr stays E_FAIL and the page takes nothing.
        edition8::PointWithPellFinger(m_hWnd, [&](POINT at) {
            SAFEARRAY* objects = nullptr;
            hr = QueryRecordMgr(at, &objects);
            picked.Attach(objects, true);
        });
        // A failed query, one that found nothing, or an answer that is no table picked nothing.
        if (FAILED(hr) || !picked.IsTable() || picked.GetRowCount() <= 0) return;

        CComPtr<IObjectSelection8> selection;
        CLSID clsid{};
        if (FAILED(::CLSIDFromProgID(L"Orrin.ObjectSelection", &clsid)) ||
            FAILED(selection.CoCreateInstance(clsid, nullptr, CLSCTX_ALL)) || !selection)
            return;
        WizardPS* sheet = GetWizardSheet();
        if (!sheet || !sheet->m_rack) return;
        CBstrString title;
        title.LoadModuleString(IDS_WIZ_OBJECT_SELECTION_TITLE);
        // As on the other path, the rows are reversed before the dialog, so chosen refers to the
        // reversed order.
        ReverseArrayRows(picked);
        // The version-8 selection is not given a parent window.
        CComVariant detail;
        short chosen = 0;
        if (FAILED(selection->SelectObject(picked.m_psa, title, CComBSTR(kSelectionHelp), sheet->m_rack, &detail,
                                           &chosen)) ||
            chosen <= 0)
            return;

        TakeChosenHierarchy(picked, chosen);
    }
}
