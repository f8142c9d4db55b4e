#pragma once
// How a class receives the host's object rack and gives it back. The class reads m_rack directly when it
// needs a host service; the rack is taken as given (no QueryInterface) and released with the object.
#include <windows.h>
#include "ObjectRack.h"
#include "com/ComPtr.h"

template <class T>
class IObjectRackClientImpl : public IObjectRackClient {
public:
    STDMETHOD(GetRack)(IObjectRack** ppObjectRack) override
    {
        if (!ppObjectRack) return E_POINTER;
        return m_rack.CopyTo(ppObjectRack);
    }
    STDMETHOD(SetRack)(IObjectRack* pObjectRack) override
    {
        m_rack = pObjectRack; // the pointer already held keeps its one reference
        return S_OK;
    }

    CComPtr<IObjectRack> m_rack;
};
