#pragma once
// The Recovery Scenario Wizard's sheet. Besides being the property sheet it holds the wizard's shared state:
// the trigger, the operations, the pending new functions, the post-recovery option, the name and
// description, the scenario file and the results. Every page reaches it through its parent window
// (WizardPPBase::GetWizardSheet); the wizard object fills it for an edit and reads it after Finish.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostContracts.h"
#include "WizardHostContracts.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "shared/BstrString.h"
#include "shared/PellSafeArray.h"
#include "ui/PropertySheet.h"

class WizardPS : public CPropertySheet {
public:
    // The wizard object passes (caption string 4, no parent, first page 0). The sheet is always a wizard
    // with a Finish button and a Help button.
    WizardPS(UINT captionId, CWnd* parent, UINT selectPage);
    ~WizardPS() override;

    // Null changes nothing and answers FALSE; otherwise the sheet holds the rack: TRUE.
    BOOL SetRack(IObjectRack* rack);

    // The kind of call (0 error, 1 object, 2 process) the functions of a trigger of this type are made for,
    // or -1 for no trigger or a type that cannot be read.
    static long FunctionCallKindOf(IRecoveryTrigger* trigger);

    // The host service the rack holds under key, as interface I; null without a rack, without the key or
    // when the rack answers with a failure or nothing.
    template <class I>
    CComPtr<I> RackObject(const wchar_t* key) const
    {
        CComPtr<I> typed;
        if (!m_rack || !key) return typed;
        CComPtr<IUnknown> object;
        GUID iid = __uuidof(I);
        if (FAILED(m_rack->GetObject(CComBSTR(key), &iid, &object)) || !object) return typed;
        object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&typed));
        return typed;
    }

    // ---- shared state -----------------------------------------------------------------------------------
    CComPtr<IObjectRack> m_rack;
    // The chosen object and its ancestors (one column of test objects, the outermost first), from the
    // object selection page for the object properties page.
    CPellSafeArray m_hierarchy;
    // Replaced by each trigger page on Next; the pre-fill of an edit puts the edited scenario's trigger here.
    CComPtr<IRecoveryTrigger> m_trigger;
    // The recovery operations in the order they run (a Windows restart is no operation: see m_restart).
    std::vector<CComPtr<IRecoveryAction>> m_operations;
    // Texts of new functions the function page defined, by (library path, function name); written to their
    // libraries at Finish.
    std::map<std::pair<std::wstring, std::wstring>, CComBSTR> m_newFunctions;
    // Libraries the function page opened, by full path (letter case ignored); locked until the sheet goes.
    std::map<CBstrString, CComPtr<IFunctionLibraryDocument>> m_openLibraries;
    // Open libraries the function page could lock only for reading: they take no new function.
    std::set<CBstrString> m_readOnlyLibraries;
    // The located full path of each library as function-call operations name it, so that a pending new
    // function is found under the key of its open library.
    std::map<CBstrString, std::wstring> m_libraryFullPaths;
    // The kind of call the function-call operations were made for: the pre-filled trigger's, then the one
    // the operation list last showed operations for (every function call is made after it). -1 while
    // nothing tells it. A function-call operation cannot say which kind it serves, so the operation list
    // compares this with the trigger's kind.
    long m_functionCallKind = -1;
    // A post-recovery option code (1 to 8); the operation list sets the restart flag before anyone reads
    // either.
    long m_postRecoveryOption = 0;
    BYTE m_restart = 0;
    CComBSTR m_description;
    CComBSTR m_scenarioName;
    // The scenario being edited (non-null means an edit) until Finish puts the new scenario here.
    CComPtr<IRecoveryScenario> m_scenario;
    CComPtr<IRecoveryRepository> m_repository;
    // The last page's two check boxes, set by Finish.
    long m_addToCurrent = 0;
    long m_addToDefault = 0;

    // ---- new-function keys (used by the operation list and the last page) ------------------------------
    // A new function is named by (library path, function name); both parts compare without regard to
    // letter case wherever a key is looked up, as the function-call operations naming it do, so every page
    // finds the same entry.
    using NewFunctionMap = std::map<std::pair<std::wstring, std::wstring>, CComBSTR>;
    static bool SameNewFunctionKey(const wchar_t* library, const wchar_t* function, const wchar_t* otherLibrary,
                                   const wchar_t* otherFunction);
    // The entry for (library, function), or end.
    NewFunctionMap::iterator FindNewFunction(const wchar_t* library, const wchar_t* function);
    // The library part of a pending function's key for an operation's library path: the located full path
    // when the function page opened that library, else the path itself.
    std::wstring NewFunctionLibraryKey(const wchar_t* operationLibrary) const;

protected:
    // The pre-filled operations were made for the pre-filled trigger.
    BOOL OnInitDialog() override;

private:
    DECLARE_MESSAGE_MAP()
};
