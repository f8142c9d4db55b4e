#pragma once
// Test objects of the scripted application under test: windows with buttons and text, and any other object,
// in a hierarchy ("parent" leads up, "objectid" names the identity). Every object of one hierarchy shares
// the tree it lives in; the tree lives as long as any object or identity of it is held.
#include "Common.h"
#include "Record.h"
#include <memory>

// Private: how stand-in test objects and identities recognise each other.
struct IStandinNode : public IUnknown {
    virtual const void* STDMETHODCALLTYPE NodeKey() = 0;
    // Writes the object and every level above it (the object-state trigger persists its object so).
    virtual HRESULT STDMETHODCALLTYPE WriteChain(standin::RecordWriter& out) = 0;
};
__CRT_UUID_DECL(IStandinNode, 0x3f1f5a2e, 0x7d4b, 0x4c1e, 0x9a, 0x61, 0x2b, 0x0e, 0x5d, 0x8c, 0x47, 0x13)

namespace standin {

struct TestProperty {
    std::wstring name;
    CComVariant value;
    long descriptionFlags = 0;
    CComVariant supplied;
    long valueFlags = 0;
};

class TestObjectBase;

struct TestNode {
    std::wstring className;
    std::wstring name;
    std::wstring text;
    std::vector<TestProperty> properties;
    TestNode* parent = nullptr;
    std::vector<std::unique_ptr<TestNode>> children;
    CComPtr<IObjectRack> rack;
    TestObjectBase* object = nullptr; // the live COM object of this node, if any
    long endless = -1;                // >= 0: "parent" makes a new object, this many made above the first

    bool IsWindow() const;
    TestProperty* Find(const wchar_t* propertyName);
};

struct TestTree {
    std::unique_ptr<TestNode> root;
};

// The COM object of a node (created on demand, one per node while it lives).
HRESULT WrapTestNode(const std::shared_ptr<TestTree>& tree, TestNode* node, REFIID iid, void** out);
// A new top-level object.
HRESULT CreateTestObject(const wchar_t* className, const wchar_t* name, IStandinTestObject** out);
// Reads what WriteChain wrote: a new hierarchy, handing out its innermost object.
HRESULT ReadTestObjectChain(RecordReader& in, ITestObjectCore** out);

class TestObjectBase : public ITestObject,
                       public ITestObjectCore,
                       public ITestObjectProperties,
                       public IObjectRackClient,
                       public IStandinTestObject,
                       public IStandinNode,
                       public NoMembersDispatch {
public:
    ~TestObjectBase();
    void Attach(std::shared_ptr<TestTree> tree, TestNode* node);
    // The containing object (null at the top), for the stand-ins' own use: not a logged call.
    HRESULT ParentObject(IDispatch** parent);

    // ITestObject
    STDMETHOD(GetDescriptionNames)(SAFEARRAY** names, long filter) override;
    STANDIN_RESERVED("TestObject", 4)
    STDMETHOD(FillDescriptionTable)(SAFEARRAY* table) override;
    STANDIN_RESERVED("TestObject", 6)
    STDMETHOD(FillPropertyTable)(SAFEARRAY* table) override;
    STANDIN_RESERVED("TestObject", 8)
    STANDIN_RESERVED("TestObject", 9)
    STANDIN_RESERVED("TestObject", 10)
    STANDIN_RESERVED("TestObject", 11)
    STANDIN_RESERVED("TestObject", 12)
    STANDIN_RESERVED("TestObject", 13)
    STDMETHOD(SetPropertyFlags)(BSTR name, long flags) override;
    STDMETHOD(GetPropertyFlags)(BSTR name, long* flags) override;
    STANDIN_RESERVED("TestObject", 16)
    STANDIN_RESERVED("TestObject", 17)
    STANDIN_RESERVED("TestObject", 18)
    STANDIN_RESERVED("TestObject", 19)
    STDMETHOD(GetProperty)(BSTR name, long reserved1, long reserved2, long reserved3, VARIANT* value) override;
    STANDIN_RESERVED("TestObject", 21)
    STANDIN_RESERVED("TestObject", 22)
    STDMETHOD(SetDescriptionProperty)(BSTR name, long* descriptionFlags, VARIANT* suppliedValue, long* valueFlags,
                                      VARIANT value) override;
    // ITestObjectCore (slots 3 and 4 are shared with the reserved slots above)
    STDMETHOD(Initialize)() override;
    // ITestObjectProperties (its other reserved slots are shared with those above)
    STANDIN_RESERVED("TestObject", 3)
    STANDIN_RESERVED("TestObject", 5)
    STANDIN_RESERVED("TestObject", 7)
    STANDIN_RESERVED("TestObject", 14)
    STANDIN_RESERVED("TestObject", 15)
    STDMETHOD(GetAllPropertyNames)(SAFEARRAY** names, long kind) override;
    // IObjectRackClient
    STDMETHOD(SetRack)(IObjectRack* rack) override;
    STDMETHOD(GetRack)(IObjectRack** rack) override;
    // IStandinTestObject
    STDMETHOD(AddChild)(BSTR className, BSTR name, IStandinTestObject** child) override;
    STDMETHOD(SetText)(BSTR text) override;
    STDMETHOD(SetProperty)(BSTR name, VARIANT value, long descriptionFlags, long valueFlags) override;
    STDMETHOD(GetProperty)(BSTR name, VARIANT* value, long* descriptionFlags, long* valueFlags) override;
    STDMETHOD(GetPath)(BSTR* path) override;
    STDMETHOD(MakeParentsEndless)() override;
    // IStandinNode
    const void* STDMETHODCALLTYPE NodeKey() override { return node_; }
    HRESULT STDMETHODCALLTYPE WriteChain(RecordWriter& out) override;

protected:
    HRESULT FillTable(SAFEARRAY* table, const wchar_t* method);
    // The "parent" of an object of an endless chain: a new object, one level further up.
    HRESULT EndlessParent(VARIANT* value);
    std::shared_ptr<TestTree> tree_;
    TestNode* node_ = nullptr;
};

#define STANDIN_TEST_OBJECT_MAP_ENTRIES                                                                      \
    COM_INTERFACE_ENTRY(ITestObject)                                                                         \
    COM_INTERFACE_ENTRY(ITestObjectCore)                                                                     \
    COM_INTERFACE_ENTRY(ITestObjectProperties)                                                               \
    COM_INTERFACE_ENTRY(IObjectRackClient)                                                                   \
    COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)                                             \
    COM_INTERFACE_ENTRY(IStandinTestObject)                                                                  \
    COM_INTERFACE_ENTRY(IStandinNode)                                                                        \
    COM_INTERFACE_ENTRY(IDispatch)

