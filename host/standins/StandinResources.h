#pragma once
// Resource ids of the stand-ins' DLL.
#define IDR_HOSTSTANDINS 101
