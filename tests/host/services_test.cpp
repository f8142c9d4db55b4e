// The host services: locks and check-outs, paths, the recorder and test objects, the host application, the
// file dialog, the host object table, the page host and the host framework library.
#include "HostTestSupport.h"
#include "RuvApplication.h"
#include <shlwapi.h>

using namespace hosttest;

namespace {

// Each test starts with the host object table and the plugin manager object looked up in it by
// name. The lock, check-out and path interfaces are queried from that plugin object.
class ServicesTest : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        ASSERT_EQ(S_OK, table_.CoCreateInstance(CLSID_HostObjectTable, nullptr, CLSCTX_ALL));
        CComPtr<IUnknown> plugin;
        // The name must match exactly; a lower-case spelling is refused with E_INVALIDARG, as the
        // host table test checks.
        ASSERT_EQ(S_OK, table_->GetObject(CComBSTR(L"VRPluginMgrObject"), &plugin));
        plugin_ = plugin;
        ASSERT_TRUE(plugin_);
    }
    // Sets the user name the host reports for the following calls, which decides who owns or holds
    // a lock.
    void User(const wchar_t* name) { Answer(L"Host.UserName", CComVariant(name)); }
    CComPtr<IHostObjectTable> table_;
    CComQIPtr<IPluginManager> plugin_;
    TempFolder folder_;
};

// FileLockInfo whose four strings are freed on scope exit. FileLockInfo{} starts them null and
// SysFreeString ignores null, so a call that fills nothing needs no special case.
struct FreedInfo : FileLockInfo {
    FreedInfo() : FileLockInfo{} {}
    ~FreedInfo()
    {
        SysFreeString(Path);
        SysFreeString(User);
        SysFreeString(Machine);
        SysFreeString(Message);
    }
};

TEST_F(ServicesTest, ALockTakenIsRefusedToAnotherUserUntilReleased)
{
    CComQIPtr<IRepositoryFileLock> locks(plugin_.p);
    ASSERT_TRUE(locks);
    const wchar_t* marked = L"[PX];;Tests\\Scenarios.wkz";
    const wchar_t* shown = L"[Lumbra] Tests\\Scenarios.wkz"; // the same file in its display form
    enum Op { Lock, Unlock };
    struct Step {
        const wchar_t* user;
        Op op;
        const wchar_t* path;
        HRESULT expected;
        const wchar_t* owner; // after the step; null: nobody
    } steps[] = {
        {L"tester", Lock, marked, S_OK, L"tester"},
        {L"tester", Lock, shown, S_OK, L"tester"}, // the holder may lock again
        {L"bob", Lock, shown, STG_E_LOCKVIOLATION, L"tester"},
        {L"bob", Unlock, marked, STG_E_LOCKVIOLATION, L"tester"},
        {L"tester", Unlock, shown, S_OK, nullptr},
        {L"tester", Unlock, marked, S_FALSE, nullptr},
        {L"bob", Lock, marked, S_OK, L"bob"},
        {L"tester", Lock, marked, STG_E_LOCKVIOLATION, L"bob"},
    };
    // Trace: the holder may lock again through the display form. Another user's lock or unlock
    // gives STG_E_LOCKVIOLATION, and the holder keeps the lock. The holder's unlock frees it, and
    // a second unlock gives S_FALSE because nothing is held. Then the other user can lock and the
    // first is refused. The owner is read back through the marked form each time, showing both
    // forms reach one lock.
    for (const Step& s : steps) {
        User(s.user);
        FreedInfo info;
        // The value 6 is passed through as the lock kind and echoed back in LockKind.
        HRESULT hr = s.op == Lock ? locks->LockFile(CComBSTR(s.path), 6, &info) : locks->UnlockFile(CComBSTR(s.path));
        EXPECT_EQ(s.expected, hr) << Narrow(s.user) << " " << Narrow(s.path);
        if (s.op == Lock) {
            // On a refusal the reported owner is the holder, not the caller.
            EXPECT_STREQ(s.owner, info.User);
            EXPECT_EQ(6, info.LockKind);
            // A refusal explains itself in the fifth field, naming the holder.
            if (hr == STG_E_LOCKVIOLATION) {
                ASSERT_NE(nullptr, info.Message);
                EXPECT_NE(nullptr, wcsstr(info.Message, s.owner));
            } else {
                // A granted lock carries no message.
                EXPECT_EQ(nullptr, info.Message);
            }
        }
        CComBSTR owner;
        script_->GetLockOwner(CComBSTR(marked), &owner);
        EXPECT_STREQ(s.owner, owner.m_str) << Narrow(s.user);
    }
    // A lock another user holds, set up by the test.
    User(L"tester");
    // A lock set directly by the test is treated like one taken through LockFile.
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(L"[PX];;Other.wkz"), CComBSTR(L"carol")));
    FreedInfo info;
    EXPECT_EQ(STG_E_LOCKVIOLATION, locks->LockFile(CComBSTR(L"[PX];;Other.wkz"), 6, &info));
    EXPECT_STREQ(L"carol", info.User);
}

