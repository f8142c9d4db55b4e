/*
 * Builds a read-only property sheet for a recovery scenario. The constructor reads the scenario
 * once and fills the page members before any page exists. It adds pages in a fixed order: General,
 * one trigger page chosen by the trigger's type, Actions, then Post-Recovery, and stops at the
 * first read that fails. Each page puts its values into its controls in OnInitDialog or
 * DoDataExchange when it is first shown. The object-state page gets the rack from its sheet to
 * fill its tree, and refills its grid from the tree's selection.
 */
#include "management/ScenarioPropertiesPS.h"

#include "com/ComError.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/ErrorText.h"
#include "shared/Help.h"
#include "shared/HostServices.h"
#include "shared/ObjectHierarchy.h"
#include "shared/PellSafeArray.h"
#include "shared/TextList.h"
#include "subsystems/properties_ids.h"
#include "subsystems/wizard_ids.h"
#include "ui/DataExchange.h"

namespace {

// Trigger texts keep LF alone; an edit box shows CR LF.
CString DialogText(const wchar_t* text)
{
    // A lone LF gains a CR and an existing CR LF is copied as is, so "a\nb\r\nc" becomes
    // "a\r\nb\r\nc"; the p == text test keeps p[-1] from reading before the start. Null text gives
    // an empty string.
    CString result;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (*p == L'\n' && (p == text || p[-1] != L'\r')) result += L'\r';
        result += *p;
    }
    return result;
}

CString LoadText(UINT id)
{
    CBstrString text;
    text.LoadModuleString(id);
    // A string that did not load (null BSTR) gives an empty text.
    return CString(text.m_str ? text.m_str : L"");
}

} // namespace

// ---- pages ----------------------------------------------------------------------------------------------

GeneralProperties::GeneralProperties() : CPropertyPage(IDD_PROP_GENERAL) { m_psp.dwFlags |= PSP_HASHELP; }

void GeneralProperties::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    // The sheet's constructor sets these members before the page is created, so the first exchange
    // puts them into the edit boxes.
    DDX_Text(dx, IDC_PROP_FILE, m_file);
    DDX_Text(dx, IDC_PROP_NAME, m_name);
    DDX_Text(dx, IDC_PROP_DESCRIPTION, m_description);
}

PopupTriggerProperties::PopupTriggerProperties() : CPropertyPage(IDD_PROP_POPUP) { m_psp.dwFlags |= PSP_HASHELP; }

BOOL PopupTriggerProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Without a trigger the page keeps its dialog's default controls.
    if (!m_trigger) return TRUE;
    CComBSTR title, text;
    long titleRegex = 0, textRegex = 0;
    // If either read fails, no member is set and no control is touched.
    if (FAILED(m_trigger->get_WindowTitle(&title, &titleRegex)) || FAILED(m_trigger->get_WindowText(&text, &textRegex)))
        return TRUE;
    m_title = DialogText(title);
    m_text = DialogText(text);
    // A "used" box is checked exactly when its text is non-empty; an empty title leaves its box
    // unchecked.
    m_titleUsed = m_title.IsEmpty() ? 0 : 1;
    m_textUsed = m_text.IsEmpty() ? 0 : 1;
    // Any non-zero regex flag becomes 1, the checked state CheckDlgButton takes.
    m_titleRegex = titleRegex ? 1 : 0;
    m_textRegex = textRegex ? 1 : 0;
    SetDlgItemText(IDC_PROP_TITLE, m_title);
    SetDlgItemText(IDC_PROP_TEXT, m_text);
    CheckDlgButton(IDC_PROP_TITLE_USED, m_titleUsed);
    CheckDlgButton(IDC_PROP_TEXT_USED, m_textUsed);
    CheckDlgButton(IDC_PROP_TITLE_REGEX, m_titleRegex);
    CheckDlgButton(IDC_PROP_TEXT_REGEX, m_textRegex);
    return TRUE;
}

ErrorTriggerProperties::ErrorTriggerProperties() : CPropertyPage(IDD_PROP_ERROR) { m_psp.dwFlags |= PSP_HASHELP; }

