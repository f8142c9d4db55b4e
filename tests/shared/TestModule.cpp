// The library's module object as the tests see it: the test executable stands in for the library, so its
// own resources (the test strings and the library's shared strings) are the library's resources.
#include "TestModule.h"

#include "com/ComModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CComModule> g_module;

class LibraryModuleEnvironment : public testing::Environment {
public:
    void SetUp() override { InstallTestModule(); }
    void TearDown() override { g_module.reset(); }
};

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new LibraryModuleEnvironment);

} // namespace

void InstallTestModule()
{
    g_module.reset();
    g_module = std::make_unique<CComModule>();
    g_module->Init(nullptr, ::GetModuleHandleW(nullptr));
}