TEST_F(ServicesTest, CheckedOutUserIsReportedOnlyForAnotherUser)
{
    CComQIPtr<IRepositoryCheckoutInfo> checkout(plugin_.p);
    ASSERT_TRUE(checkout);
    const wchar_t* path = L"[PX];;Tests\\Scenarios.wkz";
    struct Case {
        const wchar_t* holder;
        HRESULT expected;
        const wchar_t* user;
    } cases[] = {{L"bob", S_OK, L"bob"}, {L"tester", S_FALSE, L"tester"}, {nullptr, S_FALSE, nullptr}};
    // The holder is set through the marked form and read through the displayed one. Another user
    // gives S_OK and the name, the caller's own check-out gives S_FALSE but still the name, and no
    // holder gives S_FALSE with a null string.
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, script_->SetCheckedOutUser(CComBSTR(path), CComBSTR(c.holder)));
        CComBSTR user;
        EXPECT_EQ(c.expected, checkout->GetCheckedOutUser(CComBSTR(L"[Lumbra] Tests\\Scenarios.wkz"), &user));
        EXPECT_STREQ(c.user, user.m_str);
    }
}

TEST_F(ServicesTest, PathsResolveBetweenMarkedDisplayedAndLocalForms)
{
    // The root and test folder answers anchor the marked and relative forms inside the temporary
    // folder.
    Answer(L"Repository.Root", CComVariant(folder_.Path().c_str()));
    Answer(L"Test.Folder", CComVariant(folder_.File(L"Test").c_str()));
    CreateDirectoryW(folder_.File(L"Test").c_str(), nullptr);
    CreateDirectoryW(folder_.File(L"Resources").c_str(), nullptr);
    // Empty files are created so the locator has something to find; missing.vbs is never created.
    HANDLE h = CreateFileW(folder_.File(L"Resources\\lib.vbs").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    h = CreateFileW(folder_.File(L"Test\\local.vbs").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    CComQIPtr<IPathResolver> resolver(plugin_.p);
    CComPtr<IRelativePathChecker> checker = Create<IRelativePathChecker>(L"Orrin.RelativePathChecker");
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    CComPtr<IFileLocator> locator = FromRack<IFileLocator>(rack, L"RACK_FILE_LOCATOR");
    CComQIPtr<IFileLocator3> libraries(locator.p);
    ASSERT_TRUE(resolver && checker && locator && libraries);
    // Each row gives one input and the answer of every service. The marked resource form and its
    // display form map onto each other. A bare name resolves against the test folder and is the
    // only input counted as relative to the test. A full path inside the test folder is shortened
    // to the bare name, while a full path elsewhere stays full.
    struct Case {
        std::wstring path;
        std::wstring shown;    // ResolvePath
        std::wstring marked;   // ResolveFullPath
        std::wstring relative; // MakeRelativePath
        long canBeRelative, relativeToTest;
        std::wstring local;    // what the locator finds; empty: nothing
    } cases[] = {
        {L"[LH-RESOURCE];;lib.vbs", L"[Lumbra\\Resources] lib.vbs", L"[LH-RESOURCE];;lib.vbs", L"[LH-RESOURCE];;lib.vbs", 0, 0,
         folder_.File(L"Resources\\lib.vbs")},
        {L"[Lumbra\\Resources] lib.vbs", L"[Lumbra\\Resources] lib.vbs", L"[LH-RESOURCE];;lib.vbs",
         L"[Lumbra\\Resources] lib.vbs", 0, 0, folder_.File(L"Resources\\lib.vbs")},
        {L"[PX];;missing.vbs", L"[Lumbra] missing.vbs", L"[PX];;missing.vbs", L"[PX];;missing.vbs", 0, 0, L""},
        {L"local.vbs", folder_.File(L"Test\\local.vbs"), folder_.File(L"Test\\local.vbs"), L"local.vbs", 1, 1,
         folder_.File(L"Test\\local.vbs")},
        {folder_.File(L"Test\\local.vbs"), folder_.File(L"Test\\local.vbs"), folder_.File(L"Test\\local.vbs"), L"local.vbs",
         1, 0, folder_.File(L"Test\\local.vbs")},
        {folder_.File(L"Resources\\lib.vbs"), folder_.File(L"Resources\\lib.vbs"), folder_.File(L"Resources\\lib.vbs"),
         folder_.File(L"Resources\\lib.vbs"), 1, 0, folder_.File(L"Resources\\lib.vbs")},
    };
    for (const Case& c : cases) {
        CComBSTR path(c.path.c_str()), shown, marked, relative, found, shown2, full;
        EXPECT_EQ(S_OK, plugin_->ResolvePath(path, &shown));
        EXPECT_STREQ(c.shown.c_str(), shown) << Narrow(c.path);
        EXPECT_EQ(S_OK, resolver->ResolveFullPath(path, 0, &marked));
        EXPECT_STREQ(c.marked.c_str(), marked) << Narrow(c.path);
        EXPECT_EQ(S_OK, checker->MakeRelativePath(path, &relative));
        EXPECT_STREQ(c.relative.c_str(), relative) << Narrow(c.path);
        EXPECT_EQ(c.canBeRelative, plugin_->CanUseRelativePath(path)) << Narrow(c.path);
        EXPECT_EQ(c.relativeToTest, plugin_->IsRelativeToTest(path)) << Narrow(c.path);
        // The locator gives S_FALSE and a null string when nothing is found, and otherwise S_OK
        // with the full local path; LocateFullPath must agree with it.
        EXPECT_EQ(c.local.empty() ? S_FALSE : S_OK, locator->LocateFile(path, 5, &found, 0)) << Narrow(c.path);
        EXPECT_STREQ(c.local.empty() ? nullptr : c.local.c_str(), found.m_str) << Narrow(c.path);
        EXPECT_EQ(c.local.empty() ? S_FALSE : S_OK, libraries->LocateFullPath(path, 5, &shown2, &full));
        EXPECT_STREQ(c.local.empty() ? nullptr : c.local.c_str(), full.m_str) << Narrow(c.path);
    }
    // A test may overrule the relative-path answers.
    Answer(L"PluginManager.CanUseRelativePath", CComVariant(0L));
    EXPECT_EQ(0, plugin_->CanUseRelativePath(CComBSTR(L"local.vbs")));
    // The injected failure shows as an answer of 0 rather than as an error.
    Fail(L"PluginManager.IsRelativeToTest", E_FAIL, 1);
    EXPECT_EQ(0, plugin_->IsRelativeToTest(CComBSTR(L"local.vbs")));
}

TEST_F(ServicesTest, RecorderPausesAndReportsThePickedHierarchy)
{
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    CComPtr<IRecordManager> recorder = FromRack<IRecordManager>(rack, L"RecordMgr");
    CComQIPtr<IRecordManagerObjects> objects(recorder.p);
    CComQIPtr<IRecordManagerPicking> picking(recorder.p);
    ASSERT_TRUE(recorder && objects && picking);
    // Trace of IsActive: it is 1 only while recording is on and the recorder is not suspended.
    // Suspend drops it to 0, and it stays 0 while recording continues. Resume brings it back, but
    // a Resume while not recording still gives 0.
    struct Step {
        long recording; // answer "Recorder.Active"
        int action;     // 0 none, 1 Suspend, 2 Resume
        long active;
    } steps[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 0, 0}, {1, 2, 1}, {0, 2, 0}};
    for (const Step& s : steps) {
        Answer(L"Recorder.Active", CComVariant(s.recording));
        if (s.action == 1) {
            EXPECT_EQ(S_OK, recorder->Suspend());
        }
        if (s.action == 2) {
            EXPECT_EQ(S_OK, recorder->Resume());
        }
        long active = -1;
        EXPECT_EQ(S_OK, recorder->IsActive(&active));
        EXPECT_EQ(s.active, active);
    }

    SAFEARRAY* array = nullptr;
    // With nothing picked the call gives S_FALSE and no array.
    EXPECT_EQ(S_FALSE, objects->PickObject(&array, 0, 0, 0)); // nothing picked
    EXPECT_EQ(nullptr, array);
    CComPtr<IStandinTestObject> window, pane, button;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Main"), &window));
    ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Pane"), CComBSTR(L"Tools"), &pane));
    ASSERT_EQ(S_OK, pane->AddChild(CComBSTR(L"Button"), CComBSTR(L"Save"), &button));
    // The button sits inside the pane inside the window, so a pick must report it and both
    // ancestors.
    ASSERT_EQ(S_OK, script_->SetPickedObject(button));
    // PickObject and GetObjectsAtPoint must return the same shape: two dimensions, one column, and
    // one row per level. The picked object comes first, then each parent up to the window.
    for (int way = 0; way < 2; ++way) {
        array = nullptr;
        ASSERT_EQ(S_OK, way == 0 ? objects->PickObject(&array, 0, 0, 0) : picking->GetObjectsAtPoint(&array, 5, 7));
        ASSERT_NE(nullptr, array);
        ASSERT_EQ(2u, SafeArrayGetDim(array));
        LONG columns = -1, rows = -1;
        SafeArrayGetUBound(array, 1, &columns);
        SafeArrayGetUBound(array, 2, &rows);
        EXPECT_EQ(0, columns);
        ASSERT_EQ(2, rows);
        const wchar_t* expected[] = {L"Window:Main/Pane:Tools/Button:Save", L"Window:Main/Pane:Tools", L"Window:Main"};
        for (LONG row = 0; row <= rows; ++row) {
            LONG index[2] = {0, row};
            CComVariant cell;
            ASSERT_EQ(S_OK, SafeArrayGetElement(array, index, &cell));
            ASSERT_EQ(VT_DISPATCH, cell.vt);
            CComQIPtr<IStandinTestObject> level(cell.pdispVal);
            CComBSTR path;
            ASSERT_TRUE(level && SUCCEEDED(level->GetPath(&path)));
            EXPECT_STREQ(expected[row], path);
        }
        SafeArrayDestroy(array);
    }
    EXPECT_FALSE(Calls(L"Recorder.GetObjectsAtPoint").empty());
    // The point passed in is recorded in the call log.
    EXPECT_EQ(L"Recorder.GetObjectsAtPoint(5, 7)", Calls(L"Recorder.GetObjectsAtPoint")[0]);
    Answer(L"Recorder.PickResult", CComVariant(static_cast<long>(E_ABORT)));
    array = nullptr;
    // A scripted pick result comes back as the return code, and no array is handed out.
    EXPECT_EQ(E_ABORT, objects->PickObject(&array, 0, 0, 0));
    EXPECT_EQ(nullptr, array);
}

TEST_F(ServicesTest, TestObjectsDescribeThemselvesAndKnowTheirIdentity)
{
    CComPtr<IStandinTestObject> window, ok, cancel, label;
    // A dialog with two buttons and a static label between them; only the dialog answers the
    // buttons interface.
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Save changes"), &window));
    ASSERT_EQ(S_OK, window->SetText(CComBSTR(L"Save the file?\nIt was changed.")));
    ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &ok));
    ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Static"), CComBSTR(L"Prompt"), &label));
    ASSERT_EQ(S_OK, window->AddChild(CComBSTR(L"Button"), CComBSTR(L"Cancel"), &cancel));
    ASSERT_EQ(S_OK, cancel->SetText(CComBSTR(L"&Cancel")));

    CComQIPtr<ITestObjectButtons> buttons(window.p);
    ASSERT_TRUE(buttons);
    CComQIPtr<ITestObjectButtons> notAWindow(ok.p);
    EXPECT_FALSE(notAWindow);
    CComBSTR text;
    ASSERT_EQ(S_OK, buttons->GetText(&text));
    EXPECT_STREQ(L"Save the file?\nIt was changed.", text);
    SAFEARRAY* list = nullptr;
    // The list has a label column and an object column, with one row per Button child in the order
    // added; the Static child is skipped. A button's label is its text when set, so Cancel reports
    // &Cancel while OK reports its name.
    ASSERT_EQ(S_OK, buttons->GetButtons(&list));
    LONG columns = -1, rows = -1;
    SafeArrayGetUBound(list, 1, &columns);
    SafeArrayGetUBound(list, 2, &rows);
    ASSERT_EQ(1, columns);
    ASSERT_EQ(1, rows);
    const wchar_t* labels[] = {L"OK", L"&Cancel"};
    IStandinTestObject* objects[] = {ok, cancel};
    for (LONG row = 0; row <= rows; ++row) {
        LONG labelIndex[2] = {0, row}, objectIndex[2] = {1, row};
        CComVariant labelCell, objectCell;
        SafeArrayGetElement(list, labelIndex, &labelCell);
        SafeArrayGetElement(list, objectIndex, &objectCell);
        ASSERT_EQ(VT_BSTR, labelCell.vt);
        EXPECT_STREQ(labels[row], labelCell.bstrVal);
        ASSERT_EQ(VT_DISPATCH, objectCell.vt);
        CComPtr<IUnknown> same(objects[row]);
        // IsEqualObject compares IUnknown identity, so each cell must hold the very child created
        // above.
        EXPECT_TRUE(same.IsEqualObject(objectCell.pdispVal)) << row;
    }
    SafeArrayDestroy(list);

    // Identities: the same object, reached twice, is the same; another one is not.
    auto identity = [](IUnknown* object) {
        // Reads the objectid property, which must come back as VT_UNKNOWN on an object answering
        // ITestObjectId.
        CComQIPtr<ITestObject> typed(object);
        CComVariant id;
        EXPECT_EQ(S_OK, typed->GetProperty(CComBSTR(L"objectid"), 0, 0, 0, &id));
        EXPECT_EQ(VT_UNKNOWN, id.vt);
        CComQIPtr<ITestObjectId> typedId(id.punkVal);
        return CComPtr<ITestObjectId>(typedId.p);
    };
    CComPtr<ITestObjectId> okId = identity(ok), okAgain = identity(ok), cancelId = identity(cancel);
    EXPECT_EQ(S_OK, okId->IsSameObject(okAgain));
    EXPECT_EQ(S_FALSE, okId->IsSameObject(cancelId));

    // "parent" leads up to the top, where it is empty.
    CComQIPtr<ITestObject> object(ok.p);
    CComVariant parent;
    ASSERT_EQ(S_OK, object->GetProperty(CComBSTR(L"parent"), 0, 0, 0, &parent));
    ASSERT_EQ(VT_DISPATCH, parent.vt);
    EXPECT_TRUE(CComPtr<IUnknown>(window.p).IsEqualObject(parent.pdispVal));
    CComQIPtr<ITestObject> top(parent.pdispVal);
    CComVariant none;
    ASSERT_EQ(S_OK, top->GetProperty(CComBSTR(L"parent"), 0, 0, 0, &none));
    EXPECT_EQ(VT_EMPTY, none.vt);
}

