#pragma once
// Keeps what the test objects held before the object-state pages and the Edit Properties dialog changed
// their descriptions, so that a cancelled wizard can put every object back as it was: the objects belong
// to the application under test or to the scenario being edited, which only Finish may change. No call can
// take a property away from a test object, so nothing is written that was not remembered first.
#include <memory>
#include <vector>

#include "HostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"

class TestObjectUndo {
public:
    // Takes every property the object lists the first time it is named; a property taken before keeps what
    // it had then. False when the object cannot list its properties.
    bool Remember(IUnknown* object);
    // Takes one property before its first write, also one the object does not list. False when the object
    // does not have it: a write would add it, and nothing could take it away again.
    bool Remember(IUnknown* object, BSTR name);
    // Writes every remembered property back (value, description flags, supplied value, value flags) and
    // forgets the objects.
    void Restore();
    void Forget() { m_saved.clear(); }
    // True while no property is remembered.
    bool Empty() const;

private:
    struct Saved {
        CComPtr<ITestObject> object;
        CPellSafeArray table; // a PropertyTable of what the object held
        bool listed = false;
    };
    Saved& Entry(ITestObject* object);
    // Fills a table of these names from the object and keeps the rows of names not taken yet.
    static bool Take(Saved& saved, CPellSafeArray& names);
    std::vector<std::unique_ptr<Saved>> m_saved;
};
