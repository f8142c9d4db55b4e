/*
 * Hosts ActiveX controls in dialog child windows of class fw::kAxHostClass and routes their events
 * back to windows. AxCreateTemplateControls reads each host window's text as a CLSID or ProgID,
 * loads stored state found by FindDialogInitData, and hands the control to atl.dll's
 * AtlAxAttachControl; later lookups reach it through AtlAxGetControl. atl.dll must already be
 * loaded (AfxInitControlContainer or AxWinInit), otherwise these calls answer E_NOTIMPL or FALSE.
 * AxEventSink advises a control's default source interface and passes each Invoke to an
 * IAxEventTarget; CWnd::ConnectEventSinks makes one sink per control in the window's event sink
 * map, and CWnd::OnAxEvent dispatches to the map's entries.
 */
#include "ui/AxHost.h"

#include <olectl.h>

#include <atomic>
#include <cstring>
#include <new>
#include <set>

#include "com/ComPtr.h"
#include "core/WinApp.h"
#include "ui/Firewall.h"
#include "ui/Wnd.h"

namespace {

using AxGetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);
using AxAttachControlFn = HRESULT(WINAPI*)(IUnknown*, HWND, IUnknown**);
// The resource type of a template's initialisation data.
constexpr WORD kDialogInitType = 240;
// A CLSID in braces or a ProgID: anything longer names no control.
constexpr int kMaxControlName = 256;

// The control host's lookup of a host window's control. Any host window in the process comes from the
// loaded control host, whichever module registered its class.
AxGetControlFn GetControlFunction()
{
    // Looks up atl.dll only if it is already loaded, since GetModuleHandleW loads nothing. Before
    // AfxInitControlContainer this returns null, and the lookup is tried again on the next call.
    // Threads that race here each store the same address, so the race is harmless.
    static std::atomic<AxGetControlFn> function{nullptr};
    AxGetControlFn found = function.load();
    if (!found) {
        if (HMODULE module = ::GetModuleHandleW(L"atl.dll")) {
            found = reinterpret_cast<AxGetControlFn>(reinterpret_cast<void*>(::GetProcAddress(module, "AtlAxGetControl")));
            function.store(found);
        }
    }
    return found;
}

// The control host's container, attached to any window.
AxAttachControlFn AttachControlFunction()
{
    // Same caching as GetControlFunction, for AtlAxAttachControl.
    static std::atomic<AxAttachControlFn> function{nullptr};
    AxAttachControlFn found = function.load();
    if (!found) {
        if (HMODULE module = ::GetModuleHandleW(L"atl.dll")) {
            found = reinterpret_cast<AxAttachControlFn>(reinterpret_cast<void*>(::GetProcAddress(module, "AtlAxAttachControl")));
            function.store(found);
        }
    }
    return found;
}

bool IsClass(HWND window, const wchar_t* name)
{
    // Class names longer than 31 characters are cut to fit the buffer; the names compared against,
    // such as FwAxHost, are shorter than that.
    wchar_t className[32] = {};
    return ::GetClassNameW(window, className, 32) > 0 && _wcsicmp(className, name) == 0;
}

// A stream of its own over a copy of the bytes, at its start.
HRESULT StreamOver(const BYTE* data, DWORD size, IStream** stream)
{
    *stream = nullptr;
    CComPtr<IStream> made;
    // With a null handle the stream allocates its own memory, and with TRUE it frees that memory
    // when released, so the stream never points into the resource. A write that stores fewer bytes
    // than asked is reported as STG_E_MEDIUMFULL.
    HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &made);
    if (FAILED(hr)) return hr;
    if (size) {
        ULONG written = 0;
        hr = made->Write(data, size, &written);
        if (FAILED(hr)) return hr;
        if (written != size) return STG_E_MEDIUMFULL;
    }
    // The write leaves the position at the end, where Load would read nothing, so the stream is
    // rewound to its start.
    LARGE_INTEGER start{};
    hr = made->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    *stream = made.Detach();
    return S_OK;
}

