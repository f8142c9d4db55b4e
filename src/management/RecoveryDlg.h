#pragma once
// The Recovery Scenario Manager's COM class (ProgID "Orrin.RecoveryDlg"): takes the host's rack and shows
// the manager dialog from DoModal.
#include "Mendpane.h"
#include "com/DispatchImpl.h"
#include "com/ComObject.h"
#include "frame/ObjectRackClient.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

class CRecoveryDlg : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CRecoveryDlg, &CLSID_RecoveryDlg>,
                     public IDispatchImpl<IRecoveryDlg>,
                     public IObjectRackClientImpl<CRecoveryDlg> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYDLG)

    BEGIN_COM_MAP(CRecoveryDlg)
        COM_INTERFACE_ENTRY(IRecoveryDlg)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // IRecoveryDlg
    STDMETHOD(DoModal)() override;
};
