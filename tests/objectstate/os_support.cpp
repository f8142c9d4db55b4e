#include "os_support.h"

#include "edition8_points.h"

namespace ostest {

void ObjectStateTest::SetUp()
{
    flowtest::WizardTest::SetUp();
    // A fatal failure in the base setup ends SetUp before any object is created, so TearDown may
    // find every pointer null.
    if (HasFatalFailure()) return;
    module_ = std::make_unique<CComModule>();
    module_->Init(nullptr, library_);
    ASSERT_EQ(S_OK, controls_.CoCreateInstance(L"HostStandins.ObjectControls", nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, controls_->Reset());
}

void ObjectStateTest::TearDown()
{
    // controls_ is null when SetUp stopped before creating it, so Reset is only called on an
    // existing object.
    if (controls_) controls_->Reset();
    controls_.Release();
    button_.Release();
    dialog_.Release();
    window_.Release();
    flowtest::WizardTest::TearDown();
    // The module is released after the base TearDown, so the base's teardown still runs while the
    // module exists.
    module_.reset();
}

void ObjectStateTest::MakeApplication(bool withObjectValue)
{
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Main"), &window_));
    ASSERT_EQ(S_OK, window_->AddChild(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &dialog_));
    ASSERT_EQ(S_OK, dialog_->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button_));
    struct Row {
        const wchar_t* name;
        CComVariant value;
        long descriptionFlags;
        long valueFlags;
    };
    // A CComVariant built from an IUnknown* holds VT_UNKNOWN, which is the object value "handle"
    // carries.
    CComVariant handle(static_cast<IUnknown*>(window_.p));
    // Each row holds the name, the value, the description flags and then the value flags; "lines"
    // is the only row with nonzero value flags (1).
    Row rows[] = {
        {L"text", CComVariant(L"OK"), 0x50, 0},
        {L"enabled", CComVariant(true), 0x450, 0},
        {L"x", CComVariant(42L), 0x40, 0},
        {L"nativeclass", CComVariant(L"Button"), 0x10, 0},
        {L"handle", handle, 0x40, 0},
        {L"lines", CComVariant(L"first\nsecond"), 0x450, 1},
        {L"width", CComVariant(80L), 0, 0},
    };
    for (Row& row : rows) {
        // "handle" is the only row that can be skipped; the others are always set, in table order.
        if (!withObjectValue && std::wstring(row.name) == L"handle") continue;
        // An ASSERT failure returns from MakeApplication, so the rows after a failing one stay
        // unset.
        ASSERT_EQ(S_OK, button_->SetProperty(CComBSTR(row.name), row.value, row.descriptionFlags, row.valueFlags));
    }
}

void ObjectStateTest::PickButton(short choice, long points)
{
    ASSERT_EQ(S_OK, script_->SetPickedObject(button_));
    // A choice of 0 queues nothing; the points are queued whatever the choice.
    if (choice) { ASSERT_EQ(S_OK, controls_->QueueChoice(choice)); }
    QueuePointsForEdition8(points);
}

void PickedButtonTest::SetUp()
{
    ObjectStateTest::SetUp();
    if (HasFatalFailure()) return;
    MakeApplication();
    // choice_ comes from the constructor and defaults to 3, the same as PickButton's default.
    PickButton(choice_);
}

CComPtr<IRecoveryTrigger> ObjectStateTest::NewObjectStateTrigger(IUnknown* object)
{
    CComPtr<IObjectStateRecoveryTrigger> trigger;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
    // returning void; a failure instead returns null below.
    EXPECT_EQ(S_OK, trigger.CoCreateInstance(L"Orrin.ObjectStateRecoveryTrigger"));
    if (!trigger) return nullptr;
    CComQIPtr<IObjectRackClient> client(trigger.p);
    // The rack is handed over before the test object is set on the trigger.
    EXPECT_TRUE(client && SUCCEEDED(client->SetRack(rack_)));
    CComQIPtr<ITestObjectCore> core(object);
    EXPECT_TRUE(core);
    EXPECT_EQ(S_OK, trigger->put_TestObject(core));
    // If the trigger lacks IRecoveryTrigger, typed is null and a null pointer is returned.
    CComQIPtr<IRecoveryTrigger> typed(trigger.p);
    return CComPtr<IRecoveryTrigger>(typed.p);
}

std::vector<std::wstring> ObjectStateTest::CallLog()
{
    std::vector<std::wstring> lines;
    SAFEARRAY* log = nullptr;
    // A failed call or a null array gives an empty list.
    if (FAILED(script_->GetCallLog(&log)) || !log) return lines;
    // upper starts at -1 so that the loop runs zero times if the bound queries fail.
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(log, 1, &lower);
    ::SafeArrayGetUBound(log, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR line = nullptr;
        // Null or unreadable entries are skipped; SysFreeString does nothing on a null BSTR, so
        // the free is unconditional.
        if (SUCCEEDED(::SafeArrayGetElement(log, &i, &line)) && line) lines.emplace_back(line);
        ::SysFreeString(line);
    }
    ::SafeArrayDestroy(log);
    return lines;
}

std::vector<std::wstring> ObjectStateTest::Writes()
{
    std::vector<std::wstring> writes;
    // rfind with position 0 tests for a prefix; matching lines keep their call-log order.
    for (const std::wstring& line : CallLog())
        if (line.rfind(L"TestObject.SetDescriptionProperty(", 0) == 0 || line.rfind(L"TestObject.SetPropertyFlags(", 0) == 0)
            writes.push_back(line);
    return writes;
}

std::wstring ObjectStateTest::Property(IStandinTestObject* object, const wchar_t* name, long* descriptionFlags,
                                       long* valueFlags, VARTYPE* type)
{
    CComVariant value;
    long d = 0, v = 0;
    // On failure the out-parameters are left untouched, so callers' defaults stay.
    if (FAILED(object->GetProperty(CComBSTR(name), &value, &d, &v))) return L"<missing>";
    if (descriptionFlags) *descriptionFlags = d;
    if (valueFlags) *valueFlags = v;
    if (type) *type = value.vt;
    CComVariant text;
    // Values with no text form, such as the VT_UNKNOWN "handle", give "<object>"; VT_BOOL true
    // converts to "-1".
    if (FAILED(text.ChangeType(VT_BSTR, &value)) || !text.bstrVal) return L"<object>";
    return text.bstrVal;
}

namespace {

// The probe fills the request it is sent; any answer other than 1, or a missing control, throws
// DriverError naming the control id and the operation.
objectprobe::Request Ask(drv::Ui& ui, HWND dialog, int id, int operation, int row = 0, int column = 0)
{
    objectprobe::Request request;
    request.operation = operation;
    request.row = row;
    request.column = column;
    HWND control = objectprobe::ControlWindow(dialog, id);
    LRESULT answer = control ? ui.Send(control, objectprobe::ProbeMessage(), 0, reinterpret_cast<LPARAM>(&request)) : 0;
    if (answer != 1) throw drv::DriverError("the control " + std::to_string(id) + " did not answer probe " +
                                            std::to_string(operation));
    return request;
}

} // namespace

std::vector<std::wstring> TreeLevels(drv::Ui& ui, HWND dialog, int id)
{
    std::vector<std::wstring> levels;
    long long count = Ask(ui, dialog, id, objectprobe::kTreeCount).value;
    // Tree levels are indexed from 0.
    for (int i = 0; i < count; ++i) levels.emplace_back(Ask(ui, dialog, id, objectprobe::kTreeText, i).text);
    return levels;
}

int TreeSelected(drv::Ui& ui, HWND dialog, int id)
{
    return static_cast<int>(Ask(ui, dialog, id, objectprobe::kTreeSelected).value);
}

void SelectTreeLevel(drv::Ui& ui, HWND dialog, int id, int level)
{
    Ask(ui, dialog, id, objectprobe::kTreeSelect, level);
    ui.Settle();
}

std::vector<std::vector<std::wstring>> GridRows(drv::Ui& ui, HWND dialog, int id)
{
    std::vector<std::vector<std::wstring>> rows;
    long long count = Ask(ui, dialog, id, objectprobe::kGridRows).value;
    long long columns = Ask(ui, dialog, id, objectprobe::kGridColumns).value;
    // Grid rows and columns are counted from 1, unlike the tree's levels.
    for (int r = 1; r <= count; ++r) {
        std::vector<std::wstring> cells;
        for (int c = 1; c <= columns; ++c) cells.emplace_back(Ask(ui, dialog, id, objectprobe::kGridCellText, r, c).text);
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::wstring> ShownFirstColumn(HWND dialog, int id)
{
    // The grid's list is in this process; it is read with timed sends all the same, its thread may be busy.
    auto send = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR answer = 0;
        // A failed or timed-out send (10 seconds) yields 0, so a busy list reads as empty rather
        // than hanging.
        return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &answer) ? answer : 0;
    };
    std::vector<std::wstring> shown;
    HWND control = objectprobe::ControlWindow(dialog, id);
    HWND list = control ? ::GetWindow(control, GW_CHILD) : nullptr;
    if (!list) return shown;
    // Only a small image list makes the image index count; without one every row shows its text.
    const bool imageList = send(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0) != 0;
    const int rows = static_cast<int>(send(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r) {
        // Texts longer than 63 characters come back truncated.
        wchar_t text[64] = L"";
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = r;
        item.pszText = text;
        item.cchTextMax = 64;
        send(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Example: with an image list and iImage 2 the row reads "image 2"; a negative iImage
        // falls back to the text.
        shown.push_back(imageList && item.iImage >= 0 ? L"image " + std::to_wstring(item.iImage) : std::wstring(text));
    }
    return shown;
}

long long GridValue(drv::Ui& ui, HWND dialog, int id, int operation) { return Ask(ui, dialog, id, operation).value; }

void ClickGridRow(drv::Ui& ui, HWND dialog, int id, int row)
{
    // Moving to a row always targets its first column.
    Ask(ui, dialog, id, objectprobe::kGridMoveTo, row, 1);
    ui.Settle();
}

void EditGridCell(drv::Ui& ui, HWND dialog, int id, int row, int column, const std::wstring& text)
{
    objectprobe::Request request;
    request.operation = objectprobe::kGridEdit;
    request.row = row;
    request.column = column;
    // At most 1000 characters of the text are sent.
    text.copy(request.text, std::min<size_t>(text.size(), 1000));
    HWND control = objectprobe::ControlWindow(dialog, id);
    // Unlike Ask, any failure here throws a single fixed message.
    if (!control || ui.Send(control, objectprobe::ProbeMessage(), 0, reinterpret_cast<LPARAM>(&request)) != 1)
        throw drv::DriverError("the grid did not take the edit");
    ui.Settle();
}

CComVariant AsObject(IUnknown* object)
{
    // An object without IDispatch gives a VT_DISPATCH variant holding null.
    CComQIPtr<IDispatch> dispatch(object);
    return CComVariant(dispatch.p);
}

std::wstring Join(const std::vector<std::wstring>& parts, const wchar_t* separator)
{
    std::wstring joined;
    // The separator goes before every part but the first: {"a","b"} gives "a|b", and an empty list
    // gives "".
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? separator : L"") + parts[i];
    return joined;
}

} // namespace ostest

namespace ostest {

namespace {
constexpr int kEditorEditId = 100; // the editor control's own edit box
UINT EditorStateMessage()
{
    // Registered once, on first use; the editor control must register the same name to answer this
    // message.
    static const UINT message = ::RegisterWindowMessageW(L"StandinRegexpEditor.State");
    return message;
}
} // namespace

void TypeValue(drv::Ui& ui, HWND page, const std::wstring& text)
{
    // if constexpr picks the control at compile time: the editor's inner edit box in edition 11,
    // the page's own box otherwise.
    if constexpr (edition::kIs11)
        ui.Type(objectprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR), kEditorEditId, text);
    else
        ui.Type(page, IDC_WIZ_OBJECT_VALUE_EDIT, text);
    ui.Settle();
}

std::wstring ValueText(drv::Ui& ui, HWND page)
{
    if constexpr (edition::kIs11) return ui.Text(objectprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR), kEditorEditId);
    return ui.Text(page, IDC_WIZ_OBJECT_VALUE_EDIT);
}

