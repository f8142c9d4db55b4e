#pragma once
// A small ActiveX control for the hosting tests: it can be placed in a template (class "FwAxHost" or
// "AtlAxWin", its CLSID as the text), answers a "Fire" method and raises two events on its source
// interface. It counts its live instances so a test can see it destroyed when the dialog closes, and records
// how each instance was initialised (InitNew, or Load with the stream's bytes).
#include <windows.h>
#include <ole2.h>

#include <vector>

namespace uitest {

// {6F0A1B5E-3C2D-4E8F-9A7B-1C2D3E4F5A6B}
inline constexpr CLSID kTestControlClsid = {0x6f0a1b5e, 0x3c2d, 0x4e8f, {0x9a, 0x7b, 0x1c, 0x2d, 0x3e, 0x4f, 0x5a, 0x6b}};
// {6F0A1B5E-3C2D-4E8F-9A7B-1C2D3E4F5A6C}: the events: 1 Changed(long), 2 Named(BSTR, short).
inline constexpr IID kTestControlEvents = {0x6f0a1b5e, 0x3c2d, 0x4e8f, {0x9a, 0x7b, 0x1c, 0x2d, 0x3e, 0x4f, 0x5a, 0x6c}};
// Method of the control's IDispatch: Fire(long value, BSTR text) raises Changed(value), Named(text, -1).
inline constexpr DISPID kFireMethod = 1;

// How one instance was started, in the order of the calls.
struct TestControlInit {
    const void* control = nullptr; // the instance's IUnknown while it lives
    bool load = false;             // Load (else InitNew)
    std::vector<BYTE> bytes;       // what Load read, to the stream's end
    bool afterActivation = false;  // the call came after DoVerb
};

struct TestControlStats {
    int live = 0;          // instances alive now
    int created = 0;       // instances made
    int advised = 0;       // sinks connected now (over all instances)
    int closed = 0;        // IOleObject::Close calls
    bool offerClassInfo = true; // answer IProvideClassInfo2 (else the host must search the connection points)
    std::vector<UINT> keys;     // the keys offered to the control's TranslateAccelerator
    bool refuseLoad = false;    // Load fails (E_FAIL) after reading the stream
    std::vector<TestControlInit> inits;
};
// The records of one instance (found by its IUnknown).
std::vector<TestControlInit> InitsOf(IUnknown* control);
TestControlStats& ControlStats();

// Registers the control's class object on this thread for the life of the object.
class TestControlRegistration {
public:
    TestControlRegistration();
    ~TestControlRegistration();
    bool ok() const { return cookie_ != 0; }

private:
    DWORD cookie_ = 0;
};

// Calls Fire(value, text) on a control's IDispatch.
HRESULT FireTestControl(IDispatch* control, long value, const wchar_t* text);

} // namespace uitest