// The default source interface from the control's class information.
bool SourceFromClassInfo(IUnknown* control, IID& source)
{
    // Asks IProvideClassInfo2 for the default source dispatch interface first. When the control
    // lacks that interface or cannot answer, it walks the coclass's implemented interfaces for the
    // first one flagged both default and source.
    IProvideClassInfo2* info2 = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info2))) && info2) {
        HRESULT hr = info2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source);
        info2->Release();
        if (SUCCEEDED(hr)) return true;
    }
    IProvideClassInfo* info = nullptr;
    if (FAILED(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&info))) || !info) return false;
    ITypeInfo* classInfo = nullptr;
    HRESULT hr = info->GetClassInfo(&classInfo);
    info->Release();
    if (FAILED(hr) || !classInfo) return false;
    bool found = false;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(classInfo->GetTypeAttr(&attr)) && attr) {
        for (UINT i = 0; i < attr->cImplTypes && !found; ++i) {
            int flags = 0;
            if (FAILED(classInfo->GetImplTypeFlags(i, &flags))) continue;
            // Both flags must be set, so a default incoming interface or a non-default source is
            // skipped.
            if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) continue;
            HREFTYPE ref = 0;
            ITypeInfo* sourceInfo = nullptr;
            if (SUCCEEDED(classInfo->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(classInfo->GetRefTypeInfo(ref, &sourceInfo)) && sourceInfo) {
                TYPEATTR* sourceAttr = nullptr;
                if (SUCCEEDED(sourceInfo->GetTypeAttr(&sourceAttr)) && sourceAttr) {
                    source = sourceAttr->guid;
                    found = true;
                    sourceInfo->ReleaseTypeAttr(sourceAttr);
                }
                sourceInfo->Release();
            }
        }
        classInfo->ReleaseTypeAttr(attr);
    }
    classInfo->Release();
    return found;
}

// The first connection point that is not for property-change notifications.
bool SourceFromConnectionPoints(IConnectionPointContainer* container, IID& source)
{
    // Follows the control's own enumeration order. IPropertyNotifySink is skipped because it
    // carries property-change notifications rather than events.
    IEnumConnectionPoints* points = nullptr;
    if (FAILED(container->EnumConnectionPoints(&points)) || !points) return false;
    bool found = false;
    IConnectionPoint* point = nullptr;
    ULONG fetched = 0;
    while (!found && points->Next(1, &point, &fetched) == S_OK && point) {
        IID iid{};
        if (SUCCEEDED(point->GetConnectionInterface(&iid)) && iid != IID_IPropertyNotifySink) {
            source = iid;
            found = true;
        }
        point->Release();
        point = nullptr;
    }
    points->Release();
    return found;
}

} // namespace

