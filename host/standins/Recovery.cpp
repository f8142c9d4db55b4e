/*
 * Implements the recovery scenario, its four trigger classes and its four action classes, together
 * with how each writes itself to and reads itself from a record. A scenario holds a post-recovery
 * option, a description, at most one trigger and a list of operations. Its WriteRecord writes its
 * own fields and then, for the trigger and each operation, a type code followed by that
 * component's record. ReadRecord reads each code back, creates a new component with CreateTrigger
 * or CreateAction, and lets that component read its own fields. Each ReadRecord reads into locals
 * and changes members only after the whole record is parsed. CopyScenario copies a scenario by
 * writing it to bytes and reading those bytes back.
 */
#include "Recovery.h"
#include "TestObjects.h"

namespace standin {
namespace {

// This value is written in place of a trigger code when the scenario has none. ReadRecord checks
// for it before calling CreateTrigger.
constexpr long kNoTrigger = -1;
// The comma expression runs both RegisterMethod calls while this file's statics are initialised.
// The flag itself is not read.
[[maybe_unused]] const bool kRackCallsKnown =
    (RegisterMethod(L"ObjectStateTrigger.SetRack"), RegisterMethod(L"ObjectStateTrigger.GetRack"), true);
// The cap is checked before any vector is sized from a count. A damaged count such as 0xFFFFFFFF
// is therefore rejected instead of being allocated.
constexpr uint32_t kMaxItems = 100000; // more operations, names or keys than this is a damaged record

// The type code of one of our own triggers or actions, found without calling (and logging) its GetType.
long TriggerCode(IUnknown* trigger)
{
    // These codes match the cases of CreateTrigger, so a written code recreates the same class on
    // reading. The first interface found decides, and a foreign object gives -1.
    if (CComQIPtr<IObjectStateRecoveryTrigger>(trigger)) return 0;
    if (CComQIPtr<IPopUpRecoveryTrigger>(trigger)) return 1;
    if (CComQIPtr<IErrorRecoveryTrigger>(trigger)) return 2;
    if (CComQIPtr<ICrashRecoveryTrigger>(trigger)) return 3;
    return -1;
}

// These codes match the cases of CreateAction in the same way.
long ActionCode(IUnknown* action)
{
    if (CComQIPtr<IObjectAccessorRecoveryAction>(action)) return 0;
    if (CComQIPtr<IFunctionCallRecoveryAction>(action)) return 1;
    if (CComQIPtr<IProcessControlRecoveryAction>(action)) return 2;
    if (CComQIPtr<IKeyboardSimulatorRecoveryAction>(action)) return 3;
    return -1;
}

// Both checks happen before the type code is written. A foreign component therefore adds no bytes
// for itself.
HRESULT WriteComponent(RecordWriter& out, IUnknown* component, long type)
{
    if (type < 0) return E_NOINTERFACE;
    CComQIPtr<IStandinRecord> record(component);
    if (!record) return E_NOINTERFACE; // only the host's own components can be written into its files
    out.PutI32(type);
    return record->WriteRecord(out);
}

// CreateInstance returns the object with a count of zero. The AddRef and Release around
// QueryInterface destroy it if the query fails, or leave the caller holding the only reference if
// it succeeds.
template <class Created>
HRESULT NewComponent(REFIID iid, void** out)
{
    CComObject<Created>* object = nullptr;
    HRESULT hr = CComObject<Created>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    object->AddRef();
    hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

// texts is swapped only after every text has been read, so it is unchanged on failure. A null text
// reads back as an empty string.
bool ReadTexts(RecordReader& in, std::vector<std::wstring>& texts)
{
    uint32_t count = 0;
    if (!in.GetU32(count) || count > kMaxItems) return false;
    std::vector<std::wstring> read(count);
    for (std::wstring& text : read)
        if (!in.GetText(text)) return false;
    texts.swap(read);
    return true;
}

// The layout matches ReadTexts: the count first, then each text.
void WriteTexts(RecordWriter& out, const std::vector<std::wstring>& texts)
{
    out.PutU32(static_cast<uint32_t>(texts.size()));
    for (const std::wstring& text : texts) out.PutText(text);
}

// CComBSTR takes over the BSTR without copying it, and a null text stays null.
bool ReadBstr(RecordReader& in, CComBSTR& text)
{
    BSTR raw = nullptr;
    if (!in.GetText(raw)) return false;
    text.Attach(raw);
    return true;
}

// GetType of a trigger or an action: its fixed code, unless a failure was injected.
HRESULT AnswerType(const Call& call, long* type, long code)
{
    // type is set to -1 before any failure can be returned, so callers never see a stale code.
    if (!type) return E_POINTER;
    *type = -1;
    if (FAILED(call.Failure())) return call.Failure();
    *type = code;
    return S_OK;
}

// A one-dimensional array with lower bound 0 of the given element type; E_INVALIDARG for any other array.
HRESULT CheckVector(SAFEARRAY* array, std::initializer_list<VARTYPE> types, LONG* count)
{
    *count = 0;
    VARTYPE type = VT_EMPTY;
    // A null array, an array with more than one dimension, or an array without a readable element
    // type is refused.
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type))) return E_INVALIDARG;
    bool known = false;
    for (VARTYPE t : types) known = known || t == type;
    if (!known) return E_INVALIDARG;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    *count = high - low + 1;
    return S_OK;
}

