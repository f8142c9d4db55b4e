#pragma once
// The stored state a stand-in control starts from, as a test writes it: little-endian 32-bit values (the
// tree's and the grid's extents), and the regular-expression editor's property set in its documented layout
// (a 32-bit count, then each name and value as UTF-16 text ended by one NUL).
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace storedstate {

using Bytes = std::vector<BYTE>;

inline Bytes Values(std::initializer_list<uint32_t> values)
{
    Bytes bytes;
    for (uint32_t value : values)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
    return bytes;
}

// count: the count the set claims, when it is not to be the number of properties given.
inline Bytes PropertySet(const std::vector<std::pair<std::wstring, std::wstring>>& properties, uint32_t count = ~0u)
{
    Bytes bytes = Values({count == ~0u ? static_cast<uint32_t>(properties.size()) : count});
    auto text = [&](const std::wstring& value) {
        for (wchar_t unit : value) {
            bytes.push_back(static_cast<BYTE>(unit & 0xFF));
            bytes.push_back(static_cast<BYTE>(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    };
    for (const auto& [name, value] : properties) {
        text(name);
        text(value);
    }
    return bytes;
}

} // namespace storedstate
