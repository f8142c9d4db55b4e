#pragma once
// The wizard's crash road, walked unattended after the main road: an application crash trigger with a typed
// process name, one close-processes operation, "Proceed to next step", a name and a description, then
// Finish. Its pictures are named "wizard-crash-NN-<page>".
#include "WizardWalk.h"

class CrashWalk : public WizardWalk {
public:
    CrashWalk(PictureFolder& pictures, HWND mainWindow);
    std::wstring ScenarioName() const override { return L"Editor crash"; }

protected:
    bool Fill(HWND page, int pageId) override;

private:
    int operationListVisits_ = 0;
};