namespace fw {

bool AxWinInit() { return AfxInitControlContainer(); }

// The resource named like the template holds records, each a WORD control id, a WORD message, a
// DWORD length and that many bytes; an id of 0 or the end of the data ends the list. On success
// data points into the module's resource memory, which stays valid while the module is loaded, and
// size may be 0.
bool FindDialogInitData(HINSTANCE module, LPCWSTR templateName, WORD controlId, WORD message, const BYTE** data,
                        DWORD* size)
{
    if (!data || !size) return false;
    *data = nullptr;
    *size = 0;
    if (!templateName) return false;
    HRSRC resource = ::FindResourceW(module, templateName, MAKEINTRESOURCEW(kDialogInitType));
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    if (!bytes) return false;
    const DWORD total = ::SizeofResource(module, resource);
    constexpr DWORD kHeader = 2 * sizeof(WORD) + sizeof(DWORD);
    // at never passes total, because a record's length is checked against what remains before it
    // is skipped, so the unsigned subtractions cannot wrap. Example: total 20 with one record of
    // length 6 leaves at at 14; the 6 bytes left hold an id but not a full header, so the loop
    // stops.
    for (DWORD at = 0; total - at >= sizeof(WORD);) {
        WORD id = 0, code = 0;
        DWORD length = 0;
        memcpy(&id, bytes + at, sizeof(id));
        if (id == 0 || total - at < kHeader) break;
        memcpy(&code, bytes + at + sizeof(WORD), sizeof(code));
        memcpy(&length, bytes + at + 2 * sizeof(WORD), sizeof(length));
        at += kHeader;
        // A length that runs past the data ends the search instead of reading outside it.
        if (length > total - at) break;
        if (id == controlId && code == message) {
            *data = bytes + at;
            *size = length;
            return true;
        }
        at += length;
    }
    return false;
}

// Creates the control named by host's window text in-process, loads it from data or initialises it
// new, and attaches it to host. Answers S_FALSE without change when host already holds a control,
// so repeated calls make only one; S_OK means a control was made by this call.
HRESULT AxCreateControl(HWND host, const BYTE* data, DWORD size)
{
    if (!host || !::IsWindow(host)) return E_INVALIDARG;
    CComPtr<IUnknown> existing;
    if (SUCCEEDED(AxGetControl(host, &existing)) && existing) return S_FALSE;
    AxAttachControlFn attach = AttachControlFunction();
    if (!attach) return E_NOTIMPL; // no control host loaded

    wchar_t name[kMaxControlName] = {};
    int length = ::GetWindowTextW(host, name, kMaxControlName);
    // GetWindowTextW copies at most 255 characters, so a length of 255 may be a cut-off name and
    // is refused along with an empty one.
    if (length <= 0 || length >= kMaxControlName - 1) return E_INVALIDARG;
    CLSID clsid{};
    // The text is tried as a braced CLSID string first, then as a ProgID.
    HRESULT hr = ::CLSIDFromString(name, &clsid);
    if (FAILED(hr)) hr = ::CLSIDFromProgID(name, &clsid);
    if (FAILED(hr)) return hr;

    CComPtr<IUnknown> control;
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) return hr;
    if (!control) return E_NOINTERFACE;
    CComPtr<IPersistStreamInit> persist;
    // IPersistStreamInit is optional. A control without it and without stored data is used as
    // created, with hr still holding the creation's success.
    control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (data) {
        // Stored state the control cannot take would leave it other than the template made it.
        if (!persist) return E_NOINTERFACE;
        CComPtr<IStream> stream;
        hr = StreamOver(data, size, &stream);
        if (SUCCEEDED(hr)) hr = persist->Load(stream);
    } else if (persist) {
        hr = persist->InitNew();
    }
    if (FAILED(hr)) return hr;
    persist.Release();
    // The container activates the control in the window, which keeps it; asking for the container is
    // what makes one (some versions of the host make none without the out pointer).
    CComPtr<IUnknown> container;
    hr = attach(control, host, &container);
    if (SUCCEEDED(hr) && !container) hr = E_FAIL;
    // Any success code from attach is returned as S_OK, which AxCreateTemplateControls counts.
    return FAILED(hr) ? hr : S_OK;
}

int AxCreateTemplateControls(HWND dialog, HINSTANCE module, LPCWSTR templateName)
{
    // Looks at direct children of dialog only, not their descendants. A host whose id does not fit
    // a WORD, or that has no stored state, gets a new control. A failure skips that window alone.
    // The count covers only controls made by this call, not windows that already held one.
    int made = 0;
    for (HWND child = dialog ? ::GetWindow(dialog, GW_CHILD) : nullptr; child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsClass(child, kAxHostClass)) continue;
        const BYTE* data = nullptr;
        DWORD size = 0;
        int id = ::GetDlgCtrlID(child);
        if (id <= 0 || id > 0xFFFF ||
            !FindDialogInitData(module, templateName, static_cast<WORD>(id), kAxLoadFromStream, &data, &size))
            data = nullptr;
        HRESULT hr = AxCreateControl(child, data, size);
        if (hr == S_OK) ++made;
    }
    return made;
}

// *control is nulled before the host is asked. On success it holds a reference that the caller
// releases, as AxQueryControl does.
HRESULT AxGetControl(HWND host, IUnknown** control)
{
    if (!control) return E_POINTER;
    *control = nullptr;
    if (!host) return E_INVALIDARG;
    AxGetControlFn getControl = GetControlFunction();
    if (!getControl) return E_NOTIMPL; // no control host loaded: no window can hold a control
    return getControl(host, control);
}

