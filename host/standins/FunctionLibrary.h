#pragma once
// The host's library lock service and the function library documents it opens, over real text files.
// A writable open takes the repository lock of the file for the current user ("Host.UserName"); it is
// refused with STG_E_LOCKVIOLATION and a lock state when the file cannot be written (1), another user holds
// the lock (2), or the current user holds it already through another document (3). The document keeps the
// file's text; added functions stay in memory until Save writes the file. Unlock gives the lock up; a
// document released without Unlock leaves its lock behind, as the host's would.
#include "Common.h"
#include "WizardHostContracts.h"

namespace standin {

class CLibraryLockService : public CComObjectRootEx<CComSingleThreadModel>, public ILibraryLockService {
public:
    BEGIN_COM_MAP(CLibraryLockService)
        COM_INTERFACE_ENTRY(ILibraryLockService)
    END_COM_MAP()

    STANDIN_RESERVED("LibraryLockService", 3)
    STANDIN_RESERVED("LibraryLockService", 4)
    STANDIN_RESERVED("LibraryLockService", 5)
    STANDIN_RESERVED("LibraryLockService", 6)
    STANDIN_RESERVED("LibraryLockService", 7)
    STANDIN_RESERVED("LibraryLockService", 8)
    STANDIN_RESERVED("LibraryLockService", 9)
    STANDIN_RESERVED("LibraryLockService", 10)
    STDMETHOD(OpenLibrary)(BSTR fullPath, long readOnly, long reserved, IUnknown** library, long* lockState,
                           LibraryLockHolder* holder) override;
};

class CFunctionLibrary : public CComObjectRootEx<CComSingleThreadModel>,
                         public IFunctionLibraryDocument,
                         public IPersistFile {
public:
    BEGIN_COM_MAP(CFunctionLibrary)
        COM_INTERFACE_ENTRY(IFunctionLibraryDocument)
        COM_INTERFACE_ENTRY(IPersistFile)
    END_COM_MAP()

    STANDIN_RESERVED("FunctionLibrary", 3)
    STANDIN_RESERVED("FunctionLibrary", 4)
    STANDIN_RESERVED("FunctionLibrary", 5)
    STANDIN_RESERVED("FunctionLibrary", 6)
    STANDIN_RESERVED("FunctionLibrary", 7)
    STANDIN_RESERVED("FunctionLibrary", 8)
    STANDIN_RESERVED("FunctionLibrary", 9)
    STDMETHOD(Unlock)() override;
    STANDIN_RESERVED("FunctionLibrary", 11)
    STDMETHOD(AddFunctionText)(BSTR text, long position, long kind) override;
    STANDIN_RESERVED("FunctionLibrary", 13)
    STANDIN_RESERVED("FunctionLibrary", 14)
    STDMETHOD(GetText)(BSTR* text) override;

    STDMETHOD(GetClassID)(CLSID* id) override;
    STDMETHOD(IsDirty)() override;
    STDMETHOD(Load)(LPCOLESTR file, DWORD mode) override;
    STDMETHOD(Save)(LPCOLESTR file, BOOL remember) override;
    STDMETHOD(SaveCompleted)(LPCOLESTR file) override;
    STDMETHOD(GetCurFile)(LPOLESTR* file) override;

    // Reads the file; false when it cannot be read.
    bool Open(const std::wstring& path, bool locked, bool unsaved);

private:
    std::wstring path_;
    std::wstring text_;
    bool bom_ = false;
    bool locked_ = false;
    bool dirty_ = false;
};

} // namespace standin
