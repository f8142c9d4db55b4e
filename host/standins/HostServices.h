#pragma once
// The rack's other objects (recorder, file locator, active flow), the settings sheet's page host, the host
// object table with its mode object and plug-in manager, the host application, the common file dialog,
// the relative-path checker and the current test.
#include "Common.h"

namespace standin {

// Answers the recorder's state and picks from test answers. Suspend and Resume move a shared pause
// flag that IsActive reads, and both pick methods build their result through one helper.
class CRecordManager : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CRecordManager, &CLSID_StandinRecordManager>,
                       public StandinClass,
                       public IRecordManager,
                       public IRecordManagerObjects,
                       public IRecordManagerPicking {
public:
    BEGIN_COM_MAP(CRecordManager)
        COM_INTERFACE_ENTRY(IRecordManager)
        COM_INTERFACE_ENTRY(IRecordManagerObjects)
        COM_INTERFACE_ENTRY(IRecordManagerPicking)
    END_COM_MAP()

    STDMETHOD(Resume)() override;
    STDMETHOD(Suspend)() override;
    // Reports 1 only while the test says the recorder is active and it is not paused.
    STDMETHOD(IsActive)(long* active) override;
    STANDIN_RESERVED("Recorder", 3)
    STANDIN_RESERVED("Recorder", 4)
    STANDIN_RESERVED("Recorder", 5)
    STANDIN_RESERVED("Recorder", 6)
    STANDIN_RESERVED("Recorder", 7)
    STDMETHOD(PickObject)(SAFEARRAY** objects, long reserved1, long reserved2, long reserved3) override;
    // Takes the point only for the log; the result is the same picked hierarchy PickObject gives.
    STDMETHOD(GetObjectsAtPoint)(SAFEARRAY** objects, long x, long y) override;

private:
    // Shared by both pick methods after they have checked and nulled the out pointer and passed
    // the injection point; it alone fills *objects.
    HRESULT PickedHierarchy(SAFEARRAY** objects);
};

// Finds files through the local path mapping: a path counts as found only when its local file
// exists. ReportFileWritten only logs.
class CFileLocator : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CFileLocator, &CLSID_StandinFileLocator>,
                     public StandinClass,
                     public IFileLocator,
                     public IFileLocator2,
                     public IFileLocatorResolve,
                     public IFileLocator3 {
public:
    BEGIN_COM_MAP(CFileLocator)
        COM_INTERFACE_ENTRY(IFileLocator)
        COM_INTERFACE_ENTRY(IFileLocator2)
        COM_INTERFACE_ENTRY(IFileLocatorResolve)
        COM_INTERFACE_ENTRY(IFileLocator3)
    END_COM_MAP()

    STANDIN_RESERVED("FileLocator", 3)
    STANDIN_RESERVED("FileLocator", 4)
    STANDIN_RESERVED("FileLocator", 5)
    STANDIN_RESERVED("FileLocator", 6)
    STANDIN_RESERVED("FileLocator", 7)
    STANDIN_RESERVED("FileLocator", 8)
    STANDIN_RESERVED("FileLocator", 9)
    STANDIN_RESERVED("FileLocator", 10)
    STANDIN_RESERVED("FileLocator", 11)
    STANDIN_RESERVED("FileLocator", 12)
    STANDIN_RESERVED("FileLocator", 13)
    STANDIN_RESERVED("FileLocator", 14)
    STANDIN_RESERVED("FileLocator", 15)
    STANDIN_RESERVED("FileLocator", 16)
    STANDIN_RESERVED("FileLocator", 17)
    STANDIN_RESERVED("FileLocator", 18)
    STANDIN_RESERVED("FileLocator", 19)
    STANDIN_RESERVED("FileLocator", 20)
    STANDIN_RESERVED("FileLocator", 21)
    STANDIN_RESERVED("FileLocator", 22)
    STDMETHOD(LocateFile)(BSTR path, long flags, BSTR* found, long reserved) override;
    STDMETHOD(ReportFileWritten)(BSTR fullPath) override;
    // LocatePath and LocateFullPath answer identically: the path as shown, plus the local file
    // when it exists, or S_FALSE with both strings null.
    STDMETHOD(LocatePath)(BSTR path, long flags, BSTR* shownPath, BSTR* fullPath) override;
    STDMETHOD(LocateFullPath)(BSTR path, long flags, BSTR* shownPath, BSTR* fullPath) override;
};

// Exposes IActiveFlow with no methods of its own, so a query for the interface succeeds and
// nothing more is answered.
class CActiveFlow : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CActiveFlow, &CLSID_StandinActiveFlow>,
                    public StandinClass,
                    public IActiveFlow {
public:
    BEGIN_COM_MAP(CActiveFlow)
        COM_INTERFACE_ENTRY(IActiveFlow)
    END_COM_MAP()
};

// The settings sheet's page host. Each read-only or forced-configuration flag comes from its own
// test answer and is false when the test gives none; the two message texts have built-in defaults.
class CPageHost : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CPageHost, &CLSID_StandinPageHost>,
                  public StandinClass,
                  public IPageHost,
                  public IReadOnlyState,
                  public IDLXConfiguration {
public:
    BEGIN_COM_MAP(CPageHost)
        COM_INTERFACE_ENTRY(IPageHost)
        COM_INTERFACE_ENTRY(IReadOnlyState)
        COM_INTERFACE_ENTRY(IDLXConfiguration)
    END_COM_MAP()

    STDMETHOD(GetPageReadOnly)(VARIANT_BOOL* readOnly) override;
    STANDIN_RESERVED("PageHost", 3)
    STANDIN_RESERVED("PageHost", 4)
    STDMETHOD(GetReadOnly)(VARIANT_BOOL* readOnly) override;
    // The version-8 host's forced configuration of its DLX tab.
    STDMETHOD(GetForceDLXConfiguration)(VARIANT_BOOL* force) override;
    STANDIN_RESERVED("PageHost", 6)
    STDMETHOD(GetApplyErrOkMsgBoxText)(BSTR* text) override;
    STDMETHOD(GetCancelErrYesNoMsgBoxText)(BSTR* text) override;
};

// Root of the host's objects: it hands out a plug-in manager, mode object, server connection or
// library lock service on request, and reports the host mode from a test answer. A server
// connection is given only while Host.Connected is nonzero.
class CHostObjectTable : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CHostObjectTable, &CLSID_HostObjectTable>,
                         public StandinClass,
                         public IHostObjectTable,
                         public IHostMode,
                         public IHostServerLink {
public:
    BEGIN_COM_MAP(CHostObjectTable)
        COM_INTERFACE_ENTRY(IHostObjectTable)
        COM_INTERFACE_ENTRY(IHostMode)
        COM_INTERFACE_ENTRY(IHostServerLink)
    END_COM_MAP()

    STANDIN_RESERVED("HostObjectTable", 3)
    STDMETHOD(GetObject)(BSTR name, IUnknown** object) override;
    STDMETHOD(GetModeObject)(IUnknown** modeObject) override;
    STANDIN_RESERVED("HostObjectTable", 4)
    STANDIN_RESERVED("HostObjectTable", 5)
    STDMETHOD(GetMode)(long* mode) override;
    STANDIN_RESERVED("HostObjectTable", 6)
    STANDIN_RESERVED("HostObjectTable", 7)
    STANDIN_RESERVED("HostObjectTable", 8)
    STANDIN_RESERVED("HostObjectTable", 9)
    STANDIN_RESERVED("HostObjectTable", 10)
    STANDIN_RESERVED("HostObjectTable", 11)
    STANDIN_RESERVED("HostObjectTable", 12)
    STANDIN_RESERVED("HostObjectTable", 13)
    STDMETHOD(GetServerConnection)(IUnknown** connection) override;
    STDMETHOD(GetFileLockService)(IUnknown** service) override;
};

// The host's mode object: edit state, the settings item refresh, and the host's rack.
class CModeObject : public CComObjectRootEx<CComSingleThreadModel>,
                    public IHostEditState,
                    public ITestOptionItem,
                    public IObjectRackClient {
public:
    // COM_INTERFACE_ENTRY2 lets a query for IObjectRackProvider return the IObjectRackClient
    // branch, so both interfaces resolve to one pointer.
    BEGIN_COM_MAP(CModeObject)
        COM_INTERFACE_ENTRY(IHostEditState)
        COM_INTERFACE_ENTRY(ITestOptionItem)
        COM_INTERFACE_ENTRY(IObjectRackClient)
        COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)
    END_COM_MAP()