BOOL AxTranslateAccelerator(MSG* msg)
{
    // Only keyboard messages are offered, and none when atl.dll is not loaded. The walk starts at
    // the message's window and climbs through parents; the first host window found decides,
    // returning TRUE only when its control's TranslateAccelerator returns S_OK.
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !GetControlFunction()) return FALSE;
    for (HWND hwnd = msg->hwnd; hwnd;) {
        wchar_t className[32] = {};
        ::GetClassNameW(hwnd, className, 32);
        // The 8-character prefix comparison also matches host classes whose names extend AtlAxWin.
        if (_wcsnicmp(className, L"AtlAxWin", 8) == 0 || _wcsicmp(className, kAxHostClass) == 0) {
            IOleInPlaceActiveObject* active = nullptr;
            if (FAILED(AxQueryControl(hwnd, IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) || !active)
                return FALSE;
            HRESULT hr = active->TranslateAccelerator(msg);
            active->Release();
            return hr == S_OK;
        }
        // The walk stops after checking a top-level window, so keys never reach a host in another
        // top-level window.
        if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) break;
        hwnd = ::GetParent(hwnd);
    }
    return FALSE;
}

// The reference from AxGetControl is released after QueryInterface; object keeps its own reference
// for the caller.
HRESULT AxQueryControl(HWND host, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    IUnknown* control = nullptr;
    HRESULT hr = AxGetControl(host, &control);
    if (FAILED(hr)) return hr;
    if (!control) return E_FAIL;
    hr = control->QueryInterface(iid, object);
    control->Release();
    return hr;
}

// ---- AxEventSink ------------------------------------------------------------------------------------------

HRESULT AxEventSink::Connect(IUnknown* control, UINT controlId, IAxEventTarget* target, AxEventSink** sink)
{
    // Finds the control's event interface from its class information, else from its connection
    // points, then creates a sink for it and advises it. On success *sink is the new sink, which
    // holds the connection until Disconnect. On any failure *sink stays null.
    if (!sink) return E_POINTER;
    *sink = nullptr;
    if (!control || !target) return E_INVALIDARG;
    IConnectionPointContainer* container = nullptr;
    HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr) || !container) return FAILED(hr) ? hr : E_NOINTERFACE;

    IID source{};
    if (!SourceFromClassInfo(control, source) && !SourceFromConnectionPoints(container, source)) {
        container->Release();
        return CONNECT_E_NOCONNECTION;
    }
    IConnectionPoint* point = nullptr;
    hr = container->FindConnectionPoint(source, &point);
    container->Release();
    if (FAILED(hr) || !point) return FAILED(hr) ? hr : CONNECT_E_NOCONNECTION;

    auto* created = new (std::nothrow) AxEventSink(controlId, target, source);
    if (!created) {
        point->Release();
        return E_OUTOFMEMORY;
    }
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(created), &cookie);
    if (FAILED(hr)) {
        point->Release();
        // point_ is not set yet, so the sink's Disconnect does not unadvise a connection that was
        // never made.
        created->target_ = nullptr;
        created->Release();
        return hr;
    }
    // These are stored only after Advise succeeds, so Disconnect unadvises exactly one live
    // connection.
    created->point_ = point;
    created->cookie_ = cookie;
    *sink = created;
    return S_OK;
}

AxEventSink::~AxEventSink() { Disconnect(); }

// target_ is cleared first, so events that arrive during Unadvise are dropped. point_ is cleared
// before Unadvise, so a second call, including the one from the destructor, finds nothing to undo.
void AxEventSink::Disconnect()
{
    target_ = nullptr;
    if (point_) {
        IConnectionPoint* point = point_;
        point_ = nullptr;
        point->Unadvise(cookie_);
        point->Release();
    }
}

STDMETHODIMP AxEventSink::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    // The source interface is answered with the IDispatch pointer, since events arrive through
    // Invoke.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == source_) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) AxEventSink::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) AxEventSink::Release()
{
    LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// No type information is offered: the count is 0, and events are invoked by DISPID, so
// GetIDsOfNames is not needed.
STDMETHODIMP AxEventSink::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP AxEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP AxEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// The result is initialised whether or not a handler runs. The AddRef and Release around the
// handler keep the sink alive if the handler disconnects and releases it while the event is still
// being delivered.
STDMETHODIMP AxEventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*)
{
    if (result) ::VariantInit(result);
    IAxEventTarget* target = target_;
    if (!target) return S_OK; // the window is gone; late events are dropped
    AddRef();
    HRESULT hr = Firewall("ActiveX event", E_UNEXPECTED, [&] { return target->OnAxEvent(id_, dispid, params); });
    Release();
    // An event the window has no entry for is not the control's failure.
    return hr == DISP_E_MEMBERNOTFOUND ? S_OK : hr;
}