void ErrorTriggerProperties::TextsFor(HRESULT code, CString& errorText, CString& description)
{
    struct Known {
        HRESULT code;
        UINT description;
    };
    static const Known known[] = {
        {static_cast<HRESULT>(0x80040202), IDS_WIZ_ERR_DESC_NOT_FOUND},
        {static_cast<HRESULT>(0x80040203), IDS_WIZ_ERR_DESC_NOT_UNIQUE},
        {static_cast<HRESULT>(0x80040205), IDS_WIZ_ERR_DESC_NOT_VISIBLE},
        {static_cast<HRESULT>(0x80040208), IDS_WIZ_ERR_DESC_DISABLED},
        {static_cast<HRESULT>(0x80040209), IDS_WIZ_ERR_DESC_ITEM_NOT_FOUND},
        {static_cast<HRESULT>(0x8004020A), IDS_WIZ_ERR_DESC_ITEM_NOT_UNIQUE},
    };
    // Both outputs are cleared first, so a code with no known description leaves the description
    // empty.
    errorText.Empty();
    description.Empty();
    // Code 0 stands for any error: its own texts, not the system's text of a success code.
    if (code == 0) {
        errorText = LoadText(IDS_PROP_ANY_ERROR_TEXT);
        description = LoadText(IDS_PROP_ANY_ERROR_DESCRIPTION);
        return;
    }
    // This one code takes its error text from a wizard string rather than from GetReplayErrorText.
    if (code == static_cast<HRESULT>(0x80040202)) {
        errorText = LoadText(IDS_WIZ_OBJECT_NOT_FOUND);
    } else {
        CComBSTR text;
        // The call's result is ignored; a text it leaves null shows as empty.
        GetReplayErrorText(code, nullptr, &text);
        errorText = text.m_str ? text.m_str : L"";
    }
    // Codes missing from the table get no description; the codes are distinct, so at most one
    // entry matches.
    for (const Known& k : known)
        if (k.code == code) description = LoadText(k.description);
}

BOOL ErrorTriggerProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    HRESULT code = 0;
    // A trigger whose code cannot be read leaves both boxes empty.
    if (!m_trigger || FAILED(m_trigger->get_ErrorCode(&code))) return TRUE;
    TextsFor(code, m_errorText, m_description);
    SetDlgItemText(IDC_PROP_ERROR_TEXT, m_errorText);
    SetDlgItemText(IDC_PROP_ERROR_DESCRIPTION, m_description);
    return TRUE;
}

CrashTriggerProperties::CrashTriggerProperties() : CPropertyPage(IDD_PROP_CRASH) { m_psp.dwFlags |= PSP_HASHELP; }

BOOL CrashTriggerProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // If the control cannot be subclassed, the page returns before setting columns or items.
    if (!m_processes.SubclassDlgItem(IDC_PROP_PROCESSES, this)) return TRUE;
    // One column with an empty header, 200 pixels wide.
    m_processes.InsertColumn(0, L"", LVCFMT_LEFT, 200);
    m_processes.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    if (!m_trigger) return TRUE;
    SAFEARRAY* names = nullptr;
    HRESULT hr = m_trigger->get_ProcessNames(&names);
    struct Guard {
        SAFEARRAY* array;
        ~Guard()
        {
            if (array) ::SafeArrayDestroy(array);
        }
    } guard{names};
    if (FAILED(hr) || !names) return TRUE;
    // Names are strings or VARIANTs holding them; anything else shows nothing.
    TextListReader list(names);
    // item counts only inserted rows, so skipped names leave no gaps.
    int item = 0;
    for (long i = 0; i < list.Count(); ++i) {
        CComBSTR name;
        if (FAILED(list.Get(i, name)) || !name.m_str) continue;
        m_processes.InsertItem(item++, name);
    }
    return TRUE;
}

// Event 1 of the tree control, the selection change, goes to OnTreeSelChange.
BEGIN_EVENTSINK_MAP(ObjectStateTriggerProperties, CPropertyPage)
    ON_EVENT(ObjectStateTriggerProperties, IDC_PROP_OBJECT_TREE, 1, OnTreeSelChange, VTS_NONE)
END_EVENTSINK_MAP()

ObjectStateTriggerProperties::ObjectStateTriggerProperties() : CPropertyPage(IDD_PROP_OBJECT_STATE)
{
    m_psp.dwFlags |= PSP_HASHELP;
}

ObjectStateTriggerProperties::~ObjectStateTriggerProperties()
{
    m_tree.Release();
    m_grid.Release();
}

BOOL ObjectStateTriggerProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The grid first: edition 8 asks the control for its plain dispatch interface.
    AttachDialogGrid(m_hWnd, IDC_PROP_OBJECT_GRID, m_grid, edition::kIs8);
    // The columns must exist before any selection reaches ShowSelectedObject, which passes them to
    // the grid.
    proptable::MakeObjectGridColumns(m_columns);
    InitTree();
    return TRUE;
}

