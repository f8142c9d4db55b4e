// A program that only runs: the process tests copy it under a name of their own and start it, so that it
// shows among the running processes. It ends by itself after the number of seconds it is given (60 without
// one), so a test that could not end it leaves nothing behind for long.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    long seconds = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 60;
    if (seconds <= 0 || seconds > 600) seconds = 60;
    ::Sleep(static_cast<DWORD>(seconds) * 1000);
    return 0;
}
