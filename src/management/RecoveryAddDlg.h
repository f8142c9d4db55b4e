#pragma once
// The Add Recovery Scenario dialog's COM class (ProgID "Orrin.RecoveryAddDlg"). After a confirmed
// DoModal the caller reads the chosen file and the names of the selected (and of all) scenarios.
// IRecoveryAddDlg2 extends the dispatch interface on the same method table; edition 8 has only the base.
#include <vector>
#include "Mendpane.h"
#include "com/ComBSTR.h"
#include "com/ComObject.h"
#include "com/DispatchImpl.h"
#include "frame/ObjectRackClient.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

#if MENDPANE_EDITION == 8
using RecoveryAddDlgDispatch = IDispatchImpl<IRecoveryAddDlg>;
#else
using RecoveryAddDlgDispatch = IDispatchImpl<IRecoveryAddDlg2, &IID_IRecoveryAddDlg>;
#endif

class CRecoveryAddDlg : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CRecoveryAddDlg, &CLSID_RecoveryAddDlg>,
                        public RecoveryAddDlgDispatch,
                        public IObjectRackClientImpl<CRecoveryAddDlg> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYADDDLG)

    BEGIN_COM_MAP(CRecoveryAddDlg)
        COM_INTERFACE_ENTRY(IRecoveryAddDlg)
#if MENDPANE_EDITION != 8
        COM_INTERFACE_ENTRY(IRecoveryAddDlg2)
#endif
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // IRecoveryAddDlg
    STDMETHOD(DoModal)() override;
    STDMETHOD(get_ScenariosNames)(VARIANT* pVal) override;
    STDMETHOD(get_FilePath)(BSTR* pVal) override;
#if MENDPANE_EDITION != 8
    // IRecoveryAddDlg2
    STDMETHOD(put_LocateMode)(long newVal) override;
    STDMETHOD(get_AllScenariosNames)(VARIANT* pVal) override;
#endif

private:
    // Taken over from the last confirmed dialog.
    CComBSTR m_filePath;
    std::vector<CComBSTR> m_selectedNames;
    std::vector<CComBSTR> m_allNames;
    long m_locateMode = 0; // non-zero runs the dialog in locate mode
};
