/*
 * Declares the COM classes of a recovery scenario and of the triggers and actions it refers to.
 * Each is a single-threaded ATL object that also answers the private IStandinRecord, so the
 * repository can turn it into bytes with RecordWriter and rebuild it with RecordReader. A scenario
 * holds one trigger and a list of operations, both as plain IUnknown references, plus an option
 * and a description. The free functions create components from a type code, rebuild a scenario
 * from a record and copy a scenario. Only the host's own components carry IStandinRecord, so only
 * they can be stored.
 */
#pragma once
// The recovery components: the scenario, the four triggers and the four actions. Each writes itself into a
// scenario file's record and reads itself back (IStandinRecord); values that a caller can only put are
// kept and persisted as well.
#include "Common.h"
#include "Record.h"

// Private: how a recovery component persists itself.
struct IStandinRecord : public IUnknown {
    // Appends the object's fields to out. ReadRecord must take back exactly the same fields in the
    // same order, because the repository rejects a scenario stream that has bytes left over after
    // reading.
    virtual HRESULT STDMETHODCALLTYPE WriteRecord(standin::RecordWriter& out) = 0;
    // Fills this object from the fields WriteRecord produced, moving the reader past them. The
    // caller checks afterwards whether the reader has reached its end.
    virtual HRESULT STDMETHODCALLTYPE ReadRecord(standin::RecordReader& in) = 0;
};
// Attaches the interface ID to the struct, so that __uuidof and CComQIPtr<IStandinRecord> can
// query for it.
__CRT_UUID_DECL(IStandinRecord, 0x93b6a684, 0x93a7, 0x41b5, 0x8d, 0xd3, 0xb8, 0xe0, 0x67, 0xad, 0xe5, 0xf9)

