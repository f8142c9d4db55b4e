#pragma once
// IHostScript: the tests' and the demo's door to the stand-ins' shared state. Registered with threading
// model Both: a test's driver thread makes its own instance; the state behind it is one per process.
#include "Common.h"

namespace standin {

class CScriptObject : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CScriptObject, &CLSID_StandinScript>,
                      public StandinClass,
                      public IHostScript {
public:
    BEGIN_COM_MAP(CScriptObject)
        COM_INTERFACE_ENTRY(IHostScript)
    END_COM_MAP()

    STDMETHOD(Reset)() override;
    STDMETHOD(SetAnswer)(BSTR key, VARIANT value) override;
    STDMETHOD(QueueAnswer)(BSTR key, VARIANT value) override;
    STDMETHOD(PeekAnswer)(BSTR key, VARIANT* value) override;
    STDMETHOD(InjectFailure)(BSTR method, HRESULT failure, long count) override;
    STDMETHOD(GetCallLog)(SAFEARRAY** lines) override;
    STDMETHOD(ClearCallLog)() override;
    STDMETHOD(CreateRack)(IObjectRack** rack) override;
    STDMETHOD(CreateTestObject)(BSTR className, BSTR name, IStandinTestObject** object) override;
    STDMETHOD(SetPickedObject)(IUnknown* testObject) override;
    STDMETHOD(TakeUnexpectedMessageBoxes)(SAFEARRAY** texts) override;
    STDMETHOD(LockFileAs)(BSTR path, BSTR user) override;
    STDMETHOD(GetLockOwner)(BSTR path, BSTR* user) override;
    STDMETHOD(SetCheckedOutUser)(BSTR path, BSTR user) override;
    STDMETHOD(GetCurrentTest)(IUnknown** test) override;
};

// Fills a rack with new stand-ins under the host's keys.
HRESULT FillRack(IObjectRack* rack);

} // namespace standin
