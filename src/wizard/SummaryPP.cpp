#include "wizard/SummaryPP.h"

#include <memory>

#include "RuvApplication.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "frame/Edition.h"
#include "subsystems/controls_ids.h"
#include "subsystems/wizard_ids.h"
#include "shared/HostServices.h"
#include "ui/DataExchange.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WizardPS.h"
#if MENDPANE_EDITION == 8
#include "edition8/LibraryAppend.h"
#include "edition8/PXPathMarkers.h"
#include "shared/BstrString.h"
#include "subsystems/funcappend8_ids.h"
#endif

namespace {

const wchar_t kScenarioProgId[] = L"Orrin.ReplayRecoveryScenario";
// Where and how a library document adds a function's text: at the end, as a function.
constexpr long kAppendAtEnd = -1;
constexpr long kFunctionText = 3;
// The current test's answer that lets the tester associate a scenario with it.
constexpr long kTestAllowsAssociation = 1;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

UINT TriggerNameId(long type)
{
    switch (type) {
    case 0: return IDS_WIZ_SUMMARY_OBJECT_STATE;
    case 1: return IDS_WIZ_SUMMARY_POPUP;
    case 2: return IDS_WIZ_SUMMARY_TEST_RUN_ERROR;
    case 3: return IDS_WIZ_SUMMARY_CRASH;
    default: return 0;
    }
}

UINT OperationNameId(long type)
{
    switch (type) {
    case 0:
    case 3: return IDS_WIZ_SUMMARY_KEYBOARD_MOUSE;
    case 1: return IDS_OPERATION_FUNCTION_CALL;
    case 2: return IDS_OPERATION_CLOSE_PROCESS;
    default: return 0;
    }
}

// The host framework library's answer about the current test: true with the test's status when there is a
// current test that can tell it. The library is the host's own (loaded already, or from its folder).
bool GetCurrentTestStatus(long& status)
{
    HMODULE library = LoadHostLibrary(L"RuvApplicationU.dll");
    if (!library) return false;
    bool known = false;
    auto getCurrentTest = reinterpret_cast<decltype(&RuvGetCurrentTest)>(::GetProcAddress(library, "RuvGetCurrentTest"));
    if (getCurrentTest) {
        CComPtr<IUnknown> test;
        if (SUCCEEDED(getCurrentTest(&test)) && test) {
            CComQIPtr<ICurrentTest> current(test.p);
            if (current) {
                status = current->GetStatus();
                known = true;
            }
        }
    }
    ::FreeLibrary(library);
    return known;
}

// Whether the sheet holds a whole scenario: a trigger, something to do, a post-recovery option and a name.
// The Windows restart is no operation object but is something to do; an edited scenario may have had no
// operations already and keeps that.
bool HoldsWholeScenario(const WizardPS& sheet)
{
    const long option = sheet.m_postRecoveryOption;
    const bool somethingToDo =
        !sheet.m_operations.empty() || PostRecoveryOption::CarriesRestart(option) || sheet.m_scenario;
    return sheet.m_trigger && somethingToDo && PostRecoveryOption::TextId(option) != 0 &&
           sheet.m_scenarioName.Length() > 0;
}

} // namespace

BEGIN_MESSAGE_MAP(SummaryPP, WizardPPBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

SummaryPP::SummaryPP() : WizardPPBase(IDD_WIZ_SUMMARY, kLastPage)
{
    m_backPage = IDD_WIZ_DESCRIPTION;
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

bool SummaryPP::ComposeSummaryText(const Content& content, CString& text)
{
    CString composed = LoadText(IDS_WIZ_SUMMARY_TRIGGER);
    CString triggerName;
    if (content.hasTrigger) {
        const UINT id = TriggerNameId(content.triggerType);
        if (!id) return false;
        triggerName = LoadText(id);
    }
    composed.AppendFormat(L"%s\r\n", triggerName.GetString());

    CString operations = LoadText(IDS_WIZ_SUMMARY_OPERATIONS);
    for (long type : content.operationTypes) {
        const UINT id = OperationNameId(type);
        if (!id) return false;
        operations.AppendFormat(L"\t%s\r\n", LoadText(id).GetString());
    }
    if (content.restart) operations.AppendFormat(L"\t%s\r\n", LoadText(IDS_OPERATION_RESTART_WINDOWS).GetString());
    composed += operations;

    const UINT optionId = PostRecoveryOption::TextId(content.option);
    if (!optionId) return false;
    composed += LoadText(IDS_WIZ_SUMMARY_OPTIONS);
    composed += LoadText(optionId);
    text = composed;
    return true;
}

void SummaryPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Check(dx, IDC_WIZ_ADD_TO_CURRENT, m_addToCurrent);
    DDX_Check(dx, IDC_WIZ_ADD_TO_DEFAULT, m_addToDefault);
    DDX_Control(dx, IDC_WIZ_SUMMARY, m_summary);
}

BOOL SummaryPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    // An edit never adds the scenario anywhere again, and the business-process host keeps no such lists.
    if (sheet->m_scenario || GetZBKMode() != 0) {
        for (int id : {IDC_WIZ_ADD_TO_DEFAULT, IDC_WIZ_ADD_TO_CURRENT})
            if (HWND box = GetDlgItemHandle(id)) ::ShowWindow(box, SW_HIDE);
    }
    return TRUE;
}

