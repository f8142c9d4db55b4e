/*
 * An in-process COM control for UI tests. A class factory, registered on the COM side by
 * TestControlRegistration, creates TestControl objects. Each object counts itself in the
 * ControlStats record that all objects share, logs every InitNew or Load call (with whether DoVerb
 * came first and, for Load, the bytes it read), records the keys offered to TranslateAccelerator,
 * and keeps dispatch event sinks connected through its one connection point. FireTestControl calls
 * the control's Fire method, which turns into two event calls on each connected sink. InitsOf
 * picks out one control's init records by its IUnknown identity. The offerClassInfo and refuseLoad
 * flags in ControlStats change how objects answer from the moment they are set.
 */
#include "TestControl.h"

#include <ocidl.h>
#include <olectl.h>

#include <vector>

namespace uitest {

// A function-local static, so all controls share one record. It is made on first use and is not
// reset between tests.
TestControlStats& ControlStats()
{
    static TestControlStats stats;
    return stats;
}

namespace {

class TestControl final : public IDispatch,
                          public IOleObject,
                          public IPersistStreamInit,
                          public IConnectionPointContainer,
                          public IConnectionPoint,
                          public IProvideClassInfo2,
                          public IOleInPlaceActiveObject {
public:
    // live goes down again in the destructor; created only ever goes up.
    TestControl()
    {
        ++ControlStats().live;
        ++ControlStats().created;
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // A null out pointer gives E_POINTER. Otherwise it is cleared first, so an unknown
        // interface leaves it null.
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown is answered with the IDispatch pointer, the same address that Record stores and
        // InitsOf compares.
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IOleObject)
            *object = static_cast<IOleObject*>(this);
        else if (iid == IID_IPersistStreamInit)
            *object = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if ((iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) && ControlStats().offerClassInfo)
            *object = static_cast<IProvideClassInfo2*>(this);
        else if (iid == IID_IOleInPlaceActiveObject)
            *object = static_cast<IOleInPlaceActiveObject*>(this);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
    // The destructor is private, so only the last Release can delete the object.
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: Fire(long, BSTR)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Dispatch arguments arrive in reverse order. rgvarg[1] is Fire's first argument (the long)
    // and rgvarg[0] is the BSTR; any other count or type is refused.
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (dispid != kFireMethod) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        if (params->rgvarg[1].vt != VT_I4 || params->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        long value = params->rgvarg[1].lVal;
        BSTR text = params->rgvarg[0].bstrVal;
        // Events go to a copy of the list: a handler may disconnect.
        std::vector<IDispatch*> sinks = sinks_;
        for (IDispatch* sink : sinks) sink->AddRef();
        for (IDispatch* sink : sinks) {
            VARIANT changed[1];
            changed[0].vt = VT_I4;
            changed[0].lVal = value;
            DISPPARAMS one{changed, nullptr, 1, 0};
            // Event 1 carries the value as a single VT_I4 argument.
            sink->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr);
            VARIANT named[2];
            named[1].vt = VT_BSTR; // first argument is last in the array
            // The BSTR is the caller's and is neither copied nor freed here; it is valid only
            // during this call.
            named[1].bstrVal = text;
            named[0].vt = VT_BOOL;
            named[0].boolVal = VARIANT_TRUE;
            DISPPARAMS two{named, nullptr, 2, 0};
            // Event 2 carries the text and VARIANT_TRUE. The sinks' results are ignored, and Fire
            // returns S_OK whatever they answer.
            sink->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr);
        }
        for (IDispatch* sink : sinks) sink->Release();
        return S_OK;
    }

    // IOleInPlaceActiveObject: takes Tab, Enter and the arrows as an editor would; records every key.
    STDMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Every WM_KEYDOWN key is recorded before the decision. S_OK tells the host the control has
    // taken the key; S_FALSE leaves it to the host. Other messages are neither recorded nor taken.
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override
    {
        if (!msg) return E_POINTER;
        if (msg->message != WM_KEYDOWN) return S_FALSE;
        ControlStats().keys.push_back(static_cast<UINT>(msg->wParam));
        switch (msg->wParam) {
        case VK_TAB:
        case VK_RETURN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return S_OK;
        default:
            return S_FALSE;
        }
    }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

