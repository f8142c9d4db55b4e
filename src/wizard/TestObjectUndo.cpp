#include "wizard/TestObjectUndo.h"

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComVariant.h"
#include "shared/ObjectHierarchy.h"
#include "shared/PropertyGrid.h"
#include "shared/TextList.h"

void TestObjectUndo::Remember(IUnknown* unknown)
{
    CComQIPtr<ITestObject> object(unknown);
    CComQIPtr<ITestObjectProperties> properties(unknown);
    if (!object || !properties) return;
    for (const auto& saved : m_saved)
        if (SameComObject(saved->object, object)) return;
    SAFEARRAY* names = nullptr;
    if (FAILED(properties->GetAllPropertyNames(&names, 1)) || !names) {
        if (names) ::SafeArrayDestroy(names);
        return;
    }
    struct Guard {
        SAFEARRAY* array;
        ~Guard() { ::SafeArrayDestroy(array); }
    } guard{names};
    // Only strings, or VARIANTs holding them, are names.
    TextListReader list(names);
    if (FAILED(list.Check())) return;
    auto saved = std::make_unique<Saved>();
    saved->object = object;
    const long count = list.Count();
    saved->table.Create(count, proptable::kColumns);
    for (long row = 0; row < count; ++row) {
        CComBSTR name;
        if (FAILED(list.Get(row, name))) return;
        CComVariant cell(name.m_str ? name.m_str : L"");
        fw::CheckHr(saved->table.PutElement(&cell, row, proptable::kName));
    }
    if (FAILED(object->FillPropertyTable(saved->table.m_psa))) return;
    m_saved.push_back(std::move(saved));
}

void TestObjectUndo::Restore()
{
    for (const auto& saved : m_saved) {
        long rows = saved->table.GetRowCount();
        for (long row = 0; row < rows; ++row) {
            CComVariant name, value, supplied;
            long descriptionFlags = 0, valueFlags = 0;
            if (FAILED(saved->table.GetElement(&name, row, proptable::kName)) || name.vt != VT_BSTR ||
                FAILED(saved->table.GetElement(&value, row, proptable::kValue)) ||
                FAILED(saved->table.GetElement(&supplied, row, proptable::kSupplied)) ||
                !proptable::CellLong(saved->table, row, proptable::kDescriptionFlags, descriptionFlags))
                continue;
            proptable::CellLong(saved->table, row, proptable::kValueFlags, valueFlags);
            saved->object->SetDescriptionProperty(name.bstrVal, &descriptionFlags, &supplied, &valueFlags, value);
        }
    }
    m_saved.clear();
}
