/*
 * Builds four recovery scenarios, one for each trigger kind, by creating every component from its
 * ProgID and setting it through the shared interfaces. It also checks a scenario read back against
 * the same values. Each sample pairs a build function with a check function. Builds chain their
 * steps, so the first failing HRESULT skips the rest and is returned. Checks return an empty
 * string on a match, or a short label naming the first field that differs. BuildScenario and
 * CheckCommon hold the steps all samples share, and CheckScenarioFile walks a repository's names
 * in ScenarioSamples order, running each sample's check on the scenario stored under that name.
 */
#include "ScenarioSamples.h"
#include "HostTestSupport.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include <cwchar>

namespace hosttest {

const wchar_t kPopUpTextShown[] = L"The application stopped.\r\nClose it?";

// Drops each CR that directly precedes an LF and keeps every other character, so "a\r\nb" becomes
// "a\nb", while a lone CR, as in "a\rb" or at the very end, stays.
std::wstring WithoutCarriageReturns(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out += text[i];
    return out;
}

namespace {

const wchar_t kAccessorMethod[] = L"PseudoMethod_SubButton_EC782BF2-CCE6-4d77-AC31-14EC4C8AF2AC";
// CheckActions compares the read-back events with this table element by element.
const unsigned long kKeys[] = {0x00010011, 0x00010053, 0x00030053, 0x00030011}; // Control+S down, then up
// CheckActions expects these names back in this order.
const wchar_t* const kProcesses[] = {L"app.exe", L"helper.exe"};

template <class I>
HRESULT Make(const wchar_t* progId, CComPtr<I>& out)
{
    // CLSCTX_ALL lets COM use any server kind registered for the ProgID; the creation HRESULT is
    // returned unchanged.
    return out.CoCreateInstance(progId, nullptr, CLSCTX_ALL);
}

// Zero-based BSTR vector of the texts in order; SafeArrayPutElement stores its own copy of each
// string, so the temporary CComBSTR can go at the end of each pass. The caller destroys the array.
SAFEARRAY* TextArray(std::initializer_list<const wchar_t*> texts)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    LONG i = 0;
    for (const wchar_t* t : texts) {
        CComBSTR text(t);
        SafeArrayPutElement(array, &i, text.m_str);
        ++i;
    }
    return array;
}

// The four actions of the pop-up sample, in the order they run.
HRESULT BuildActions(SAFEARRAY** operations)
{
    CComPtr<IObjectAccessorRecoveryAction> click;
    CComPtr<IKeyboardSimulatorRecoveryAction> keys;
    CComPtr<IFunctionCallRecoveryAction> call;
    CComPtr<IProcessControlRecoveryAction> close;
    // Each step runs only while hr is still a success, so the first failure skips the rest and is
    // returned; objects already made are released by their CComPtrs.
    HRESULT hr = Make(L"Orrin.ObjectAccessorRecoveryAction", click);
    if (SUCCEEDED(hr)) hr = click->put_TargetKind(2);
    if (SUCCEEDED(hr)) hr = click->put_MethodName(CComBSTR(kAccessorMethod));
    if (SUCCEEDED(hr)) {
        // Two VARIANT arguments, "OK" then "Click"; the array stays owned here and is destroyed
        // once the setter returns, whatever it returned.
        SAFEARRAY* arguments = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        CComVariant label(L"OK"), verb(L"Click");
        LONG i = 0;
        SafeArrayPutElement(arguments, &i, &label);
        i = 1;
        SafeArrayPutElement(arguments, &i, &verb);
        hr = click->put_Arguments(arguments);
        SafeArrayDestroy(arguments);
    }
    if (SUCCEEDED(hr)) hr = Make(L"Orrin.KeyBoardSimulatorRecoveryAction", keys);
    if (SUCCEEDED(hr)) {
        SAFEARRAY* events = SafeArrayCreateVector(VT_UI4, 0, 4);
        for (LONG i = 0; i < 4; ++i) {
            ULONG key = kKeys[i];
            SafeArrayPutElement(events, &i, &key);
        }
        hr = keys->put_KeyEvents(events);
        SafeArrayDestroy(events);
    }
    if (SUCCEEDED(hr)) hr = Make(L"Orrin.FunctionCallRecoveryAction", call);
    if (SUCCEEDED(hr)) hr = call->put_FunctionName(CComBSTR(L"RecoverApplication"));
    if (SUCCEEDED(hr)) hr = call->put_Library(CComBSTR(L"[PX];;Libraries\\Recovery.vbs"));
    if (SUCCEEDED(hr)) hr = call->put_PrototypeKind(1);
    if (SUCCEEDED(hr)) hr = Make(L"Orrin.ProcessControlRecoveryAction", close);
    if (SUCCEEDED(hr)) {
        SAFEARRAY* names = TextArray({kProcesses[0], kProcesses[1]});
        hr = close->put_ProcessNames(names);
        SafeArrayDestroy(names);
    }
    // On failure nothing is written to *operations.
    if (FAILED(hr)) return hr;
    IUnknown* actions[] = {click, keys, call, close};
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 4);
    // SafeArrayPutElement AddRefs each interface, so the array keeps all four actions alive after
    // the CComPtrs release them on return.
    for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(array, &i, actions[i]);
    *operations = array;
    return S_OK;
}

