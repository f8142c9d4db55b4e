/*
 * Fills in each page of the wizard's crash road when the walk calls Fill with that page's dialog
 * id. The helpers work the page's controls with window messages, the way a person would. One
 * clicks a button only if it is enabled. One presses "+" and types a name into the new list row's
 * in-place editor. One replaces an edit box's text. Fill answers false for any page id that is not
 * on this road.
 */
#include "CrashWalk.h"

#include <commctrl.h>

#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"

namespace {

void Click(HWND page, int id)
{
    HWND control = GetDlgItem(page, id);
    // A missing or disabled control is left alone, so the walk never pushes a page into a state
    // its own controls would not allow.
    if (control && IsWindowEnabled(control)) SendMessageW(control, BM_CLICK, 0, 0);
}

// "+" and a name typed into the new row, ended with Enter as a person ends it.
void TypeProcessName(HWND page, const wchar_t* name)
{
    Click(page, IDC_WIZ_NEW_PROCESS);
    HWND list = GetDlgItem(page, IDC_WIZ_PROCESS_NAMES);
    // LVM_GETEDITCONTROL returns the label editor that "+" opened; when there is none, no row is
    // open to name and nothing is typed.
    auto editor = list ? reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)) : nullptr;
    if (!editor) return;
    SetWindowTextW(editor, name);
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 1);
}

void Type(HWND page, int id, const wchar_t* text)
{
    HWND target = GetDlgItem(page, id);
    if (!target) return;
    SendMessageW(target, EM_SETSEL, 0, -1);
    // EM_SETSEL 0..-1 selects all the text, so this backspace clears it and the typed text
    // replaces what was there rather than adding to it.
    SendMessageW(target, WM_CHAR, VK_BACK, 1);
    for (const wchar_t* c = text; *c; ++c) SendMessageW(target, WM_CHAR, *c, 1);
}

} // namespace

CrashWalk::CrashWalk(PictureFolder& pictures, HWND mainWindow) : WizardWalk(pictures, mainWindow, L"wizard-crash") {}

bool CrashWalk::Fill(HWND page, int pageId)
{
    switch (pageId) {
    case IDD_WIZ_WELCOME:
        return true;
    case IDD_WIZ_SELECT_TRIGGER:
        Click(page, IDC_WIZ_TRIGGER_CRASH);
        return true;
    case IDD_WIZ_CRASH:
        // The name is typed only when the list is empty, so coming back to this page does not add
        // a second row.
        if (SendDlgItemMessageW(page, IDC_WIZ_PROCESS_NAMES, LVM_GETITEMCOUNT, 0, 0) == 0)
            TypeProcessName(page, L"editor.exe");
        return true;
    case IDD_WIZ_OPERATION_LIST:
        // The first visit is left as it is. On the second and later visits a checked "add another"
        // box is clicked off, so the road has one close-processes operation. For example, visit 1
        // makes the count 1 and nothing is clicked; visit 2 makes it 2 and the box is unchecked.
        if (++operationListVisits_ > 1) {
            HWND another = GetDlgItem(page, IDC_WIZ_ADD_ANOTHER);
            if (another && SendMessageW(another, BM_GETCHECK, 0, 0) == BST_CHECKED) Click(page, IDC_WIZ_ADD_ANOTHER);
        }
        return true;
    case IDD_WIZ_SELECT_OPERATION:
        Click(page, IDC_WIZ_OPERATION_CLOSE_PROCESS);
        return true;
    case IDD_WIZ_PROCESS_CTRL:
        if (SendDlgItemMessageW(page, IDC_WIZ_PROCESS_NAMES, LVM_GETITEMCOUNT, 0, 0) == 0)
            TypeProcessName(page, L"editor.exe");
        return true;
    case IDD_WIZ_TEST_FLOW:
        Click(page, IDC_WIZ_OPTION_NEXT_STEP);
        return true;
    case IDD_WIZ_DESCRIPTION:
        Type(page, IDC_WIZ_SCENARIO_NAME, ScenarioName().c_str());
        Type(page, IDC_WIZ_DESCRIPTION, L"Closes what is left of the editor when it crashes.");
        return true;
    case IDD_WIZ_SUMMARY:
        return true;
    default:
        return false;
    }
}