// ---- AxEventSinks -----------------------------------------------------------------------------------------

void AxEventSinks::DisconnectAll()
{
    // Each sink is disconnected before its reference is dropped, so no event reaches the owner
    // afterwards even if the connection point still holds the sink.
    for (AxEventSink* sink : sinks_) {
        sink->Disconnect();
        sink->Release();
    }
    sinks_.clear();
}

HRESULT AxEventSinks::OnAxEvent(UINT controlId, DISPID dispid, DISPPARAMS* params)
{
    // With no owner, events are accepted and ignored.
    return owner_ ? owner_->OnAxEvent(controlId, dispid, params) : S_OK;
}

} // namespace fw

// ---- CWnd's ActiveX part ----------------------------------------------------------------------------------

const fw::EventSinkMap* CWnd::GetThisEventSinkMap()
{
    // The base of every map chain: only the terminator entry with a null invoke and no base, so
    // every walk stops here.
    static const fw::EventSinkEntry entries[] = {{0, 0, nullptr}};
    static const fw::EventSinkMap map = {nullptr, entries};
    return &map;
}

const fw::EventSinkMap* CWnd::GetEventSinkMap() const { return GetThisEventSinkMap(); }

// An id with no child window gives E_INVALIDARG; otherwise the query goes to that host window's
// control.
HRESULT CWnd::GetDlgControl(int id, REFIID iid, void** object) const
{
    if (!object) return E_POINTER;
    *object = nullptr;
    HWND host = ::GetDlgItem(m_hWnd, id);
    if (!host) return E_INVALIDARG;
    return fw::AxQueryControl(host, iid, object);
}

HRESULT CWnd::OnAxEvent(UINT controlId, DISPID dispid, DISPPARAMS* params)
{
    // Walks the maps from the most derived class through base(), reading each list up to its
    // null-invoke terminator. The first entry matching both control id and dispid handles the
    // event, so a derived entry overrides a base one. The sink's Invoke turns
    // DISP_E_MEMBERNOTFOUND into S_OK.
    for (const fw::EventSinkMap* map = GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const fw::EventSinkEntry* e = map->entries; e->invoke; ++e)
            if (e->controlId == controlId && e->dispid == dispid) return e->invoke(this, params);
    return DISP_E_MEMBERNOTFOUND;
}

void CWnd::ConnectEventSinks()
{
    // Once m_eventSinks is set, later calls return at once, so this must run after the controls
    // exist (after AxCreateTemplateControls); a control still missing then is never connected. A
    // map chain with no entries allocates nothing, so a later call checks again.
    if (m_eventSinks || !m_hWnd) return;
    // A set gives one sink per control, however many entries name it.
    std::set<UINT> controls;
    for (const fw::EventSinkMap* map = GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const fw::EventSinkEntry* e = map->entries; e->invoke; ++e) controls.insert(e->controlId);
    if (controls.empty()) return;
    m_eventSinks = new fw::AxEventSinks(this);
    for (UINT id : controls) {
        IUnknown* control = nullptr;
        // A control that is not there yet or has no source interface is skipped silently.
        if (FAILED(fw::AxGetControl(::GetDlgItem(m_hWnd, static_cast<int>(id)), &control)) || !control) continue;
        fw::AxEventSink* sink = nullptr;
        if (SUCCEEDED(fw::AxEventSink::Connect(control, id, m_eventSinks, &sink)) && sink) m_eventSinks->Add(sink);
        control->Release();
    }
}

void CWnd::DisconnectEventSinks()
{
    // The member is cleared before the delete, so ConnectEventSinks can build a new set
    // afterwards.
    fw::AxEventSinks* sinks = m_eventSinks;
    m_eventSinks = nullptr;
    delete sinks;
}
