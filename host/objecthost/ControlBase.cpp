#include "ControlBase.h"

namespace objstandin {

const hostcontrol::WindowedControlLook kControlLook{L"StandinObjectControl", IDC_ARROW, {2540, 2540}};

void UnregisterControlClass(HINSTANCE module) noexcept
{
    hostcontrol::UnregisterWindowClass(module, kControlLook.className);
}

bool ControlBase::OnCustomMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result)
{
    if (message == 0 || message != objectprobe::ProbeMessage()) return false;
    auto* request = reinterpret_cast<objectprobe::Request*>(lParam);
    result = request && OnProbe(*request) ? 1 : 0;
    return true;
}

} // namespace objstandin
