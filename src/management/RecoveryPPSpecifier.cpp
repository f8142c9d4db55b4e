/*
 * Supplies the host's page list: the Recovery page, then a GUID_NULL entry ending the table.
 */
#include "management/RecoveryPPSpecifier.h"

const SettingsPageEntry* CRecoveryPPSpecifier::SettingsPageTable()
{
    static const SettingsPageEntry table[] = {
        {&CLSID_RecoveryPP, 0, nullptr},
        {&GUID_NULL, 0, nullptr},
    };
    return table;
}