TEST_F(ServicesTest, DescriptionTablesAreFilledAndChangedThroughTheObject)
{
    CComPtr<IStandinTestObject> edit;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Edit"), CComBSTR(L"User"), &edit));
    // Two properties with their flags; together with class and name the object then has four, as
    // GetAllPropertyNames reports.
    ASSERT_EQ(S_OK, edit->SetProperty(CComBSTR(L"attached text"), CComVariant(L"User name:"), 0x440, 0));
    ASSERT_EQ(S_OK, edit->SetProperty(CComBSTR(L"width"), CComVariant(120L), 0x40, 0));
    CComQIPtr<ITestObject> object(edit.p);
    SAFEARRAY* names = nullptr;
    // attached text follows class and name in this list, while width is left out.
    ASSERT_EQ(S_OK, object->GetDescriptionNames(&names, 0x410));
    EXPECT_EQ((std::vector<std::wstring>{L"class", L"name", L"attached text"}), TakeTexts(names));
    CComQIPtr<ITestObjectProperties> properties(edit.p);
    ASSERT_EQ(S_OK, properties->GetAllPropertyNames(&names, 1));
    EXPECT_EQ(4u, TakeTexts(names).size());

    // Five columns by three rows, with only column 0 filled with the names to look up. cell takes
    // row then column but indexes column first, matching how the table was filled.
    SAFEARRAYBOUND bounds[2] = {{5, 0}, {3, 0}};
    SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
    const wchar_t* rows[] = {L"attached text", L"width", L"unknown"};
    for (LONG row = 0; row < 3; ++row) {
        LONG index[2] = {0, row};
        CComVariant name(rows[row]);
        SafeArrayPutElement(table, index, &name);
    }
    // Filling writes each property's value into column 1 and its flags into column 2; for attached
    // text, column 4 reads 0.
    ASSERT_EQ(S_OK, object->FillDescriptionTable(table));
    auto cell = [&](LONG row, LONG column) {
        LONG index[2] = {column, row};
        CComVariant value;
        SafeArrayGetElement(table, index, &value);
        return value;
    };
    EXPECT_STREQ(L"User name:", cell(0, 1).bstrVal);
    EXPECT_EQ(0x440, cell(0, 2).lVal);
    EXPECT_EQ(0, cell(0, 4).lVal);
    EXPECT_EQ(120, cell(1, 1).lVal);
    EXPECT_EQ(VT_EMPTY, cell(2, 1).vt); // a name the object does not have stays empty
    SafeArrayDestroy(table);

    // Flags 0x650 are stored and read back unchanged. Clearing 0x410 leaves 0x650 & ~0x410 =
    // 0x240, which GetProperty reports. The value read back is the last argument, 1.*, and the
    // regex output reads 1.
    long flags = 0x650, valueFlags = 1;
    CComVariant supplied(7L);
    ASSERT_EQ(S_OK, object->SetDescriptionProperty(CComBSTR(L"width"), &flags, &supplied, &valueFlags, CComVariant(L"1.*")));
    long read = 0;
    ASSERT_EQ(S_OK, object->GetPropertyFlags(CComBSTR(L"width"), &read));
    EXPECT_EQ(0x650, read);
    ASSERT_EQ(S_OK, object->SetPropertyFlags(CComBSTR(L"width"), read & ~0x410));
    CComVariant value;
    long description = 0, regex = 0;
    ASSERT_EQ(S_OK, edit->GetProperty(CComBSTR(L"width"), &value, &description, &regex));
    EXPECT_STREQ(L"1.*", value.bstrVal);
    EXPECT_EQ(0x240, description);
    EXPECT_EQ(1, regex);
    // A property the object lacks has no flags and is refused.
    EXPECT_EQ(E_INVALIDARG, object->GetPropertyFlags(CComBSTR(L"height"), &read));

    // The object works once it has the rack.
    CComQIPtr<ITestObjectCore> core(edit.p);
    // Initialize gives E_UNEXPECTED until a rack is set through IObjectRackClient.
    EXPECT_EQ(E_UNEXPECTED, core->Initialize());
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    CComQIPtr<IObjectRackClient> client(edit.p);
    ASSERT_EQ(S_OK, client->SetRack(rack));
    EXPECT_EQ(S_OK, core->Initialize());
}

