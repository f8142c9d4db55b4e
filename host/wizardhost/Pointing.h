#pragma once
// The stand-ins of the wizard's pointing and editing components, and their shared state. One state per
// process, guarded for callers on any thread: picks queued by a test, the record of the last pick and the
// editor creations a test makes fail.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>
#include <set>
#include "WizardHostContracts.h"
#include "WizardStandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"

namespace wizstandin {

// Registration runs through the DLL's one registrar script.
struct ScriptRegistered {
    static HRESULT WINAPI UpdateRegistry(BOOL) noexcept { return S_OK; }
};

// The private control that tests and the demo use.
class CPointingScript : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CPointingScript, &CLSID_StandinPointing>,
                        public ScriptRegistered,
                        public IStandinPointing {
public:
    BEGIN_COM_MAP(CPointingScript)
        COM_INTERFACE_ENTRY(IStandinPointing)
    END_COM_MAP()

    STDMETHOD(Reset)() override;
    STDMETHOD(QueuePick)(long x, long y, long cancelled) override;
    STDMETHOD(GetPickCount)(long* count) override;
    STDMETHOD(WasVisibleAtPick)(long window, long* visible) override;
    STDMETHOD(FailEditorCreation)(long count) override;
    STDMETHOD(QueueFailedPick)(long x, long y, long hr) override;
    STDMETHOD(GetRectAtPick)(long window, long* left, long* top, long* right, long* bottom) override;
    STDMETHOD(FailPointerCreation)(long count) override;
};

// The window picker: answers the next queued point, and notes which windows of the process were visible
// while the tester was pointing.
class CWindowPicker : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CWindowPicker, &CLSID_WindowPicker>,
                      public ScriptRegistered,
                      public IWindowPicker {
public:
    BEGIN_COM_MAP(CWindowPicker)
        COM_INTERFACE_ENTRY(IWindowPicker)
    END_COM_MAP()

    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(Pick)(long* x, long* y, long* cancelled) override;
    STDMETHOD(Prepare)(long delay) override;
};

// The version-8 pointer component: the same picker, reached by the ProgID "Orrin.PellFinger"; a creation
// the test made fail refuses to be made.
class CPellFinger : public CWindowPicker {
public:
    using _CreatorClass = fw::CComCreator2<fw::CComCreator<CComObject<CPellFinger>>,
                                           fw::CComCreator<CComAggObject<CPellFinger>>>;
    static const CLSID& WINAPI GetObjectCLSID() noexcept { return CLSID_PellFinger; }
    HRESULT FinalConstruct();
};

// True (and one failure used up) when the next editor must fail to be created.
bool TakeEditorFailure() noexcept;

} // namespace wizstandin
