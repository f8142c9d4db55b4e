/*
 * Builds the key event sequences of keyboard recovery operations and packs them into the VT_UI4
 * array those operations play.
 */
#include "wizard/KeyEventCode.h"

#include <commctrl.h>

namespace KeyEventCode {

std::vector<DWORD> EnterEvents() { return {Down(VK_RETURN), Up(VK_RETURN)}; }

std::vector<DWORD> EscapeEvents() { return {Down(VK_ESCAPE), Up(VK_ESCAPE)}; }

std::vector<DWORD> KeyCombinationEvents(WORD virtualKey, WORD hotKeyModifiers)
{
    std::vector<DWORD> events;
    // No key means no events, and the array made from them is empty.
    if (virtualKey == 0) return events;
    const bool control = (hotKeyModifiers & HOTKEYF_CONTROL) != 0;
    const bool shift = (hotKeyModifiers & HOTKEYF_SHIFT) != 0;
    const bool alt = (hotKeyModifiers & HOTKEYF_ALT) != 0;

    if (control) events.push_back(Down(VK_CONTROL));
    if (shift) events.push_back(Down(VK_SHIFT));
    if (alt) events.push_back(Down(VK_MENU));
    events.push_back(Down(virtualKey));
    // Ctrl and Shift with key A give Ctrl down, Shift down, A down, A up, Ctrl up, Shift up.
    events.push_back(Up(virtualKey));
    // The modifiers' release order is what stored scenarios have always carried.
    if (alt) events.push_back(Up(VK_MENU));
    if (control) events.push_back(Up(VK_CONTROL));
    if (shift) events.push_back(Up(VK_SHIFT));
    return events;
}

HRESULT MakeEventArray(const std::vector<DWORD>& events, SAFEARRAY** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(events.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(events.size()); ++i) {
        ULONG value = events[static_cast<size_t>(i)];
        // Each event goes in at its own index. On a failure the partly filled array is destroyed
        // and *out stays null.
        HRESULT hr = ::SafeArrayPutElement(array, &i, &value);
        if (FAILED(hr)) {
            ::SafeArrayDestroy(array);
            return hr;
        }
    }
    *out = array;
    return S_OK;
}

} // namespace KeyEventCode