TEST_F(ServicesTest, HostApplicationAnswersPropertiesAndMessageBoxesWithoutShowingThem)
{
    CComPtr<IClassFactory> factory;
    // Created through its class factory rather than by ProgID.
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    CComPtr<IHostApplication> application;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, __uuidof(IHostApplication), reinterpret_cast<void**>(&application)));

    CComVariant handle;
    // WindowHandle is empty until a test answers it; the answer then comes back as a VT_I4.
    ASSERT_EQ(S_OK, application->GetProperty(CComBSTR(L"WindowHandle"), &handle));
    EXPECT_EQ(VT_EMPTY, handle.vt);
    Answer(L"HostApp.WindowHandle", CComVariant(0x1234L));
    ASSERT_EQ(S_OK, application->GetProperty(CComBSTR(L"WindowHandle"), &handle));
    EXPECT_EQ(VT_I4, handle.vt);
    EXPECT_EQ(0x1234, handle.lVal);
    CComVariant folder;
    // By default the installation folder is the one holding the DLL; answering VT_NULL turns the
    // property into VT_EMPTY.
    ASSERT_EQ(S_OK, application->GetProperty(CComBSTR(L"Installation Dir"), &folder));
    ASSERT_EQ(VT_BSTR, folder.vt);
    EXPECT_TRUE(PathFileExistsW((std::wstring(folder.bstrVal) + L"\\HostStandins.dll").c_str()));
    // VT_NULL carries no data, so only vt needs setting.
    VARIANT absent;
    absent.vt = VT_NULL;
    Answer(L"HostApp.InstallationDir", absent);
    ASSERT_EQ(S_OK, application->GetProperty(CComBSTR(L"Installation Dir"), &folder));
    EXPECT_EQ(VT_EMPTY, folder.vt);

    // With nothing queued, the result is the default button: DEFBUTTON2 and DEFBUTTON3 select the
    // second and third buttons, and a box without a third button falls back to the first. A queued
    // answer is taken instead of the default.
    struct Case {
        long type;
        long queued; // 0: none
        int expected;
    } cases[] = {
        {MB_OK, 0, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION, 0, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, 0, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, 0, IDYES}, // no third button: the first
        {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
        {MB_YESNO, IDNO, IDNO},
        {MB_OK | MB_ICONEXCLAMATION, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        if (c.queued) {
            ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(c.queued)));
        }
        int result = 0;
        EXPECT_EQ(S_OK, application->ShowMessageBox(0, CComBSTR(L"Saved."), c.type, 0, -1, nullptr, &result));
        EXPECT_EQ(c.expected, result) << std::hex << c.type;
    }
    // The boxes answered by their default button were unexpected: the fixture would report them.
    SAFEARRAY* unexpected = nullptr;
    // The six boxes without a queued answer are listed as unexpected; the two with queued answers
    // are not.
    ASSERT_EQ(S_OK, script_->TakeUnexpectedMessageBoxes(&unexpected));
    EXPECT_EQ(6u, TakeTexts(unexpected).size());
    // Clearing the log leaves only the next call in it. The type is logged as eight hex digits
    // (MB_ICONERROR is 0x10), with the caption last.
    ASSERT_EQ(S_OK, script_->ClearCallLog());
    int result = 0;
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
    application->ShowMessageBox(0, CComBSTR(L"Failed to lock file"), MB_ICONERROR, 0, -1, CComBSTR(L"Vestrel Workbench"), &result);
    EXPECT_EQ((std::vector<std::wstring>{
                  L"HostApplication.ShowMessageBox(0, \"Failed to lock file\", 0x00000010, 0, -1, \"Vestrel Workbench\")"}),
              Log());
}

