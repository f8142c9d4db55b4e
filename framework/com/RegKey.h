#pragma once
// An owned registry key handle, closed with the object.
#include <windows.h>

class CRegKey {
public:
    explicit CRegKey(HKEY key = nullptr) noexcept : m_hKey(key) {}
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    void Close() noexcept
    {
        if (m_hKey) RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    operator HKEY() const noexcept { return m_hKey; }
    // For out parameters: a key already held is closed first.
    HKEY* operator&() noexcept
    {
        Close();
        return &m_hKey;
    }

    HKEY m_hKey;
};
