// The dialogs and ActiveX controls need OLE on the test thread, and the control container enabled.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include "core/WinApp.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (FAILED(::OleInitialize(nullptr))) return 2;
    AfxEnableControlContainer(); // as the library's application object does
    int result = RUN_ALL_TESTS();
    ::OleUninitialize();
    return result;
}