TEST_F(ServicesTest, FileDialogRecordsItsPropertiesAndAnswersAsScripted)
{
    CComPtr<ICommonFileDialog> dialog = Create<ICommonFileDialog>(L"Orrin.VRCommonFileDialog");
    // DoModal refuses with E_UNEXPECTED before Initialize.
    EXPECT_EQ(E_UNEXPECTED, dialog->DoModal());
    EXPECT_EQ(S_OK, dialog->SetProperty(CComBSTR(L"InitialVirtualPath"), CComVariant(L"")));
    EXPECT_EQ(S_OK, dialog->SetProperty(CComBSTR(L"FileFilter"), CComVariant(L"Scenario Files (*.wkz)|*.wkz||")));
    EXPECT_EQ(S_OK, dialog->SetProperty(CComBSTR(L"OpenInReadOnly"), CComVariant(1L)));
    EXPECT_EQ(S_OK, dialog->Initialize(1, 1));
    // Unscripted, the dialog acts as cancelled: S_FALSE and no path. A scripted S_OK returns the
    // queued path and read-only value; with no read-only value queued, the property reads 1 as set
    // before. A scripted failure is returned with no path, even though one was queued.
    struct Step {
        bool scripted;
        long result;
        const wchar_t* path;
        long readOnly; // -1: not scripted
        HRESULT expected;
        const wchar_t* gotPath;
        long gotReadOnly;
    } steps[] = {
        {false, 0, nullptr, -1, S_FALSE, nullptr, 1}, // nobody there: cancelled
        {true, S_OK, L"C:\\Tests\\a.wkz", 0, S_OK, L"C:\\Tests\\a.wkz", 0},
        {true, S_OK, L"C:\\Tests\\b.wkz", -1, S_OK, L"C:\\Tests\\b.wkz", 1},
        {true, static_cast<long>(E_FAIL), L"C:\\Tests\\c.wkz", -1, E_FAIL, nullptr, 1},
    };
    for (const Step& s : steps) {
        if (s.scripted) {
            ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(s.result)));
        }
        if (s.path) {
            ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(s.path)));
        }
        if (s.readOnly >= 0) {
            ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"FileDialog.ReadOnly"), CComVariant(s.readOnly)));
        }
        EXPECT_EQ(s.expected, dialog->DoModal());
        CComBSTR path;
        EXPECT_EQ(S_OK, dialog->GetPath(&path));
        EXPECT_STREQ(s.gotPath, path.m_str);
        CComVariant readOnly;
        ASSERT_EQ(S_OK, dialog->GetProperty(CComBSTR(L"OpenInReadOnly"), &readOnly));
        EXPECT_EQ(s.gotReadOnly, readOnly.lVal);
        // The path answer is reset after each step so a path queued but not used, as in the
        // failing step, does not carry into the next one.
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"FileDialog.Path"), CComVariant()));
    }
    // Only the three SetProperty calls are logged, each value with its variant type, where 8 is
    // VT_BSTR.
    std::vector<std::wstring> sets = Calls(L"FileDialog.SetProperty");
    ASSERT_EQ(3u, sets.size());
    EXPECT_EQ(L"FileDialog.SetProperty(\"FileFilter\", vt8:\"Scenario Files (*.wkz)|*.wkz||\")", sets[1]);
}

