#pragma once
// Walks the Recovery Scenario Wizard's main road unattended, as a tester would: a pop-up window trigger with
// a title and a two-line text, one keyboard operation (Escape), "Restart current test run", a name and a
// description, then Finish. Each page it passes is pictured once it is filled in. Runs from a timer on the
// thread that shows the wizard, so it also acts inside the wizard's modal loop.
#include <windows.h>
#include <string>
#include <vector>

class PictureFolder;

class WizardWalk {
public:
    // Pictures are named "<picturePrefix>-NN-<page>", the page as a tester knows it with what it shows.
    WizardWalk(PictureFolder& pictures, HWND mainWindow, std::wstring picturePrefix = L"wizard-popup");
    virtual ~WizardWalk();
    WizardWalk(const WizardWalk&) = delete;
    WizardWalk& operator=(const WizardWalk&) = delete;

    void Start();
    void Stop();
    // The pictures this walk saved.
    const std::vector<std::wstring>& Saved() const noexcept { return saved_; }
    // The walk reached the last page and pressed its enabled Finish button.
    bool Finished() const noexcept { return finished_; }
    // Why the walk gave up (empty while it has not).
    const std::wstring& Stall() const noexcept { return stall_; }
    // The name the road gives its scenario on the description page.
    virtual std::wstring ScenarioName() const { return L"Login failure"; }

protected:
    // Fills in the page as the road wants it; false for a page the road does not pass.
    virtual bool Fill(HWND page, int pageId);
    // After the page's picture, before leaving it: true when the road did something more on the page that is
    // to be pictured in its turn (the page is pictured again before the walk goes on).
    virtual bool Act(HWND page, int pageId);
    // What the page's picture is called after the walk's prefix and number.
    virtual std::wstring PictureName(HWND page, int pageId) const;

private:
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR id, DWORD);
    void Look();
    void Leave(HWND sheet, int pageId);

    PictureFolder& pictures_;
    std::wstring picturePrefix_;
    HWND mainWindow_;
    UINT_PTR timer_ = 0;
    HWND page_ = nullptr; // the page being walked
    int ticks_ = 0;
    int visits_ = 0;
    int operationListVisits_ = 0;
    size_t taken_ = 0;  // pictures asked for, saved or not: their numbers
    bool busy_ = false; // acting on a page; a nested modal loop must not run the walk on
    bool left_ = false;
    bool finished_ = false;
    std::wstring stall_;
    std::vector<std::wstring> saved_;
};
