#include "wizard/ObjectPropsPP.h"

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_object_ids.h"
#include "ui/DataExchange.h"
#include "wizard/AddPropertiesDlg.h"
#include "wizard/WizardPS.h"

namespace {

// Runs a handler's body; a failing control call ends that handler only.
template <class Body>
void ControlGuard(Body&& body)
{
    fw::ComGuard([&] {
        body();
        return S_OK;
    });
}

} // namespace

BEGIN_MESSAGE_MAP(ObjectPropsPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_OBJECT_EDIT_PROPERTIES, OnEditProperties)
    ON_BN_CLICKED(IDC_WIZ_OBJECT_REGEX, OnRegularExpression)
#if MENDPANE_EDITION != 11
    ON_EN_CHANGE(IDC_WIZ_OBJECT_VALUE_EDIT, OnEditChange)
#endif
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(ObjectPropsPP, WizardPPBase)
    ON_EVENT(ObjectPropsPP, IDC_WIZ_OBJECT_TREE, 1, OnTreeSelChange, VTS_NONE)
    ON_EVENT(ObjectPropsPP, IDC_WIZ_OBJECT_GRID, 2, OnGridSelChange, VTS_I2 VTS_I2)
#if MENDPANE_EDITION == 11
    ON_EVENT(ObjectPropsPP, IDC_WIZ_OBJECT_VALUE_EDITOR, 1, OnEditorChange, VTS_DISPATCH VTS_BSTR)
#endif
END_EVENTSINK_MAP()

ObjectPropsPP::ObjectPropsPP() : WizardPPBase(IDD_WIZ_OBJECT_PROPS, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_OBJECT;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

ObjectPropsPP::~ObjectPropsPP()
{
    m_editor.Release();
    m_tree.Release();
    m_grid.Release();
    m_selected.Release();
}

void ObjectPropsPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Properties_Values.htm"); }

void ObjectPropsPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_OBJECT_VALUE_LABEL, m_valueLabel);
    DDX_Control(dx, IDC_WIZ_OBJECT_REGEX, m_regexCheck);
    DDX_Check(dx, IDC_WIZ_OBJECT_REGEX, m_regexState);
    if constexpr (!edition::kIs11) {
        DDX_Control(dx, IDC_WIZ_OBJECT_VALUE_EDIT, m_valueEdit);
        DDX_Text(dx, IDC_WIZ_OBJECT_VALUE_EDIT, m_valueText);
    }
}

bool ObjectPropsPP::ControlsReady() const { return m_tree && m_grid.IsValid() && (!edition::kIs11 || m_editor); }

BOOL ObjectPropsPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    if constexpr (edition::kIs11) {
        if (FAILED(GetDlgControl(IDC_WIZ_OBJECT_VALUE_EDITOR, IID_ISmartRegexpEditor, reinterpret_cast<void**>(&m_editor))) ||
            !m_editor) {
            m_editor.Release();
            return TRUE;
        }
        if (FAILED(m_editor->SetShowEvaluator(VARIANT_FALSE)) ||
            FAILED(m_editor->SetRegularExpression(m_regexCheck.GetCheck() == BST_CHECKED ? VARIANT_TRUE : VARIANT_FALSE)) ||
            FAILED(m_editor->SetEnabled(VARIANT_FALSE))) {
            m_editor.Release();
            return TRUE;
        }
    }
    ControlGuard([&] { InitGrid(); });
    InitTree();
    return TRUE;
}

void ObjectPropsPP::InitGrid()
{
    AttachDialogGrid(m_hWnd, IDC_WIZ_OBJECT_GRID, m_grid, false);
    if (!m_grid.IsValid()) return;
    proptable::MakeObjectGridColumns(m_columns);
}

void ObjectPropsPP::InitTree()
{
    WizardPS* sheet = GetWizardSheet();
    CComPtr<IObjectRackClient> client;
    if (!sheet || !sheet->m_rack ||
        FAILED(GetDlgControl(IDC_WIZ_OBJECT_TREE, IID_IObjectRackClient, reinterpret_cast<void**>(&client))) || !client ||
        FAILED(client->SetRack(sheet->m_rack)))
        return;
    if (FAILED(GetDlgControl(IDC_WIZ_OBJECT_TREE, IID_IObjectHierarchyTree, reinterpret_cast<void**>(&m_tree))))
        m_tree.Release();
}