BOOL SummaryPP::OnSetActive()
{
    // The check boxes keep what the tester set: no exchange with the controls here.
    UpdateWizardButtons();
    if constexpr (!edition::kIs8) {
        long status = 0;
        if (GetCurrentTestStatus(status) && status != kTestAllowsAssociation) {
            // A disabled box adds nothing, so it shows unchecked.
            for (int id : {IDC_WIZ_ADD_TO_CURRENT, IDC_WIZ_ADD_TO_DEFAULT}) {
                if (HWND box = GetDlgItemHandle(id)) {
                    ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
                    ::EnableWindow(box, FALSE);
                }
            }
            m_addToCurrent = 0;
            m_addToDefault = 0;
        }
    }
    // The tester may have gone back and changed anything: the summary always shows what Finish saves.
    ComposeSummary();
    return TRUE;
}

void SummaryPP::ComposeSummary()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !m_summary.m_hWnd) return;
    Content content;
    CString text;
    bool readable = true;
    if (sheet->m_trigger) {
        content.hasTrigger = true;
        readable = SUCCEEDED(sheet->m_trigger->GetType(&content.triggerType));
    }
    for (const CComPtr<IRecoveryAction>& operation : sheet->m_operations) {
        long type = -1;
        if (!readable || !operation || FAILED(operation->GetType(&type))) {
            readable = false;
            break;
        }
        content.operationTypes.push_back(type);
    }
    content.restart = sheet->m_restart != 0;
    content.option = sheet->m_postRecoveryOption;
    // What cannot be told is not shown: an earlier summary would no longer be what Finish saves.
    if (!readable || !ComposeSummaryText(content, text)) text.Empty();
    m_summary.SetWindowText(text);
}

bool SummaryPP::BuildOperationArray(SAFEARRAY** out)
{
    *out = nullptr;
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return false;
    const auto count = static_cast<ULONG>(sheet->m_operations.size());
    SAFEARRAY* array = ::SafeArrayCreateVectorEx(VT_UNKNOWN, 0, count, const_cast<IID*>(&__uuidof(IRecoveryAction)));
    if (!array) return false;
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        IUnknown* operation = sheet->m_operations[static_cast<size_t>(i)];
        if (FAILED(::SafeArrayPutElement(array, &i, operation))) {
            ::SafeArrayDestroy(array);
            return false;
        }
    }
    *out = array;
    return true;
}

void SummaryPP::TellFunctionNotWritten(const std::wstring& function, const std::wstring& library)
{
    CString text;
    text.Format(LoadText(IDS_WIZ_FUNCTION_NOT_WRITTEN).GetString(), function.c_str(), library.c_str());
    MessageBox(text, LoadText(IDS_WIZ_MESSAGE_CAPTION), MB_ICONEXCLAMATION | MB_OK);
}

bool SummaryPP::WriteNewFunctions()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return false;
    // All or none: every library to write must be open for writing before any function is added, so a
    // Finish refused here leaves no library holding a function of a scenario that was never saved.
    for (const auto& [key, text] : sheet->m_newFunctions) {
        const CBstrString libraryKey(key.first.c_str());
        auto library = sheet->m_openLibraries.find(libraryKey);
        if (library == sheet->m_openLibraries.end() || !library->second || sheet->m_readOnlyLibraries.count(libraryKey)) {
            TellFunctionNotWritten(key.second, key.first);
            return false;
        }
    }
    for (auto entry = sheet->m_newFunctions.begin(); entry != sheet->m_newFunctions.end();) {
        const std::wstring& libraryPath = entry->first.first;
        const std::wstring& function = entry->first.second;
        bool written = false;
        auto library = sheet->m_openLibraries.find(CBstrString(libraryPath.c_str()));
        if (library != sheet->m_openLibraries.end() && library->second) {
            CComPtr<IFunctionLibraryDocument> document = library->second;
            // A text added before a failed save is in the document already: only the save is repeated.
            const bool added = m_addedFunctions.count(entry->first) != 0 ||
                               SUCCEEDED(document->AddFunctionText(entry->second, kAppendAtEnd, kFunctionText));
            if (added) {
                m_addedFunctions.insert(entry->first);
                CComQIPtr<IPersistFile> file(document.p);
                written = file && SUCCEEDED(file->Save(nullptr, FALSE));
            }
        }
        if (!written) {
            TellFunctionNotWritten(function, libraryPath);
            return false;
        }
        m_addedFunctions.erase(entry->first);
        entry = sheet->m_newFunctions.erase(entry);
    }
    return true;
}