    // IOleObject: what the platform host calls, the rest not needed here.
    STDMETHODIMP SetClientSite(IOleClientSite* site) override
    {
        // The new site gets its reference before the old one is released, so setting the same site
        // twice never drops it to zero. A null site clears the stored one.
        if (site) site->AddRef();
        if (site_) site_->Release();
        site_ = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite** site) override
    {
        *site = site_;
        // The caller receives its own reference to the site, or null if none is set.
        if (site_) site_->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override
    {
        // Close only counts the call; it does not release the site or the sinks.
        ++ControlStats().closed;
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override
    {
        // Once set, this flag is never cleared, and every later init record reports it.
        activated_ = true;
        return S_OK;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override
    {
        *clsid = kTestControlClsid;
        return S_OK;
    }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    // Unadvise(DWORD) is shared with IConnectionPoint below; the host never advises through IOleObject.
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override
    {
        *status = 0;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* clsid) override
    {
        *clsid = kTestControlClsid;
        return S_OK;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM stream) override
    {
        if (!stream) return E_POINTER;
        TestControlInit record = Record(true);
        BYTE buffer[256];
        ULONG read = 0;
        // Reads in 256-byte chunks until Read fails or returns nothing, or until 65536 or more
        // bytes are held. Every chunk read while fewer are held is kept.
        while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0 && record.bytes.size() < 65536)
            record.bytes.insert(record.bytes.end(), buffer, buffer + read);
        ControlStats().inits.push_back(record);
        // The record is pushed even when refuseLoad makes Load fail, so tests still see the
        // attempt.
        return ControlStats().refuseLoad ? E_FAIL : S_OK;
    }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override
    {
        // An InitNew record has load false and no bytes.
        ControlStats().inits.push_back(Record(false));
        return S_OK;
    }

    // IConnectionPointContainer: one point, for the events.
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point) return E_POINTER;
        *point = nullptr;
        // Only the event interface has a connection point. The control itself serves as that
        // point, with an added reference.
        if (iid != kTestControlEvents) return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID* iid) override
    {
        *iid = kTestControlEvents;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        *container = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie) return E_POINTER;
        IDispatch* dispatch = nullptr;
        // The sink is queried for the event interface id, not IID_IDispatch. That reference is
        // kept in sinks_ and released on Unadvise or when the control is destroyed.
        if (FAILED(sink->QueryInterface(kTestControlEvents, reinterpret_cast<void**>(&dispatch))) || !dispatch)
            return CONNECT_E_CANNOTCONNECT;
        sinks_.push_back(dispatch);
        // Cookies count up from 1 and are never reused, so 0 is never handed out.
        cookies_.push_back(++nextCookie_);
        *cookie = nextCookie_;
        ++ControlStats().advised;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        // sinks_ and cookies_ are parallel, and a cookie's index is also its sink's index. An
        // unknown cookie gives CONNECT_E_NOCONNECTION.
        for (size_t i = 0; i < cookies_.size(); ++i)
            if (cookies_[i] == cookie) {
                IDispatch* sink = sinks_[i];
                sinks_.erase(sinks_.begin() + static_cast<long>(i));
                cookies_.erase(cookies_.begin() + static_cast<long>(i));
                --ControlStats().advised;
                // The sink is released only after both vectors are updated, so no entry ever
                // refers to a released sink.
                sink->Release();
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override
    {
        // Only the default source dispatch id is answered; any other kind gives E_INVALIDARG.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = kTestControlEvents;
        return S_OK;
    }

private:
    ~TestControl()
    {
        for (IDispatch* sink : sinks_) sink->Release();
        // The shared advised count drops by the number of sinks still connected, since each Advise
        // raised it by one.
        ControlStats().advised -= static_cast<int>(sinks_.size());
        if (site_) site_->Release();
        // A later instance may reuse the address: the records of this one no longer answer to it.
        for (TestControlInit& record : ControlStats().inits)
            if (record.control == static_cast<IDispatch*>(this)) record.control = nullptr;
        --ControlStats().live;
    }

    // Snapshots the identity, the kind of init and whether activation came first, at the time of
    // the call.
    TestControlInit Record(bool load)
    {
        TestControlInit record;
        record.control = static_cast<IDispatch*>(this);
        record.load = load;
        record.afterActivation = activated_;
        return record;
    }

    // The starting count of 1 is the creator's reference, which the factory drops after handing
    // out its own.
    LONG refs_ = 1;
    bool activated_ = false;
    IOleClientSite* site_ = nullptr;
    std::vector<IDispatch*> sinks_;
    std::vector<DWORD> cookies_;
    DWORD nextCookie_ = 0;
};

// Enumerates the control's one connection point.
class PointEnumerator final : public IEnumConnectionPoints {
public:
    // The enumerator holds its own reference to the point for as long as it lives.
    explicit PointEnumerator(IConnectionPoint* point) : point_(point) { point_->AddRef(); }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IEnumConnectionPoints) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override
    {
        ULONG given = 0;
        if (count > 0 && !done_) {
            points[0] = point_;
            point_->AddRef();
            done_ = true;
            given = 1;
        }
        if (fetched) *fetched = given;
        // Asking for 2 gives 1 point and S_FALSE. Once the point has been given, any later call
        // gives 0 and S_FALSE, except a count of 0, which gives S_OK. Reset makes the point
        // available again.
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override
    {
        done_ = false;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints**) override { return E_NOTIMPL; }

private:
    ~PointEnumerator() { point_->Release(); }
    LONG refs_ = 1;
    IConnectionPoint* point_;
    bool done_ = false;
};

STDMETHODIMP TestControl::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (!points) return E_POINTER;
    *points = new PointEnumerator(static_cast<IConnectionPoint*>(this));
    return S_OK;
}

