#pragma once
// What the stand-ins' windowed ActiveX controls share: a start by their container (fresh, or from the stored
// state of their template, whose bytes they keep), in-place activation in a dialog's host window, one window
// of their own with one child control, and one outgoing event interface. Derived supplies CreateChild(parent
// window), OnControlMessage (answers the messages of its window, false to let the default run) and OnLoad
// (takes the stored state); OnCustomMessage comes first, for a registered message of the control's own.
// The start probe of ControlStartProbe.h reads how the control was started.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

#include "ControlStartProbe.h"

namespace hostcontrol {

// The DLL this code is linked into.
HINSTANCE ThisModule();
// Called when the DLL unloads: a window class must not outlive the code of its window procedure.
void UnregisterWindowClass(HINSTANCE module, const wchar_t* className) noexcept;

// How a control's window looks: its class name (one per DLL and kind), its cursor and its first extent.
struct WindowedControlLook {
    const wchar_t* className;
    LPCWSTR cursor;
    SIZEL extent;
};

class WindowedControl : public IOleObject,
                    public IOleInPlaceObject,
                    public IPersistStreamInit,
                    public IConnectionPointContainer,
                    public IProvideClassInfo2 {
public:
    WindowedControl(const CLSID& clsid, const IID& events, const WindowedControlLook& look)
        : clsid_(clsid), eventsIid_(events), look_(look), extent_(look.extent) {}
    virtual ~WindowedControl() = default;

    // IOleObject
    STDMETHOD(SetClientSite)(IOleClientSite* site) override;
    STDMETHOD(GetClientSite)(IOleClientSite** site) override;
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHOD(Close)(DWORD) override;
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** moniker) override;
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetClipboardData)(DWORD, IDataObject** data) override;
    STDMETHOD(DoVerb)(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) override;
    STDMETHOD(Update)() override { return S_OK; }
    STDMETHOD(IsUpToDate)() override { return S_OK; }
    STDMETHOD(GetUserClassID)(CLSID* clsid) override;
    STDMETHOD(GetUserType)(DWORD, LPOLESTR* type) override;
    STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) override;
    STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) override;
    STDMETHOD(Advise)(IAdviseSink*, DWORD* connection) override;
    STDMETHOD(Unadvise)(DWORD) override { return OLE_E_NOCONNECTION; }
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** advise) override;
    STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) override;
    STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }
    // IOleInPlaceObject
    STDMETHOD(GetWindow)(HWND* window) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
    STDMETHOD(InPlaceDeactivate)() override;
    STDMETHOD(UIDeactivate)() override { return S_OK; }
    STDMETHOD(SetObjectRects)(LPCRECT position, LPCRECT clip) override;
    STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }
    // IPersistStreamInit: the container starts the control once, before activating it: InitNew, or Load
    // with the stored state (a second start, or activation before the start, is refused with
    // E_UNEXPECTED). Load keeps the stream's bytes from its position to its end and hands them to OnLoad;
    // a state OnLoad refuses leaves the control unstarted. The product never saves a control.
    STDMETHOD(GetClassID)(CLSID* clsid) override { return GetUserClassID(clsid); }
    STDMETHOD(IsDirty)() override { return S_FALSE; }
    STDMETHOD(Load)(LPSTREAM stream) override;
    STDMETHOD(Save)(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) override;
    STDMETHOD(InitNew)() override;
    // IConnectionPointContainer: one connection point, the control's events.
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override;
    STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) override;
    // IProvideClassInfo2
    STDMETHOD(GetClassInfo)(ITypeInfo** info) override;
    STDMETHOD(GetGUID)(DWORD kind, GUID* guid) override;

protected:
    virtual IUnknown* Identity() = 0;
    virtual HWND CreateChild(HWND parent) = 0;
    // Messages of the control's own window (WM_COMMAND and WM_NOTIFY of the child among them).
    virtual bool OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // A message of the control's own, before everything else; false: not one.
    virtual bool OnCustomMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // Takes the stored state (the bytes the container's stream held); a failure refuses the start.
    virtual HRESULT OnLoad(const std::vector<BYTE>& state) = 0;
    // The extent the control asks for before its container sizes it (HIMETRIC).
    void SetNaturalExtent(SIZEL extent) { extent_ = extent; }
    // Gives a child the dialog's font: the nearest window above the control's that has one.
    void ApplyDialogFont(HWND child) const;
    // Raises the event dispid with arguments given first to last.
    void Fire(DISPID dispid, std::vector<CComVariant> arguments);
    void ReleaseControl();

    HWND window_ = nullptr;
    HWND child_ = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT Activate(HWND parent, const RECT& rect);
    void DestroyWindows();

    struct Sink {
        DWORD cookie;
        CComPtr<IDispatch> dispatch;
    };
    class Events final : public IConnectionPoint {
    public:
        explicit Events(WindowedControl& owner) : owner_(owner) {}
        STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
        STDMETHOD_(ULONG, AddRef)() override { return owner_.Identity()->AddRef(); }
        STDMETHOD_(ULONG, Release)() override { return owner_.Identity()->Release(); }
        STDMETHOD(GetConnectionInterface)(IID* iid) override;
        STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override;
        STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override;
        STDMETHOD(Unadvise)(DWORD cookie) override;
        STDMETHOD(EnumConnections)(IEnumConnections** connections) override;

    private:
        WindowedControl& owner_;
    };
    friend class Events;

    const CLSID& clsid_;
    const IID& eventsIid_;
    const WindowedControlLook& look_;
    CComPtr<IOleClientSite> site_;
    CComPtr<IOleInPlaceSite> inPlaceSite_;
    SIZEL extent_;
    startprobe::Kind start_ = startprobe::kNotStarted;
    int starts_ = 0;
    bool activatedUnstarted_ = false;
    std::vector<BYTE> stored_;
    Events events_{*this};
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

#define HOSTCONTROL_MAP_ENTRIES(Class)                                                                \
    COM_INTERFACE_ENTRY(IOleObject)                                                                          \
    COM_INTERFACE_ENTRY(IOleInPlaceObject)                                                                   \
    COM_INTERFACE_ENTRY2(IOleWindow, IOleInPlaceObject)                                                      \
    COM_INTERFACE_ENTRY(IPersistStreamInit)                                                                  \
    COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)                                                       \
    COM_INTERFACE_ENTRY(IConnectionPointContainer)                                                           \
    COM_INTERFACE_ENTRY(IProvideClassInfo2)                                                                  \
    COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)

} // namespace hostcontrol
