#pragma once
// Installs (again) the module object through which the library finds its own resources in the tests: the
// test executable's.
void InstallTestModule();
