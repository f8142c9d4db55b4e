#pragma once
// ActiveX controls in dialog and page templates. A template names a control by a host window of class
// "FwAxHost" (fw::kAxHostClass) with the control's CLSID or ProgID as its text. The dialog manager makes an
// empty window; when the dialog or page initialises, before OnInitDialog and before it is shown, the framework
// creates the control and hands it its stored state: the entry of the template's initialisation data
// (resource type 240 under the template's name) with the control's id and message 0x376, as a stream to
// IPersistStreamInit::Load, or a fresh start (InitNew) where the template stores nothing. The platform's
// control-hosting library (atl.dll) is the container (AtlAxAttachControl); its own class "AtlAxWin" still
// hosts a template control, always started fresh, since it reads no initialisation data. Hosting works
// once the application enabled its control container (core/WinApp.h); the library is loaded on first use,
// never while the DLL itself loads. The framework also connects the control's events to the dialog's
// event sink map.
//
//   IDD_PAGE DIALOGEX ...                       IDD_PAGE DLGINIT
//   BEGIN                                       BEGIN
//     CONTROL "{clsid}", 1114, "FwAxHost", ...      1114, 0x376, 20L,   // control id, message, byte count
//   END                                             0L, 0x10000L, 5715L, 3096L, 0L,
//                                                   0
//                                               END
//
//   // in the class:                       // in the .cpp:
//   DECLARE_EVENTSINK_MAP()                 BEGIN_EVENTSINK_MAP(ObjectPropsPP, WizardPPBase)
//                                               ON_EVENT(ObjectPropsPP, 1114, 2, OnGridSelChange, VTS_I2 VTS_I2)
//                                           END_EVENTSINK_MAP()
//
// The handler's parameters are taken from the event's arguments by their C++ types (short, long, int,
// BSTR, double, IDispatch*, IUnknown*, VARIANT*; a VARIANT_BOOL is a short and arrives as -1 or 0).
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class CWnd;

namespace fw {

// The application's control container (AfxEnableControlContainer, then AfxInitControlContainer): true
// when the host window classes are registered.
bool AxWinInit();
// The message of a control's stored state in a template's initialisation data.
inline constexpr WORD kAxLoadFromStream = 0x0376;
// The bytes of the entry for (control id, message) in the initialisation data stored with a template in
// module: a sequence of entries (WORD control id, WORD message, DWORD byte count, the bytes), ended by a
// zero control id or by the end of the resource. An entry that would run past the end ends the reading.
// False when there is none; the bytes stay valid while the module is loaded.
bool FindDialogInitData(HINSTANCE module, LPCWSTR templateName, WORD controlId, WORD message, const BYTE** data,
                        DWORD* size);
// Creates the control named by an empty host window's text (a CLSID or a ProgID, in-process), hands it its
// stored state (data and size: a stream of those bytes to IPersistStreamInit::Load; no data: InitNew) and
// puts it in the window, where the container activates it. A control that refuses its state, or that has
// stored state but cannot take a stream, is not created: the window stays empty. S_FALSE when the window
// already holds a control.
HRESULT AxCreateControl(HWND host, const BYTE* data, DWORD size);
// Gives every empty "FwAxHost" child of a dialog made from the template its control, each with its own
// entry of the template's initialisation data. Controls that cannot be made leave their windows empty;
// answers how many were made.
int AxCreateTemplateControls(HWND dialog, HINSTANCE module, LPCWSTR templateName);
// The control object hosted in a host window, with one reference for the caller.
HRESULT AxGetControl(HWND host, IUnknown** control);
// The control object in a host window, asked for an interface.
HRESULT AxQueryControl(HWND host, REFIID iid, void** object);
// Offers a keyboard message to the control hosted around its target (the innermost host window), before
// the dialog manager sees it: Tab, Enter and the arrows belong to a control that takes them. TRUE when
// the control took it.
BOOL AxTranslateAccelerator(MSG* msg);

// Receives the events of one control.
class IAxEventTarget {
public:
    virtual HRESULT OnAxEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) = 0;

protected:
    ~IAxEventTarget() = default;
};