// A null array empties the list; a bad one leaves it as it was.
HRESULT TakeTexts(SAFEARRAY* array, std::vector<std::wstring>& texts)
{
    // The array is read into a local first, so a failing read leaves texts as it was.
    std::vector<std::wstring> taken;
    if (array) {
        HRESULT hr = ReadTextVector(array, taken);
        if (FAILED(hr)) return hr;
    }
    texts.swap(taken);
    return S_OK;
}

HRESULT TextsToArray(const std::vector<std::wstring>& texts, SAFEARRAY** out)
{
    *out = nullptr;
    return fw::ComGuard([&] {
        *out = MakeHostTextVector(texts);
        return S_OK;
    });
}

} // namespace

// The codes are the same ones TriggerCode gives. Any other code gives E_INVALIDARG, which
// ReadRecord reports as STG_E_DOCFILECORRUPT.
HRESULT CreateTrigger(long type, REFIID iid, void** out)
{
    switch (type) {
    case 0: return NewComponent<CObjectStateTrigger>(iid, out);
    case 1: return NewComponent<CPopUpTrigger>(iid, out);
    case 2: return NewComponent<CErrorTrigger>(iid, out);
    case 3: return NewComponent<CCrashTrigger>(iid, out);
    default: return E_INVALIDARG;
    }
}

// The codes are the same ones ActionCode gives, and unknown codes are handled as in CreateTrigger.
HRESULT CreateAction(long type, REFIID iid, void** out)
{
    switch (type) {
    case 0: return NewComponent<CObjectAccessorAction>(iid, out);
    case 1: return NewComponent<CFunctionCallAction>(iid, out);
    case 2: return NewComponent<CProcessControlAction>(iid, out);
    case 3: return NewComponent<CKeyboardAction>(iid, out);
    default: return E_INVALIDARG;
    }
}

// The trigger and the operations of the copy are new objects built from the bytes, so they are not
// shared with from. A foreign scenario, trigger or action makes the copy fail with E_NOINTERFACE.
HRESULT CopyScenario(IRecoveryScenario* from, IRecoveryScenario** to)
{
    *to = nullptr;
    CComQIPtr<IStandinRecord> record(from);
    if (!record) return E_NOINTERFACE; // only the host's own scenarios can be stored
    return fw::ComGuard([&] {
        RecordWriter bytes;
        HRESULT hr = record->WriteRecord(bytes);
        if (FAILED(hr)) return hr;
        RecordReader in(bytes.Bytes().data(), bytes.Bytes().size());
        return ReadScenarioRecord(in, to);
    });
}