// Reads the operations back and compares them with what BuildActions set, returning the label of
// the first mismatch or an empty string.
std::wstring CheckActions(IRecoveryScenario* scenario)
{
    SAFEARRAY* operations = nullptr;
    // A null array returned with a success code also counts as missing.
    if (FAILED(scenario->get_Operations(&operations)) || !operations) return L"no operations";
    std::vector<CComPtr<IUnknown>> list;
    LONG low = 0, high = -1;
    // Bounds and element type are recorded before the array is destroyed and judged afterwards;
    // the elements are kept as AddRef'd pointers in list so they outlive the array.
    SafeArrayGetLBound(operations, 1, &low);
    SafeArrayGetUBound(operations, 1, &high);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(operations, &type);
    for (LONG i = low; i <= high; ++i) {
        CComPtr<IUnknown> element;
        SafeArrayGetElement(operations, &i, &element);
        list.push_back(element);
    }
    SafeArrayDestroy(operations);
    if (type != VT_UNKNOWN || low != 0) return L"operations not a VT_UNKNOWN vector from 0";
    if (list.size() != 4) return L"operation count " + std::to_wstring(list.size());
    // GetType values expected in build order: click 0, keys 3, call 1, close 2.
    const long types[] = {0, 3, 1, 2};
    for (size_t i = 0; i < 4; ++i) {
        CComQIPtr<IRecoveryAction> action(list[i].p);
        long t = -1;
        if (!action || FAILED(action->GetType(&t)) || t != types[i]) return L"operation type at " + std::to_wstring(i);
    }
    CComQIPtr<IObjectAccessorRecoveryAction> click(list[0].p);
    SAFEARRAY* arguments = nullptr;
    if (!click || FAILED(click->get_Arguments(&arguments)) || !arguments) return L"click arguments";
    std::vector<std::wstring> words;
    for (LONG i = 0; i < 2; ++i) {
        CComVariant word;
        SafeArrayGetElement(arguments, &i, &word);
        // A non-BSTR argument becomes "?" so the comparison below fails instead of reading the
        // wrong union member.
        words.emplace_back(word.vt == VT_BSTR ? word.bstrVal : L"?");
    }
    LONG argumentsHigh = -1;
    SafeArrayGetUBound(arguments, 1, &argumentsHigh);
    SafeArrayDestroy(arguments);
    // An upper bound other than 1 fails even when the first two words match.
    if (argumentsHigh != 1 || words[0] != L"OK" || words[1] != L"Click") return L"click arguments";
    CComQIPtr<IKeyboardSimulatorRecoveryAction> keys(list[1].p);
    SAFEARRAY* events = nullptr;
    if (!keys || FAILED(keys->get_KeyEvents(&events)) || !events) return L"key events";
    LONG eventsHigh = -1;
    SafeArrayGetUBound(events, 1, &eventsHigh);
    bool same = eventsHigh == 3;
    // The loop stops at the first key that differs, and an upper bound other than 3 skips it
    // entirely.
    for (LONG i = 0; same && i < 4; ++i) {
        ULONG key = 0;
        SafeArrayGetElement(events, &i, &key);
        same = key == kKeys[i];
    }
    SafeArrayDestroy(events);
    if (!same) return L"key events";
    CComQIPtr<IFunctionCallRecoveryAction> call(list[2].p);
    CComBSTR name, library;
    if (!call || FAILED(call->get_FunctionName(&name)) || FAILED(call->get_Library(&library)) ||
        !(name == L"RecoverApplication") || !(library == L"[PX];;Libraries\\Recovery.vbs"))
        return L"function call";
    CComQIPtr<IProcessControlRecoveryAction> close(list[3].p);
    SAFEARRAY* names = nullptr;
    if (!close || FAILED(close->get_ProcessNames(&names))) return L"process names";
    // TakeTexts destroys names after copying its texts.
    std::vector<std::wstring> closed = TakeTexts(names);
    if (closed != std::vector<std::wstring>{kProcesses[0], kProcesses[1]}) return L"process names";
    return L"";
}