TEST_F(ServicesTest, HostObjectTableHandsOutModeConnectionAndTheHostRack)
{
    CComPtr<IUnknown> nothing;
    // Object names are matched exactly; the lower-case spelling of the plugin name is refused.
    EXPECT_EQ(E_INVALIDARG, table_->GetObject(CComBSTR(L"vrpluginmgrobject"), &nothing));
    CComQIPtr<IHostMode> mode(table_.p);
    CComQIPtr<IHostServerLink> link(table_.p);
    ASSERT_TRUE(mode && link);
    for (long m : {0L, 1L, 2L}) {
        Answer(L"Host.Mode", CComVariant(m));
        long read = -1;
        EXPECT_EQ(S_OK, mode->GetMode(&read));
        EXPECT_EQ(m, read);
    }
    CComPtr<IUnknown> connection;
    // A connection object is handed out by default; answering Host.Connected with 0 gives S_FALSE
    // and a null pointer.
    EXPECT_EQ(S_OK, link->GetServerConnection(&connection));
    EXPECT_NE(nullptr, connection.p);
    Answer(L"Host.Connected", CComVariant(0L));
    EXPECT_EQ(S_FALSE, link->GetServerConnection(&connection));
    EXPECT_EQ(nullptr, connection.p);

    CComPtr<IUnknown> modeObject;
    // A single mode object answers the edit-state, option-item and rack-client interfaces.
    ASSERT_EQ(S_OK, table_->GetModeObject(&modeObject));
    CComQIPtr<IHostEditState> edit(modeObject.p);
    CComQIPtr<ITestOptionItem> item(modeObject.p);
    CComQIPtr<IObjectRackClient> client(modeObject.p);
    ASSERT_TRUE(edit && item && client);
    Answer(L"Host.EditState", CComVariant(1L));
    long state = 0;
    EXPECT_EQ(S_OK, edit->GetEditState(&state));
    EXPECT_EQ(1, state);
    // The injected failure is returned once by MarkChanged, and Reload is not affected by it.
    Fail(L"ModeObject.MarkChanged", E_PENDING, 1);
    EXPECT_EQ(E_PENDING, item->MarkChanged());
    EXPECT_EQ(S_OK, item->Reload());
    CComPtr<IObjectRack> rack, hostRack;
    // Before any rack exists, GetRack gives S_FALSE; afterwards it returns the very rack the
    // script created.
    EXPECT_EQ(S_FALSE, client->GetRack(&hostRack));
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    ASSERT_EQ(S_OK, client->GetRack(&hostRack));
    EXPECT_EQ(rack.p, hostRack.p);
}

