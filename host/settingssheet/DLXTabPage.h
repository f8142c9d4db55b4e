#pragma once
// The version-8 host's DLX tab, a settings page of the host itself (not one of Mendpane's): it tells the
// sheet-wide values whether it is the tab on show ("g_bIsDLXTabActive") and whether the user completed it
// ("g_bWasDLXConfigured", its one check box), in the "GlobalVariables" section of the rack's test settings,
// as the host's own tab does. Added to a sheet with TestSettingsSheet::AddPage.
#include <windows.h>
#include <ocidl.h>

namespace standin {

class DLXTabPage {
public:
    // The check box "DLX configured" on the page window.
    static constexpr int kConfigured = 0x3110;
    // A new page with one reference.
    static HRESULT Create(IPropertyPage** page);
};

} // namespace standin
