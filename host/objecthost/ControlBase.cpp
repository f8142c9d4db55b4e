/*
 * Holds the window-class look shared by the object controls and two hooks of ControlBase: taking
 * the natural size from saved state and answering the probe message.
 */
#include "ControlBase.h"

#include <cstring>

namespace objstandin {

const hostcontrol::WindowedControlLook kControlLook{L"StandinObjectControl", IDC_ARROW, {2540, 2540}};

void UnregisterControlClass(HINSTANCE module) noexcept
{
    hostcontrol::UnregisterWindowClass(module, kControlLook.className);
}

HRESULT ControlBase::OnLoad(const std::vector<BYTE>& state)
{
    constexpr size_t kValue = sizeof(LONG);
    // State is read as LONG values, the third and fourth being width and height: e.g. four values
    // 0, 0, 100, 50 give an extent of 100 × 50.
    if (stateValues_ < 4 || state.size() < stateValues_ * kValue) return E_FAIL;
    LONG width = 0, height = 0;
    memcpy(&width, state.data() + 2 * kValue, kValue);
    memcpy(&height, state.data() + 3 * kValue, kValue);
    if (width < 0 || height < 0) return E_FAIL;
    SetNaturalExtent(SIZEL{width, height});
    return S_OK;
}

bool ControlBase::OnCustomMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result)
{
    // A probe message id of 0 never matches, so message 0 is never claimed.
    if (message == 0 || message != objectprobe::ProbeMessage()) return false;
    auto* request = reinterpret_cast<objectprobe::Request*>(lParam);
    result = request && OnProbe(*request) ? 1 : 0;
    return true;
}

} // namespace objstandin
