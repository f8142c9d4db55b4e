#pragma once
// Pictures every window the demo's thread shows on top of its main window, once it has been up long enough
// to be drawn. Unattended, it then moves on: a wizard whose Next button is enabled goes to its next page
// (pictured again); any other window, or a wizard that stays on its page, is cancelled (and after a while
// closed) so the run goes on.
#include <windows.h>
#include <string>
#include <vector>

class PictureFolder;

class DialogCamera {
public:
    // Pictures are named "<prefix>-NN-<caption>", with the page or tab on show for a sheet.
    DialogCamera(PictureFolder& pictures, HWND mainWindow, std::wstring prefix);
    ~DialogCamera();
    DialogCamera(const DialogCamera&) = delete;
    DialogCamera& operator=(const DialogCamera&) = delete;

    // Looks every 250 ms, from the thread's own message loop (also inside modal loops).
    void Start();
    void Stop();
    // The pictures this camera saved, and how many it could not save.
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    size_t FailedCount() const noexcept { return failed_; }

    // What a picture of the window is called: its caption, and the page or tab a sheet shows.
    static std::wstring Describe(HWND window);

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

    PictureFolder& pictures_;
    HWND mainWindow_;
    std::wstring prefix_;
    UINT_PTR timer_ = 0;
    size_t taken_ = 0;
    size_t failed_ = 0;
    std::vector<Seen> seen_;
    std::vector<std::wstring> saved_;
};
