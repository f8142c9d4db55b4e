// The controls' dialogs and the host's components need OLE on the test thread.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (FAILED(::OleInitialize(nullptr))) return 2;
    int result = RUN_ALL_TESTS();
    ::OleUninitialize();
    return result;
}
