#pragma once
// The host's object rack: named objects, handed out as the interface asked for.
#include "Common.h"
#include <utility>

namespace standin {

class CObjectRack : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CObjectRack, &CLSID_StandinObjectRack>,
                    public StandinClass,
                    public IObjectRack {
public:
    BEGIN_COM_MAP(CObjectRack)
        COM_INTERFACE_ENTRY(IObjectRack)
    END_COM_MAP()

    STDMETHOD(SetObject)(BSTR name, IUnknown* object) override;
    STDMETHOD(GetObject)(BSTR name, GUID* iid, IUnknown** object) override;
    STDMETHOD(RemoveObject)(BSTR name) override;

private:
    // Keys compare exactly: a caller that misspells one must not find it.
    std::vector<std::pair<std::wstring, CComPtr<IUnknown>>> objects_;
};

} // namespace standin