class CTestObject : public CComObjectRootEx<CComSingleThreadModel>, public TestObjectBase {
public:
    BEGIN_COM_MAP(CTestObject)
        STANDIN_TEST_OBJECT_MAP_ENTRIES
    END_COM_MAP()
};

// A window: also lists its buttons and shows a text.
class CTestWindow : public CComObjectRootEx<CComSingleThreadModel>, public TestObjectBase, public ITestObjectButtons {
public:
    BEGIN_COM_MAP(CTestWindow)
        STANDIN_TEST_OBJECT_MAP_ENTRIES
        COM_INTERFACE_ENTRY(ITestObjectButtons)
    END_COM_MAP()

    STANDIN_RESERVED("TestObject", 3)
    STDMETHOD(GetButtons)(SAFEARRAY** buttons) override;
    STDMETHOD(GetText)(BSTR* text) override;
};

// The identity of a test object ("objectid").
class CTestObjectId : public CComObjectRootEx<CComSingleThreadModel>, public ITestObjectId, public IStandinNode {
public:
    BEGIN_COM_MAP(CTestObjectId)
        COM_INTERFACE_ENTRY(ITestObjectId)
        COM_INTERFACE_ENTRY(IStandinNode)
    END_COM_MAP()

    void Attach(std::shared_ptr<TestTree> tree, TestNode* node)
    {
        tree_ = std::move(tree);
        node_ = node;
    }
    STANDIN_RESERVED("TestObjectId", 3)
    STANDIN_RESERVED("TestObjectId", 4)
    STANDIN_RESERVED("TestObjectId", 5)
    STANDIN_RESERVED("TestObjectId", 6)
    STANDIN_RESERVED("TestObjectId", 7)
    STANDIN_RESERVED("TestObjectId", 8)
    STANDIN_RESERVED("TestObjectId", 9)
    STANDIN_RESERVED("TestObjectId", 10)
    STANDIN_RESERVED("TestObjectId", 11)
    STANDIN_RESERVED("TestObjectId", 12)
    STDMETHOD(IsSameObject)(ITestObjectId* other) override;
    const void* STDMETHODCALLTYPE NodeKey() override { return node_; }
    HRESULT STDMETHODCALLTYPE WriteChain(RecordWriter&) override { return E_NOTIMPL; }

private:
    std::shared_ptr<TestTree> tree_;
    TestNode* node_ = nullptr;
};

} // namespace standin
