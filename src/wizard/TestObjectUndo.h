#pragma once
// Keeps what the test objects held before the object-state pages and the Edit Properties dialog changed
// their descriptions, so that a cancelled wizard can put every object back as it was: the objects belong
// to the application under test or to the scenario being edited, which only Finish may change.
#include <memory>
#include <vector>

#include "HostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"

class TestObjectUndo {
public:
    // Takes the object's properties the first time it is named; later calls change nothing.
    void Remember(IUnknown* object);
    // Writes every remembered property back (value, description flags, supplied value, value flags) and
    // forgets the objects.
    void Restore();
    void Forget() { m_saved.clear(); }
    bool Empty() const { return m_saved.empty(); }

private:
    struct Saved {
        CComPtr<ITestObject> object;
        CPellSafeArray table;
    };
    std::vector<std::unique_ptr<Saved>> m_saved;
};
