/*
 * Fills a sorted drop-down with the error trigger's choices: an any-error entry with code 0, an
 * object-not-found entry and each replay error of the table. Each entry keeps its code as item
 * data, and each code maps to a description string id. Picking an entry shows its description and
 * completes the page. Editing an existing error trigger preselects the stored code. Next creates a
 * new error recovery trigger with the chosen code and makes it the sheet's trigger.
 */
#include "wizard/SelectErrorPP.h"

#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "subsystems/wizard_ids.h"
#include "shared/ErrorText.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

namespace {

// The replay errors the page offers besides "Any error", with their descriptions.
struct ReplayErrorEntry {
    // This is the code the trigger matches on; it is also the key into m_descriptionIds.
    HRESULT code;
    UINT description;
};
constexpr ReplayErrorEntry kReplayErrors[] = {
    {static_cast<HRESULT>(0x80040203), IDS_WIZ_ERR_DESC_NOT_UNIQUE},
    {static_cast<HRESULT>(0x80040208), IDS_WIZ_ERR_DESC_DISABLED},
    {static_cast<HRESULT>(0x80040209), IDS_WIZ_ERR_DESC_ITEM_NOT_FOUND},
    {static_cast<HRESULT>(0x8004020A), IDS_WIZ_ERR_DESC_ITEM_NOT_UNIQUE},
    {static_cast<HRESULT>(0x80040205), IDS_WIZ_ERR_DESC_NOT_VISIBLE},
};
constexpr HRESULT kObjectNotFound = static_cast<HRESULT>(0x80040202);

} // namespace

BEGIN_MESSAGE_MAP(SelectErrorPP, WizardPPBase)
    ON_CBN_SELCHANGE(IDC_WIZ_ERROR_LIST, OnErrorSelChange)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

SelectErrorPP::SelectErrorPP() : WizardPPBase(IDD_WIZ_ERROR, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_TRIGGER;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_psp.dwFlags |= PSP_HASHELP;
}

void SelectErrorPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_ERROR_LIST, m_errorList);
    DDX_CBIndex(dx, IDC_WIZ_ERROR_LIST, m_selected);
    DDX_Text(dx, IDC_WIZ_ERROR_DESCRIPTION, m_description);
}

int SelectErrorPP::AddError(const wchar_t* text, long code)
{
    int index = m_errorList.AddString(text ? text : L"");
    if (index < 0) return index;
    // The code is stored through its unsigned 32-bit pattern so that a negative HRESULT is not
    // sign-extended into the item data. Every reader casts back through ULONG to get the same
    // value.
    m_errorList.SetItemData(index, static_cast<DWORD_PTR>(static_cast<ULONG>(code)));
    return index;
}

void SelectErrorPP::FillErrorList()
{
    CString text;
    text.LoadString(IDS_WIZ_ANY_ERROR);
    // Code 0 stands for the any-error entry, and its description is stored under that same key.
    AddError(text, 0);
    m_descriptionIds[0] = IDS_WIZ_ERR_DESC_ANY;

    text.LoadString(IDS_WIZ_OBJECT_NOT_FOUND);
    AddError(text, kObjectNotFound);
    m_descriptionIds[kObjectNotFound] = IDS_WIZ_ERR_DESC_NOT_FOUND;

    for (const ReplayErrorEntry& entry : kReplayErrors) {
        CComBSTR replayText;
        // The entry's text is whatever the host gives for the code. If it gives no text, AddError
        // adds the entry with an empty string.
        GetReplayErrorText(entry.code, nullptr, &replayText);
        AddError(replayText, entry.code);
        m_descriptionIds[entry.code] = entry.description;
    }
}

BOOL SelectErrorPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    // The list is bound by the first data exchange, which the base's initialisation ran.
    FillErrorList();

    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_trigger) return TRUE;
    long type = -1;
    // Only a trigger whose GetType answers 2 is read as an error trigger here. Any other type
    // leaves the list unselected and the page incomplete.
    if (FAILED(sheet->m_trigger->GetType(&type)) || type != 2) return TRUE;
    CComQIPtr<IErrorRecoveryTrigger> error(sheet->m_trigger.p);
    HRESULT code = S_OK;
    if (!error || FAILED(error->get_ErrorCode(&code))) return TRUE;
    // The item data, not the sorted position, ties an entry to its code.
    int count = m_errorList.GetCount();
    // If the stored code matches no entry, nothing is selected, and the page stays incomplete
    // until the tester picks one.
    for (int i = 0; i < count; ++i) {
        if (static_cast<HRESULT>(static_cast<ULONG>(m_errorList.GetItemData(i))) == code) {
            m_selected = i;
            UpdateData(FALSE);
            // Calling the handler directly shows the description and completes the page, just as a
            // pick by the tester would.
            OnErrorSelChange();
            break;
        }
    }
    return TRUE;
}

void SelectErrorPP::OnErrorSelChange()
{
    if (!UpdateData(TRUE)) return;
    int selected = m_errorList.GetCurSel();
    if (selected < 0) return;
    auto code = static_cast<long>(static_cast<ULONG>(m_errorList.GetItemData(selected)));
    auto found = m_descriptionIds.find(code);
    // A code with no description entry leaves the old description text and the page's completeness
    // unchanged.
    if (found == m_descriptionIds.end()) return;
    m_description.LoadString(found->second);
    UpdateData(FALSE);
    // Once an error is chosen the page stays complete.
    SetPageComplete(true);
}

LRESULT SelectErrorPP::OnWizardNext()
{
    UpdateData(TRUE);
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return -1;
    int selected = m_errorList.GetCurSel();
    if (selected < 0) return -1;
    CComPtr<IErrorRecoveryTrigger> error;
    // A fresh trigger is made on each Next. Going back and choosing another error therefore
    // replaces the sheet's trigger instead of changing the earlier object, and it also replaces a
    // trigger left by another branch of the flow.
    if (FAILED(error.CoCreateInstance(L"Orrin.ErrorRecoveryTrigger")) || !error) return -1;
    // This is the same ULONG round trip as in AddError, so a negative HRESULT comes back
    // unchanged.
    auto code = static_cast<HRESULT>(static_cast<ULONG>(m_errorList.GetItemData(selected)));
    if (FAILED(error->put_ErrorCode(code))) return -1;
    CComQIPtr<IRecoveryTrigger> trigger(error.p);
    if (!trigger) return -1;
    sheet->m_trigger = trigger;
    return WizardPPBase::OnWizardNext();
}

void SelectErrorPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Test_Run.htm"); }
