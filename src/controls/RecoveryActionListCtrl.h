#pragma once
// RecoveryActionListCtrl: the list of a scenario's recovery operations, one row per operation with its type
// and a details text, and a last row when Microsoft Windows is restarted at the end.
#include <windows.h>

#include <cstddef>
#include <vector>

#include "HostContracts.h"
#include "com/ComPtr.h"
#include "ui/CString.h"
#include "ui/Controls.h"

class RecoveryActionListCtrl : public CListCtrl {
public:
    static constexpr int kTypeColumnWidth = 50;
    static constexpr int kDetailsColumnWidth = 150;

    // Shows the operations in order and, with restart set, the restart row. False when an operation cannot
    // be shown: the rows made so far stay (the failing one without details) and no restart row is added.
    bool FillOperationList(const std::vector<CComPtr<IRecoveryAction>>& operations, bool restart);
    bool FillOperationList(IRecoveryAction* const* operations, size_t count, bool restart);

    // The display name of one keyboard event: empty for a key-up or a key that gives no single character.
    static CString KeyEventName(DWORD event);

private:
    bool m_needColumns = true;
};
