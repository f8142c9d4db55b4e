#include "com/ComError.h"

namespace fw {
void ThrowHr(HRESULT hr) { throw CComError(hr); }
} // namespace fw