void ObjectStateTriggerProperties::InitTree()
{
    if (!m_trigger) return;
    // Only a ScenarioPropertiesPS supplies the rack; any other sheet or a missing rack leaves the
    // tree empty.
    auto* sheet = dynamic_cast<ScenarioPropertiesPS*>(GetSheet());
    IObjectRack* rack = sheet ? sheet->Rack() : nullptr;
    if (!rack) return;
    CComPtr<IObjectRackClient> client;
    // The tree control is given the rack before it is asked for its hierarchy interface.
    if (FAILED(GetDlgControl(IDC_PROP_OBJECT_TREE, IID_IObjectRackClient, reinterpret_cast<void**>(&client))) ||
        !client || FAILED(client->SetRack(rack)))
        return;
    // On failure m_tree stays null, and ShowSelectedObject then does nothing.
    if (FAILED(GetDlgControl(IDC_PROP_OBJECT_TREE, IID_IObjectHierarchyTree, reinterpret_cast<void**>(&m_tree))) ||
        !m_tree)
        return;
    CComPtr<IUnknown> object;
    if (FAILED(m_trigger->get_TestObject(&object)) || !object) return;
    std::vector<CComPtr<IDispatch>> chain;
    // An object whose parent chain cannot be walked, or gives no links, leaves the tree empty.
    if (FAILED(WalkParents(object, rack, RackHandOver::kRequired, chain)) || chain.empty()) return;
    CPellSafeArray hierarchy;
    MakeHierarchyArray(chain, hierarchy);
    m_tree->SetHierarchy(hierarchy.m_psa);
}

void ObjectStateTriggerProperties::OnTreeSelChange()
{
    // A failing grid call ends this handler there; the grid keeps what it showed.
    fw::ComGuard([&] {
        ShowSelectedObject();
        return S_OK;
    });
}

void ObjectStateTriggerProperties::ShowSelectedObject()
{
    if (!m_tree) return;
    CComPtr<IUnknown> selected;
    long level = 0;
    // The selection's level is read but not used.
    if (FAILED(m_tree->GetSelectedObject(&selected, &level)) || !selected) return;
    CComQIPtr<ITestObject> object(selected.p);
    if (!object) return;
    CPellSafeArray table;
    if (!proptable::ReadDescription(object, table, true)) return;
    CPellSafeArray rows;
    // Every shown property (0x40), whatever its other flags.
    if (!proptable::BuildGridRows(table, 0, rows)) return;
    // The grid is cleared only after the rows are built, so an earlier failure keeps what it
    // showed.
    m_grid.Clear();
    m_grid.Load(AfxGetResourceHandle(), m_columns.m_psa, rows.m_psa);
}

ActionsProperties::ActionsProperties() : CPropertyPage(IDD_PROP_ACTIONS) { m_psp.dwFlags |= PSP_HASHELP; }

BOOL ActionsProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The operations and restart flag come from the sheet's constructor; a failed subclass shows
    // no list.
    if (m_list.SubclassDlgItem(IDC_PROP_OPERATIONS, this)) m_list.FillOperationList(m_operations, m_restart);
    return TRUE;
}

PostRecoveryProperties::PostRecoveryProperties() : CPropertyPage(IDD_PROP_POST_RECOVERY)
{
    m_psp.dwFlags |= PSP_HASHELP;
}

CString PostRecoveryProperties::TextFor(long option)
{
    // Options 7 and 8 reuse the texts of 5 and 6 (restart and stop run).
    static const UINT texts[] = {IDS_WIZ_OPTION_REPEAT_STEP,          IDS_WIZ_OPTION_NEXT_STEP,
                                 IDS_WIZ_OPTION_NEXT_ACTION_ITERATION, IDS_WIZ_OPTION_NEXT_TEST_ITERATION,
                                 IDS_WIZ_OPTION_RESTART_RUN,           IDS_WIZ_OPTION_STOP_RUN,
                                 IDS_WIZ_OPTION_RESTART_RUN,           IDS_WIZ_OPTION_STOP_RUN};
    // Option 3, for example, maps to texts[2], the next action iteration text; anything outside
    // 1..8 gives an empty text.
    if (option < 1 || option > 8) return CString();
    return LoadText(texts[option - 1]);
}

BOOL PostRecoveryProperties::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_text = TextFor(m_option);
    SetDlgItemText(IDC_PROP_OPTION, m_text);
    return TRUE;
}

// ---- the sheet ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ScenarioPropertiesPS, CPropertySheet)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

