// Each method the product calls, reached through its raw method-table slot on the stand-in, lands in the
// stand-in method of that name. The slot numbers here are written out on their own, not taken from the
// shared declaration, so a method that drifts in the declaration lands elsewhere and is caught.
#include "HostTestSupport.h"
#include <functional>

using namespace hosttest;

namespace {

// Holds one reference to each object the rows call into, for the whole test. Rows read raw
// pointers out of it and never take references of their own, so every pointer a row uses is only
// valid while the fixture lives.
struct World {
    // Made first in SetUp. The settings, recorder, locator and replay objects are looked up from
    // it. Its raw pointer is also passed as an argument to the SetRack rows.
    CComPtr<IObjectRack> rack;
    // Kept as plain IUnknown. Each row queries the interface it needs, because one object such as
    // window is called through several interfaces.
    CComPtr<IUnknown> settings, recorder, locator, replay, pageHost, window, button, identity, table, mode, plugin,
        application, dialog, checker, currentTest, repository, scenario, popUp, objectState, error, crash, accessor,
        function, process, keyboard;
};

// Every argument the calls need, kept alive for the call and freed after.
struct Scratch {
    // name is passed by pointer as the VARIANT argument of the settings rows (GetItem, HasSection,
    // AddValue). value is the VARIANT input of AddValue, SetValue and the file dialog's
    // SetProperty. out receives VARIANT results and is cleared by CComVariant's destructor.
    CComVariant name{L"ReplayRecovery"}, value{L"v"}, out;
    // text is the string argument of most rows. bstrOut and bstrOut2 receive returned strings;
    // CComBSTR frees whatever they hold when the Scratch goes away.
    CComBSTR text{L"x"}, empty{L""}, bstrOut, bstrOut2;
    // Receives boolean results: HasSection and the two read-only getters.
    VARIANT_BOOL flag = VARIANT_FALSE;
    // Receives long results such as IsActive, the GetType rows and the scenario option. It is also
    // passed as the out pointer of GetPropertyFlags and SetDescriptionProperty.
    long number = 0;
    // Used only as the last argument of the ShowMessageBox row.
    int result = 0;
    // Shared by rows that hand an array in and rows that receive one. Starting at nullptr lets the
    // destructor tell whether either kind of row put an array here.
    SAFEARRAY* array = nullptr;
    // The interface id handed to the rack's GetObject row.
    GUID iid = IID_IUnknown;
    // Receives interface results. Each row gets a fresh Scratch, so ATL's address-of operator is
    // always applied to an empty pointer, as it requires.
    CComPtr<IUnknown> unknownOut;
    // Zero-initialized so that any string field LockFile leaves unset is still null at
    // destruction. Freeing a null BSTR with SysFreeString does nothing.
    FileLockInfo info = {};
    // Runs at the end of each loop pass, and also when an ASSERT leaves the test early. So arrays
    // and strings from one row never reach the next.
    ~Scratch()
    {
        // Destroys an array whether the row lambda made it (MakeTable5, Texts,
        // SafeArrayCreateVector) or the called method returned it through &array.
        if (array) SafeArrayDestroy(array);
        // The four lock fields are freed by hand because FileLockInfo is a plain struct with no
        // destructor of its own.
        SysFreeString(info.Path);
        SysFreeString(info.User);
        SysFreeString(info.Machine);
        SysFreeString(info.Message);
    }
};

// One table entry: which object to call, through which interface, how to call its slot, and the
// name the call must log.
struct Row {
    // Label streamed into every failure message so a failing row can be found.
    const char* what;
    // Picks the object out of the World. It returns a borrowed pointer, or null if SetUp stopped
    // before filling that field.
    IUnknown* (*object)(World&);
    // The interface queried before the call. Slot numbers count within this interface's method
    // table, not the object's first one.
    IID iid;
    // Makes the raw slot call. Scratch supplies the arguments and World supplies other objects,
    // such as the rack or a trigger, as arguments.
    std::function<void(IUnknown*, Scratch&, World&)> call;
    // Expected log name. It is matched against the start of the first log entry, up to and
    // including the opening parenthesis.
    const wchar_t* method;
};

// An empty one-dimensional BSTR array (zero elements, lower bound 0), used as input to the
// put_ProcessNames rows. The Scratch that stores it destroys it.
SAFEARRAY* Texts() { return SafeArrayCreateVector(VT_BSTR, 0, 0); }

// The member named by field becomes a capture-free lambda, so it fits the plain function pointer
// in Row. __uuidof turns the interface name into its IID. The call lambda travels in __VA_ARGS__
// because the commas in its parameter list would otherwise split it into several macro arguments.
// It is placed before method to match the member order of Row.
#define ROW(what, field, I, method, ...)                                                                     \
    {what, [](World& w) -> IUnknown* { return w.field.p; }, __uuidof(I), __VA_ARGS__, method}

// A property table of one row (the name "name") and five columns.
SAFEARRAY* MakeTable5()
{
    // SAFEARRAYBOUND is {element count, lower bound}. Here 5 elements from 0 by 1 element from 0
    // gives five cells in all.
    SAFEARRAYBOUND bounds[2] = {{5, 0}, {1, 0}};
    // The caller owns the result. The rows store it in Scratch::array, which destroys it after the
    // call.
    SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
    // Index {0,0} addresses the first cell. SafeArrayCreate zero-fills the data, so the other four
    // cells stay VT_EMPTY.
    LONG index[2] = {0, 0};
    CComVariant name(L"name");
    // SafeArrayPutElement stores its own copy of the variant, so the local CComVariant can clear
    // its string on return without affecting the cell.
    SafeArrayPutElement(table, index, &name);
    return table;
}

// The object as ITestObjectCore, without a reference of its own (the world holds it).
ITestObjectCore* CoreOf(IUnknown* object)
{
    // The query adds a reference, and CComQIPtr releases it on return. The pointer handed back is
    // kept alive only by the World's button field.
    CComQIPtr<ITestObjectCore> core(object);
    return core.p;
}

// Reads the given slot as a method that takes only the interface pointer and returns LONG, then
// calls it. Only the current test's slot 13 row uses it.
LONG CallSlotLong(IUnknown* object, int slot)
{
    using Method = LONG(STDMETHODCALLTYPE*)(IUnknown*);
    // A COM interface pointer points at a pointer to its method table, so one dereference yields
    // the table. Entries 0 to 2 are IUnknown's QueryInterface, AddRef and Release; slot 13 is
    // therefore the fourteenth entry.
    void** table = *reinterpret_cast<void***>(object);
    // The object itself is passed as the implicit this argument, as the COM calling convention
    // requires.
    return reinterpret_cast<Method>(table[slot])(object);
}

class SlotTest : public StandinTest {
protected:
    // Builds every object the rows need, in dependency order. Any failed ASSERT returns from SetUp
    // and leaves the remaining World fields null; the null check in the test loop then reports the
    // first row that depends on one of them.
    void SetUp() override
    {
        StandinTest::SetUp();
        // The rack must exist before the four FromRack lookups that follow.
        ASSERT_EQ(S_OK, script_->CreateRack(&w_.rack));
        // The message box the slot call shows is expected.
        Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
        // The four rack lookups use keys of different forms. Each must match the key the rack
        // holds, or FromRack gets nothing to return.
        w_.settings = FromRack<IUnknown>(w_.rack, L"TestOptions");
        w_.recorder = FromRack<IUnknown>(w_.rack, L"RecordMgr");
        w_.locator = FromRack<IUnknown>(w_.rack, L"RACK_FILE_LOCATOR");
        w_.replay = FromRack<IUnknown>(w_.rack, L"Replay Recovery");
        w_.pageHost = Create<IUnknown>(L"HostStandins.PageHost");
        CComPtr<IStandinTestObject> window, button;
        // The window "Login" gets a child button "OK". The button later becomes the test object
        // handed to put_TestObject.
        ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Login"), &window));
        ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button));
        // Assigning into the World's IUnknown pointers adds references, so the objects outlive the
        // local window and button pointers released at the end of SetUp.
        w_.window = window;
        w_.button = button;
        CComQIPtr<ITestObject> object(window.p);
        CComVariant id;
        // Reads the window's "objectid" property. Its punkVal becomes the identity object, and the
        // same object is also passed back in the IsSameObject row.
        ASSERT_EQ(S_OK, object->GetProperty(CComBSTR(L"objectid"), 0, 0, 0, &id));
        // The CComPtr assignment takes its own reference, so identity stays alive after id clears
        // at the end of SetUp.
        w_.identity = id.punkVal;
        // The object table is created through COM. The mode object and the plug-in manager are
        // then obtained from it rather than created directly.
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_HostObjectTable, nullptr, CLSCTX_ALL, IID_IUnknown,
                                         reinterpret_cast<void**>(&w_.table)));
        CComQIPtr<IHostObjectTable> table(w_.table.p);
        ASSERT_EQ(S_OK, table->GetModeObject(&w_.mode));
        // "VRPluginMgrObject" is the key the table is asked for. The result fills the plugin field
        // used by the plug-in rows.
        ASSERT_EQ(S_OK, table->GetObject(CComBSTR(L"VRPluginMgrObject"), &w_.plugin));
        CComPtr<IClassFactory> factory;
        // The application is made through its class factory with no outer object, giving a plain
        // IUnknown for the application rows.
        ASSERT_EQ(S_OK, CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                         reinterpret_cast<void**>(&factory)));
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&w_.application)));
        // The dialog, checker, repository, scenario and every trigger and action are created by
        // ProgID through Create. The rows then query each for the interface they test.
        w_.dialog = Create<IUnknown>(L"Orrin.VRCommonFileDialog");
        w_.checker = Create<IUnknown>(L"Orrin.RelativePathChecker");
        // The current test comes from the script, not from a ProgID. Its slot 13 is the one row
        // called through CallSlotLong.
        ASSERT_EQ(S_OK, script_->GetCurrentTest(&w_.currentTest));
        w_.repository = Create<IUnknown>(L"Orrin.RecoveryRepository");
        w_.scenario = Create<IUnknown>(L"Orrin.ReplayRecoveryScenario");
        w_.popUp = Create<IUnknown>(L"Orrin.PopUpRecoveryTrigger");
        w_.objectState = Create<IUnknown>(L"Orrin.ObjectStateRecoveryTrigger");
        w_.error = Create<IUnknown>(L"Orrin.ErrorRecoveryTrigger");
        w_.crash = Create<IUnknown>(L"Orrin.CrashRecoveryTrigger");
        w_.accessor = Create<IUnknown>(L"Orrin.ObjectAccessorRecoveryAction");
        w_.function = Create<IUnknown>(L"Orrin.FunctionCallRecoveryAction");
        w_.process = Create<IUnknown>(L"Orrin.ProcessControlRecoveryAction");
        w_.keyboard = Create<IUnknown>(L"Orrin.KeyBoardSimulatorRecoveryAction");
    }
    // Kept for the whole test so the raw pointers in the rows stay valid while each row runs.
    World w_;
};

