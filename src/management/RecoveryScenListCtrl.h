#pragma once
// RecoveryScenListCtrl: the list of a scenario file's scenarios, one row per scenario with the icon of its
// trigger kind. The manager and the add dialog show their files through it.
#include <windows.h>

#include "HostContracts.h"
#include "ObjectRack.h"
#include "com/ComPtr.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"

class RecoveryScenListCtrl : public CListCtrl {
public:
    // Row icons: the trigger type plus one, wrapping 3 to 0.
    enum Image { kImageCrash = 0, kImageObjectState = 1, kImagePopup = 2, kImageTestRunError = 3 };
    static int ImageOfTriggerType(long type);

    RecoveryScenListCtrl() = default;
    ~RecoveryScenListCtrl() override;

    void SetRack(IObjectRack* rack);
    // Full-row select and info tips, the trigger icons (made once), one column; false when the image list or
    // the column cannot be made.
    bool Initialize();
    // Opens the file read-only in a new scenario file object and fills the list from it.
    HRESULT OpenFile(const wchar_t* path);
    // One row per scenario whose trigger can be read, in the file's order (the list sorts them).
    HRESULT FillFromRepository(IRecoveryRepository* repository);

private:
    CImageList m_images;
    bool m_imagesMade = false;
    CComPtr<IObjectRack> m_rack;
};