#if MENDPANE_EDITION == 8
namespace {

// How the host locates a library file for writing.
constexpr long kLocateLibrary = 5;

// The library as the function-call operations name it: the pending functions are kept under the file's
// located full path, and the host is told of a written file under the name it knows.
std::wstring OperationLibraryPath(const WizardPS& sheet, const std::wstring& fullPath)
{
    for (const auto& [library, located] : sheet.m_libraryFullPaths)
        if (::CompareStringOrdinal(located.c_str(), -1, fullPath.c_str(), -1, TRUE) == CSTR_EQUAL)
            return static_cast<const wchar_t*>(library);
    return fullPath;
}

UINT AppendFailureMessage(libappend::AppendResult result)
{
    switch (result) {
    case libappend::AppendResult::Written: return 0;
    case libappend::AppendResult::Missing: return IDS_APPEND8_NOT_FOUND;
    case libappend::AppendResult::EncodingRefused: return IDS_APPEND8_ENCODING;
    case libappend::AppendResult::AlreadyDeclared: return IDS_APPEND8_DECLARED;
    case libappend::AppendResult::NotWritable: break;
    }
    return IDS_APPEND8_NOT_WRITABLE;
}

} // namespace

void SummaryPP::TellFunctionNotAppended(UINT messageId, const std::wstring& function, const std::wstring& library)
{
    CString text;
    text.Format(LoadText(messageId).GetString(), function.c_str(), library.c_str());
    text += LoadText(IDS_APPEND8_FINISH_REFUSED);
    HostMessageBoxSimple(text, LoadText(IDS_WIZ_MESSAGE_CAPTION), MB_ICONEXCLAMATION | MB_OK);
}

bool SummaryPP::AppendNewFunctionsToLibraries()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return false;
    if (sheet->m_newFunctions.empty()) return true;
    CComPtr<IFileLocator> locator = sheet->RackObject<IFileLocator>(L"RACK_FILE_LOCATOR");
    bool allWritten = true;
    for (auto entry = sheet->m_newFunctions.begin(); entry != sheet->m_newFunctions.end();) {
        const std::wstring& function = entry->first.second;
        std::wstring library = OperationLibraryPath(*sheet, entry->first.first);
        CBstrString resolved;
        if (SUCCEEDED(ResolveScenarioPath(library.c_str(), &resolved)) && resolved.Length() > 0)
            library = static_cast<const wchar_t*>(resolved);

        // Without the host's locator no file is known: told like a file that is not there.
        CComBSTR local;
        UINT failure = IDS_APPEND8_NOT_FOUND;
        if (locator && SUCCEEDED(locator->LocateFile(CComBSTR(library.c_str()), kLocateLibrary, &local, 0)) &&
            local.Length() > 0)
            failure = AppendFailureMessage(libappend::AppendFunction(local, function.c_str(), entry->second));
        if (failure) {
            // The others are still written: each library the tester corrects then takes only its own.
            TellFunctionNotAppended(failure, function, library);
            allWritten = false;
            ++entry;
            continue;
        }
        // The function is in its file now: whatever the host answers, it is never appended again.
        if (IsRootMarkedPath(library.c_str()) == 0) {
            locator->ReportFileWritten(local);
        } else {
            CComPtr<IPluginManager> manager;
            GetPluginManager(&manager);
            if (manager) manager->ReportFileWritten(CComBSTR(library.c_str()));
        }
        entry = sheet->m_newFunctions.erase(entry);
    }
    return allWritten;
}
#endif

BOOL SummaryPP::OnWizardFinish()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return FALSE;
    // Every road through the pages builds each part before this page; a scenario that lacks one is never
    // handed back. As on a page that cannot build its part, the wizard stays without a message.
    if (!HoldsWholeScenario(*sheet)) return FALSE;
    CComPtr<IRecoveryScenario> scenario;
    if (FAILED(scenario.CoCreateInstance(kScenarioProgId, nullptr, CLSCTX_ALL)) || !scenario) return FALSE;
    if (FAILED(scenario->put_PostRecoveryOption(sheet->m_postRecoveryOption))) return FALSE;
    if (FAILED(scenario->put_Trigger(sheet->m_trigger))) return FALSE;
    SAFEARRAY* operations = nullptr;
    if (!BuildOperationArray(&operations)) return FALSE;
    const HRESULT set = scenario->put_Operations(operations);
    ::SafeArrayDestroy(operations);
    if (FAILED(set)) return FALSE;
    if (FAILED(scenario->put_Description(sheet->m_description))) return FALSE;
    if (!UpdateData(TRUE)) return FALSE;
    // Finish ends the wizard only with every new function in its library; otherwise the tester is told
    // and the wizard stays, so nothing defined is dropped in silence.
#if MENDPANE_EDITION == 8
    if (!AppendNewFunctionsToLibraries()) return FALSE;
#else
    if (!WriteNewFunctions()) return FALSE;
#endif
    sheet->m_scenario = scenario;
    sheet->m_addToCurrent = m_addToCurrent;
    sheet->m_addToDefault = m_addToDefault;
    return TRUE;
}

void SummaryPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Finish.htm"); }
