#pragma once
// The host's version control of repository files and its history dialog. A file's status follows the
// stand-ins' check-out table: nobody (checked in), the current user or another user; checking in or undoing
// a check-out makes the local file read-only, checking out makes it writable again.
#include "Common.h"

namespace standin {

class CVersionControl : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CVersionControl, &CLSID_StandinVersionControl>,
                        public StandinClass,
                        public IVersionControl,
                        public RackHolder {
public:
    CVersionControl() : RackHolder(L"VersionControl.SetRack", L"VersionControl.GetRack") {}
    BEGIN_COM_MAP(CVersionControl)
        COM_INTERFACE_ENTRY(IVersionControl)
        COM_INTERFACE_ENTRY(IObjectRackClient)
        COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)
    END_COM_MAP()

    // "VersionControl.Create": an injected failure stands for a component that cannot be created.
    HRESULT FinalConstruct();

    STANDIN_RESERVED("VersionControl", 3)
    STANDIN_RESERVED("VersionControl", 4)
    STANDIN_RESERVED("VersionControl", 5)
    STANDIN_RESERVED("VersionControl", 6)
    STDMETHOD(IsUnderVersionControl)(long* underControl) override;
    STANDIN_RESERVED("VersionControl", 8)
    STANDIN_RESERVED("VersionControl", 9)
    STANDIN_RESERVED("VersionControl", 10)
    STANDIN_RESERVED("VersionControl", 11)
    STANDIN_RESERVED("VersionControl", 12)
    STANDIN_RESERVED("VersionControl", 13)
    STANDIN_RESERVED("VersionControl", 14)
    STDMETHOD(CheckOut)(BSTR path, long flagA, long flagB, BSTR comment, VARIANT* result) override;
    STDMETHOD(CheckIn)(BSTR path, long flagA, long flagB, BSTR comment, VARIANT* resultA, VARIANT* resultB) override;
    STDMETHOD(UndoCheckOut)(BSTR path, long flag) override;
    STDMETHOD(GetFileStatus)(BSTR path, long flag, long* status) override;
    STDMETHOD(GetState)(VARIANT_BOOL* connected, VARIANT_BOOL* enabled) override;
    STDMETHOD(SetServerConnection)(IUnknown* connection) override;

private:
    CComPtr<IUnknown> connection_;
};

class CHistoryDialogInitiator : public CComObjectRootEx<CComSingleThreadModel>,
                                public CComCoClass<CHistoryDialogInitiator, &CLSID_StandinHistoryDialogInitiator>,
                                public StandinClass,
                                public IHistoryDialogInitiator {
public:
    BEGIN_COM_MAP(CHistoryDialogInitiator)
        COM_INTERFACE_ENTRY(IHistoryDialogInitiator)
    END_COM_MAP()

    // "HistoryDialog.Create": an injected failure stands for a dialog that cannot be created.
    HRESULT FinalConstruct();

    STDMETHOD(Initialize)(long kind, long reserved, BSTR resolvedPath, BSTR path) override;
    STDMETHOD(ShowDialog)(HistoryRecord* record) override;

private:
    bool initialized_ = false;
};

} // namespace standin
