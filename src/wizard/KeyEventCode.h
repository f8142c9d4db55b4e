#pragma once
// KeyEventCode: one keyboard event of a keyboard-simulator recovery operation, 32 bits. The high word tells
// the direction (1 key down, 3 key up, so 0x20000 marks a key-up), the low word is the virtual-key code.
// A keyboard operation plays its events in order from a one-dimensional VT_UI4 array with lower bound 0.
#include <windows.h>
#include <oleauto.h>

#include <vector>

namespace KeyEventCode {

inline constexpr DWORD kKeyDown = 0x10000;
inline constexpr DWORD kKeyUp = 0x30000;
inline constexpr DWORD kKeyUpBit = 0x20000;

constexpr DWORD Down(WORD virtualKey) { return kKeyDown | virtualKey; }
constexpr DWORD Up(WORD virtualKey) { return kKeyUp | virtualKey; }
constexpr bool IsKeyUp(DWORD event) { return (event & kKeyUpBit) != 0; }
constexpr WORD VirtualKey(DWORD event) { return LOWORD(event); }

// ENTER (the default button): down and up.
std::vector<DWORD> EnterEvents();
// ESCAPE (the cancel button): down and up.
std::vector<DWORD> EscapeEvents();
// A key with the hot-key control's modifier flags (HOTKEYF_CONTROL, HOTKEYF_SHIFT, HOTKEYF_ALT; any other
// bit is ignored): modifier key-downs Ctrl, Shift, Alt, then the key down and up, then the modifier key-ups
// Alt, Ctrl, Shift. The key comes up before the modifiers, so nothing stays pressed at replay. A virtual
// key of 0 gives no events.
std::vector<DWORD> KeyCombinationEvents(WORD virtualKey, WORD hotKeyModifiers);

// A new VT_UI4 vector (lower bound 0) holding the events in order; the caller destroys it. E_OUTOFMEMORY
// when it cannot be made.
HRESULT MakeEventArray(const std::vector<DWORD>& events, SAFEARRAY** out);

} // namespace KeyEventCode