// A replay scenario with the given trigger (made from its ProgID, then set up by configure), the operations
// actions builds, the post-recovery option and the description.
template <class Trigger, class Configure>
HRESULT BuildScenario(const wchar_t* triggerProgId, Configure configure, HRESULT (*actions)(SAFEARRAY**), long option,
                      const wchar_t* description, IRecoveryScenario** out)
{
    // Steps run in a fixed order: scenario, trigger, configure, operations, then option, trigger,
    // operations and description on the scenario; the first failing step stops the rest.
    CComPtr<IRecoveryScenario> scenario;
    CComPtr<Trigger> trigger;
    HRESULT hr = Make(L"Orrin.ReplayRecoveryScenario", scenario);
    if (SUCCEEDED(hr)) hr = Make(triggerProgId, trigger);
    if (SUCCEEDED(hr)) hr = configure(trigger.p);
    SAFEARRAY* operations = nullptr;
    if (SUCCEEDED(hr)) hr = actions(&operations);
    if (SUCCEEDED(hr)) hr = scenario->put_PostRecoveryOption(option);
    if (SUCCEEDED(hr)) hr = scenario->put_Trigger(trigger);
    if (SUCCEEDED(hr)) hr = scenario->put_Operations(operations);
    if (SUCCEEDED(hr)) hr = scenario->put_Description(CComBSTR(description));
    // The caller's operations array is destroyed on success and failure alike once actions has
    // made it.
    if (operations) SafeArrayDestroy(operations);
    // Detach hands the caller the reference held here without an extra AddRef; *out is left
    // untouched on failure.
    if (SUCCEEDED(hr)) *out = scenario.Detach();
    return hr;
}

// Checks what every sample shares: the option, the description and the trigger's GetType value.
// The trigger comes back through trigger so the caller can query its own interface, and it stays
// set once get_Trigger succeeds even if the type check then fails.
std::wstring CheckCommon(IRecoveryScenario* scenario, long option, long triggerType, const wchar_t* description,
                         CComPtr<IUnknown>& trigger)
{
    long read = 0;
    if (FAILED(scenario->get_PostRecoveryOption(&read)) || read != option) return L"post-recovery option";
    CComBSTR text;
    if (FAILED(scenario->get_Description(&text)) || !(text == description)) return L"description";
    if (FAILED(scenario->get_Trigger(&trigger)) || !trigger) return L"no trigger";
    CComQIPtr<IRecoveryTrigger> typed(trigger.p);
    long type = -1;
    if (!typed || FAILED(typed->GetType(&type)) || type != triggerType) return L"trigger type";
    return L"";
}

HRESULT BuildPopUp(IRecoveryScenario** out)
{
    // The title's second argument is 1 and the text's is 0; CheckPopUp expects those same values
    // back from the getters.
    auto configure = [](IPopUpRecoveryTrigger* trigger) {
        HRESULT hr = trigger->put_WindowTitle(CComBSTR(L"Error.*"), 1);
        if (SUCCEEDED(hr)) hr = trigger->put_WindowText(CComBSTR(WithoutCarriageReturns(kPopUpTextShown).c_str()), 0);
        if (SUCCEEDED(hr)) hr = trigger->put_MatchOptions(0);
        return hr;
    };
    // Post-recovery option 7 and the four actions of BuildActions.
    return BuildScenario<IPopUpRecoveryTrigger>(L"Orrin.PopUpRecoveryTrigger", configure, BuildActions, 7,
                                                L"Closes the error pop-up, then restarts", out);
}