// A new scenario reads the record and is then queried for IRecoveryScenario. If any step fails,
// the CComPtr releases the new object and no scenario is handed out.
HRESULT ReadScenarioRecord(RecordReader& in, IRecoveryScenario** out)
{
    *out = nullptr;
    CComPtr<IStandinRecord> scenario;
    HRESULT hr = NewComponent<CRecoveryScenario>(__uuidof(IStandinRecord), reinterpret_cast<void**>(&scenario));
    if (SUCCEEDED(hr)) hr = scenario->ReadRecord(in);
    if (SUCCEEDED(hr)) hr = scenario->QueryInterface(__uuidof(IRecoveryScenario), reinterpret_cast<void**>(out));
    return hr;
}

// ---- Scenario -----------------------------------------------------------------------------------------

STDMETHODIMP CRecoveryScenario::get_PostRecoveryOption(long* option)
{
    STANDIN_LOG("Scenario.get_PostRecoveryOption");
    if (!option) return E_POINTER;
    *option = 0;
    STANDIN_INJECTED();
    *option = option_;
    return S_OK;
}

STDMETHODIMP CRecoveryScenario::put_PostRecoveryOption(long option)
{
    STANDIN_LOG("Scenario.put_PostRecoveryOption", Num(option));
    STANDIN_INJECTED();
    // ReadRecord checks the same range of 1 to 8, so any option set here reads back.
    if (option < 1 || option > 8) return E_INVALIDARG;
    option_ = option;
    return S_OK;
}

STDMETHODIMP CRecoveryScenario::get_Trigger(IUnknown** trigger)
{
    STANDIN_LOG("Scenario.get_Trigger");
    if (!trigger) return E_POINTER;
    *trigger = nullptr;
    STANDIN_INJECTED();
    // With no trigger set, this returns S_OK and a null pointer.
    return trigger_.CopyTo(trigger);
}

STDMETHODIMP CRecoveryScenario::put_Trigger(IUnknown* trigger)
{
    STANDIN_LOG("Scenario.put_Trigger", Ptr(trigger));
    STANDIN_INJECTED();
    // Passing null clears the trigger. Any object exposing IRecoveryTrigger is accepted here, but
    // WriteRecord later refuses one that is not among the four classes of this file.
    CComQIPtr<IRecoveryTrigger> typed(trigger);
    if (trigger && !typed) return E_NOINTERFACE;
    trigger_ = trigger;
    return S_OK;
}

STDMETHODIMP CRecoveryScenario::get_Operations(SAFEARRAY** operations)
{
    STANDIN_LOG("Scenario.get_Operations");
    if (!operations) return E_POINTER;
    *operations = nullptr;
    STANDIN_INJECTED();
    // The array has lower bound 0, and the caller owns it. If an element cannot be placed, the
    // array is destroyed before returning.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(operations_.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(operations_.size()); ++i) {
        HRESULT hr = SafeArrayPutElement(array, &i, operations_[i].p);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    *operations = array;
    return S_OK;
}

STDMETHODIMP CRecoveryScenario::put_Operations(SAFEARRAY* operations)
{
    STANDIN_LOG("Scenario.put_Operations", Arr(operations));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        std::vector<CComPtr<IUnknown>> taken;
        // A null array empties the list. A single element without IRecoveryAction rejects the
        // whole array and leaves operations_ unchanged.
        if (operations) {
            LONG count = 0;
            HRESULT hr = CheckVector(operations, {VT_UNKNOWN, VT_DISPATCH}, &count);
            if (FAILED(hr)) return hr;
            LONG low = 0;
            SafeArrayGetLBound(operations, 1, &low);
            // The loop runs from the array's own lower bound, so arrays that do not start at 0 are
            // read in full.
            for (LONG i = low; i < low + count; ++i) {
                CComPtr<IUnknown> element;
                hr = SafeArrayGetElement(operations, &i, &element);
                if (FAILED(hr)) return hr;
                CComQIPtr<IRecoveryAction> action(element.p);
                if (!action) return E_INVALIDARG;
                taken.push_back(element);
            }
        }
        operations_.swap(taken);
        return S_OK;
    });
}

STDMETHODIMP CRecoveryScenario::get_Description(BSTR* description)
{
    STANDIN_LOG("Scenario.get_Description");
    if (!description) return E_POINTER;
    *description = nullptr;
    STANDIN_INJECTED();
    return description_.CopyTo(description);
}