    STANDIN_RESERVED("ModeObject", 3)
    STANDIN_RESERVED("ModeObject", 4)
    STANDIN_RESERVED("ModeObject", 5)
    STDMETHOD(GetEditState)(long* state) override;
    STDMETHOD(MarkChanged)() override;
    STANDIN_RESERVED("ModeObject", 6)
    STANDIN_RESERVED("ModeObject", 7)
    STANDIN_RESERVED("ModeObject", 8)
    STANDIN_RESERVED("ModeObject", 9)
    STANDIN_RESERVED("ModeObject", 10)
    STDMETHOD(Reload)() override;
    // SetRack stores the rack host-wide, and GetRack returns it through IObjectRack, or S_FALSE
    // when none is held.
    STDMETHOD(SetRack)(IObjectRack* rack) override;
    STDMETHOD(GetRack)(IObjectRack** rack) override;
};

// The plug-in manager: path resolution and the repository's file locks and check-outs.
class CPluginManager : public CComObjectRootEx<CComSingleThreadModel>,
                       public IPluginManager,
                       public IPathResolver,
                       public IRepositoryFileLock,
                       public IRepositoryCheckoutInfo {
public:
    // Locks are kept per local path through LockOwner and SetLockOwner. The two LONG-returning
    // methods report failure and exceptions as 0 because they have no HRESULT.
    BEGIN_COM_MAP(CPluginManager)
        COM_INTERFACE_ENTRY(IPluginManager)
        COM_INTERFACE_ENTRY(IPathResolver)
        COM_INTERFACE_ENTRY(IRepositoryFileLock)
        COM_INTERFACE_ENTRY(IRepositoryCheckoutInfo)
    END_COM_MAP()

    STANDIN_RESERVED("PluginManager", 3)
    STANDIN_RESERVED("PluginManager", 4)
    STANDIN_RESERVED("PluginManager", 5)
    STDMETHOD(ResolvePath)(BSTR path, BSTR* resolved) override;
    STANDIN_RESERVED("PluginManager", 7)
    STANDIN_RESERVED("PluginManager", 8)
    STANDIN_RESERVED("PluginManager", 9)
    STDMETHOD(ReportFileWritten)(BSTR path) override;
    STANDIN_RESERVED("PluginManager", 11)
    STANDIN_RESERVED("PluginManager", 12)
    STANDIN_RESERVED("PluginManager", 13)
    LONG STDMETHODCALLTYPE CanUseRelativePath(BSTR path) override;
    LONG STDMETHODCALLTYPE IsRelativeToTest(BSTR path) override;
    STANDIN_RESERVED("PluginManager", 6)
    STANDIN_RESERVED("PluginManager", 10)
    STANDIN_RESERVED("PluginManager", 14)
    STANDIN_RESERVED("PluginManager", 15)
    STANDIN_RESERVED("PluginManager", 16)
    STANDIN_RESERVED("PluginManager", 17)
    STANDIN_RESERVED("PluginManager", 18)
    STDMETHOD(ResolveFullPath)(BSTR path, long flags, BSTR* fullPath) override;
    // LockFile fills info with the holder and machine even when it refuses with
    // STG_E_LOCKVIOLATION.
    STDMETHOD(LockFile)(BSTR path, long lockKind, FileLockInfo* info) override;
    STDMETHOD(UnlockFile)(BSTR path) override;
    STDMETHOD(GetCheckedOutUser)(BSTR path, BSTR* user) override;
};

