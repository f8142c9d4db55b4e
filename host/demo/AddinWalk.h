#pragma once
// The version-8 host reaches the Recovery Scenario Manager through Mendpane's add-in: it hands the add-in
// its rack, connects it to the host's add-in manager (which keeps the add-in's menu command) and, when the
// user picks "Recovery Scenario Manager...", routes the command to it. A library without the add-in (the
// later editions) leaves the demo to open the manager itself.
#include <windows.h>

#include "HostContracts.h"
#include "ObjectRack.h"
#include "StandinScript.h"
#include "com/ComPtr.h"

class DemoAddin {
public:
    // Creates and connects the add-in when the library has one, and reports what happened.
    explicit DemoAddin(IObjectRack* rack);
    ~DemoAddin();
    DemoAddin(const DemoAddin&) = delete;
    DemoAddin& operator=(const DemoAddin&) = delete;

    // The add-in is connected and its menu command stands in the host's menus.
    bool Connected() const noexcept { return connected_; }
    // The user picks the add-in's menu command: the manager opens (modally) and the host's routing answers.
    HRESULT ChooseManagerCommand();

private:
    CComPtr<IUnknown> addin_;
    CComPtr<IStandinAddinHost> menus_;
    CComPtr<IObjectRack> frameRack_;
    CComPtr<IStandinProviderList> providers_;
    bool connected_ = false;
};
