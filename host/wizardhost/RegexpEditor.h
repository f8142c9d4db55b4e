#pragma once
// The stand-in of the host's regular-expression editor: a windowed ActiveX control holding one edit box,
// single- or multi-line. It raises its change event (dispatch id 1: the editor, the text) on every change of
// the text and answers the state a test asks for through the registered message kEditorStateMessage.
#include <vector>
#include "Pointing.h"

namespace wizstandin {

// Sent to the control's window; answers bit 0 enabled, 1 regular expression, 2 multi-line, 3 evaluator shown.
inline const wchar_t kEditorStateMessage[] = L"StandinRegexpEditor.State";

// Called when the DLL unloads: a window class must not outlive the code of its window procedure.
void UnregisterEditorClass(HINSTANCE module) noexcept;

class CRegexpEditor : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CRegexpEditor, &CLSID_SmartRegexpEditor>,
                      public ScriptRegistered,
                      public ISmartRegexpEditor,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IPersistStreamInit,
                      public IConnectionPointContainer,
                      public IProvideClassInfo2 {
public:
    BEGIN_COM_MAP(CRegexpEditor)
        COM_INTERFACE_ENTRY(ISmartRegexpEditor)
        COM_INTERFACE_ENTRY2(IDispatch, ISmartRegexpEditor)
        COM_INTERFACE_ENTRY(IOleObject)
        COM_INTERFACE_ENTRY(IOleInPlaceObject)
        COM_INTERFACE_ENTRY2(IOleWindow, IOleInPlaceObject)
        COM_INTERFACE_ENTRY(IPersistStreamInit)
        COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY(IProvideClassInfo2)
        COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    // IDispatch: the editor is reached early-bound only.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // ISmartRegexpEditor
    STDMETHOD(GetText)(BSTR* text) override;
    STDMETHOD(SetText)(BSTR text) override;
    STDMETHOD(Reserved9)() override { return E_NOTIMPL; }
    STDMETHOD(SetShowEvaluator)(VARIANT_BOOL show) override;
    STDMETHOD(Reserved11)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved12)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved13)() override { return E_NOTIMPL; }
    STDMETHOD(SetEnabled)(VARIANT_BOOL enabled) override;
    STDMETHOD(Reserved15)() override { return E_NOTIMPL; }
    STDMETHOD(SetRegularExpression)(VARIANT_BOOL regularExpression) override;
    STDMETHOD(Reserved17)() override { return E_NOTIMPL; }
    STDMETHOD(SetMultiline)(int multiline) override;
    STDMETHOD(HandleReturnKey)() override;
    STDMETHOD(BeginRegularExpression)(BSTR text) override;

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

    // IPersistStreamInit: the stored property set carries nothing the stand-in needs.
    STDMETHOD(GetClassID)(CLSID* clsid) override { return GetUserClassID(clsid); }
    STDMETHOD(IsDirty)() override { return S_FALSE; }
    STDMETHOD(Load)(LPSTREAM) override { return S_OK; }
    STDMETHOD(Save)(LPSTREAM, BOOL) override { return S_OK; }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) override;
    STDMETHOD(InitNew)() override { return S_OK; }

    // IConnectionPointContainer: one connection point, the change event.
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override;
    STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) override;

    // IProvideClassInfo2
    STDMETHOD(GetClassInfo)(ITypeInfo** info) override;
    STDMETHOD(GetGUID)(DWORD kind, GUID* guid) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT Activate(HWND parent, const RECT& rect);
    void DestroyWindows();
    void CreateEdit(const wchar_t* text);
    std::wstring EditText() const;
    void FireTextChanged();

    struct Sink {
        DWORD cookie;
        CComPtr<IDispatch> dispatch;
    };

    // The change event's connection point; it lives and counts with the control.
    class Events final : public IConnectionPoint {
    public:
        explicit Events(CRegexpEditor& owner) : owner_(owner) {}
        STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
        STDMETHOD_(ULONG, AddRef)() override { return owner_.GetUnknown()->AddRef(); }
        STDMETHOD_(ULONG, Release)() override { return owner_.GetUnknown()->Release(); }
        STDMETHOD(GetConnectionInterface)(IID* iid) override;
        STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override;
        STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override;
        STDMETHOD(Unadvise)(DWORD cookie) override;
        STDMETHOD(EnumConnections)(IEnumConnections** connections) override;

    private:
        CRegexpEditor& owner_;
    };
    friend class Events;

    CComPtr<IOleClientSite> m_site;
    CComPtr<IOleInPlaceSite> m_inPlaceSite;
    HWND m_window = nullptr;
    HWND m_edit = nullptr;
    HBRUSH m_patternBrush = nullptr;
    SIZEL m_extent{2540, 635};
    bool m_enabled = true;
    bool m_regularExpression = false;
    bool m_multiline = false;
    bool m_showEvaluator = true;
    bool m_settingText = false;
    Events m_events{*this};
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 1;
};

} // namespace wizstandin
