#pragma once
// Walks the Recovery Scenario Wizard's main road unattended, as a tester would: a pop-up window trigger with
// a title and a two-line text, one keyboard operation (Escape), "Restart current test run", a name and a
// description, then Finish. Each page it passes is pictured once it is filled in. Runs from a timer on the
// thread that shows the wizard, so it also acts inside the wizard's modal loop.
#include <windows.h>
#include <string>
#include <vector>

class WizardWalk {
public:
    // Pictures are named "<picturePrefix>-NN-pageNNN.bmp".
    WizardWalk(std::wstring folder, HWND mainWindow, std::wstring picturePrefix = L"wizard");
    virtual ~WizardWalk();
    WizardWalk(const WizardWalk&) = delete;
    WizardWalk& operator=(const WizardWalk&) = delete;

    void Start();
    void Stop();
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    const std::vector<std::wstring>& Failed() const noexcept { return failed_; }
    // The walk reached the last page and pressed its enabled Finish button.
    bool Finished() const noexcept { return finished_; }
    // Why the walk gave up (empty while it has not).
    const std::wstring& Stall() const noexcept { return stall_; }
    // The name the road gives its scenario on the description page.
    virtual std::wstring ScenarioName() const { return L"Login failure"; }

protected:
    // Fills in the page as the road wants it; false for a page the road does not pass.
    virtual bool Fill(HWND page, int pageId);

private:
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR id, DWORD);
    void Look();
    void Leave(HWND sheet, int pageId);

    std::wstring folder_;
    std::wstring picturePrefix_;
    HWND mainWindow_;
    UINT_PTR timer_ = 0;
    HWND page_ = nullptr; // the page being walked
    int ticks_ = 0;
    int visits_ = 0;
    int operationListVisits_ = 0;
    bool left_ = false;
    bool finished_ = false;
    std::wstring stall_;
    std::vector<std::wstring> saved_;
    std::vector<std::wstring> failed_;
};