// The host application, reached through its class object.
class CHostApplication : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CHostApplication, &CLSID_HostApplication>,
                         public StandinClass,
                         public IHostApplication {
public:
    // GetProperty answers only WindowHandle and Installation Dir. ShowMessageBox answers from the
    // test, or with the box's default button, unless the test asks for a real box.
    BEGIN_COM_MAP(CHostApplication)
        COM_INTERFACE_ENTRY(IHostApplication)
    END_COM_MAP()

    STANDIN_RESERVED("HostApplication", 3)
    STANDIN_RESERVED("HostApplication", 4)
    STANDIN_RESERVED("HostApplication", 5)
    STANDIN_RESERVED("HostApplication", 6)
    STANDIN_RESERVED("HostApplication", 7)
    STANDIN_RESERVED("HostApplication", 8)
    STDMETHOD(GetProperty)(BSTR name, VARIANT* value) override;
    STDMETHOD(ShowMessageBox)(long reserved, BSTR text, long type, long hostValue1, long hostValue2, BSTR caption,
                              int* result) override;
};

class CCommonFileDialog : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CCommonFileDialog, &CLSID_StandinCommonFileDialog>,
                          public StandinClass,
                          public ICommonFileDialog {
public:
    // Initialize must come before DoModal. Properties set through SetProperty feed both the real
    // dialog and GetProperty, and path_ keeps the chosen file until the next DoModal clears it.
    BEGIN_COM_MAP(CCommonFileDialog)
        COM_INTERFACE_ENTRY(ICommonFileDialog)
    END_COM_MAP()

    STDMETHOD(Initialize)(long mode, long flag) override;
    STDMETHOD(DoModal)() override;
    // Returns a null path with S_OK when no file was chosen.
    STDMETHOD(GetPath)(BSTR* path) override;
    STDMETHOD(GetProperty)(BSTR name, VARIANT* value) override;
    STDMETHOD(SetProperty)(BSTR name, VARIANT value) override;

private:
    HRESULT ShowSystemDialog();
    const VARIANT* Property(const wchar_t* name) const;

    // Set by Initialize; DoModal returns E_UNEXPECTED until it is true.
    bool initialized_ = false;
    long mode_ = 0;
    // Name and value pairs in insertion order, matched exactly; setting a name again replaces its
    // value in place.
    std::vector<std::pair<std::wstring, CComVariant>> properties_;
    // The chosen file; empty means none, and GetPath then gives a null string.
    std::wstring path_;
};

