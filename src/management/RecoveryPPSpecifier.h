#pragma once
// Names the Recovery settings page to the host's Test Settings sheet (ProgID "Orrin.RecoveryPPSpecifier").
// It answers the host's own page-specifier interface, not the standard ISpecifyPropertyPages that the
// type library names for the coclass.
#include "Mendpane.h"
#include "com/ComObject.h"
#include "frame/ObjectRackClient.h"
#include "frame/PellSpecifyPropertyPages.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

class CRecoveryPPSpecifier : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CRecoveryPPSpecifier, &CLSID_RecoveryPPSpecifier>,
                             public IPellSpecifyPropertyPagesImpl<CRecoveryPPSpecifier>,
                             public IObjectRackClientImpl<CRecoveryPPSpecifier> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYPPSPECIFIER)

    BEGIN_COM_MAP(CRecoveryPPSpecifier)
        COM_INTERFACE_ENTRY(IPellSpecifyPropertyPages)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // The pages named to the host: the Recovery page, in every edition.
    static const SettingsPageEntry* SettingsPageTable();
};
