#pragma once
// Saves a picture of every window the demo's thread shows on top of its main window, once it has been up
// long enough to be drawn. Unattended, it then moves on: a wizard whose Next button is enabled goes to its
// next page (pictured again); any other window, or a wizard that stays on its page, is cancelled (and after a
// while closed) so the run goes on.
#include <windows.h>
#include <string>
#include <vector>

class DialogCamera {
public:
    DialogCamera(std::wstring folder, HWND mainWindow, bool closeAfterShot);
    ~DialogCamera();
    DialogCamera(const DialogCamera&) = delete;
    DialogCamera& operator=(const DialogCamera&) = delete;

    // Looks every 250 ms, from the thread's own message loop (also inside modal loops).
    void Start();
    void Stop();
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    // Captions of windows whose picture could not be saved.
    const std::vector<std::wstring>& Failed() const noexcept { return failed_; }

    // A picture of the screen area of window: PNG for a path ending in ".png", else a 24-bit BMP; false when
    // it cannot be taken or written.
    static bool SaveWindow(HWND window, const std::wstring& path);

private:
    struct Seen {
        HWND window;
        int ticks;    // looks since it appeared, or since it last moved on
        bool shot;    // pictured in its present state
        bool closing; // cancelled; closed if it stays
        HWND page;    // a wizard's page at the last picture
        int pages;
    };
    void MoveOn(Seen& seen);
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR id, DWORD);
    static BOOL CALLBACK OnWindow(HWND window, LPARAM self);
    void Look();

    std::wstring folder_;
    HWND mainWindow_;
    bool closeAfterShot_;
    UINT_PTR timer_ = 0;
    std::vector<Seen> seen_;
    std::vector<std::wstring> saved_;
    std::vector<std::wstring> failed_;
};
