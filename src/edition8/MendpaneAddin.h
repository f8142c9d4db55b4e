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
#include "HostContracts.h"

// The command that opens the Recovery Scenario Manager, its group, and where the host places it.
inline constexpr ULONG ID_RECOVERY_MANAGER = 129;
inline constexpr GUID CGID_RecoveryAddin = {0xC792D2AB, 0xDC5D, 0x4934, {0xA4, 0x34, 0x2E, 0x4A, 0x77, 0xE2, 0x48, 0x5B}};
inline constexpr GUID GUID_AddinCommandArea = {0x3C0388A6, 0x9840, 0x11D4, {0x8E, 0xD0, 0x00, 0x50, 0x04, 0xD7, 0xC4, 0x11}};
inline constexpr GUID GUID_AddinCommandAnchor = {0xE75BD9D9, 0x0403, 0x4E09, {0x8E, 0x8F, 0x46, 0x79, 0xC8, 0x8A, 0x80, 0x7C}};
inline constexpr long kAddinCommandPlacement = 3;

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
    // Creates the settings page specifier and hands it to the frame's provider list.
    HRESULT ProvideSettingsPage();

    long m_cookie = 0;
    CComPtr<IPellSpecifyPropertyPages> m_specifier; // made by OnConnection, held until the add-in goes
};
