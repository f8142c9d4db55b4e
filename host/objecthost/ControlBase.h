#pragma once
// What the stand-in tree and grid controls add to the shared windowed control: their window class and the
// probe message of ObjectControlsProbe.h. Derived supplies CreateChild, OnControlMessage and OnProbe.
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
    ControlBase(const CLSID& clsid, const IID& events) : WindowedControl(clsid, events, kControlLook) {}

protected:
    // The probe request; false: not this control's operation.
    virtual bool OnProbe(objectprobe::Request& request) = 0;
    bool OnCustomMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override;
};

#define OBJSTANDIN_CONTROL_MAP_ENTRIES(Class) HOSTCONTROL_MAP_ENTRIES(Class)

} // namespace objstandin