STDMETHODIMP CRecoveryScenario::put_Description(BSTR description)
{
    STANDIN_LOG("Scenario.put_Description", Text(description));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        // The copy uses the BSTR's own length, so embedded zeros are kept, and null stays null
        // rather than becoming empty. Attach frees the old text first, so if allocation fails, the
        // description is left null.
        description_.Attach(description ? SysAllocStringLen(description, SysStringLen(description)) : nullptr);
        if (description && !description_) return E_OUTOFMEMORY;
        return S_OK;
    });
}

// The layout is: option, description, then a trigger code (or kNoTrigger) and the trigger's
// record, then the operation count and each operation's code and record. A failure stops writing
// with part of the scenario already in out.
HRESULT STDMETHODCALLTYPE CRecoveryScenario::WriteRecord(RecordWriter& out)
{
    out.PutI32(option_);
    out.PutBstr(description_);
    HRESULT hr = S_OK;
    if (!trigger_) {
        out.PutI32(kNoTrigger);
    } else {
        hr = WriteComponent(out, trigger_, TriggerCode(trigger_));
    }
    // A foreign trigger stops the write before any operation is written.
    if (FAILED(hr)) return hr;
    out.PutU32(static_cast<uint32_t>(operations_.size()));
    for (const CComPtr<IUnknown>& operation : operations_) {
        hr = WriteComponent(out, operation, ActionCode(operation));
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRecoveryScenario::ReadRecord(RecordReader& in)
{
    return fw::ComGuard([&] {
        int32_t option = 0, triggerType = 0;
        CComBSTR description;
        // The fields are read in the order WriteRecord wrote them, and an option outside 1 to 8
        // counts as damage.
        if (!in.GetI32(option) || option < 1 || option > 8 || !ReadBstr(in, description) || !in.GetI32(triggerType))
            return STG_E_DOCFILECORRUPT;
        CComPtr<IUnknown> trigger;
        if (triggerType != kNoTrigger) {
            CComPtr<IStandinRecord> record;
            if (FAILED(CreateTrigger(triggerType, __uuidof(IStandinRecord), reinterpret_cast<void**>(&record))))
                return STG_E_DOCFILECORRUPT;
            // A component's own read error is returned as it is, not turned into
            // STG_E_DOCFILECORRUPT.
            HRESULT hr = record->ReadRecord(in);
            if (FAILED(hr)) return hr;
            trigger = record;
        }
        uint32_t count = 0;
        // The operation count is capped before any operation is created.
        if (!in.GetU32(count) || count > kMaxItems) return STG_E_DOCFILECORRUPT;
        std::vector<CComPtr<IUnknown>> operations;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t type = 0;
            CComPtr<IStandinRecord> record;
            if (!in.GetI32(type) || FAILED(CreateAction(type, __uuidof(IStandinRecord), reinterpret_cast<void**>(&record))))
                return STG_E_DOCFILECORRUPT;
            HRESULT hr = record->ReadRecord(in);
            if (FAILED(hr)) return hr;
            operations.emplace_back(record.p);
        }
        // Members change only here, after every part has been read, so a failed read leaves the
        // scenario as it was.
        option_ = option;
        description_ = std::move(description);
        trigger_ = trigger;
        operations_.swap(operations);
        return S_OK;
    });
}

// ---- Triggers -----------------------------------------------------------------------------------------

STDMETHODIMP CPopUpTrigger::GetType(long* type)
{
    STANDIN_LOG("PopUpTrigger.GetType");
    return AnswerType(call_, type, 1);
}

STDMETHODIMP CPopUpTrigger::get_WindowTitle(BSTR* text, long* regularExpression)
{
    STANDIN_LOG("PopUpTrigger.get_WindowTitle");
    if (!text || !regularExpression) return E_POINTER;
    *text = nullptr;
    *regularExpression = 0;
    STANDIN_INJECTED();
    *regularExpression = titleRegex_;
    return title_.CopyTo(text);
}

STDMETHODIMP CPopUpTrigger::put_WindowTitle(BSTR text, long regularExpression)
{
    STANDIN_LOG("PopUpTrigger.put_WindowTitle", Text(text), Num(regularExpression));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        title_ = text;
        // The flag is stored as given, without a range check.
        titleRegex_ = regularExpression;
        return S_OK;
    });
}

