/*
 * Remembers what test objects held before the wizard changes them, so the changes can be written
 * back later. One record is kept per object, found by COM identity. Each record holds a property
 * table of rows keyed by property name. Rows are only ever appended for names not yet present, so
 * the first captured value of a property always wins. Restore writes every row back through
 * SetDescriptionProperty and drops all records.
 */
#include "wizard/TestObjectUndo.h"

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComVariant.h"
#include "shared/ObjectHierarchy.h"
#include "shared/PropertyGrid.h"
#include "shared/TextList.h"

TestObjectUndo::Saved& TestObjectUndo::Entry(ITestObject* object)
{
    // SameComObject compares object identity, so two interface pointers to one object share a
    // record. Records are held by unique_ptr, so the reference returned stays valid when the
    // vector grows.
    for (const auto& saved : m_saved)
        if (SameComObject(saved->object, object)) return *saved;
    auto saved = std::make_unique<Saved>();
    saved->object = object;
    m_saved.push_back(std::move(saved));
    return *m_saved.back();
}

bool TestObjectUndo::Take(Saved& saved, CPellSafeArray& names)
{
    if (FAILED(saved.object->FillPropertyTable(names.m_psa))) return false;
    return SUCCEEDED(saved.table.AppendMissingRows(names.m_psa, proptable::kName));
}

bool TestObjectUndo::Remember(IUnknown* unknown)
{
    CComQIPtr<ITestObject> object(unknown);
    if (!object) return false;
    Saved& saved = Entry(object);
    // An object's full property list is taken only once; later calls return without reading it
    // again.
    if (saved.listed) return true;
    CComQIPtr<ITestObjectProperties> properties(unknown);
    if (!properties) return false;
    SAFEARRAY* names = nullptr;
    HRESULT hr = properties->GetAllPropertyNames(&names, 1);
    // The guard destroys the name array on every return path, including when CheckHr throws.
    struct Guard {
        SAFEARRAY* array;
        ~Guard()
        {
            if (array) ::SafeArrayDestroy(array);
        }
    } guard{names};
    if (FAILED(hr) || !names) return false;
    // Only strings, or VARIANTs holding them, are names.
    TextListReader list(names);
    if (FAILED(list.Check())) return false;
    const long count = list.Count();
    // Only the name column is filled here; FillPropertyTable fills the other columns for each row.
    CPellSafeArray table(count, proptable::kColumns);
    for (long row = 0; row < count; ++row) {
        CComBSTR name;
        if (FAILED(list.Get(row, name))) return false;
        CComVariant cell(name.m_str ? name.m_str : L"");
        fw::CheckHr(table.PutElement(&cell, row, proptable::kName));
    }
    // Rows whose names were already remembered, for instance through the one-name overload, keep
    // their earlier values.
    if (!Take(saved, table)) return false;
    saved.listed = true;
    return true;
}

bool TestObjectUndo::Remember(IUnknown* unknown, BSTR name)
{
    CComQIPtr<ITestObject> object(unknown);
    if (!object || !name || !*name) return false;
    Saved& saved = Entry(object);
    CComVariant key(name);
    // A name that is already remembered needs no new read, and the value it held at first is kept.
    if (saved.table.m_psa && saved.table.FindRow(key, proptable::kName) >= 0) return true;
    CPellSafeArray one(1, proptable::kColumns);
    fw::CheckHr(one.PutElement(&key, 0, proptable::kName));
    // A property the object has comes back with its description flags.
    long flags = 0;
    if (FAILED(object->FillPropertyTable(one.m_psa)) || !proptable::CellLong(one, 0, proptable::kDescriptionFlags, flags))
        return false;
    return SUCCEEDED(saved.table.AppendMissingRows(one.m_psa, proptable::kName));
}

bool TestObjectUndo::Empty() const
{
    for (const auto& saved : m_saved)
        if (saved->table.m_psa && saved->table.GetRowCount() > 0) return false;
    return true;
}

void TestObjectUndo::Restore()
{
    for (const auto& saved : m_saved) {
        // An object whose table was never created has zero rows.
        long rows = saved->table.m_psa ? saved->table.GetRowCount() : 0;
        for (long row = 0; row < rows; ++row) {
            CComVariant name, value, supplied;
            long descriptionFlags = 0, valueFlags = 0;
            // A row is skipped when its name is not a string or when any required cell cannot be
            // read. The value flags are optional and stay 0 when absent.
            if (FAILED(saved->table.GetElement(&name, row, proptable::kName)) || name.vt != VT_BSTR ||
                FAILED(saved->table.GetElement(&value, row, proptable::kValue)) ||
                FAILED(saved->table.GetElement(&supplied, row, proptable::kSupplied)) ||
                !proptable::CellLong(saved->table, row, proptable::kDescriptionFlags, descriptionFlags))
                continue;
            proptable::CellLong(saved->table, row, proptable::kValueFlags, valueFlags);
            saved->object->SetDescriptionProperty(name.bstrVal, &descriptionFlags, &supplied, &valueFlags, value);
        }
    }
    // Every record is dropped after writing, so a second Restore writes nothing.
    m_saved.clear();
}
