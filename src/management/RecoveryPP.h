#pragma once
// The Recovery settings page (ProgID "Orrin.RecoveryPP"), shown by the host's Test Settings sheet. Its
// IUnknown is the IPropertyPageStyle part; edition 8 answers IPropertyPage only.
#include "Mendpane.h"
#include "com/ComObject.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

class CRecoveryPP : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CRecoveryPP, &CLSID_RecoveryPP>,
                    public IPropertyPage
#if MENDPANE_EDITION != 8
    ,
                    public IPropertyPageStyle,
                    public IPropertyPageChildrens
#endif
{
public:
    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYPP)

    BEGIN_COM_MAP(CRecoveryPP)
#if MENDPANE_EDITION != 8
        COM_INTERFACE_ENTRY(IPropertyPageStyle)
        COM_INTERFACE_ENTRY(IPropertyPageChildrens)
#endif
        COM_INTERFACE_ENTRY(IPropertyPage)
    END_COM_MAP()

    // IPropertyPage
    STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) override;
    STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
    STDMETHOD(Deactivate)() override;
    STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) override;
    STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) override;
    STDMETHOD(Show)(UINT nCmdShow) override;
    STDMETHOD(Move)(LPCRECT pRect) override;
    STDMETHOD(IsPageDirty)() override;
    STDMETHOD(Apply)() override;
    STDMETHOD(Help)(LPCOLESTR pszHelpDir) override;
    STDMETHOD(TranslateAccelerator)(MSG* pMsg) override;

#if MENDPANE_EDITION != 8
    // IPropertyPageStyle: only exactly VARIANT_TRUE asks for the white background.
    STDMETHOD(SetWhiteBackground)(VARIANT_BOOL bWhite) override;
    // IPropertyPageChildrens: the page has no child pages (an empty array the caller destroys).
    STDMETHOD(GetChildren)(SAFEARRAY** ppChildren) override;

    bool WhiteBackground() const noexcept { return m_whiteBackground; }

private:
    bool m_whiteBackground = false;
#endif
};
