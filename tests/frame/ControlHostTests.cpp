// The control container in a process where another module registered the platform's host window class
// first: hosting works, although the platform's own initialisation then answers FALSE. Its own program,
// so nothing of this framework touched the class before.
#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>
#include "core/WinApp.h"
#include "ui/AxHost.h"

TEST(ControlHost, ReadyWhenAnotherModuleRegisteredTheHostClassFirst)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HMODULE atl = LoadLibraryW(L"atl.dll");
    ASSERT_NE(atl, nullptr);
    using InitFn = BOOL(WINAPI*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init()) << "the other module registers the host class";

    EXPECT_FALSE(AfxInitControlContainer()) << "not asked for yet";
    AfxEnableControlContainer();
    EXPECT_TRUE(AfxInitControlContainer());
    EXPECT_TRUE(fw::AxWinInit()) << "asked again";
    HWND host = CreateWindowExW(0, L"AtlAxWin", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(host, nullptr) << "hosting works";
    if (host) DestroyWindow(host);
    OleUninitialize();
}