ScenarioPropertiesPS::ScenarioPropertiesPS(IRecoveryScenario* scenario, const wchar_t* fileName,
                                           const wchar_t* scenarioName, IObjectRack* rack, CWnd* parent)
{
    // With a null scenario or rack the sheet gets no title and no pages;
    // CScenarioProperties::DoModal checks both before it builds the sheet.
    if (!scenario || !rack) return;
    m_rack = rack;
    SetTitle(LoadText(IDS_PROP_CAPTION));
    // No Apply button, because nothing can be changed, and the sheet shows a help button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    m_pParentWnd = parent;

    // A description that cannot be read still gives the General page (empty description) and the others.
    CComBSTR description;
    // Cleared so that a failed call cannot leave partial text in the General page.
    if (FAILED(scenario->get_Description(&description))) description.Empty();
    m_general.m_file = fileName ? fileName : L"";
    m_general.m_name = scenarioName ? scenarioName : L"";
    m_general.m_description = DialogText(description);
    AddPage(&m_general);

    CComPtr<IUnknown> trigger;
    long type = -1;
    // From here on, a failing step ends the constructor: the pages already added stay and the
    // later ones are left out.
    if (FAILED(scenario->get_Trigger(&trigger)) || !trigger) return;
    CComQIPtr<IRecoveryTrigger> recoveryTrigger(trigger.p);
    if (!recoveryTrigger || FAILED(recoveryTrigger->GetType(&type))) return;
    // Types 0 to 3 select the object-state, pop-up, error and crash pages; any other type gives
    // only the General page.
    switch (type) {
    case 0:
        // The page's m_trigger receives the interface pointer that QueryInterface returns.
        if (FAILED(trigger->QueryInterface(IID_IObjectStateRecoveryTrigger, reinterpret_cast<void**>(&m_objectState.m_trigger))))
            return;
        AddPage(&m_objectState);
        break;
    case 1:
        if (FAILED(trigger->QueryInterface(IID_IPopUpRecoveryTrigger, reinterpret_cast<void**>(&m_popup.m_trigger)))) return;
        AddPage(&m_popup);
        break;
    case 2:
        if (FAILED(trigger->QueryInterface(IID_IErrorRecoveryTrigger, reinterpret_cast<void**>(&m_error.m_trigger)))) return;
        AddPage(&m_error);
        break;
    case 3:
        if (FAILED(trigger->QueryInterface(IID_ICrashRecoveryTrigger, reinterpret_cast<void**>(&m_crash.m_trigger)))) return;
        AddPage(&m_crash);
        break;
    default:
        return;
    }

    SAFEARRAY* operations = nullptr;
    HRESULT hr = scenario->get_Operations(&operations);
    struct Guard {
        SAFEARRAY* array;
        ~Guard()
        {
            if (array) ::SafeArrayDestroy(array);
        }
    } guard{operations};
    if (FAILED(hr) || !operations) return;
    // Objects as VARIANTs or as interface pointers, read by the array's own element type.
    LONG lower = 0, upper = -1;
    // Only a one-dimensional array is read; any other shape adds no actions, but the Actions page
    // can still be added.
    if (::SafeArrayGetDim(operations) == 1 && SUCCEEDED(::SafeArrayGetLBound(operations, 1, &lower)) &&
        SUCCEEDED(::SafeArrayGetUBound(operations, 1, &upper))) {
        for (LONG index = lower; index <= upper; ++index) {
            CComVariant value;
            // Elements that cannot be read or are not objects are skipped.
            if (FAILED(CPellSafeArray::ReadVariant(operations, &index, 1, &value)) ||
                (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH))
                continue;
            // Objects that do not answer IRecoveryAction are skipped.
            CComQIPtr<IRecoveryAction> action(value.punkVal);
            if (action) m_actions.m_operations.push_back(CComPtr<IRecoveryAction>(action.p));
        }
    }

    long option = 0;
    // A failed option read leaves out both the Actions and the Post-Recovery pages, even when
    // operations were gathered.
    if (FAILED(scenario->get_PostRecoveryOption(&option))) return;
    // Options 7 and 8 are the restart options, and the actions list is told about them.
    m_actions.m_restart = option == 7 || option == 8;
    AddPage(&m_actions);
    m_postRecovery.m_option = option;
    AddPage(&m_postRecovery);
}

ScenarioPropertiesPS::~ScenarioPropertiesPS() = default;

BOOL ScenarioPropertiesPS::OnInitDialog()
{
    BOOL result = CPropertySheet::OnInitDialog();
    // With OK hidden and Cancel renamed Close, closing the sheet returns IDCANCEL, which the COM
    // wrapper counts as success.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(LoadText(IDS_PROP_CLOSE));
    return result;
}

void ScenarioPropertiesPS::OnHelp()
{
    // The fixed help topic of this viewer, shown for every page.
    ShowHelpTopic(m_hWnd, L"Und_Recovery_Scenario_Properties_Dialog_Box.htm", nullptr);
}
