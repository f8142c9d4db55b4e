#pragma once
// Walks the Recovery Scenario Manager unattended, as a tester would on the host's first screen: a new
// scenario through the wizard, Save As, a new file, the saved file reopened from the recent files, a copy
// pasted over itself (the replace question answered Yes), the scenario deleted, and Close with the save
// question answered No. Each state is pictured. Runs from a timer on the thread that shows the manager, so
// it also acts inside the manager's and the wizard's modal loops.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "StandinScript.h"
#include "WizardWalk.h"

class PictureFolder;

class ManagerWalk {
public:
    // savedFile: where Save As puts the file; recentFilesBefore: how many recent files the manager lists when
    // it opens (the saved file's entry comes after them).
    ManagerWalk(PictureFolder& pictures, HWND mainWindow, IHostScript* script, std::wstring savedFile,
                size_t recentFilesBefore);
    ~ManagerWalk();
    ManagerWalk(const ManagerWalk&) = delete;
    ManagerWalk& operator=(const ManagerWalk&) = delete;

    void Start();
    void Stop();
    // The manager's pictures saved (the wizard's are counted apart).
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    // Every step was done and the manager closed.
    bool Finished() const noexcept { return finished_; }
    // The wizard pages pictured on the way.
    size_t WizardPictures() const noexcept { return wizardPictures_; }

private:
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR id, DWORD);
    void Look();
    void Picture(HWND window, const wchar_t* name);

    PictureFolder& pictures_;
    HWND mainWindow_;
    IHostScript* script_;
    std::wstring savedFile_;
    size_t recentFilesBefore_;
    UINT_PTR timer_ = 0;
    HWND manager_ = nullptr;
    int step_ = 0;
    int ticks_ = 0;
    int totalTicks_ = 0;
    bool finished_ = false;
    size_t wizardPictures_ = 0;
    std::unique_ptr<WizardWalk> wizard_;
    std::vector<std::wstring> saved_;
};