// A single static factory with fixed counts, so it is never deleted. Its QueryInterface therefore
// skips AddRef.
class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The new control starts at count 1. QueryInterface adds one on success, and Release drops
        // the creation reference, leaving the caller with the only one. On failure the count
        // reaches 0 and the control is deleted, so live returns to its earlier value.
        auto* control = new TestControl;
        HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

} // namespace

std::vector<TestControlInit> InitsOf(IUnknown* control)
{
    std::vector<TestControlInit> found;
    IUnknown* identity = nullptr;
    // Querying IUnknown maps any interface pointer to the identity that Record stored. A null or
    // failing control gives an empty list.
    if (!control || FAILED(control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
        return found;
    for (const TestControlInit& record : ControlStats().inits)
        if (record.control == identity) found.push_back(record);
    identity->Release();
    return found;
}

TestControlRegistration::TestControlRegistration()
{
    // COM must be initialised on the calling thread. A failed registration leaves cookie_ at 0, so
    // the destructor skips revoking.
    if (FAILED(::CoRegisterClassObject(kTestControlClsid, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_)))
        cookie_ = 0;
}

TestControlRegistration::~TestControlRegistration()
{
    if (cookie_) ::CoRevokeClassObject(cookie_);
}

HRESULT FireTestControl(IDispatch* control, long value, const wchar_t* text)
{
    // Arguments are filled in reverse order, to match what Invoke reads. The BSTR is a fresh copy,
    // freed after the call, so sinks must not keep it.
    VARIANT args[2];
    args[1].vt = VT_I4;
    args[1].lVal = value;
    args[0].vt = VT_BSTR;
    args[0].bstrVal = ::SysAllocString(text);
    DISPPARAMS params{args, nullptr, 2, 0};
    HRESULT hr = control->Invoke(kFireMethod, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    ::SysFreeString(args[0].bstrVal);
    return hr;
}

} // namespace uitest
