#pragma once
// What the demo's picture names call the pages of the wizard and of the properties viewer: the page as a
// tester knows it, not its template number.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "subsystems/properties_ids.h"
#include "subsystems/wizard_ids.h"

namespace demo {

inline std::wstring WizardPageName(int pageId)
{
    switch (pageId) {
    case IDD_WIZ_WELCOME: return L"welcome";
    case IDD_WIZ_SELECT_TRIGGER: return L"trigger-choice";
    case IDD_WIZ_POPUP: return L"popup-window-trigger";
    case IDD_WIZ_SELECT_OBJECT: return L"object-selection";
    case IDD_WIZ_OBJECT_PROPS: return L"object-properties";
    case IDD_WIZ_ERROR: return L"test-run-error-trigger";
    case IDD_WIZ_CRASH: return L"application-crash-trigger";
    case IDD_WIZ_OPERATION_LIST: return L"operation-list";
    case IDD_WIZ_SELECT_OPERATION: return L"operation-choice";
    case IDD_WIZ_OPERATION_CLICK: return L"button-or-key-operation";
    case IDD_WIZ_OPERATION_FUNC: return L"function-call-operation";
    case IDD_WIZ_PROCESS_CTRL: return L"close-processes-operation";
    case IDD_WIZ_TEST_FLOW: return L"post-recovery-option";
    case IDD_WIZ_DESCRIPTION: return L"name-and-description";
    case IDD_WIZ_SUMMARY: return L"summary";
    default: return L"page-" + std::to_wstring(pageId);
    }
}

// The page's name with what it shows where one page is met in more than one state on a road.
inline std::wstring WizardPageState(HWND page, int pageId)
{
    std::wstring name = WizardPageName(pageId);
    if (pageId == IDD_WIZ_OPERATION_LIST) {
        const LRESULT rows = SendDlgItemMessageW(page, IDC_WIZ_OPERATION_LIST, LVM_GETITEMCOUNT, 0, 0);
        name += rows == 0 ? L"-empty" : rows == 1 ? L"-one-operation" : L"-" + std::to_wstring(rows) + L"-operations";
    }
    return name;
}

inline std::wstring PropertiesPageName(int pageId)
{
    switch (pageId) {
    case IDD_PROP_GENERAL: return L"general";
    case IDD_PROP_POPUP: return L"popup-window-trigger";
    case IDD_PROP_ERROR: return L"test-run-error-trigger";
    case IDD_PROP_CRASH: return L"application-crash-trigger";
    case IDD_PROP_OBJECT_STATE: return L"object-state-trigger";
    case IDD_PROP_ACTIONS: return L"recovery-operations";
    case IDD_PROP_POST_RECOVERY: return L"post-recovery-operation";
    default: return L"page-" + std::to_wstring(pageId);
    }
}

// Two-digit sequence number, so that a folder listing keeps the order in which the pictures were taken.
inline std::wstring Number(size_t n)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"%02u", static_cast<unsigned>(n));
    text[15] = 0;
    return text;
}

} // namespace demo
