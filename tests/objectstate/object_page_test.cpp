// The object selection page: the pick through the recorder, the choice in the host's selection dialog, the
// hierarchy shown outermost first, what a cancelled pick or choice leaves, the pre-fill of an edit, and the
// walks up the parents that end on a cycle or an unreadable parent.
#include "os_support.h"

#include "edition8_points.h"

#include "shared/ObjectHierarchy.h"
#include "wizard/SelectObjectPP.h"
#include "wizard/WizardPS.h"

namespace {

using namespace ostest;
using flowtest::ReadButtons;
using flowtest::WaitSheet;

// Each test queues its own choices.
class ObjectPageTest : public PickedButtonTest {
protected:
    ObjectPageTest() : PickedButtonTest(0) {}
    void Choose(short row) { ASSERT_EQ(S_OK, controls_->QueueChoice(row)); }

    // What the host's selection dialog was last given.
    struct Selection {
        CComBSTR title, topic, objects;
        long withRack = 0;
        LONG_PTR parent = 0;
    };
    Selection LastSelection()
    {
        Selection selection;
        EXPECT_EQ(S_OK, controls_->GetLastSelection(&selection.title, &selection.topic, &selection.objects,
                                                    &selection.withRack, &selection.parent));
        return selection;
    }

    // The object selection page as the edit of a stored trigger on object shows it, then Cancel.
    struct Arrival {
        HRESULT hr = E_FAIL;
        std::vector<std::wstring> levels;
        bool next = false;
    };
    Arrival EditAndArrive(IUnknown* object)
    {
        CComPtr<IRecoveryScenario> scenario = NewScenario(NewObjectStateTrigger(object), {}, 2, L"");
        Arrival arrival;
        arrival.hr = RunLocal(
            [&](drv::Ui& ui) {
                HWND sheet = WaitSheet(ui);
                HWND page = GoToObjectPage(ui, sheet);
                arrival.levels = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
                arrival.next = ReadButtons(ui, sheet).next;
                ui.PressWizardButton(sheet, IDCANCEL);
            },
            [](WizardPS&) {}, scenario, L"Edited");
        return arrival;
    }
};

TEST_F(ObjectPageTest, PickAndChoiceFillTheTreeOutermostFirst)
{
    Choose(3);
    Choose(2);
    std::vector<std::wstring> before, afterButton, afterDialog;
    bool nextBefore = true, nextAfter = false, sheetVisible = false;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToObjectPage(ui, sheet);
        before = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
        nextBefore = ReadButtons(ui, sheet).next;
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        sheetVisible = ::IsWindowVisible(sheet) != FALSE;
        afterButton = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
        nextAfter = ReadButtons(ui, sheet).next;
        // A second pick where the tester chooses the dialog.
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        afterDialog = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_TRUE(before.empty());
    EXPECT_FALSE(nextBefore);
    EXPECT_TRUE(sheetVisible);
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(afterButton));
    EXPECT_TRUE(nextAfter);
    EXPECT_EQ(L"Window:Main|Dialog:Login", Join(afterDialog));

    // The selection dialog saw the picked chain outermost first, with its title, topic, rack and owner.
    const Selection selection = LastSelection();
    EXPECT_STREQ(L"Object Selection - Object State Trigger", selection.title);
    EXPECT_STREQ(edition::kIs11 ? L"und_obj_sel_dialog.htm" : L"OS_Object_State.htm", selection.topic);
    EXPECT_STREQ(L"Window:Main|Dialog:Login|Button:OK", selection.objects);
    EXPECT_EQ(1, selection.withRack);
    // Edition 8 shows its selection without a parent window.
    EXPECT_EQ(edition::kIs8, selection.parent == 0);
}

TEST_F(ObjectPageTest, CancelledPickOrChoiceChangesNothing)
{
    Choose(3); // the first pick succeeds
    Choose(0); // the tester closes the selection dialog
    Choose(9); // a row the picked chain does not have
    std::vector<std::vector<std::wstring>> trees;
    bool visibleAfterEach = true;
    HRESULT hr = RunLocal(
        [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToObjectPage(ui, sheet);
            ui.Click(page, IDC_WIZ_POINTING_HAND);
            trees.push_back(TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE));
            for (int attempt = 0; attempt < 2; ++attempt) {
                ui.Click(page, IDC_WIZ_POINTING_HAND);
                visibleAfterEach = visibleAfterEach && ::IsWindowVisible(sheet);
                trees.push_back(TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE));
            }
            // The recorder picks nothing.
            script_->SetPickedObject(nullptr);
            ui.Click(page, IDC_WIZ_POINTING_HAND);
            visibleAfterEach = visibleAfterEach && ::IsWindowVisible(sheet);
            trees.push_back(TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE));
            ui.Expect(ReadButtons(ui, sheet).next, "the page stays complete");
            ui.PressWizardButton(sheet, IDCANCEL);
        },
        [&](WizardPS& sheet) {
            EXPECT_EQ(3, sheet.m_hierarchy.m_psa ? sheet.m_hierarchy.GetRowCount() : -1) << "the first pick's hierarchy stays";
        });
    EXPECT_EQ(S_FALSE, hr);
    ASSERT_EQ(4u, trees.size());
    for (const auto& tree : trees) EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(tree));
    EXPECT_TRUE(visibleAfterEach);
}

