#pragma once
// The version-8 host's add-in side: the add-in manager that takes an add-in's command target, the text and
// the menu place of its commands and routes the user's choice to it; and the frame's list of settings-page
// providers.
#include "Common.h"

#include <docobj.h>

#include <map>
#include <utility>

namespace standin {

class CAddinManager : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CAddinManager, &CLSID_StandinAddinManager>,
                      public StandinClass,
                      public IAddinManager,
                      public IStandinAddinHost {
public:
    BEGIN_COM_MAP(CAddinManager)
        COM_INTERFACE_ENTRY(IAddinManager)
        COM_INTERFACE_ENTRY(IStandinAddinHost)
    END_COM_MAP()

    // IAddinManager
    STDMETHOD(RegisterCommandTarget)(long cookie, HINSTANCE resources, IOleCommandTarget* target) override;
    STANDIN_RESERVED("AddinManager", 4)
    STANDIN_RESERVED("AddinManager", 5)
    STDMETHOD(SetCommandText)(long cookie, long id, const GUID* group, BSTR text) override;
    STANDIN_RESERVED("AddinManager", 7)
    STANDIN_RESERVED("AddinManager", 8)
    STANDIN_RESERVED("AddinManager", 9)
    STANDIN_RESERVED("AddinManager", 10)
    STANDIN_RESERVED("AddinManager", 11)
    STANDIN_RESERVED("AddinManager", 12)
    STANDIN_RESERVED("AddinManager", 13)
    STANDIN_RESERVED("AddinManager", 14)
    STANDIN_RESERVED("AddinManager", 15)
    STANDIN_RESERVED("AddinManager", 16)
    STANDIN_RESERVED("AddinManager", 17)
    STANDIN_RESERVED("AddinManager", 18)
    STANDIN_RESERVED("AddinManager", 19)
    STDMETHOD(PlaceCommand)(long cookie, long id, const GUID* group, const GUID* area, long placement,
                            const GUID* anchor, long flags) override;

    // IStandinAddinHost
    STDMETHOD(GetCommand)(long cookie, long id, BSTR* text, long* placed) override;
    // QueryCommand and ChooseCommand call into the add-in's own command target rather than
    // answering from the stored commands alone.
    STDMETHOD(QueryCommand)(long cookie, long id, long* flags) override;
    STDMETHOD(ChooseCommand)(long cookie, long id) override;

private:
    // One named command: the group it was named under, which PlaceCommand must match, its text,
    // and whether it has been placed.
    struct Command {
        GUID group{};
        std::wstring text;
        bool placed = false;
    };
    // An add-in's state under its cookie, with one command entry per command id.
    struct Addin {
        CComPtr<IOleCommandTarget> target; // held for as long as the host runs
        HINSTANCE resources = nullptr;
        std::map<long, Command> commands;
    };
    // Keyed by cookie; a cookie gets an entry only through RegisterCommandTarget, and every other
    // method needs that entry first.
    std::map<long, Addin> addins_;
};

class CPropProviderList : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CPropProviderList, &CLSID_StandinPropProviderList>,
                          public StandinClass,
                          public IPropProviderList,
                          public IStandinProviderList {
public:
    BEGIN_COM_MAP(CPropProviderList)
        COM_INTERFACE_ENTRY(IPropProviderList)
        COM_INTERFACE_ENTRY(IStandinProviderList)
    END_COM_MAP()

    // IPropProviderList
    STANDIN_RESERVED("PropProviderList", 3)
    STANDIN_RESERVED("PropProviderList", 4)
    STANDIN_RESERVED("PropProviderList", 5)
    STANDIN_RESERVED("PropProviderList", 6)
    STDMETHOD(AddProvider)(IPellSpecifyPropertyPages* provider) override;

    // IStandinProviderList
    STDMETHOD(GetProviderCount)(long* count) override;
    STDMETHOD(GetProvider)(long index, IPellSpecifyPropertyPages** provider) override;

private:
    // Kept in the order added, duplicates included; GetProvider indexes this vector directly.
    std::vector<CComPtr<IPellSpecifyPropertyPages>> providers_;
};

} // namespace standin