bool ValueEnabled(drv::Ui& ui, HWND page)
{
    // Bit 0 of the editor's state answer means the value can be edited.
    if constexpr (edition::kIs11)
        return (ui.Send(objectprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR), EditorStateMessage()) & 1) != 0;
    return ui.Enabled(page, IDC_WIZ_OBJECT_VALUE_EDIT);
}

HWND GoToObjectPage(drv::Ui& ui, HWND sheet)
{
    return flowtest::GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_OBJECT, IDD_WIZ_SELECT_OBJECT);
}

HWND GoToPropsPage(drv::Ui& ui, HWND sheet, HWND* objectPage)
{
    HWND page = GoToObjectPage(ui, sheet);
    if (objectPage) *objectPage = page;
    // The pointing hand triggers the pick; the next page must then be the object properties page.
    ui.Click(page, IDC_WIZ_POINTING_HAND);
    return NextPage(ui, sheet, IDD_WIZ_OBJECT_PROPS);
}

HWND NextPage(drv::Ui& ui, HWND sheet, int expected)
{
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    HWND page = ui.WaitPage(sheet, expected);
    // Settling after the page appears lets the page finish its own setup before callers read it.
    ui.Settle();
    return page;
}

void FinishObjectStateScenario(drv::Ui& ui, HWND sheet, const wchar_t* name)
{
    NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
    HWND choice = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
    ui.Click(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
    HWND click = NextPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
    ui.Click(click, IDC_WIZ_CLICK_ENTER);
    HWND list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
    // Clearing "add another" makes Next go on to the test flow page instead of another operation.
    if (ui.Checked(list, IDC_WIZ_ADD_ANOTHER)) ui.Click(list, IDC_WIZ_ADD_ANOTHER);
    HWND flow = NextPage(ui, sheet, IDD_WIZ_TEST_FLOW);
    ui.Click(flow, IDC_WIZ_OPTION_NEXT_STEP);
    HWND description = NextPage(ui, sheet, IDD_WIZ_DESCRIPTION);
    ui.Type(description, IDC_WIZ_SCENARIO_NAME, name);
    NextPage(ui, sheet, IDD_WIZ_SUMMARY);
    ui.PressWizardButton(sheet, ID_WIZFINISH);
}

} // namespace ostest