// Turns paths into their test-relative form through RelativeToTest; only null paths are refused.
class CRelativePathChecker : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CRelativePathChecker, &CLSID_StandinRelativePathChecker>,
                             public StandinClass,
                             public IRelativePathChecker {
public:
    BEGIN_COM_MAP(CRelativePathChecker)
        COM_INTERFACE_ENTRY(IRelativePathChecker)
    END_COM_MAP()

    // Its creation is logged (and can be made to fail), so a test sees whether the product made one at all.
    HRESULT FinalConstruct()
    {
        STANDIN_LOG("RelativePathChecker.Create");
        STANDIN_INJECTED();
        return S_OK;
    }

    STDMETHOD(MakeRelativePath)(BSTR path, BSTR* relative) override;
};

// The host's link to its test-management server: only handed out.
class CServerConnection : public CComObjectRootEx<CComSingleThreadModel>, public IUnknown {
public:
    // Maps IUnknown alone, so the object can be held and compared but offers no calls.
    BEGIN_COM_MAP(CServerConnection)
        COM_INTERFACE_ENTRY(IUnknown)
    END_COM_MAP()
};

// Only GetStatus is answered. It returns a plain LONG: 1 by default, the CurrentTest.Status answer
// when given, and 0 on injected failure or exception.
class CCurrentTest : public CComObjectRootEx<CComSingleThreadModel>, public ICurrentTest {
public:
    BEGIN_COM_MAP(CCurrentTest)
        COM_INTERFACE_ENTRY(ICurrentTest)
    END_COM_MAP()

    STANDIN_RESERVED("CurrentTest", 3)
    STANDIN_RESERVED("CurrentTest", 4)
    STANDIN_RESERVED("CurrentTest", 5)
    STANDIN_RESERVED("CurrentTest", 6)
    STANDIN_RESERVED("CurrentTest", 7)
    STANDIN_RESERVED("CurrentTest", 8)
    STANDIN_RESERVED("CurrentTest", 9)
    STANDIN_RESERVED("CurrentTest", 10)
    STANDIN_RESERVED("CurrentTest", 11)
    STANDIN_RESERVED("CurrentTest", 12)
    LONG STDMETHODCALLTYPE GetStatus() override;
};

} // namespace standin