TEST_F(ObjectPageTest, EditShowsTheStoredObjectsHierarchy)
{
    const Arrival arrival = EditAndArrive(dialog_);
    EXPECT_EQ(S_FALSE, arrival.hr);
    EXPECT_EQ(L"Window:Main|Dialog:Login", Join(arrival.levels));
    EXPECT_TRUE(arrival.next);
}

TEST_F(ObjectPageTest, EditOfAnObjectWhoseParentsNeverEndStopsAtTheDepthLimit)
{
    // Above the window every "parent" read answers a new object: only the depth limit ends the walk.
    ASSERT_EQ(S_OK, window_->MakeParentsEndless());
    const Arrival arrival = EditAndArrive(button_);
    EXPECT_EQ(S_FALSE, arrival.hr);
    const std::vector<std::wstring>& levels = arrival.levels;
    ASSERT_EQ(kMaxHierarchyDepth, levels.size());
    EXPECT_EQ(L"Window:Level " + std::to_wstring(kMaxHierarchyDepth - 3), levels.front());
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join({levels.end() - 3, levels.end()}));
    EXPECT_TRUE(arrival.next);
}

TEST_F(ObjectPageTest, PickedChainWithACycleEnds)
{
    // The window claims the button as its parent. The recorder walks the real containers, so the pick of a
    // label inside the button gives four rows: the walk up from the button has room for a fourth level and
    // must end on the cycle, not on that room.
    CComPtr<IStandinTestObject> label;
    ASSERT_EQ(S_OK, button_->AddChild(CComBSTR(L"Static"), CComBSTR(L"Caption"), &label));
    ASSERT_EQ(S_OK, script_->SetPickedObject(label));
    ASSERT_EQ(S_OK, window_->SetProperty(CComBSTR(L"parent"), AsObject(button_), 0, 0));
    Choose(3); // the button, third row of the reversed chain
    std::vector<std::wstring> levels;
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToObjectPage(ui, sheet);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        levels = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(levels));
    window_->SetProperty(CComBSTR(L"parent"), CComVariant(), 0, 0);
}

