/*
 * Runs the name-and-description step of the wizard. On init it shows the repository's file path
 * and, for an edit, the scenario's current name and description. Next becomes available as soon as
 * the name edit holds any text. On Next the page checks the name against the list separators and,
 * if the name changed, against the repository. Only then does it write the name and description
 * into the sheet.
 */
#include "wizard/ScenDescriptionPP.h"

#include <cwchar>

#include "com/ComBSTR.h"
#include "subsystems/wizard_ids.h"
#include "shared/HostServices.h"
#include "shared/WindowUtils.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

BEGIN_MESSAGE_MAP(ScenDescriptionPP, WizardPPBase)
    ON_EN_CHANGE(IDC_WIZ_SCENARIO_NAME, OnNameChange)
    ON_EN_CHANGE(IDC_WIZ_RECOVERY_FILE, OnNameChange)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

ScenDescriptionPP::ScenDescriptionPP() : WizardPPBase(IDD_WIZ_DESCRIPTION, kMiddlePage)
{
    // Back and Next are template ids, so this page sits between the test flow page and the summary
    // page.
    m_backPage = IDD_WIZ_TEST_FLOW;
    m_nextPage = IDD_WIZ_SUMMARY;
    m_psp.dwFlags |= PSP_HASHELP;
}

bool ScenDescriptionPP::IsStorableScenarioName(const wchar_t* name)
{
    // The scenario lists of the test settings separate their fields with "|", "*" and ";".
    return !IsBlankText(name) && !std::wcspbrk(name, L"|*;");
}

void ScenDescriptionPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_SCENARIO_NAME, m_nameEdit);
    DDX_Text(dx, IDC_WIZ_DESCRIPTION, m_description);
    DDX_Text(dx, IDC_WIZ_SCENARIO_NAME, m_name);
    DDX_Text(dx, IDC_WIZ_RECOVERY_FILE, m_file);
}

BOOL ScenDescriptionPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    // Without a sheet or repository the fields stay empty, and OnWizardNext will not advance
    // because it needs both.
    if (!sheet || !sheet->m_repository) return TRUE;

    CComBSTR path;
    if (SUCCEEDED(sheet->m_repository->GetFilePath(&path)) && path.Length() > 0) {
        CComBSTR shown;
        // The resolved path is shown only when resolving succeeds and gives a non-empty result;
        // otherwise the raw stored path is shown.
        m_file = SUCCEEDED(ResolveScenarioPath(path, &shown)) && shown.Length() > 0 ? shown.m_str : path.m_str;
    }
    // An edit shows its name and description even while the file has no path yet (a new, unsaved file).
    if (sheet->m_scenarioName.Length() > 0) {
        m_name = sheet->m_scenarioName.m_str;
        m_description = sheet->m_description.m_str ? sheet->m_description.m_str : L"";
        // An edit arrives with a name, so Next is enabled without any typing. m_nameAtStart
        // records that name so that keeping it skips the duplicate check.
        SetPageComplete(true);
        m_nameAtStart = m_name;
    }
    UpdateData(FALSE);
    return TRUE;
}

void ScenDescriptionPP::OnNameChange()
{
    // Only the name decides; the other fields are read on Next (reading them here would overwrite
    // fields that are still being written to the controls).
    if (!m_nameEdit.m_hWnd) return;
    m_name = m_nameEdit.GetWindowText();
    // Completeness only asks for a non-empty name. A name that IsStorableScenarioName rejects
    // still enables Next and is refused when Next is pressed.
    SetPageComplete(!m_name.IsEmpty());
}

void ScenDescriptionPP::RefuseName(UINT messageId)
{
    CString text, caption;
    text.LoadString(messageId);
    caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
    MessageBox(text, caption, MB_ICONEXCLAMATION | MB_OK);
    m_nameEdit.SetSel(0, -1);
    m_nameEdit.SendMessage(EM_SCROLLCARET);
}

LRESULT ScenDescriptionPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack || !sheet->m_repository) return -1;
    // This pulls all three fields from their controls; if the exchange fails, the page stays where
    // it is.
    if (!UpdateData(TRUE)) return -1;

    if (!IsStorableScenarioName(m_name)) {
        RefuseName(IDS_WIZ_INVALID_SCENARIO_NAME);
        return -1;
    }
    // The comparison ignores case, so renaming "Login" to "LOGIN" counts as the same name and does
    // not query the repository. If the repository query itself fails, the page stays put without
    // any message.
    if (m_name.CompareNoCase(m_nameAtStart) != 0) {
        long exists = 0;
        if (FAILED(sheet->m_repository->ScenarioExists(CComBSTR(m_name), &exists))) return -1;
        if (exists) {
            RefuseName(IDS_WIZ_DUPLICATE_SCENARIO_NAME);
            return -1;
        }
    }
    // The sheet is written only after both checks pass, so a refused name does not reach the sheet
    // from this page.
    sheet->m_scenarioName = m_name.GetString();
    sheet->m_description = m_description.GetString();
    return WizardPPBase::OnWizardNext();
}

void ScenDescriptionPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Name_Description.htm"); }
