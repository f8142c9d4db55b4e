#pragma once
// The first page of the object-state trigger: the tester points at an object of the application under
// test, chooses in the host's object selection dialog which object of the picked chain the trigger is
// about, and sees that object's hierarchy (the object and its ancestors) in the host's tree control. The
// hierarchy goes into the sheet for the object properties page. An edit starts from the stored object.
#include "HostContracts.h"
#include "ObjectHostContracts.h"
#include "com/ComPtr.h"
#include "shared/PellSafeArray.h"
#include "wizard/WizardPPBase.h"

class SelectObjectPP : public WizardPPBase {
public:
    SelectObjectPP();
    ~SelectObjectPP() override;

    // Reverses the row order of a two-dimensional array, each row keeping its columns; an array without
    // rows or columns, or of unknown element type, is left alone.
    static void ReverseArrayRows(CPellSafeArray& array);

    // Replaces *objects by the chosen object (1-based row, column 0) and its ancestors read through
    // "parent", the outermost first, at most as many as the array has rows. A chosen row outside the
    // array: E_INVALIDARG, nothing changed. A parent that cannot be read ends the walk with what was read.
    static HRESULT BuildHierarchyFromParents(SAFEARRAY** objects, short chosen);

protected:
    BOOL OnInitDialog() override;
    void OnPointingHand();
    // Edition 8: the pick through the host's pointer component, the recorder asked for the objects at the
    // clicked point.
    void PointWithPellFinger();
    HRESULT QueryRecordMgr(POINT at, SAFEARRAY** objects);
    void OnHelp();

    HRESULT QueryRecordMgr(SAFEARRAY** hierarchy);
    HRESULT AttachRackToHierarchy(SAFEARRAY** objects, short chosen);
    // The chosen object's hierarchy, with the rack attached, goes to the tree and the wizard sheet.
    void TakeChosenHierarchy(CPellSafeArray& picked, short chosen);
    void LoadHierarchyFromTrigger();

    CComPtr<IObjectHierarchyTree> m_tree;

    DECLARE_MESSAGE_MAP()
};
