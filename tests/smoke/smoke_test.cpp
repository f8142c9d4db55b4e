/*
 * Loads the library from the MENDPANE_DLL path and checks it exports the four COM server entry
 * points by name.
 */
#include <windows.h>
#include <gtest/gtest.h>

TEST(Smoke, LibraryLoadsAndExportsTheFourEntries)
{
    HMODULE module = LoadLibraryW(MENDPANE_DLL);
    ASSERT_NE(module, nullptr);
    for (const char* name : {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}
