#pragma once
// The stand-ins of the host's object hierarchy tree control, property grid control and object selection
// dialog component, and the private control that tests and the demo use. One state per process (queued
// choices, injected failures, the record of the last selection, the grid's event rule), guarded for callers
// on any thread; each control keeps copies of what it was given.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ControlBase.h"
#include "ObjectHostContracts.h"
#include "ObjectStandinScript.h"
#include "ObjectRack.h"

namespace objstandin {

// The stand-in selection dialog's class (the host's ProgID names it).
extern const CLSID CLSID_StandinObjectSelection;

// The failure a test injected for the next call of method (S_OK: none), one use consumed.
HRESULT TakeFailure(const wchar_t* method) noexcept;
bool GridFiresOnProgrammaticChanges() noexcept;
// "class:name" of a stand-in test object ("?" for anything else).
std::wstring DescribeObject(IUnknown* object);
// Keeps a line of the array log (GetArrayLog).
void NoteArrays(const std::wstring& line) noexcept;

class CObjectControlsScript : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<CObjectControlsScript, &CLSID_StandinObjectControls>,
                              public ScriptRegistered,
                              public IStandinObjectControls {
public:
    BEGIN_COM_MAP(CObjectControlsScript)
        COM_INTERFACE_ENTRY(IStandinObjectControls)
    END_COM_MAP()

    STDMETHOD(Reset)() override;
    STDMETHOD(QueueChoice)(short row) override;
    STDMETHOD(GetLastSelection)(BSTR* title, BSTR* helpTopic, BSTR* objects, long* withRack, LONG_PTR* parent) override;
    STDMETHOD(InjectFailure)(BSTR method, HRESULT failure, long count) override;
    STDMETHOD(SetGridEventsOnProgrammaticChanges)(long fire) override;
    STDMETHOD(GetArrayLog)(SAFEARRAY** lines) override;
};

class CObjectSelection : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CObjectSelection, &CLSID_StandinObjectSelection>,
                         public ScriptRegistered,
                         public IObjectSelection,
                         public IObjectSelection8 {
public:
    BEGIN_COM_MAP(CObjectSelection)
        COM_INTERFACE_ENTRY(IObjectSelection)
        COM_INTERFACE_ENTRY(IObjectSelection8)
    END_COM_MAP()

    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved7)() override { return E_NOTIMPL; }
    STDMETHOD(SelectObject)(SAFEARRAY* objects, BSTR title, BSTR helpTopic, IUnknown* rack, VARIANT* detail,
                            short* chosen) override;
    STDMETHOD(SetParentWindow)(LONG_PTR window) override;

private:
    LONG_PTR parent_ = 0;
};

// The tree: a list of the hierarchy's levels, one per row, indented by depth.
class CHierarchyTree : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CHierarchyTree, &CLSID_ObjectHierarchyTree>,
                       public ScriptRegistered,
                       public IObjectHierarchyTree,
                       public IObjectRackClient,
                       public ControlBase {
public:
    CHierarchyTree() : ControlBase(CLSID_ObjectHierarchyTree, DIID__IObjectHierarchyTreeEvents, 4) {}
    BEGIN_COM_MAP(CHierarchyTree)
        COM_INTERFACE_ENTRY(IObjectHierarchyTree)
        COM_INTERFACE_ENTRY(IObjectRackClient)
        COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)
        OBJSTANDIN_CONTROL_MAP_ENTRIES(CHierarchyTree)
    END_COM_MAP()

    HRESULT FinalConstruct() { return TakeFailure(L"Tree.Create"); }
    void FinalRelease();

    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(GetSelectedObject)(IUnknown** selected, long* level) override;
    STDMETHOD(SetHierarchy)(SAFEARRAY* hierarchy) override;
    STDMETHOD(SetRack)(IObjectRack* rack) override;
    STDMETHOD(GetRack)(IObjectRack** rack) override;

protected:
    IUnknown* Identity() override { return static_cast<IObjectHierarchyTree*>(this); }
    HWND CreateChild(HWND parent) override;
    bool OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnProbe(objectprobe::Request& request) override;

private:
    void Fill();
    void Select(int level, bool fire);

    std::vector<CComPtr<IUnknown>> levels_;
    std::vector<std::wstring> texts_;
    int selected_ = -1;
    bool filling_ = false;
    CComPtr<IObjectRack> rack_;
};

// The grid: a report list of the loaded rows; the current cell follows the tester's clicks.
class CPropertyGrid : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CPropertyGrid, &CLSID_PropertyGrid>,
                      public ScriptRegistered,
                      public IDispatch,
                      public ControlBase {
public:
    CPropertyGrid() : ControlBase(CLSID_PropertyGrid, DIID__IPropertyGridEvents, 5) {}
    BEGIN_COM_MAP(CPropertyGrid)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY_IID(DIID_IPropertyGrid, IDispatch)
        OBJSTANDIN_CONTROL_MAP_ENTRIES(CPropertyGrid)
    END_COM_MAP()

    HRESULT FinalConstruct() { return TakeFailure(L"Grid.Create"); }
    void FinalRelease();

    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT* argError) override;

protected:
    IUnknown* Identity() override { return static_cast<IDispatch*>(this); }
    HWND CreateChild(HWND parent) override;
    bool OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnProbe(objectprobe::Request& request) override;

private:
    struct Column {
        std::wstring header;
        long kind = 0;
    };
    HRESULT Load(const VARIANT& module, const VARIANT& columns, const VARIANT& rows);
    HRESULT CellText(int row, int column, std::wstring& text) const;
    HRESULT PutCellText(int row, int column, const wchar_t* text);
    void Show();
    void MoveTo(int row, int column, bool fire);

    std::vector<Column> columns_;
    std::vector<std::vector<CComVariant>> rows_;
    int currentRow_ = 0;
    int currentColumn_ = 0;
    long loads_ = 0;
    long long module_ = 0;
    bool imagesLoad_ = false;
    bool showing_ = false;
    HIMAGELIST images_ = nullptr; // the bitmaps of the image cells on show, shared with the list view
};

} // namespace objstandin
