#pragma once
// What the stand-in tree and grid controls add to the shared windowed control: their window class, the
// probe message of ObjectControlsProbe.h and their stored state. Derived supplies CreateChild,
// OnControlMessage and OnProbe.
//
// Stored state (the template's initialisation data): little-endian 32-bit values, the tree four (0, the
// version 0x0710, the extent's width and height in hundredths of a millimetre), the grid five (0, the
// version 0x10000, width, height, 0). The control takes the extent as the size it asks for until its
// container sizes it; the other values are kept, not interpreted. Fewer bytes than its values refuse the
// start (E_FAIL).
#include "ObjectControlsProbe.h"
#include "WindowedControl.h"

namespace objstandin {

using hostcontrol::ThisModule;
// Registration runs through the DLL's one registrar script.
struct ScriptRegistered {
    static HRESULT WINAPI UpdateRegistry(BOOL) noexcept { return S_OK; }
};
// Called when the DLL unloads.
void UnregisterControlClass(HINSTANCE module) noexcept;
extern const hostcontrol::WindowedControlLook kControlLook;

class ControlBase : public hostcontrol::WindowedControl {
public:
    // stateValues: how many 32-bit values the stored state holds.
    ControlBase(const CLSID& clsid, const IID& events, size_t stateValues)
        : WindowedControl(clsid, events, kControlLook), stateValues_(stateValues)
    {
    }

protected:
    HRESULT OnLoad(const std::vector<BYTE>& state) override;
    // The probe request; false: not this control's operation.
    virtual bool OnProbe(objectprobe::Request& request) = 0;
    bool OnCustomMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override;

private:
    size_t stateValues_;
};

#define OBJSTANDIN_CONTROL_MAP_ENTRIES(Class) HOSTCONTROL_MAP_ENTRIES(Class)

} // namespace objstandin
