/*
 * Collects a test object's chain of parents, handing each one the rack on the way up, and lays
 * that chain out as a single-column array with the outermost object first. WalkParents fills the
 * vector that MakeHierarchyArray reads.
 */
#include "shared/ObjectHierarchy.h"

#include "com/ComError.h"
#include "com/ComVariant.h"
#include "shared/HostServices.h"

bool SameComObject(IUnknown* first, IUnknown* second)
{
    if (!first || !second) return false;
    CComPtr<IUnknown> a, b;
    // Objects are compared by the IUnknown that QueryInterface returns, so two different interface
    // pointers to one object still match.
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    return a && a == b;
}

HRESULT WalkParents(IUnknown* start, IObjectRack* rack, RackHandOver rule, std::vector<CComPtr<IDispatch>>& chain)
{
    chain.clear();
    CComQIPtr<IDispatch> current(start);
    if (!current) return E_NOINTERFACE;
    while (current) {
        // The cycle check runs before SetRack and push_back, so a repeated object is not offered
        // the rack again.
        for (const auto& seen : chain)
            if (SameComObject(seen, current)) return S_OK; // a cycle: every object is in already
        if (chain.size() >= kMaxHierarchyDepth) return S_OK;
        CComQIPtr<IObjectRackClient> client(current.p);
        if (client) {
            HRESULT hr = client->SetRack(rack);
            if (FAILED(hr) && rule == RackHandOver::kRequired) return hr;
        } else if (rule == RackHandOver::kRequired) {
            return E_NOINTERFACE;
        }
        chain.push_back(CComPtr<IDispatch>(current.p));
        CComVariant parent;
        HRESULT hr = GetTestObjectProperty(current, L"parent", &parent, 0, 0, 0);
        if (FAILED(hr)) return hr;
        if (parent.vt != VT_DISPATCH || !parent.pdispVal) break;
        current = parent.pdispVal;
    }
    return S_OK;
}

void MakeHierarchyArray(const std::vector<CComPtr<IDispatch>>& innermostFirst, CPellSafeArray& array)
{
    long count = static_cast<long>(innermostFirst.size());
    CPellSafeArray made(count, 1);
    for (long row = 0; row < count; ++row) {
        // The rows are filled in reverse: a chain {A, B, C} gives C in row 0 and A in row 2.
        CComVariant cell(innermostFirst[count - 1 - row].p);
        fw::CheckHr(made.PutElement(&cell, row, 0));
    }
    // The caller's array is replaced only after the whole column has been built.
    array.Destroy();
    array.Attach(made.Detach(), true);
}