std::wstring CheckPopUp(IRecoveryScenario* scenario)
{
    CComPtr<IUnknown> trigger;
    // A pop-up trigger must report GetType 1.
    std::wstring differs = CheckCommon(scenario, 7, 1, L"Closes the error pop-up, then restarts", trigger);
    if (!differs.empty()) return differs;
    CComQIPtr<IPopUpRecoveryTrigger> popUp(trigger.p);
    CComBSTR title, text;
    long titleRegex = -1, textRegex = -1;
    if (!popUp || FAILED(popUp->get_WindowTitle(&title, &titleRegex)) || !(title == L"Error.*") || titleRegex != 1)
        return L"window title";
    if (FAILED(popUp->get_WindowText(&text, &textRegex)) ||
        !(text == WithoutCarriageReturns(kPopUpTextShown).c_str()) || textRegex != 0)
        return L"window text";
    // The operations are compared only after the trigger matches.
    return CheckActions(scenario);
}

// One process-control action naming stuck.exe, shared by every sample except the pop-up one.
HRESULT SingleAction(SAFEARRAY** operations)
{
    CComPtr<IProcessControlRecoveryAction> close;
    HRESULT hr = Make(L"Orrin.ProcessControlRecoveryAction", close);
    SAFEARRAY* names = TextArray({L"stuck.exe"});
    if (SUCCEEDED(hr)) hr = close->put_ProcessNames(names);
    // names is destroyed even when creation failed and the setter never ran.
    SafeArrayDestroy(names);
    if (FAILED(hr)) return hr;
    *operations = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    LONG i = 0;
    // The HRESULT of storing the action is returned; SafeArrayPutElement AddRefs it, so the array
    // holds it after close is released.
    return SafeArrayPutElement(*operations, &i, close.p);
}

HRESULT BuildObjectState(IRecoveryScenario** out)
{
    CComPtr<IHostScript> script;
    HRESULT hr = script.CoCreateInstance(L"HostStandins.Script");
    CComPtr<IStandinTestObject> window, button;
    if (SUCCEEDED(hr)) hr = script->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &window);
    if (SUCCEEDED(hr)) hr = window->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button);
    if (SUCCEEDED(hr)) hr = button->SetProperty(CComBSTR(L"enabled"), CComVariant(false), 0x450, 1);
    if (FAILED(hr)) return hr;
    // button is captured by reference, which works because BuildScenario calls configure before
    // returning, while button is still alive.
    auto configure = [&button](IObjectStateRecoveryTrigger* trigger) {
        CComQIPtr<ITestObjectCore> core(button.p);
        // A button without ITestObjectCore yields E_NOINTERFACE and stops the build.
        HRESULT hr = core ? trigger->put_TestObject(core) : E_NOINTERFACE;
        if (SUCCEEDED(hr)) hr = trigger->put_MatchOptions(0);
        return hr;
    };
    return BuildScenario<IObjectStateRecoveryTrigger>(L"Orrin.ObjectStateRecoveryTrigger", configure, SingleAction,
                                                      1, L"", out);
}

std::wstring CheckObjectState(IRecoveryScenario* scenario)
{
    CComPtr<IUnknown> trigger;
    // An object-state trigger must report GetType 0, with option 1 and an empty description.
    std::wstring differs = CheckCommon(scenario, 1, 0, L"", trigger);
    if (!differs.empty()) return differs;
    CComQIPtr<IObjectStateRecoveryTrigger> state(trigger.p);
    CComPtr<IUnknown> object;
    if (!state || FAILED(state->get_TestObject(&object)) || !object) return L"no test object";
    CComQIPtr<IStandinTestObject> standin(object.p);
    CComBSTR path;
    // The expected path joins each level's type and name with ':' and the levels with '/', parent
    // first.
    if (!standin || FAILED(standin->GetPath(&path)) || !(path == L"Dialog:Login/Button:OK")) return L"object hierarchy";
    CComVariant enabled;
    long descriptionFlags = 0, valueFlags = 0;
    // The value and both flag words must come back exactly as SetProperty received them in
    // BuildObjectState.
    if (FAILED(standin->GetProperty(CComBSTR(L"enabled"), &enabled, &descriptionFlags, &valueFlags)) ||
        enabled.vt != VT_BOOL || enabled.boolVal != VARIANT_FALSE || descriptionFlags != 0x450 || valueFlags != 1)
        return L"object description";
    return L"";
}