BOOL ObjectPropsPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    // The tree gets the sheet's hierarchy afresh, which a new pick may have replaced: a value still pending
    // goes to its object first, and the page shows no level until the tree's selection is shown, so that it
    // never writes into an object of another hierarchy.
    ControlGuard([&] {
        if (m_valueModified) {
            m_valueModified = 0;
            CommitValue();
        }
        ForgetLevel();
    });
    WizardPS* sheet = GetWizardSheet();
    // Without its controls or a hierarchy the page shows, but cannot make a trigger.
    bool ready = ControlsReady() && sheet && sheet->m_hierarchy.m_psa && SUCCEEDED(m_tree->SetHierarchy(sheet->m_hierarchy.m_psa));
    SetPageComplete(ready);
    return TRUE;
}

void ObjectPropsPP::OnTreeSelChange()
{
    ControlGuard([&] {
        if (m_valueModified) {
            m_valueModified = 0;
            CommitValue();
        }
        if (!m_tree) return;
        CComPtr<IUnknown> selected;
        long level = 0;
        if (FAILED(m_tree->GetSelectedObject(&selected, &level)) || !selected) return;
        CComQIPtr<ITestObject> object(selected.p);
        if (!object) return;
        ShowLevel(object);
    });
}

void ObjectPropsPP::ResetValue()
{
    m_currentRow = 0;
    m_textModified = false;
    ShowValueText(L"");
    m_regexState = 0;
    PushToControls();
    EnableValue(false);
}

void ObjectPropsPP::ForgetLevel()
{
    m_selected.Release();
    m_table.Destroy();
    ResetValue();
    if (m_grid.IsValid()) m_grid.Clear();
}

void ObjectPropsPP::ShowLevel(ITestObject* object)
{
    // Another object: the editor shows nothing until a row of its grid is chosen.
    ResetValue();
    // The grid, the value editor and the object they write to belong to one level: an object whose
    // description cannot be read or shown leaves the page on the previous one, as the grid shows it.
    CPellSafeArray table;
    if (!LoadPropertyTable(object, table)) return;
    CPellSafeArray rows;
    if (!BuildRows(table, rows)) return;
    m_grid.Clear();
    // The grid is empty now: from here on the page is the new object's.
    m_table.Destroy();
    m_table.Attach(table.Detach(), true);
    m_selected = object;
    FillGrid(rows);
}

bool ObjectPropsPP::LoadPropertyTable(ITestObject* object, CPellSafeArray& table)
{
    if (!object) return false;
    if (!proptable::ReadDescription(object, table)) return false;
    return proptable::KeepRowsWith(table, proptable::kShown);
}

bool ObjectPropsPP::BuildRows(const CPellSafeArray& table, CPellSafeArray& rows)
{
    return proptable::BuildGridRows(table, proptable::kIdentifying | proptable::kSupplementary |
                                               proptable::kOrdinaryIdentifying,
                                    rows);
}

void ObjectPropsPP::FillGrid(const CPellSafeArray& rows)
{
    m_grid.Load(AfxGetResourceHandle(), m_columns.m_psa, rows.m_psa);
}

void ObjectPropsPP::EnableValue(bool enable)
{
    if constexpr (edition::kIs11) {
        if (m_editor) m_editor->SetEnabled(enable ? static_cast<VARIANT_BOOL>(1) : VARIANT_FALSE);
    } else {
        if (m_valueEdit.m_hWnd) m_valueEdit.EnableWindow(enable);
    }
    if (m_regexCheck.m_hWnd) m_regexCheck.EnableWindow(enable);
    if (m_valueLabel.m_hWnd) m_valueLabel.EnableWindow(enable);
}

void ObjectPropsPP::ShowValueText(const wchar_t* text)
{
    m_showingValue = true;
    if constexpr (edition::kIs11) {
        if (m_editor) {
            HRESULT hr = m_editor->SetText(CComBSTR(text));
            m_showingValue = false;
            fw::CheckHr(hr);
        }
    } else {
        m_valueText = text;
        if (m_valueEdit.m_hWnd) m_valueEdit.SetWindowText(text);
    }
    m_showingValue = false;
}

void ObjectPropsPP::PushToControls()
{
    m_showingValue = true;
    UpdateData(FALSE);
    m_showingValue = false;
}

