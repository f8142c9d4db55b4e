#include "shared/ComRaise.h"

#include <system_error>

// PROVISIONAL until the framework's COM error type lands.
void RaiseComError(HRESULT hr)
{
    throw std::system_error(static_cast<int>(hr), std::system_category());
}