TEST_F(ServicesTest, PageHostAnswersBothReadOnlyQuestions)
{
    CComPtr<IPageHost> page = Create<IPageHost>(L"HostStandins.PageHost");
    CComQIPtr<IReadOnlyState> sheet(page.p);
    ASSERT_TRUE(page && sheet);
    // All four combinations are tried, so each read-only question is shown to follow only its own
    // answer.
    struct Case {
        long page, sheet;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        Answer(L"PageHost.ReadOnly", CComVariant(c.page));
        Answer(L"PageHost.SheetReadOnly", CComVariant(c.sheet));
        // Both outputs start at 7, which is neither VARIANT_TRUE nor VARIANT_FALSE, so an output
        // left unwritten fails the check.
        VARIANT_BOOL pageReadOnly = 7, sheetReadOnly = 7;
        EXPECT_EQ(S_OK, page->GetPageReadOnly(&pageReadOnly));
        EXPECT_EQ(S_OK, sheet->GetReadOnly(&sheetReadOnly));
        EXPECT_EQ(c.page ? VARIANT_TRUE : VARIANT_FALSE, pageReadOnly);
        EXPECT_EQ(c.sheet ? VARIANT_TRUE : VARIANT_FALSE, sheetReadOnly);
    }
}

TEST_F(ServicesTest, FrameworkLibraryHandsOutTheScriptedCurrentTest)
{
    HMODULE library = LoadLibraryW(L"RuvApplicationU.dll");
    ASSERT_NE(nullptr, library);
    // decltype of the header's declarations gives the exact pointer types for the exported
    // functions.
    auto getTest = reinterpret_cast<decltype(&RuvGetCurrentTest)>(GetProcAddress(library, "RuvGetCurrentTest"));
    auto isTemplate = reinterpret_cast<decltype(&RuvGetCurrentTestIsTemplate)>(
        GetProcAddress(library, "RuvGetCurrentTestIsTemplate"));
    ASSERT_TRUE(getTest && isTemplate);
    // An existing current test gives S_OK and an object reporting the scripted status; no current
    // test gives S_FALSE and null. The template answer comes back as set, whether or not a test
    // exists.
    struct Case {
        long exists, status, isTemplate;
    } cases[] = {{1, 1, 0}, {1, 2, 1}, {0, 1, 0}};
    for (const Case& c : cases) {
        Answer(L"CurrentTest.Exists", CComVariant(c.exists));
        Answer(L"CurrentTest.Status", CComVariant(c.status));
        Answer(L"CurrentTest.IsTemplate", CComVariant(c.isTemplate));
        CComPtr<IUnknown> test;
        EXPECT_EQ(c.exists ? S_OK : S_FALSE, getTest(&test));
        EXPECT_EQ(c.exists != 0, test != nullptr);
        if (test) {
            CComQIPtr<ICurrentTest> current(test.p);
            ASSERT_TRUE(current);
            EXPECT_EQ(c.status, current->GetStatus());
        }
        EXPECT_EQ(c.isTemplate, isTemplate());
    }
    FreeLibrary(library);
}

} // namespace