// One test walks every row, so a single run reports the first object whose slot layout has moved.
TEST_F(SlotTest, EveryCalledMethodSitsInItsSlot)
{
    using S = Scratch;
    using W = World;
    // The same object and slot number can lead to different methods through different interfaces.
    // For example, window slot 20 is GetProperty on ITestObject but GetAllPropertyNames on
    // ITestObjectProperties, and locator slot 12 is LocateFile on IFileLocator but LocatePath on
    // IFileLocatorResolve. Rows that pass an input array create it inside the lambda and store it
    // in Scratch so it is destroyed after the call. Typed nullptrs and L-suffixed literals fix
    // each argument's type and width.
    const Row rows[] = {
        ROW("rack GetObject", rack, IObjectRack, L"Rack.GetObject",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str, &s.iid, &s.unknownOut); }),
        ROW("settings GetItem", settings, ITestOptions, L"TestOptions.GetItem",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 8, &s.name, &s.out); }),
        ROW("settings HasSection", settings, ITestOptions, L"TestOptions.HasSection",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 12, &s.name, &s.flag); }),
        ROW("settings AddSection", settings, ITestOptions, L"TestOptions.AddSection",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 21, s.text.m_str, 0L); }),
        ROW("settings AddValue", settings, ITestOptions, L"TestOptions.AddValue",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 22, &s.name, &s.value, 3L, 0L, 0L, 0L); }),
        ROW("settings GetValue", settings, ITestOptions, L"TestOptions.GetValue",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 30, s.empty.m_str, s.text.m_str, &s.out, 0L, 0L); }),
        ROW("settings SetValue", settings, ITestOptions, L"TestOptions.SetValue",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 31, s.empty.m_str, s.text.m_str, &s.value, 0L, 1L, 0L, 3L, 0L); }),
        ROW("settings GetRegistryPath", settings, ITestOptions, L"TestOptions.GetRegistryPath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 46, &s.bstrOut); }),
        ROW("page host read-only", pageHost, IPageHost, L"PageHost.GetPageReadOnly",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.flag); }),
        ROW("sheet read-only", pageHost, IReadOnlyState, L"PageHost.GetReadOnly",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.flag); }),
        ROW("recorder Resume", recorder, IRecordManager, L"Recorder.Resume", [](IUnknown* p, S&, W&) { CallSlot(p, 3); }),
        ROW("recorder Suspend", recorder, IRecordManager, L"Recorder.Suspend", [](IUnknown* p, S&, W&) { CallSlot(p, 4); }),
        ROW("recorder IsActive", recorder, IRecordManager, L"Recorder.IsActive",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.number); }),
        ROW("recorder PickObject", recorder, IRecordManagerObjects, L"Recorder.PickObject",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 8, &s.array, 0L, 0L, 0L); }),
        ROW("recorder GetObjectsAtPoint", recorder, IRecordManagerPicking, L"Recorder.GetObjectsAtPoint",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 7, &s.array, 10L, 20L); }),
        ROW("object GetDescriptionNames", window, ITestObject, L"TestObject.GetDescriptionNames",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.array, 0x410L); }),
        ROW("object FillDescriptionTable", window, ITestObject, L"TestObject.FillDescriptionTable",
            [](IUnknown* p, S& s, W&) { s.array = MakeTable5(); CallSlot(p, 5, s.array); }),
        ROW("object FillPropertyTable", window, ITestObject, L"TestObject.FillPropertyTable",
            [](IUnknown* p, S& s, W&) { s.array = MakeTable5(); CallSlot(p, 7, s.array); }),
        ROW("object SetPropertyFlags", window, ITestObject, L"TestObject.SetPropertyFlags",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 14, s.text.m_str, 0x50L); }),
        ROW("object GetPropertyFlags", window, ITestObject, L"TestObject.GetPropertyFlags",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 15, s.text.m_str, &s.number); }),
        ROW("object property by name", window, ITestObject, L"TestObject.GetProperty",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 20, s.text.m_str, 0L, 0L, 0L, &s.out); }),
        ROW("object SetDescriptionProperty", window, ITestObject, L"TestObject.SetDescriptionProperty",
            [](IUnknown* p, S& s, W&) {
                // The null casts give the two pointer arguments definite pointer types instead of
                // a bare nullptr. The last argument is the VARIANT itself, taken from value's
                // VARIANT base, rather than a pointer to it.
                CallSlot(p, 23, s.text.m_str, static_cast<long*>(nullptr), static_cast<VARIANT*>(nullptr), &s.number,
                         *static_cast<VARIANT*>(&s.value));
            }),
        ROW("object core method 5", window, ITestObjectCore, L"TestObject.Initialize",
            [](IUnknown* p, S&, W&) { CallSlot(p, 5); }),
        ROW("object GetAllPropertyNames", window, ITestObjectProperties, L"TestObject.GetAllPropertyNames",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 20, &s.array, 1L); }),
        ROW("window GetButtons", window, ITestObjectButtons, L"TestObject.GetButtons",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, &s.array); }),
        ROW("window GetText", window, ITestObjectButtons, L"TestObject.GetText",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.bstrOut); }),
        ROW("identity IsSameObject", identity, ITestObjectId, L"TestObjectId.IsSameObject",
            [](IUnknown* p, S&, W& w) { CallSlot(p, 13, w.identity.p); }),
        ROW("locator LocateFile", locator, IFileLocator, L"FileLocator.LocateFile",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 12, s.text.m_str, 5L, &s.bstrOut, 0L); }),
        ROW("locator ReportFileWritten", locator, IFileLocator, L"FileLocator.ReportFileWritten",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 18, s.text.m_str); }),
        ROW("locator resolve method 12", locator, IFileLocatorResolve, L"FileLocator.LocatePath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 12, s.text.m_str, 4L, &s.bstrOut, &s.bstrOut2); }),
        ROW("locator method 23", locator, IFileLocator3, L"FileLocator.LocateFullPath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 23, s.text.m_str, 5L, &s.bstrOut, &s.bstrOut2); }),
        ROW("replay LoadScenario", replay, IReplayRecovery, L"ReplayRecovery.LoadScenario",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str, s.text.m_str, &s.unknownOut); }),
        ROW("table GetObject", table, IHostObjectTable, L"HostObjectTable.GetObject",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str, &s.unknownOut); }),
        ROW("table GetModeObject", table, IHostObjectTable, L"HostObjectTable.GetModeObject",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.unknownOut); }),
        ROW("table GetMode", table, IHostMode, L"HostObjectTable.GetMode",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, &s.number); }),
        ROW("table GetServerConnection", table, IHostServerLink, L"HostObjectTable.GetServerConnection",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 14, &s.unknownOut); }),
        ROW("table GetFileLockService", table, IHostServerLink, L"HostObjectTable.GetFileLockService",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 15, &s.unknownOut); }),
        ROW("mode edit state", mode, IHostEditState, L"ModeObject.GetEditState",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, &s.number); }),
        ROW("mode item method 4", mode, ITestOptionItem, L"ModeObject.MarkChanged", [](IUnknown* p, S&, W&) { CallSlot(p, 4); }),
        ROW("mode item method 11", mode, ITestOptionItem, L"ModeObject.Reload", [](IUnknown* p, S&, W&) { CallSlot(p, 11); }),
        ROW("mode GetRack", mode, IObjectRackClient, L"ModeObject.GetRack",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.unknownOut); }),
        ROW("plug-in ResolvePath", plugin, IPluginManager, L"PluginManager.ResolvePath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str, &s.bstrOut); }),
        ROW("plug-in ReportFileWritten", plugin, IPluginManager, L"PluginManager.ReportFileWritten",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 10, s.text.m_str); }),
        ROW("plug-in CanUseRelativePath", plugin, IPluginManager, L"PluginManager.CanUseRelativePath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 14, s.text.m_str); }),
        ROW("plug-in IsRelativeToTest", plugin, IPluginManager, L"PluginManager.IsRelativeToTest",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 15, s.text.m_str); }),
        ROW("plug-in ResolveFullPath", plugin, IPathResolver, L"PluginManager.ResolveFullPath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 19, s.text.m_str, 0L, &s.bstrOut); }),
        ROW("plug-in LockFile", plugin, IRepositoryFileLock, L"PluginManager.LockFile",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, s.text.m_str, 6L, &s.info); }),
        ROW("plug-in UnlockFile", plugin, IRepositoryFileLock, L"PluginManager.UnlockFile",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str); }),
        ROW("plug-in GetCheckedOutUser", plugin, IRepositoryCheckoutInfo, L"PluginManager.GetCheckedOutUser",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str, &s.bstrOut); }),
        ROW("application GetProperty", application, IHostApplication, L"HostApplication.GetProperty",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 9, s.text.m_str, &s.out); }),
        ROW("application ShowMessageBox", application, IHostApplication, L"HostApplication.ShowMessageBox",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 10, 0L, s.text.m_str, 0L, 0L, -1L, s.empty.m_str, &s.result); }),
        ROW("file dialog Initialize", dialog, ICommonFileDialog, L"FileDialog.Initialize",
            [](IUnknown* p, S&, W&) { CallSlot(p, 3, 1L, 1L); }),
        ROW("file dialog DoModal", dialog, ICommonFileDialog, L"FileDialog.DoModal", [](IUnknown* p, S&, W&) { CallSlot(p, 4); }),
        ROW("file dialog GetPath", dialog, ICommonFileDialog, L"FileDialog.GetPath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.bstrOut); }),
        ROW("file dialog GetProperty", dialog, ICommonFileDialog, L"FileDialog.GetProperty",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str, &s.out); }),
        ROW("file dialog SetProperty", dialog, ICommonFileDialog, L"FileDialog.SetProperty",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 7, s.text.m_str, *static_cast<VARIANT*>(&s.value)); }),
        ROW("checker MakeRelativePath", checker, IRelativePathChecker, L"RelativePathChecker.MakeRelativePath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, s.text.m_str, &s.bstrOut); }),
        ROW("current test method 13", currentTest, ICurrentTest, L"CurrentTest.GetStatus",
            [](IUnknown* p, S&, W&) { CallSlotLong(p, 13); }),
        ROW("repository GetRack", repository, IObjectRackClient, L"RecoveryRepository.GetRack",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.unknownOut); }),
        ROW("repository SetRack", repository, IObjectRackClient, L"RecoveryRepository.SetRack",
            [](IUnknown* p, S&, W& w) { CallSlot(p, 4, w.rack.p); }),
        ROW("repository GetFilePath", repository, IRecoveryRepository, L"RecoveryRepository.GetFilePath",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.bstrOut); }),
        ROW("repository GetScenarioNames", repository, IRecoveryRepository, L"RecoveryRepository.GetScenarioNames",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, &s.array); }),
        ROW("repository GetScenario", repository, IRecoveryRepository, L"RecoveryRepository.GetScenario",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, s.text.m_str, &s.unknownOut); }),
        ROW("repository Open", repository, IRecoveryRepository, L"RecoveryRepository.Open",
            [](IUnknown* p, S&, W&) { CallSlot(p, 6, static_cast<BSTR>(nullptr), 0L); }),
        ROW("repository Save", repository, IRecoveryRepository, L"RecoveryRepository.Save",
            [](IUnknown* p, S&, W&) { CallSlot(p, 7, static_cast<BSTR>(nullptr), 0L); }),
        ROW("repository ScenarioExists", repository, IRecoveryRepository, L"RecoveryRepository.ScenarioExists",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 8, s.text.m_str, &s.number); }),
        ROW("repository AddScenario", repository, IRecoveryRepository, L"RecoveryRepository.AddScenario",
            [](IUnknown* p, S& s, W& w) { CallSlot(p, 9, w.scenario.p, s.text.m_str, 0L); }),
        ROW("repository RemoveScenario", repository, IRecoveryRepository, L"RecoveryRepository.RemoveScenario",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 10, s.text.m_str); }),
        ROW("repository OpenVersion", repository, IRecoveryRepository, L"RecoveryRepository.OpenVersion",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 11, s.text.m_str, static_cast<BSTR>(nullptr), 0L, 1L); }),
        ROW("scenario get option", scenario, IRecoveryScenario, L"Scenario.get_PostRecoveryOption",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("scenario put option", scenario, IRecoveryScenario, L"Scenario.put_PostRecoveryOption",
            [](IUnknown* p, S&, W&) { CallSlot(p, 4, 2L); }),
        ROW("scenario get trigger", scenario, IRecoveryScenario, L"Scenario.get_Trigger",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.unknownOut); }),
        ROW("scenario put trigger", scenario, IRecoveryScenario, L"Scenario.put_Trigger",
            [](IUnknown* p, S&, W& w) { CallSlot(p, 6, w.popUp.p); }),
        ROW("scenario get operations", scenario, IRecoveryScenario, L"Scenario.get_Operations",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 7, &s.array); }),
        ROW("scenario put operations", scenario, IRecoveryScenario, L"Scenario.put_Operations",
            [](IUnknown* p, S& s, W&) { s.array = SafeArrayCreateVector(VT_UNKNOWN, 0, 0); CallSlot(p, 8, s.array); }),
        ROW("scenario get description", scenario, IRecoveryScenario, L"Scenario.get_Description",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 9, &s.bstrOut); }),
        ROW("scenario put description", scenario, IRecoveryScenario, L"Scenario.put_Description",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 10, s.text.m_str); }),
        ROW("pop-up GetType", popUp, IRecoveryTrigger, L"PopUpTrigger.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("pop-up get title", popUp, IPopUpRecoveryTrigger, L"PopUpTrigger.get_WindowTitle",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.bstrOut, &s.number); }),
        ROW("pop-up put title", popUp, IPopUpRecoveryTrigger, L"PopUpTrigger.put_WindowTitle",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str, 1L); }),
        ROW("pop-up get text", popUp, IPopUpRecoveryTrigger, L"PopUpTrigger.get_WindowText",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.bstrOut, &s.number); }),
        ROW("pop-up put text", popUp, IPopUpRecoveryTrigger, L"PopUpTrigger.put_WindowText",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str, 0L); }),
        ROW("pop-up method 8", popUp, IPopUpRecoveryTrigger, L"PopUpTrigger.put_MatchOptions",
            [](IUnknown* p, S&, W&) { CallSlot(p, 8, 0L); }),
        ROW("object state GetType", objectState, IRecoveryTrigger, L"ObjectStateTrigger.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("object state get object", objectState, IObjectStateRecoveryTrigger, L"ObjectStateTrigger.get_TestObject",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.unknownOut); }),
        ROW("object state put object", objectState, IObjectStateRecoveryTrigger, L"ObjectStateTrigger.put_TestObject",
            [](IUnknown* p, S&, W& w) { CallSlot(p, 4, CoreOf(w.button)); }),
        ROW("object state method 6", objectState, IObjectStateRecoveryTrigger, L"ObjectStateTrigger.put_MatchOptions",
            [](IUnknown* p, S&, W&) { CallSlot(p, 6, 0L); }),
        ROW("object state SetRack", objectState, IObjectRackClient, L"ObjectStateTrigger.SetRack",
            [](IUnknown* p, S&, W& w) { CallSlot(p, 4, w.rack.p); }),
        ROW("error GetType", error, IRecoveryTrigger, L"ErrorTrigger.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("error get code", error, IErrorRecoveryTrigger, L"ErrorTrigger.get_ErrorCode",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("error put code", error, IErrorRecoveryTrigger, L"ErrorTrigger.put_ErrorCode",
            [](IUnknown* p, S&, W&) { CallSlot(p, 4, static_cast<long>(0x80040202)); }),
        ROW("crash GetType", crash, IRecoveryTrigger, L"CrashTrigger.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("crash get names", crash, ICrashRecoveryTrigger, L"CrashTrigger.get_ProcessNames",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.array); }),
        ROW("crash put names", crash, ICrashRecoveryTrigger, L"CrashTrigger.put_ProcessNames",
            [](IUnknown* p, S& s, W&) { s.array = Texts(); CallSlot(p, 6, s.array); }),
        ROW("accessor GetType", accessor, IRecoveryAction, L"ObjectAccessorAction.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("accessor target kind", accessor, IObjectAccessorRecoveryAction, L"ObjectAccessorAction.put_TargetKind",
            [](IUnknown* p, S&, W&) { CallSlot(p, 4, 2L); }),
        ROW("accessor method name", accessor, IObjectAccessorRecoveryAction, L"ObjectAccessorAction.put_MethodName",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str); }),
        ROW("accessor get arguments", accessor, IObjectAccessorRecoveryAction, L"ObjectAccessorAction.get_Arguments",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 7, &s.array); }),
        ROW("accessor put arguments", accessor, IObjectAccessorRecoveryAction, L"ObjectAccessorAction.put_Arguments",
            [](IUnknown* p, S& s, W&) { s.array = SafeArrayCreateVector(VT_VARIANT, 0, 0); CallSlot(p, 8, s.array); }),
        ROW("function GetType", function, IRecoveryAction, L"FunctionCallAction.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("function get name", function, IFunctionCallRecoveryAction, L"FunctionCallAction.get_FunctionName",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.bstrOut); }),
        ROW("function put name", function, IFunctionCallRecoveryAction, L"FunctionCallAction.put_FunctionName",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 4, s.text.m_str); }),
        ROW("function get library", function, IFunctionCallRecoveryAction, L"FunctionCallAction.get_Library",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 5, &s.bstrOut); }),
        ROW("function put library", function, IFunctionCallRecoveryAction, L"FunctionCallAction.put_Library",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 6, s.text.m_str); }),
        ROW("function prototype kind", function, IFunctionCallRecoveryAction, L"FunctionCallAction.put_PrototypeKind",
            [](IUnknown* p, S&, W&) { CallSlot(p, 8, 1L); }),
        ROW("process GetType", process, IRecoveryAction, L"ProcessControlAction.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("process get names", process, IProcessControlRecoveryAction, L"ProcessControlAction.get_ProcessNames",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.array); }),
        ROW("process put names", process, IProcessControlRecoveryAction, L"ProcessControlAction.put_ProcessNames",
            [](IUnknown* p, S& s, W&) { s.array = Texts(); CallSlot(p, 4, s.array); }),
        ROW("keyboard GetType", keyboard, IRecoveryAction, L"KeyboardAction.GetType",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.number); }),
        ROW("keyboard get events", keyboard, IKeyboardSimulatorRecoveryAction, L"KeyboardAction.get_KeyEvents",
            [](IUnknown* p, S& s, W&) { CallSlot(p, 3, &s.array); }),
        ROW("keyboard put events", keyboard, IKeyboardSimulatorRecoveryAction, L"KeyboardAction.put_KeyEvents",
            [](IUnknown* p, S& s, W&) { s.array = SafeArrayCreateVector(VT_UI4, 0, 0); CallSlot(p, 4, s.array); }),
    };
    // Each row is checked on its own: look up the object, query the interface, clear the log, make
    // the call, then read the first log entry.
    for (const Row& row : rows) {
        IUnknown* object = row.object(w_);
        // A null here means SetUp stopped before filling this row's field.
        ASSERT_NE(nullptr, object) << row.what;
        CComPtr<IUnknown> typed;
        // The call must go through this interface's own table pointer. On an object with several
        // interfaces, a slot number counted from the IUnknown pointer would land in a different
        // table.
        ASSERT_EQ(S_OK, object->QueryInterface(row.iid, reinterpret_cast<void**>(&typed))) << row.what;
        // Clearing first ensures the first entry comes from this row's call, not from SetUp or an
        // earlier row.
        ASSERT_EQ(S_OK, script_->ClearCallLog());
        // A fresh Scratch per row means out-parameters start empty and nothing from the previous
        // row leaks in.
        Scratch scratch;
        row.call(typed, scratch, w_);
        std::vector<std::wstring> log = Log();
        // An empty log means the call reached no method that records itself, so the row fails with
        // that message.
        ASSERT_FALSE(log.empty()) << row.what << ": no call arrived";
        // Adding "(" stops one name from matching a longer name that starts with it. For example,
        // "Recorder.IsActive(" is 18 characters and fails against an entry for any other method
        // whose name begins "Recorder.IsActive".
        std::wstring expected = std::wstring(row.method) + L"(";
        // Only the start of the first entry is compared, so arguments and later entries are
        // ignored. EXPECT lets the loop go on and report every moved slot in one run.
        EXPECT_EQ(0u, log[0].compare(0, expected.size(), expected)) << row.what << ": arrived as " << Narrow(log[0]);
    }
}

} // namespace