HRESULT BuildError(IRecoveryScenario** out)
{
    auto configure = [](IErrorRecoveryTrigger* trigger) {
        return trigger->put_ErrorCode(static_cast<HRESULT>(0x80040202));
    };
    return BuildScenario<IErrorRecoveryTrigger>(L"Orrin.ErrorRecoveryTrigger", configure, SingleAction, 6,
                                                L"Object not found", out);
}

std::wstring CheckError(IRecoveryScenario* scenario)
{
    CComPtr<IUnknown> trigger;
    // An error trigger must report GetType 2 with option 6.
    std::wstring differs = CheckCommon(scenario, 6, 2, L"Object not found", trigger);
    if (!differs.empty()) return differs;
    CComQIPtr<IErrorRecoveryTrigger> error(trigger.p);
    HRESULT code = 0;
    if (!error || FAILED(error->get_ErrorCode(&code)) || code != static_cast<HRESULT>(0x80040202)) return L"error code";
    return L"";
}

HRESULT BuildCrash(IRecoveryScenario** out)
{
    auto configure = [](ICrashRecoveryTrigger* trigger) {
        // The second name holds letters outside ASCII, so the check also covers UTF-16 text
        // surviving the round trip.
        SAFEARRAY* names = TextArray({L"app.exe", L"Ünïcode.exe"});
        HRESULT hr = trigger->put_ProcessNames(names);
        SafeArrayDestroy(names);
        return hr;
    };
    return BuildScenario<ICrashRecoveryTrigger>(L"Orrin.CrashRecoveryTrigger", configure, SingleAction, 8,
                                                L"Crash; restart Windows", out);
}

std::wstring CheckCrash(IRecoveryScenario* scenario)
{
    CComPtr<IUnknown> trigger;
    // A crash trigger must report GetType 3 with option 8.
    std::wstring differs = CheckCommon(scenario, 8, 3, L"Crash; restart Windows", trigger);
    if (!differs.empty()) return differs;
    CComQIPtr<ICrashRecoveryTrigger> crash(trigger.p);
    SAFEARRAY* names = nullptr;
    if (!crash || FAILED(crash->get_ProcessNames(&names))) return L"crash process names";
    if (TakeTexts(names) != std::vector<std::wstring>{L"app.exe", L"Ünïcode.exe"}) return L"crash process names";
    return L"";
}

} // namespace

const std::vector<ScenarioSample>& ScenarioSamples()
{
    // Built once, on the first call; the vector's order is the order CheckScenarioFile expects the
    // names to appear in a file.
    static const std::vector<ScenarioSample> samples = {
        {L"Pop-up with four operations", BuildPopUp, CheckPopUp},
        {L"Button disabled", BuildObjectState, CheckObjectState},
        {L"object not found", BuildError, CheckError},
        {L"Crash", BuildCrash, CheckCrash},
    };
    return samples;
}

std::wstring CheckScenarioFile(IRecoveryRepository* repository)
{
    SAFEARRAY* names = nullptr;
    if (FAILED(repository->GetScenarioNames(&names))) return L"no names";
    std::vector<std::wstring> read = TakeTexts(names);
    const std::vector<ScenarioSample>& samples = ScenarioSamples();
    // A count mismatch is reported before any scenario is read.
    if (read.size() != samples.size()) return L"name count " + std::to_wstring(read.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        if (read[i] != samples[i].name) return L"name at " + std::to_wstring(i) + L": " + read[i];
        CComPtr<IRecoveryScenario> scenario;
        // Each scenario is fetched by its sample name and then judged by that sample's own check.
        if (FAILED(repository->GetScenario(CComBSTR(samples[i].name), &scenario)) || !scenario)
            return std::wstring(L"no scenario ") + samples[i].name;
        std::wstring differs = samples[i].check(scenario);
        // The first difference ends the walk, prefixed with the sample's name.
        if (!differs.empty()) return std::wstring(samples[i].name) + L": " + differs;
    }
    return L"";
}

} // namespace hosttest
