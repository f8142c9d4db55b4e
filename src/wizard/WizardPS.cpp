/*
 * Sets up the wizard's property sheet in wizard mode with Finish and Help, and clears its shared
 * state when it goes. The destructor first unlocks each open function library, then empties the
 * maps and releases the COM references. OnInitDialog works out the function-call kind from a
 * pre-filled trigger once the base dialog is set up. The new-function helpers compare (library,
 * function) keys without regard to case, using a linear search. They also map an operation's
 * library path to the full path that was located when the function page opened that library.
 */
#include "wizard/WizardPS.h"

#include "wizard/FunctionLibraryText.h"

BEGIN_MESSAGE_MAP(WizardPS, CPropertySheet)
END_MESSAGE_MAP()

WizardPS::WizardPS(UINT captionId, CWnd* parent, UINT selectPage) : CPropertySheet(captionId, parent, selectPage)
{
    m_psh.dwFlags |= PSH_WIZARD | PSH_WIZARDHASFINISH | PSH_HASHELP;
}

WizardPS::~WizardPS()
{
    // Every library the function page locked for writing is given up, after Finish and after Cancel alike.
    for (auto& [path, library] : m_openLibraries) {
        // Null entries are skipped; each library that is present is unlocked exactly once, through
        // a local reference held for the call.
        if (!library) continue;
        CComPtr<IFunctionLibraryDocument> held = library;
        held->Unlock();
    }
    m_openLibraries.clear();
    m_readOnlyLibraries.clear();
    m_libraryFullPaths.clear();
    m_repository.Release();
    m_scenario.Release();
    m_scenarioName.Empty();
    m_description.Empty();
    m_newFunctions.clear();
    m_operations.clear();
    m_trigger.Release();
    if (m_hierarchy.m_owns)
        m_hierarchy.Destroy();
    else
        m_hierarchy.Detach();
    m_rack.Release();
}

BOOL WizardPS::OnInitDialog()
{
    BOOL result = CPropertySheet::OnInitDialog();
    // Only a pre-filled trigger, as in an edit, sets the kind here; without one m_functionCallKind
    // keeps its -1.
    if (m_trigger) m_functionCallKind = FunctionCallKindOf(m_trigger);
    return result;
}

long WizardPS::FunctionCallKindOf(IRecoveryTrigger* trigger)
{
    long type = -1;
    funclib::Prototype prototype;
    // A null trigger, a failed GetType or a type with no prototype each give -1; otherwise the
    // kind comes from the prototype for the trigger's type.
    if (!trigger || FAILED(trigger->GetType(&type)) || !funclib::PrototypeForTrigger(type, prototype)) return -1;
    return prototype.kind;
}

BOOL WizardPS::SetRack(IObjectRack* rack)
{
    if (!rack) return FALSE;
    m_rack = rack;
    return m_rack ? TRUE : FALSE;
}

// ---- new-function keys ------------------------------------------------------------------------------------

namespace {
bool EqualNoCase(const wchar_t* a, const wchar_t* b)
{
    // A null text counts as empty.
    return ::CompareStringOrdinal(a ? a : L"", -1, b ? b : L"", -1, TRUE) == CSTR_EQUAL;
}
} // namespace

bool WizardPS::SameNewFunctionKey(const wchar_t* library, const wchar_t* function, const wchar_t* otherLibrary,
                                  const wchar_t* otherFunction)
{
    return EqualNoCase(library, otherLibrary) && EqualNoCase(function, otherFunction);
}

WizardPS::NewFunctionMap::iterator WizardPS::FindNewFunction(const wchar_t* library, const wchar_t* function)
{
    // The search is linear because the map's own ordering is case-sensitive: find would miss
    // (L"C:\Lib.qfl", L"Foo") when asked for (L"c:\lib.qfl", L"FOO").
    for (auto it = m_newFunctions.begin(); it != m_newFunctions.end(); ++it)
        if (SameNewFunctionKey(it->first.first.c_str(), it->first.second.c_str(), library, function)) return it;
    return m_newFunctions.end();
}

std::wstring WizardPS::NewFunctionLibraryKey(const wchar_t* operationLibrary) const
{
    // A null path is looked up and returned as empty. A path the function page never located comes
    // back unchanged, so its key stays as the operation names it.
    auto located = m_libraryFullPaths.find(CBstrString(operationLibrary ? operationLibrary : L""));
    if (located != m_libraryFullPaths.end()) return located->second;
    return operationLibrary ? operationLibrary : L"";
}