// One connection between a control's outgoing (source) dispatch interface and a target.
class AxEventSink final : public IDispatch {
public:
    // Finds the control's default source interface (IProvideClassInfo2, then its type information, then
    // the first connection point that is not IPropertyNotifySink) and advises a new sink on it.
    static HRESULT Connect(IUnknown* control, UINT controlId, IAxEventTarget* target, AxEventSink** sink);
    // Unadvises and forgets the target; safe to call more than once.
    void Disconnect();
    const IID& SourceIid() const { return source_; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override;

private:
    AxEventSink(UINT controlId, IAxEventTarget* target, const IID& source) : id_(controlId), target_(target), source_(source) {}
    ~AxEventSink();
    LONG refs_ = 1;
    UINT id_;
    IAxEventTarget* target_;
    IID source_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// The sinks of one window, forwarding to the window's event sink map (used by CWnd).
class AxEventSinks final : public IAxEventTarget {
public:
    explicit AxEventSinks(CWnd* owner) : owner_(owner) {}
    ~AxEventSinks() { DisconnectAll(); }
    AxEventSinks(const AxEventSinks&) = delete;
    AxEventSinks& operator=(const AxEventSinks&) = delete;
    void Add(AxEventSink* sink) { sinks_.push_back(sink); }
    void DisconnectAll();
    HRESULT OnAxEvent(UINT controlId, DISPID dispid, DISPPARAMS* params) override;

private:
    CWnd* owner_;
    std::vector<AxEventSink*> sinks_;
};

// ---- event sink maps ----------------------------------------------------------------------------------

using EventInvoke = HRESULT (*)(CWnd* self, DISPPARAMS* params);

struct EventSinkEntry {
    UINT controlId;
    DISPID dispid;
    EventInvoke invoke; // null ends the table
};

struct EventSinkMap {
    const EventSinkMap* (*base)();
    const EventSinkEntry* entries;
};

namespace detail {

// An event argument converted to a handler parameter type; holds what the conversion made.
template <class T>
struct EventArg;

class VariantArg {
public:
    VariantArg() { ::VariantInit(&v_); }
    ~VariantArg() { ::VariantClear(&v_); }
    VariantArg(const VariantArg&) = delete;
    VariantArg& operator=(const VariantArg&) = delete;
    HRESULT From(VARIANT* source, VARTYPE type)
    {
        VARIANT plain;
        ::VariantInit(&plain);
        HRESULT hr = ::VariantCopyInd(&plain, source);
        if (SUCCEEDED(hr)) hr = ::VariantChangeType(&v_, &plain, 0, type);
        ::VariantClear(&plain);
        return hr;
    }
    VARIANT v_;
};

#define FW_EVENT_ARG(type, vt, field)                                                                      \
    template <>                                                                                            \
    struct EventArg<type> {                                                                                \
        VariantArg holder;                                                                                 \
        HRESULT Load(VARIANT* source) { return holder.From(source, vt); }                                  \
        type Get() { return static_cast<type>(holder.v_.field); }                                          \
    };
FW_EVENT_ARG(short, VT_I2, iVal)
FW_EVENT_ARG(long, VT_I4, lVal)
FW_EVENT_ARG(int, VT_I4, lVal)
FW_EVENT_ARG(unsigned short, VT_UI2, uiVal)
FW_EVENT_ARG(unsigned long, VT_UI4, ulVal)
FW_EVENT_ARG(double, VT_R8, dblVal)
FW_EVENT_ARG(float, VT_R4, fltVal)
FW_EVENT_ARG(BSTR, VT_BSTR, bstrVal)
FW_EVENT_ARG(IDispatch*, VT_DISPATCH, pdispVal)
FW_EVENT_ARG(IUnknown*, VT_UNKNOWN, punkVal)
#undef FW_EVENT_ARG

template <>
struct EventArg<VARIANT*> {
    VARIANT* value = nullptr;
    HRESULT Load(VARIANT* source)
    {
        value = source;
        return S_OK;
    }
    VARIANT* Get() { return value; }
};

template <auto Handler>
struct EventInvoker;

template <class C, class R, class... A, R (C::*Handler)(A...)>
struct EventInvoker<Handler> {
    static HRESULT Invoke(CWnd* self, DISPPARAMS* params)
    {
        return Call(self, params, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    static HRESULT Call(CWnd* self, DISPPARAMS* params, std::index_sequence<I...>)
    {
        constexpr UINT count = sizeof...(A);
        if ((params ? params->cArgs : 0) != count) return DISP_E_BADPARAMCOUNT;
        std::tuple<EventArg<std::remove_cv_t<A>>...> args;
        HRESULT hr = S_OK;
        // Arguments arrive last first.
        ((SUCCEEDED(hr) ? (hr = std::get<I>(args).Load(&params->rgvarg[count - 1 - I])) : hr), ...);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        (static_cast<C*>(self)->*Handler)(std::get<I>(args).Get()...);
        return S_OK;
    }
};

} // namespace detail
} // namespace fw

// Parameter-type markers as event maps traditionally write them; the types come from the handler itself.
#define VTS_I2 " "
#define VTS_I4 " "
#define VTS_BSTR " "
#define VTS_BOOL " "
#define VTS_DISPATCH " "

#define DECLARE_EVENTSINK_MAP()                                   \
protected:                                                        \
    static const ::fw::EventSinkMap* GetThisEventSinkMap();       \
    const ::fw::EventSinkMap* GetEventSinkMap() const override;   \
                                                                  \
private:

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                   \
    const ::fw::EventSinkMap* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
    const ::fw::EventSinkMap* theClass::GetThisEventSinkMap()                                     \
    {                                                                                             \
        using TheBaseClass = baseClass;                                                           \
        static const ::fw::EventSinkEntry entries[] = {

#define ON_EVENT(theClass, id, dispid, handler, params) \
    {static_cast<UINT>(id), static_cast<DISPID>(dispid), &::fw::detail::EventInvoker<&theClass::handler>::Invoke},

#define END_EVENTSINK_MAP()                                                                  \
        {0, 0, nullptr}};                                                                    \
        static const ::fw::EventSinkMap map = {&TheBaseClass::GetThisEventSinkMap, entries}; \
        return &map;                                                                         \
    }