STDMETHODIMP CPopUpTrigger::get_WindowText(BSTR* text, long* regularExpression)
{
    STANDIN_LOG("PopUpTrigger.get_WindowText");
    if (!text || !regularExpression) return E_POINTER;
    *text = nullptr;
    *regularExpression = 0;
    STANDIN_INJECTED();
    *regularExpression = textRegex_;
    return text_.CopyTo(text);
}

STDMETHODIMP CPopUpTrigger::put_WindowText(BSTR text, long regularExpression)
{
    STANDIN_LOG("PopUpTrigger.put_WindowText", Text(text), Num(regularExpression));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        text_ = text;
        textRegex_ = regularExpression;
        return S_OK;
    });
}

STDMETHODIMP CPopUpTrigger::put_MatchOptions(long options)
{
    STANDIN_LOG("PopUpTrigger.put_MatchOptions", Num(options));
    STANDIN_INJECTED();
    options_ = options;
    return S_OK;
}

// ReadRecord must read the fields in this order: title, its flag, text, its flag, options.
HRESULT STDMETHODCALLTYPE CPopUpTrigger::WriteRecord(RecordWriter& out)
{
    out.PutBstr(title_);
    out.PutI32(titleRegex_);
    out.PutBstr(text_);
    out.PutI32(textRegex_);
    out.PutI32(options_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPopUpTrigger::ReadRecord(RecordReader& in)
{
    CComBSTR title, text;
    int32_t titleRegex = 0, textRegex = 0, options = 0;
    if (!ReadBstr(in, title) || !in.GetI32(titleRegex) || !ReadBstr(in, text) || !in.GetI32(textRegex) ||
        !in.GetI32(options))
        return STG_E_DOCFILECORRUPT;
    title_ = std::move(title);
    text_ = std::move(text);
    titleRegex_ = titleRegex;
    textRegex_ = textRegex;
    options_ = options;
    return S_OK;
}

STDMETHODIMP CObjectStateTrigger::GetType(long* type)
{
    STANDIN_LOG("ObjectStateTrigger.GetType");
    return AnswerType(call_, type, 0);
}

STDMETHODIMP CObjectStateTrigger::get_TestObject(IUnknown** testObject)
{
    STANDIN_LOG("ObjectStateTrigger.get_TestObject");
    if (!testObject) return E_POINTER;
    *testObject = nullptr;
    STANDIN_INJECTED();
    if (!object_) return S_OK;
    // The stored test object is handed out as IUnknown. With no object set, the caller gets null
    // and S_OK.
    return object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(testObject));
}

STDMETHODIMP CObjectStateTrigger::put_TestObject(ITestObjectCore* testObject)
{
    STANDIN_LOG("ObjectStateTrigger.put_TestObject", Ptr(testObject));
    STANDIN_INJECTED();
    object_ = testObject;
    return S_OK;
}

STDMETHODIMP CObjectStateTrigger::put_MatchOptions(long options)
{
    STANDIN_LOG("ObjectStateTrigger.put_MatchOptions", Num(options));
    STANDIN_INJECTED();
    options_ = options;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CObjectStateTrigger::WriteRecord(RecordWriter& out)
{
    out.PutI32(options_);
    // A flag of 0 or 1 comes first. The object's chain follows only when the flag is 1.
    if (!object_) {
        out.PutU32(0);
        return S_OK;
    }
    out.PutU32(1);
    CComQIPtr<IStandinNode> node(object_.p);
    // An object without IStandinNode fails here, after the flag 1 has already been written.
    return node ? node->WriteChain(out) : E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CObjectStateTrigger::ReadRecord(RecordReader& in)
{
    int32_t options = 0;
    uint32_t hasObject = 0;
    // A flag above 1 counts as damage.
    if (!in.GetI32(options) || !in.GetU32(hasObject) || hasObject > 1) return STG_E_DOCFILECORRUPT;
    CComPtr<ITestObjectCore> object;
    if (hasObject) {
        HRESULT hr = ReadTestObjectChain(in, &object);
        if (FAILED(hr)) return hr;
    }
    options_ = options;
    object_ = object;
    return S_OK;
}

STDMETHODIMP CErrorTrigger::GetType(long* type)
{
    STANDIN_LOG("ErrorTrigger.GetType");
    return AnswerType(call_, type, 2);
}

STDMETHODIMP CErrorTrigger::get_ErrorCode(HRESULT* code)
{
    STANDIN_LOG("ErrorTrigger.get_ErrorCode");
    if (!code) return E_POINTER;
    *code = 0;
    STANDIN_INJECTED();
    *code = code_;
    return S_OK;
}

STDMETHODIMP CErrorTrigger::put_ErrorCode(HRESULT code)
{
    STANDIN_LOG("ErrorTrigger.put_ErrorCode", Hex(code));
    STANDIN_INJECTED();
    code_ = code;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CErrorTrigger::WriteRecord(RecordWriter& out)
{
    // The HRESULT is stored as a signed 32-bit value and read back unchanged.
    out.PutI32(code_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CErrorTrigger::ReadRecord(RecordReader& in)
{
    int32_t code = 0;
    if (!in.GetI32(code)) return STG_E_DOCFILECORRUPT;
    code_ = code;
    return S_OK;
}

STDMETHODIMP CCrashTrigger::GetType(long* type)
{
    STANDIN_LOG("CrashTrigger.GetType");
    return AnswerType(call_, type, 3);
}

STDMETHODIMP CCrashTrigger::get_ProcessNames(SAFEARRAY** names)
{
    STANDIN_LOG("CrashTrigger.get_ProcessNames");
    if (!names) return E_POINTER;
    *names = nullptr;
    STANDIN_INJECTED();
    return TextsToArray(names_, names);
}

STDMETHODIMP CCrashTrigger::put_ProcessNames(SAFEARRAY* names)
{
    STANDIN_LOG("CrashTrigger.put_ProcessNames", Arr(names));
    STANDIN_INJECTED();
    // A null array empties the names, while a bad array leaves them as they were (see TakeTexts).
    return fw::ComGuard([&] { return TakeTexts(names, names_); });
}

HRESULT STDMETHODCALLTYPE CCrashTrigger::WriteRecord(RecordWriter& out)
{
    WriteTexts(out, names_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCrashTrigger::ReadRecord(RecordReader& in)
{
    return fw::ComGuard([&] { return ReadTexts(in, names_) ? S_OK : STG_E_DOCFILECORRUPT; });
}

// ---- Actions ------------------------------------------------------------------------------------------

STDMETHODIMP CObjectAccessorAction::GetType(long* type)
{
    STANDIN_LOG("ObjectAccessorAction.GetType");
    return AnswerType(call_, type, 0);
}

STDMETHODIMP CObjectAccessorAction::put_TargetKind(long kind)
{
    STANDIN_LOG("ObjectAccessorAction.put_TargetKind", Num(kind));
    STANDIN_INJECTED();
    kind_ = kind;
    return S_OK;
}

STDMETHODIMP CObjectAccessorAction::put_MethodName(BSTR name)
{
    STANDIN_LOG("ObjectAccessorAction.put_MethodName", Text(name));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        method_ = name;
        return S_OK;
    });
}

STDMETHODIMP CObjectAccessorAction::get_Arguments(SAFEARRAY** arguments)
{
    STANDIN_LOG("ObjectAccessorAction.get_Arguments");
    if (!arguments) return E_POINTER;
    *arguments = nullptr;
    STANDIN_INJECTED();
    // The caller gets a VT_VARIANT array with lower bound 0. If an element cannot be placed, the
    // array is destroyed.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(arguments_.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(arguments_.size()); ++i) {
        HRESULT hr = SafeArrayPutElement(array, &i, &arguments_[i]);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    *arguments = array;
    return S_OK;
}

STDMETHODIMP CObjectAccessorAction::put_Arguments(SAFEARRAY* arguments)
{
    STANDIN_LOG("ObjectAccessorAction.put_Arguments", Arr(arguments));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        LONG count = 0;
        // Unlike put_Operations, a null array is refused here with E_INVALIDARG instead of
        // emptying the list.
        HRESULT hr = CheckVector(arguments, {VT_VARIANT}, &count);
        if (FAILED(hr)) return hr;
        LONG low = 0;
        SafeArrayGetLBound(arguments, 1, &low);
        std::vector<CComVariant> taken(count);
        for (LONG i = 0; i < count; ++i) {
            LONG index = low + i;
            taken[i].Clear();
            hr = SafeArrayGetElement(arguments, &index, &taken[i]);
            if (FAILED(hr)) return hr;
        }
        // The arguments are swapped in only after every element was read.
        arguments_.swap(taken);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CObjectAccessorAction::WriteRecord(RecordWriter& out)
{
    out.PutI32(kind_);
    out.PutBstr(method_);
    out.PutU32(static_cast<uint32_t>(arguments_.size()));
    for (const CComVariant& argument : arguments_) {
        // One argument of a type PutVariant refuses, such as an object, fails the whole write with
        // DISP_E_BADVARTYPE.
        HRESULT hr = out.PutVariant(argument);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CObjectAccessorAction::ReadRecord(RecordReader& in)
{
    return fw::ComGuard([&] {
        int32_t kind = 0;
        uint32_t count = 0;
        CComBSTR method;
        // The kind is not range-checked here, while the argument count is capped before the vector
        // is sized.
        if (!in.GetI32(kind) || !ReadBstr(in, method) || !in.GetU32(count) || count > kMaxItems)
            return STG_E_DOCFILECORRUPT;
        std::vector<CComVariant> arguments(count);
        for (CComVariant& argument : arguments) {
            CComVariant read;
            if (!in.GetVariant(read)) return STG_E_DOCFILECORRUPT;
            // Attach moves the read variant into the vector without copying and leaves read empty,
            // so nothing is freed twice.
            argument.Attach(&read);
        }
        kind_ = kind;
        method_ = std::move(method);
        arguments_.swap(arguments);
        return S_OK;
    });
}

STDMETHODIMP CFunctionCallAction::GetType(long* type)
{
    STANDIN_LOG("FunctionCallAction.GetType");
    return AnswerType(call_, type, 1);
}

STDMETHODIMP CFunctionCallAction::get_FunctionName(BSTR* name)
{
    STANDIN_LOG("FunctionCallAction.get_FunctionName");
    if (!name) return E_POINTER;
    *name = nullptr;
    STANDIN_INJECTED();
    return name_.CopyTo(name);
}

STDMETHODIMP CFunctionCallAction::put_FunctionName(BSTR name)
{
    STANDIN_LOG("FunctionCallAction.put_FunctionName", Text(name));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        name_ = name;
        return S_OK;
    });
}

STDMETHODIMP CFunctionCallAction::get_Library(BSTR* path)
{
    STANDIN_LOG("FunctionCallAction.get_Library");
    if (!path) return E_POINTER;
    *path = nullptr;
    STANDIN_INJECTED();
    return library_.CopyTo(path);
}

STDMETHODIMP CFunctionCallAction::put_Library(BSTR path)
{
    STANDIN_LOG("FunctionCallAction.put_Library", Text(path));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        library_ = path;
        return S_OK;
    });
}

STDMETHODIMP CFunctionCallAction::put_PrototypeKind(long kind)
{
    STANDIN_LOG("FunctionCallAction.put_PrototypeKind", Num(kind));
    STANDIN_INJECTED();
    // The same range of 0 to 2 is checked by ReadRecord.
    if (kind < 0 || kind > 2) return E_INVALIDARG;
    kind_ = kind;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFunctionCallAction::WriteRecord(RecordWriter& out)
{
    out.PutBstr(name_);
    out.PutBstr(library_);
    out.PutI32(kind_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFunctionCallAction::ReadRecord(RecordReader& in)
{
    CComBSTR name, library;
    int32_t kind = 0;
    // A kind outside 0 to 2 in the stream counts as damage.
    if (!ReadBstr(in, name) || !ReadBstr(in, library) || !in.GetI32(kind) || kind < 0 || kind > 2)
        return STG_E_DOCFILECORRUPT;
    name_ = std::move(name);
    library_ = std::move(library);
    kind_ = kind;
    return S_OK;
}

STDMETHODIMP CProcessControlAction::GetType(long* type)
{
    STANDIN_LOG("ProcessControlAction.GetType");
    return AnswerType(call_, type, 2);
}

STDMETHODIMP CProcessControlAction::get_ProcessNames(SAFEARRAY** names)
{
    STANDIN_LOG("ProcessControlAction.get_ProcessNames");
    if (!names) return E_POINTER;
    *names = nullptr;
    STANDIN_INJECTED();
    return TextsToArray(names_, names);
}

STDMETHODIMP CProcessControlAction::put_ProcessNames(SAFEARRAY* names)
{
    STANDIN_LOG("ProcessControlAction.put_ProcessNames", Arr(names));
    STANDIN_INJECTED();
    // The same null and bad-array rules apply as in CCrashTrigger::put_ProcessNames.
    return fw::ComGuard([&] { return TakeTexts(names, names_); });
}

HRESULT STDMETHODCALLTYPE CProcessControlAction::WriteRecord(RecordWriter& out)
{
    WriteTexts(out, names_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CProcessControlAction::ReadRecord(RecordReader& in)
{
    return fw::ComGuard([&] { return ReadTexts(in, names_) ? S_OK : STG_E_DOCFILECORRUPT; });
}

STDMETHODIMP CKeyboardAction::GetType(long* type)
{
    STANDIN_LOG("KeyboardAction.GetType");
    return AnswerType(call_, type, 3);
}

STDMETHODIMP CKeyboardAction::get_KeyEvents(SAFEARRAY** events)
{
    STANDIN_LOG("KeyboardAction.get_KeyEvents");
    if (!events) return E_POINTER;
    *events = nullptr;
    STANDIN_INJECTED();
    // The events are returned as a VT_UI4 array with lower bound 0.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(events_.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(events_.size()); ++i) {
        ULONG value = events_[i];
        SafeArrayPutElement(array, &i, &value);
    }
    *events = array;
    return S_OK;
}

STDMETHODIMP CKeyboardAction::put_KeyEvents(SAFEARRAY* events)
{
    STANDIN_LOG("KeyboardAction.put_KeyEvents", Arr(events));
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        LONG count = 0;
        // Both unsigned and signed element types are accepted. A signed value is read into a ULONG
        // of the same size, so -1 is stored as 0xFFFFFFFF.
        HRESULT hr = CheckVector(events, {VT_UI4, VT_I4}, &count);
        if (FAILED(hr)) return hr;
        LONG low = 0;
        SafeArrayGetLBound(events, 1, &low);
        std::vector<uint32_t> taken(count);
        for (LONG i = 0; i < count; ++i) {
            LONG index = low + i;
            ULONG value = 0;
            hr = SafeArrayGetElement(events, &index, &value);
            if (FAILED(hr)) return hr;
            taken[i] = value;
        }
        events_.swap(taken);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CKeyboardAction::WriteRecord(RecordWriter& out)
{
    // The layout is the count followed by each event, which ReadRecord reads back in the same
    // order.
    out.PutU32(static_cast<uint32_t>(events_.size()));
    for (uint32_t event : events_) out.PutU32(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKeyboardAction::ReadRecord(RecordReader& in)
{
    return fw::ComGuard([&] {
        uint32_t count = 0;
        // The count is capped before the vector is sized, and events_ changes only after every
        // event has been read.
        if (!in.GetU32(count) || count > kMaxItems) return STG_E_DOCFILECORRUPT;
        std::vector<uint32_t> events(count);
        for (uint32_t& event : events)
            if (!in.GetU32(event)) return STG_E_DOCFILECORRUPT;
        events_.swap(events);
        return S_OK;
    });
}

} // namespace standin
