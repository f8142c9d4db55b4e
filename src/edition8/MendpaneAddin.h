#pragma once
// The version-8 host's add-in (ProgID "Orrin.MendpaneAddin"): puts the manager's menu command into the
// host and hands the host the settings page specifier.
#include <docobj.h>
#include "Mendpane.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "frame/ObjectRackClient.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

// The command that opens the Recovery Scenario Manager.
inline constexpr ULONG ID_RECOVERY_MANAGER = 129;

class CMendpaneAddin : public IUIAddIn,
                       public IOleCommandTarget,
                       public IObjectRackClientImpl<CMendpaneAddin>,
                       public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CMendpaneAddin, &CLSID_MendpaneAddin> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_MENDPANEADDIN)

    BEGIN_COM_MAP(CMendpaneAddin)
        COM_INTERFACE_ENTRY(IUIAddIn)
        COM_INTERFACE_ENTRY(IOleCommandTarget)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // IUIAddIn
    STDMETHOD(OnConnection)(IUnknown* pAddinMgr, long cookie) override;
    STDMETHOD(OnDisconnection)() override;
    STDMETHOD(Activate)(long bActive) override;
    STDMETHOD(OnActivation)() override;
    STDMETHOD(OnDeActivation)() override;
    STDMETHOD(get_Name)(VARIANT* pVal) override;

    // IOleCommandTarget
    STDMETHOD(QueryStatus)(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD prgCmds[], OLECMDTEXT* pCmdText) override;
    STDMETHOD(Exec)(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn,
                    VARIANT* pvaOut) override;

    // IObjectRackClient: a new rack reaches the held specifier as well.
    STDMETHOD(SetRack)(IObjectRack* pObjectRack) override;

private:
    // Opens the manager on the add-in's rack; does nothing without one or when any step fails.
    void ShowRecoveryManager();

    long m_cookie = 0;
    CComPtr<IPellSpecifyPropertyPages> m_specifier; // made by OnConnection, held until the add-in goes
};