bool ObjectPropsPP::ReadValueText(CString& text)
{
    if constexpr (edition::kIs11) {
        CComBSTR value;
        if (!m_editor || FAILED(m_editor->GetText(&value))) return false;
        text = value.m_str ? value.m_str : L"";
    } else {
        UpdateData(TRUE);
        text = m_valueText;
    }
    return true;
}

void ObjectPropsPP::OnGridSelChange(short row, short)
{
    ControlGuard([&] {
        UpdateData(TRUE);
        if constexpr (edition::kIs11) {
            if (!m_editor) return;
        }
        // The pending value is written from the editor before the editor is reset for the next row.
        if (m_valueModified) {
            m_valueModified = 0;
            CommitValue();
        }
        if constexpr (edition::kIs11) {
            // The editor's own reset is no edit of the tester's.
            m_showingValue = true;
            HRESULT hr = m_editor->BeginRegularExpression(nullptr);
            m_showingValue = false;
            fw::CheckHr(hr);
        }
        m_textModified = false;
        CComBSTR name;
        if (row != 0) name = m_grid.GetCellText(row, 2);
        if (row == 0 || !name.m_str || !*name.m_str) {
            ShowValueText(nullptr);
            m_regexState = 0;
            PushToControls();
            EnableValue(false);
            return;
        }
        EnableValue(true);
        CComBSTR text = m_grid.GetCellText(row, 3);
        CComVariant key(name.m_str);
        long tableRow = m_table.m_psa ? m_table.FindRow(key, proptable::kName) : -1;
        if (tableRow < 0) return;
        long valueFlags = 0;
        proptable::CellLong(m_table, tableRow, proptable::kValueFlags, valueFlags);
        ShowValueText(text.m_str ? text.m_str : L"");
        m_regexState = (valueFlags & 1) ? 1 : 0;
        PushToControls();
        if constexpr (edition::kIs11)
            fw::CheckHr(m_editor->SetRegularExpression(m_regexState ? VARIANT_TRUE : VARIANT_FALSE));
        m_currentRow = row;
    });
}

void ObjectPropsPP::OnEditorChange(IDispatch*, BSTR text)
{
    if (m_showingValue) return;
    ControlGuard([&] {
        short row = 0, column = 0;
        m_grid.GetCurrentCell(row, column);
        CComBSTR shown = m_grid.GetCellText(row, 3);
        CComBSTR typed(text ? text : L"");
        if (::VarBstrCmp(typed, shown, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ)) return;
        UpdateData(TRUE);
        m_grid.SetCellText(row, 3, typed);
        m_valueModified = 1;
        m_textModified = true;
    });
}

void ObjectPropsPP::OnEditChange()
{
    // Only the tester's typing is an edit: a value shown by selecting a row is not.
    if (m_showingValue) return;
    ControlGuard([&] {
        UpdateData(TRUE);
        short row = 0, column = 0;
        m_grid.GetCurrentCell(row, column);
        m_grid.SetCellText(row, 3, m_valueText);
        m_valueModified = 1;
        m_textModified = true;
    });
}

void ObjectPropsPP::OnRegularExpression()
{
    ControlGuard([&] {
        if constexpr (edition::kIs11) {
            if (!m_editor) return;
            if (m_regexCheck.GetCheck() == BST_CHECKED) {
                CComBSTR text;
                fw::CheckHr(m_editor->GetText(&text));
                m_showingValue = true;
                HRESULT hr = m_editor->BeginRegularExpression(text);
                m_showingValue = false;
                fw::CheckHr(hr);
            }
            m_valueModified = 1;
            fw::CheckHr(m_editor->SetRegularExpression(m_regexCheck.GetCheck() == BST_CHECKED ? VARIANT_TRUE : VARIANT_FALSE));
        } else {
            m_valueModified = 1;
        }
    });
}