namespace standin {

// Creates the trigger or action of a type code (the codes GetType answers).
HRESULT CreateTrigger(long type, REFIID iid, void** out);
// The action counterpart of CreateTrigger, taking the codes that an action's GetType reports.
HRESULT CreateAction(long type, REFIID iid, void** out);
// Builds a new scenario from in. The repository calls it once for each scenario stream and then
// requires the reader to be at its end.
HRESULT ReadScenarioRecord(RecordReader& in, IRecoveryScenario** out);
// A new scenario holding what `from` holds now, as a file keeps it (E_NOINTERFACE for a scenario that is
// not the host's own).
HRESULT CopyScenario(IRecoveryScenario* from, IRecoveryScenario** to);

// A scenario exposes only IRecoveryScenario and IStandinRecord. Its trigger and operations are
// stored as whatever IUnknown the caller puts.
class CRecoveryScenario : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CRecoveryScenario, &CLSID_StandinRecoveryScenario>,
                          public StandinClass,
                          public IRecoveryScenario,
                          public IStandinRecord {
public:
    BEGIN_COM_MAP(CRecoveryScenario)
        COM_INTERFACE_ENTRY(IRecoveryScenario)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(get_PostRecoveryOption)(long* option) override;
    // Sets the value kept in option_, which a new scenario starts at 1.
    STDMETHOD(put_PostRecoveryOption)(long option) override;
    STDMETHOD(get_Trigger)(IUnknown** trigger) override;
    // Takes any IUnknown and keeps a reference to it in trigger_.
    STDMETHOD(put_Trigger)(IUnknown* trigger) override;
    STDMETHOD(get_Operations)(SAFEARRAY** operations) override;
    // Replaces the operations with those in the SAFEARRAY. They are kept in operations_.
    STDMETHOD(put_Operations)(SAFEARRAY* operations) override;
    STDMETHOD(get_Description)(BSTR* description) override;
    STDMETHOD(put_Description)(BSTR description) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // Starts at 1, so a scenario that never had the option put still persists 1 and not 0.
    long option_ = 1;
    CComPtr<IUnknown> trigger_;
    // The recovery actions as counted references, held in a vector so that their sequence can be
    // kept.
    std::vector<CComPtr<IUnknown>> operations_;
    CComBSTR description_;
};

// Matches on a window title and on window text. Each can be treated as a regular expression,
// flagged separately.
class CPopUpTrigger : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CPopUpTrigger, &CLSID_StandinPopUpTrigger>,
                      public StandinClass,
                      public IPopUpRecoveryTrigger,
                      public IRecoveryTrigger,
                      public IStandinRecord {
public:
    BEGIN_COM_MAP(CPopUpTrigger)
        COM_INTERFACE_ENTRY(IPopUpRecoveryTrigger)
        COM_INTERFACE_ENTRY(IRecoveryTrigger)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    // Returns the title together with its own regular-expression flag, as one pair.
    STDMETHOD(get_WindowTitle)(BSTR* text, long* regularExpression) override;
    STDMETHOD(put_WindowTitle)(BSTR text, long regularExpression) override;
    STDMETHOD(get_WindowText)(BSTR* text, long* regularExpression) override;
    STDMETHOD(put_WindowText)(BSTR text, long regularExpression) override;
    // The macro is given the class name and the number 7.
    STANDIN_RESERVED("PopUpTrigger", 7)
    STDMETHOD(put_MatchOptions)(long options) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // Each text has its own flag: titleRegex_ goes with title_ and textRegex_ goes with text_.
    CComBSTR title_, text_;
    long titleRegex_ = 0, textRegex_ = 0, options_ = 0;
};

// The only trigger that also derives from RackHolder. Through RackHolder it answers the rack
// client and provider interfaces as well.
class CObjectStateTrigger : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CObjectStateTrigger, &CLSID_StandinObjectStateTrigger>,
                            public StandinClass,
                            public IObjectStateRecoveryTrigger,
                            public IRecoveryTrigger,
                            public RackHolder,
                            public IStandinRecord {
public:
    // Gives RackHolder the two method names for this class's rack calls. They follow the form of
    // the names the repository registers for its own rack calls.
    CObjectStateTrigger() : RackHolder(L"ObjectStateTrigger.SetRack", L"ObjectStateTrigger.GetRack") {}
    // IObjectRackProvider is answered by casting through the IObjectRackClient branch, as
    // COM_INTERFACE_ENTRY2 directs.
    BEGIN_COM_MAP(CObjectStateTrigger)
        COM_INTERFACE_ENTRY(IObjectStateRecoveryTrigger)
        COM_INTERFACE_ENTRY(IRecoveryTrigger)
        COM_INTERFACE_ENTRY(IObjectRackClient)
        COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    // Hands the test object back as IUnknown, while put_TestObject takes an ITestObjectCore.
    STDMETHOD(get_TestObject)(IUnknown** testObject) override;
    STDMETHOD(put_TestObject)(ITestObjectCore* testObject) override;
    STANDIN_RESERVED("ObjectStateTrigger", 5)
    STDMETHOD(put_MatchOptions)(long options) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // Keeps a reference to the test object put on the trigger.
    CComPtr<ITestObjectCore> object_;
    long options_ = 0;
};

// Keeps a single HRESULT that the trigger is described by.
class CErrorTrigger : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CErrorTrigger, &CLSID_StandinErrorTrigger>,
                      public StandinClass,
                      public IErrorRecoveryTrigger,
                      public IRecoveryTrigger,
                      public IStandinRecord {
public:
    BEGIN_COM_MAP(CErrorTrigger)
        COM_INTERFACE_ENTRY(IErrorRecoveryTrigger)
        COM_INTERFACE_ENTRY(IRecoveryTrigger)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STDMETHOD(get_ErrorCode)(HRESULT* code) override;
    STDMETHOD(put_ErrorCode)(HRESULT code) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // Starts at 0, which is S_OK, until a code is put.
    HRESULT code_ = 0;
};

// Stores a list of process names. Two reserved entries come before the names accessors.
class CCrashTrigger : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CCrashTrigger, &CLSID_StandinCrashTrigger>,
                      public StandinClass,
                      public ICrashRecoveryTrigger,
                      public IRecoveryTrigger,
                      public IStandinRecord {
public:
    BEGIN_COM_MAP(CCrashTrigger)
        COM_INTERFACE_ENTRY(ICrashRecoveryTrigger)
        COM_INTERFACE_ENTRY(IRecoveryTrigger)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STANDIN_RESERVED("CrashTrigger", 3)
    STANDIN_RESERVED("CrashTrigger", 4)
    STDMETHOD(get_ProcessNames)(SAFEARRAY** names) override;
    // Replaces the names with those in the SAFEARRAY, held as std::wstring in names_.
    STDMETHOD(put_ProcessNames)(SAFEARRAY* names) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    std::vector<std::wstring> names_;
};

// Describes a method call on a target: a kind, a method name and a list of arguments. The kind and
// the name can only be put.
class CObjectAccessorAction : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CObjectAccessorAction, &CLSID_StandinObjectAccessorAction>,
                              public StandinClass,
                              public IObjectAccessorRecoveryAction,
                              public IRecoveryAction,
                              public IStandinRecord {
public:
    BEGIN_COM_MAP(CObjectAccessorAction)
        COM_INTERFACE_ENTRY(IObjectAccessorRecoveryAction)
        COM_INTERFACE_ENTRY(IRecoveryAction)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STANDIN_RESERVED("ObjectAccessorAction", 3)
    STDMETHOD(put_TargetKind)(long kind) override;
    STANDIN_RESERVED("ObjectAccessorAction", 5)
    STDMETHOD(put_MethodName)(BSTR name) override;
    STDMETHOD(get_Arguments)(SAFEARRAY** arguments) override;
    STDMETHOD(put_Arguments)(SAFEARRAY* arguments) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    long kind_ = 0;
    CComBSTR method_;
    // Each argument is held as its own CComVariant, which owns the VARIANT's contents.
    std::vector<CComVariant> arguments_;
};

// Names a function and the library that holds it, plus a prototype kind that can only be put.
class CFunctionCallAction : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CFunctionCallAction, &CLSID_StandinFunctionCallAction>,
                            public StandinClass,
                            public IFunctionCallRecoveryAction,
                            public IRecoveryAction,
                            public IStandinRecord {
public:
    BEGIN_COM_MAP(CFunctionCallAction)
        COM_INTERFACE_ENTRY(IFunctionCallRecoveryAction)
        COM_INTERFACE_ENTRY(IRecoveryAction)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STDMETHOD(get_FunctionName)(BSTR* name) override;
    STDMETHOD(put_FunctionName)(BSTR name) override;
    STDMETHOD(get_Library)(BSTR* path) override;
    STDMETHOD(put_Library)(BSTR path) override;
    STANDIN_RESERVED("FunctionCallAction", 7)
    STDMETHOD(put_PrototypeKind)(long kind) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // The function name and the library path, each returned by its own getter.
    CComBSTR name_, library_;
    long kind_ = 0;
};

// Holds process names, declared the same way as CCrashTrigger.
class CProcessControlAction : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CProcessControlAction, &CLSID_StandinProcessControlAction>,
                              public StandinClass,
                              public IProcessControlRecoveryAction,
                              public IRecoveryAction,
                              public IStandinRecord {
public:
    BEGIN_COM_MAP(CProcessControlAction)
        COM_INTERFACE_ENTRY(IProcessControlRecoveryAction)
        COM_INTERFACE_ENTRY(IRecoveryAction)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STDMETHOD(get_ProcessNames)(SAFEARRAY** names) override;
    STDMETHOD(put_ProcessNames)(SAFEARRAY* names) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    std::vector<std::wstring> names_;
};

// Holds a sequence of key events.
class CKeyboardAction : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CKeyboardAction, &CLSID_StandinKeyboardAction>,
                        public StandinClass,
                        public IKeyboardSimulatorRecoveryAction,
                        public IRecoveryAction,
                        public IStandinRecord {
public:
    BEGIN_COM_MAP(CKeyboardAction)
        COM_INTERFACE_ENTRY(IKeyboardSimulatorRecoveryAction)
        COM_INTERFACE_ENTRY(IRecoveryAction)
        COM_INTERFACE_ENTRY(IStandinRecord)
    END_COM_MAP()

    STDMETHOD(GetType)(long* type) override;
    STDMETHOD(get_KeyEvents)(SAFEARRAY** events) override;
    STDMETHOD(put_KeyEvents)(SAFEARRAY* events) override;
    HRESULT STDMETHODCALLTYPE WriteRecord(RecordWriter& out) override;
    HRESULT STDMETHODCALLTYPE ReadRecord(RecordReader& in) override;

private:
    // Each key event is stored as one 32-bit value, in the order in which it was put.
    std::vector<uint32_t> events_;
};

} // namespace standin