// The hierarchy from a picked array as a table of cases; the array rows are the chain outermost first.
TEST_F(ObjectPageTest, HierarchyFromThePickedRows)
{
    auto chain = [&](long columns) {
        CPellSafeArray array(3, columns);
        IStandinTestObject* objects[] = {window_, dialog_, button_};
        for (long row = 0; row < 3; ++row) {
            CComVariant cell(static_cast<IUnknown*>(objects[row]));
            CComQIPtr<IDispatch> dispatch(objects[row]);
            CComVariant typed(dispatch.p);
            array.PutElement(&typed, row, 0);
        }
        return array.Detach();
    };
    auto describe = [&](SAFEARRAY* array) {
        CPellSafeArray wrapped;
        wrapped.Attach(array, false);
        std::vector<std::wstring> names;
        long rows = array ? wrapped.GetRowCount() : 0;
        for (long row = 0; row < rows; ++row) {
            CComVariant cell;
            wrapped.GetElement(&cell, row, 0);
            CComQIPtr<IStandinTestObject> object(cell.punkVal);
            CComBSTR path;
            if (object) object->GetPath(&path);
            names.push_back(path.m_str ? path.m_str : L"?");
        }
        return std::to_wstring(wrapped.GetColumnCount()) + L":" + Join(names);
    };
    struct Case {
        const char* what;
        short chosen;
        bool failParent;
        HRESULT result;
        const wchar_t* hierarchy;
    };
    const Case cases[] = {
        {"the innermost", 3, false, S_OK, L"1:Window:Main|Window:Main/Dialog:Login|Window:Main/Dialog:Login/Button:OK"},
        {"the middle", 2, false, S_OK, L"1:Window:Main|Window:Main/Dialog:Login"},
        {"the top", 1, false, S_OK, L"1:Window:Main"},
        {"no row", 0, false, E_INVALIDARG, L"2:Window:Main|Window:Main/Dialog:Login|Window:Main/Dialog:Login/Button:OK"},
        {"beyond the rows", 4, false, E_INVALIDARG, L"2:Window:Main|Window:Main/Dialog:Login|Window:Main/Dialog:Login/Button:OK"},
        {"unreadable parent", 3, true, S_OK, L"1:Window:Main/Dialog:Login/Button:OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SAFEARRAY* array = chain(2);
        if (c.failParent) Fail(L"TestObject.GetProperty:parent", E_FAIL, -1);
        EXPECT_EQ(c.result, SelectObjectPP::BuildHierarchyFromParents(&array, c.chosen));
        if (c.failParent) Fail(L"TestObject.GetProperty:parent", S_OK, 0);
        EXPECT_EQ(c.hierarchy, describe(array));
        ::SafeArrayDestroy(array);
    }
    // One row of several columns comes back in the one-column shape.
    CPellSafeArray single(1, 3);
    CComQIPtr<IDispatch> button(button_.p);
    CComVariant cell(button.p);
    single.PutElement(&cell, 0, 0);
    SAFEARRAY* array = single.Detach();
    EXPECT_EQ(S_OK, SelectObjectPP::BuildHierarchyFromParents(&array, 1));
    EXPECT_EQ(L"1:Window:Main/Dialog:Login/Button:OK", describe(array));
    ::SafeArrayDestroy(array);
    EXPECT_EQ(E_INVALIDARG, SelectObjectPP::BuildHierarchyFromParents(nullptr, 1));
}

TEST_F(ObjectPageTest, APickInPlanesPicksNothingAndOneCountedFromItsOwnBoundsIsTakenToFinish)
{
    // The recorder answers the first pick in three dimensions, which no page reads (the pick took nothing and
    // nothing faulted), and the next one as a table counted from another lower bound, read from its own bounds.
    // The tester finishes, and the scenario comes back.
    struct Case {
        const char* name;
        long planesFrom;
        long tableFrom;
    } cases[] = {{"planes from 0, then a table from 1", 0, 1}, {"planes from 1, then a table from -2", 1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueuePointsForEdition8(2);
        Choose(3); // for the one pick that reaches the selection dialog
        const auto queue = [&](const wchar_t* key, const CComVariant& value) {
            if (FAILED(script_->QueueAnswer(CComBSTR(key), value))) throw drv::DriverError("the answer cannot be queued");
        };
        std::vector<std::wstring> refused, taken;
        bool nextAfterRefused = true;
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToObjectPage(ui, sheet);
            queue(L"Recorder.PickArray", CComVariant(L"planes"));
            queue(L"Recorder.PickLowerBound", CComVariant(c.planesFrom));
            ui.Click(page, IDC_WIZ_POINTING_HAND);
            refused = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
            nextAfterRefused = ReadButtons(ui, sheet).next;
            queue(L"Recorder.PickLowerBound", CComVariant(c.tableFrom));
            ui.Click(page, IDC_WIZ_POINTING_HAND);
            taken = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
            NextPage(ui, sheet, IDD_WIZ_OBJECT_PROPS);
            FinishObjectStateScenario(ui, sheet, L"Button gone");
        });
        ASSERT_EQ(S_OK, hr) << "a finished wizard is a success";
        EXPECT_TRUE(refused.empty());
        EXPECT_FALSE(nextAfterRefused);
        EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(taken));
        // The selection dialog saw the picked chain, outermost first.
        EXPECT_STREQ(L"Window:Main|Dialog:Login|Button:OK", LastSelection().objects);

        CComPtr<IRecoveryScenario> scenario = flowtest::HeldScenario(wizard);
        ASSERT_TRUE(scenario);
        CComPtr<IUnknown> trigger = flowtest::TriggerOf(scenario);
        EXPECT_EQ(0, flowtest::TriggerType(trigger));
        CComQIPtr<IObjectStateRecoveryTrigger> objectState(trigger.p);
        CComPtr<IUnknown> object;
        ASSERT_TRUE(objectState && SUCCEEDED(objectState->get_TestObject(&object)));
        EXPECT_TRUE(CComPtr<IUnknown>(object).IsEqualObject(button_));
    }
}

TEST_F(ObjectPageTest, MissingTreeLeavesThePageIncomplete)
{
    ASSERT_EQ(S_OK, controls_->InjectFailure(CComBSTR(L"Tree.Create"), E_FAIL, -1));
    Choose(3);
    bool next = true;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToObjectPage(ui, sheet);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        next = ReadButtons(ui, sheet).next;
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_FALSE(next);
}

} // namespace
