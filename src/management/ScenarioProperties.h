/*
 * A COM class whose DoModal shows the read-only property sheet for a recovery scenario object.
 * IObjectRackClient lets the host hand over the rack before DoModal is called: without a rack
 * DoModal returns E_FAIL, and without IRecoveryScenario it returns E_NOINTERFACE.
 */
#pragma once
// The read-only scenario properties viewer's COM class (ProgID "Orrin.ScenarioProperties").
#include "Mendpane.h"
#include "com/ComObject.h"
#include "com/DispatchImpl.h"
#include "frame/ObjectRackClient.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

class CScenarioProperties : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CScenarioProperties, &CLSID_ScenarioProperties>,
                            public IDispatchImpl<IScenarioProperties>,
                            public IObjectRackClientImpl<CScenarioProperties> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_SCENARIOPROPERTIES)

    BEGIN_COM_MAP(CScenarioProperties)
        COM_INTERFACE_ENTRY(IScenarioProperties)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // IScenarioProperties
    STDMETHOD(DoModal)(IUnknown* pDisp, BSTR bsFileName, BSTR bsScenName) override;
};