void ObjectPropsPP::CommitValue()
{
    if (!m_selected || m_currentRow < 1) return;
    CComBSTR name = m_grid.GetCellText(m_currentRow, 2);
    CComVariant key(name.m_str ? name.m_str : L"");
    long tableRow = m_table.m_psa ? m_table.FindRow(key, proptable::kName) : -1;
    if (tableRow < 0) return;
    // Only a property a cancelled wizard can put back is written.
    if (!m_undo.Remember(m_selected, name)) return;
    UpdateData(TRUE);
    CString text;
    if (!ReadValueText(text)) return;
    // A value whose text the tester did not change keeps its own value and type; only the flag is new.
    CComVariant value;
    if (m_textModified) {
        value = CComVariant(text.GetString());
        fw::CheckHr(m_table.PutElement(&value, tableRow, proptable::kValue));
    } else {
        fw::CheckHr(m_table.GetElement(&value, tableRow, proptable::kValue));
    }
    CComVariant flagsCell;
    long valueFlags = 0;
    fw::CheckHr(m_table.GetElement(&flagsCell, tableRow, proptable::kValueFlags));
    if (flagsCell.vt == VT_I4) {
        valueFlags = m_regexState ? (flagsCell.lVal | 1) : (flagsCell.lVal & ~1L);
        CComVariant updated(valueFlags);
        fw::CheckHr(m_table.PutElement(&updated, tableRow, proptable::kValueFlags));
    } else {
        proptable::CellLong(m_table, tableRow, proptable::kValueFlags, valueFlags);
    }
    m_selected->SetDescriptionProperty(name, nullptr, nullptr, &valueFlags, value);
    m_textModified = false;
}

void ObjectPropsPP::OnEditProperties()
{
    ControlGuard([&] {
        WizardPS* sheet = GetWizardSheet();
        if (!sheet || !sheet->m_rack || !m_selected) return;
        CComQIPtr<IDispatch> dispatch(m_selected.p);
        if (!dispatch) return;
        // The dialog writes the object's listed properties and those of its description. An object that
        // cannot list them now gets no dialog: what it wrote could not be put back by a cancelled wizard.
        if (!m_undo.Remember(m_selected)) return;
        const long described = m_table.m_psa ? m_table.GetRowCount() : 0;
        for (long row = 0; row < described; ++row) {
            CComVariant name;
            if (SUCCEEDED(m_table.GetElement(&name, row, proptable::kName)) && name.vt == VT_BSTR)
                m_undo.Remember(m_selected, name.bstrVal);
        }
        // The sheet is the dialog's owner: it stays disabled (it cannot be closed) while the dialog runs.
        AddPropertiesDlg dialog(m_table.m_psa, dispatch, sheet->m_rack, sheet);
        if (dialog.DoModal() != IDOK) return;
        // The description is read again from the object the dialog changed.
        if (m_valueModified) {
            m_valueModified = 0;
            CommitValue();
        }
        CComPtr<ITestObject> changed = m_selected;
        ShowLevel(changed);
    });
}

void ObjectPropsPP::OnReset()
{
    // A cancelled wizard leaves the test objects as they were.
    m_undo.Restore();
    WizardPPBase::OnReset();
}

LRESULT ObjectPropsPP::OnWizardNext()
{
    if (m_valueModified) {
        m_valueModified = 0;
        HRESULT hr = fw::ComGuard([&] {
            CommitValue();
            return S_OK;
        });
        if (FAILED(hr)) return -1;
    }
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack) return -1;
    HRESULT hr = fw::ComGuard([&]() -> HRESULT {
        CLSID clsid{};
        CComPtr<IObjectRackClient> client;
        if (FAILED(::CLSIDFromProgID(L"Orrin.ObjectStateRecoveryTrigger", &clsid)) ||
            FAILED(client.CoCreateInstance(clsid, nullptr, CLSCTX_ALL)) || !client || FAILED(client->SetRack(sheet->m_rack)))
            return E_FAIL;
        CComQIPtr<IObjectStateRecoveryTrigger> trigger(client.p);
        long rows = sheet->m_hierarchy.m_psa ? sheet->m_hierarchy.GetRowCount() : 0;
        if (!trigger || rows < 1) return E_FAIL;
        CComVariant last;
        if (FAILED(sheet->m_hierarchy.GetElement(&last, rows - 1, 0)) ||
            (last.vt != VT_DISPATCH && last.vt != VT_UNKNOWN) || !last.punkVal)
            return E_FAIL;
        CComQIPtr<ITestObjectCore> object(last.punkVal);
        if (!object || FAILED(trigger->put_TestObject(object)) || FAILED(trigger->put_MatchOptions(0))) return E_FAIL;
        CComQIPtr<IRecoveryTrigger> recoveryTrigger(client.p);
        if (!recoveryTrigger) return E_FAIL;
        sheet->m_trigger = CComPtr<IRecoveryTrigger>(recoveryTrigger.p);
        return S_OK;
    });
    return SUCCEEDED(hr) ? WizardPPBase::OnWizardNext() : -1;
}
