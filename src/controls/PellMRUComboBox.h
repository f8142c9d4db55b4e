#pragma once
// PellMRUComboBox: a combo box whose entries are a most-recently-used list kept in one registry value
// (REG_SZ, newest first, entries joined by ";"). Once loaded, adding an entry moves it to the top and drops
// the oldest beyond the maximum; the list is written back when the box is destroyed.
//
// When the user picks an entry, the parent is asked whether it is still good: WM_COMMAND with the control
// id and MRUCN_VALIDATE, lParam the box. A non-zero answer keeps the entry, 0 removes it.
#include <windows.h>

#include <vector>

#include "ui/CString.h"
#include "ui/Controls.h"

inline constexpr UINT MRUCN_VALIDATE = 0x8000;

class PellMRUComboBox : public CComboBox {
public:
    PellMRUComboBox() = default;
    ~PellMRUComboBox() override;

    // Once loaded: moves the text to the top (inserting it when new) and selects it; 0, or -1 on failure.
    // Before loading: the plain combo-box add.
    virtual int AddString(LPCWSTR text);
    // Once loaded: puts the text at index (below the maximum) and selects it; the index, or -1.
    virtual int InsertString(int index, LPCWSTR text);
    // Opens root\subKey (never creating it) and reads the list from the value. False when the key cannot be
    // opened or the value cannot be read; the box then stays a plain combo box and is never saved.
    virtual bool LoadFromRegistry(HKEY root, LPCWSTR subKey, LPCWSTR valueName, UINT maximum);
    // Writes the non-empty entries to the value; a failure is not reported.
    void SaveToRegistry();

    bool IsLoaded() const { return m_loaded; }
    UINT GetMaximum() const { return m_maximum; }

    // The stored form. Entries are joined by ";"; an entry that holds ";" itself (a repository path holds
    // ";;") or begins with a quote is written in double quotes with its quotes doubled, which no file path
    // can contain, so values written without quotes read exactly as before.
    static CString JoinEntries(const std::vector<CString>& entries);
    // Reads the stored form; empty entries are skipped.
    static std::vector<CString> SplitEntries(const wchar_t* value);

protected:
    BOOL OnSelEndOk();
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    CString m_valueName;
    UINT m_maximum = 0;
    HKEY m_key = nullptr;
    bool m_loaded = false;
};
