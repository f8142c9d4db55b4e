#include "TestObjects.h"
#include <cwchar>

namespace standin {
namespace {

// Case-insensitive comparison; a null b counts as the empty string, so only an empty a matches it.
bool SameName(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b ? b : L"") == 0; }

// A null class or name becomes an empty string, and both are also stored as the first two
// properties so they can be read and filtered like any other.
std::unique_ptr<TestNode> NewNode(const wchar_t* className, const wchar_t* name)
{
    auto node = std::make_unique<TestNode>();
    node->className = className ? className : L"";
    node->name = name ? name : L"";
    // Class and name identify an object and are shown (0x10 | 0x40).
    node->properties.push_back(TestProperty{L"class", CComVariant(node->className.c_str()), 0x50});
    node->properties.push_back(TestProperty{L"name", CComVariant(node->name.c_str()), 0x50});
    return node;
}

// The field order must match ReadNode exactly: class, name, text, property count, then for each
// property its name, value, description flags, supplied value and value flags. Only the variant
// writes report failure, and writing stops at the first one that fails.
HRESULT WriteNode(RecordWriter& out, const TestNode& node)
{
    out.PutText(node.className);
    out.PutText(node.name);
    out.PutText(node.text);
    out.PutU32(static_cast<uint32_t>(node.properties.size()));
    for (const TestProperty& p : node.properties) {
        out.PutText(p.name);
        HRESULT hr = out.PutVariant(p.value);
        if (FAILED(hr)) return hr;
        out.PutI32(p.descriptionFlags);
        hr = out.PutVariant(p.supplied);
        if (FAILED(hr)) return hr;
        out.PutI32(p.valueFlags);
    }
    return S_OK;
}

// Returns false at the first field that cannot be read. The property list is cleared first, so a
// reused node holds only the properties read here.
bool ReadNode(RecordReader& in, TestNode& node)
{
    uint32_t count = 0;
    if (!in.GetText(node.className) || !in.GetText(node.name) || !in.GetText(node.text) || !in.GetU32(count))
        return false;
    node.properties.clear();
    for (uint32_t i = 0; i < count; ++i) {
        TestProperty p;
        int32_t descriptionFlags = 0, valueFlags = 0;
        CComVariant value, supplied;
        if (!in.GetText(p.name) || !in.GetVariant(value) || !in.GetI32(descriptionFlags) || !in.GetVariant(supplied) ||
            !in.GetI32(valueFlags))
            return false;
        // Attach moves the read variants into the property without another copy and leaves value
        // and supplied empty.
        p.value.Attach(&value);
        p.supplied.Attach(&supplied);
        p.descriptionFlags = descriptionFlags;
        p.valueFlags = valueFlags;
        node.properties.push_back(std::move(p));
    }
    return true;
}

} // namespace

// Decides which wrapper class WrapTestNode creates; the match ignores case.
bool TestNode::IsWindow() const { return SameName(className, L"Window") || SameName(className, L"Dialog"); }

// Returns the first property whose name matches ignoring case; a null name matches only a property
// with an empty name.
TestProperty* TestNode::Find(const wchar_t* propertyName)
{
    for (TestProperty& p : properties)
        if (SameName(p.name, propertyName)) return &p;
    return nullptr;
}

namespace {

// A new object of class T over the node, answered as iid.
template <class T>
HRESULT WrapNodeAs(const std::shared_ptr<TestTree>& tree, TestNode* node, REFIID iid, void** out)
{
    // Attach runs before QueryInterface, so the node already points at the new object. The
    // AddRef/Release pair keeps the object alive through QueryInterface; if that fails, the final
    // Release destroys it, and on success the caller holds the only reference.
    CComObject<T>* object = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    object->Attach(tree, node);
    object->AddRef();
    hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

} // namespace

HRESULT WrapTestNode(const std::shared_ptr<TestTree>& tree, TestNode* node, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Reusing the live wrapper means two lookups of the same node give the same COM object.
    if (node->object) return static_cast<IStandinNode*>(node->object)->QueryInterface(iid, out);
    if (node->IsWindow()) return WrapNodeAs<CTestWindow>(tree, node, iid, out);
    return WrapNodeAs<CTestObject>(tree, node, iid, out);
}

HRESULT CreateTestObject(const wchar_t* className, const wchar_t* name, IStandinTestObject** out)
{
    return fw::ComGuard([&] {
        // Each call makes a separate tree, and the new root is its only node.
        auto tree = std::make_shared<TestTree>();
        tree->root = NewNode(className, name);
        return WrapTestNode(tree, tree->root.get(), __uuidof(IStandinTestObject), reinterpret_cast<void**>(out));
    });
}

HRESULT ReadTestObjectChain(RecordReader& in, ITestObjectCore** out)
{
    *out = nullptr;
    return fw::ComGuard([&] {
        uint32_t levels = 0;
        // Accepts 1 to 64 levels; zero, more than 64, or a short read gives STG_E_DOCFILECORRUPT.
        // For example, a Button under a Window written by WriteChain stores 2 levels and reads
        // back as a root with one child.
        if (!in.GetU32(levels) || levels == 0 || levels > 64) return STG_E_DOCFILECORRUPT;
        auto tree = std::make_shared<TestTree>();
        TestNode* last = nullptr;
        for (uint32_t i = 0; i < levels; ++i) {
            auto node = std::make_unique<TestNode>();
            if (!ReadNode(in, *node)) return STG_E_DOCFILECORRUPT;
            node->parent = last;
            TestNode* raw = node.get();
            if (last)
                last->children.push_back(std::move(node));
            else
                tree->root = std::move(node);
            last = raw;
        }
        // The last node read is the innermost object and the one handed out; the shared tree keeps
        // the nodes above it alive.
        return WrapTestNode(tree, last, __uuidof(ITestObjectCore), reinterpret_cast<void**>(out));
    });
}

TestObjectBase::~TestObjectBase()
{
    // Clears the back-pointer only while it still names this object, so WrapTestNode later creates
    // a new wrapper instead of reusing this one.
    if (node_ && node_->object == this) node_->object = nullptr;
}

void TestObjectBase::Attach(std::shared_ptr<TestTree> tree, TestNode* node)
{
    tree_ = std::move(tree);
    node_ = node;
    node_->object = this;
}

STDMETHODIMP TestObjectBase::GetDescriptionNames(SAFEARRAY** names, long filter)
{
    STANDIN_LOG("TestObject.GetDescriptionNames", Hex(filter));
    if (!names) return E_POINTER;
    *names = nullptr;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        std::vector<std::wstring> found;
        for (const TestProperty& p : node_->properties)
            if (filter == 0 || (p.descriptionFlags & filter)) found.push_back(p.name);
        *names = MakeHostTextVector(found);
        return S_OK;
    });
}

HRESULT TestObjectBase::FillTable(SAFEARRAY* table, const wchar_t* method)
{
    Call call(method, [&]() { return std::vector<Arg>{Arr(table)}; });
    // A failure reported by the Call object is returned before the table is looked at.
    if (FAILED(call.Failure())) return call.Failure();
    long rows = 0, columns = 0;
    // The table must have five columns: the property name in column 0, then value, description
    // flags, supplied value and value flags.
    if (FAILED(TableShape(table, &rows, &columns)) || columns != 5) return E_INVALIDARG;
    return fw::ComGuard([&] {
        for (long row = 0; row < rows; ++row) {
            CComVariant name;
            HRESULT hr = GetCell(table, row, 0, &name);
            if (FAILED(hr)) return hr;
            // A row whose name cell is not a string, or names no property, is left unchanged.
            if (name.vt != VT_BSTR) continue;
            TestProperty* p = node_->Find(name.bstrVal);
            if (!p) continue;
            CComVariant descriptionFlags(p->descriptionFlags), valueFlags(p->valueFlags);
            const VARIANT* cells[] = {&p->value, &descriptionFlags, &p->supplied, &valueFlags};
            for (long column = 1; column <= 4; ++column) {
                hr = PutCell(table, row, column, *cells[column - 1]);
                if (FAILED(hr)) return hr;
            }
        }
        return S_OK;
    });
}

STDMETHODIMP TestObjectBase::FillDescriptionTable(SAFEARRAY* table)
{
    STANDIN_KNOWN_METHOD("TestObject.FillDescriptionTable");
    return FillTable(table, L"TestObject.FillDescriptionTable");
}

STDMETHODIMP TestObjectBase::FillPropertyTable(SAFEARRAY* table)
{
    STANDIN_KNOWN_METHOD("TestObject.FillPropertyTable");
    return FillTable(table, L"TestObject.FillPropertyTable");
}

STDMETHODIMP TestObjectBase::SetPropertyFlags(BSTR name, long flags)
{
    STANDIN_LOG("TestObject.SetPropertyFlags", Text(name), Hex(flags));
    STANDIN_INJECTED();
    // An unknown name gives E_INVALIDARG; only the description flags change, and the value flags
    // stay as they are.
    TestProperty* p = node_->Find(name);
    if (!p) return E_INVALIDARG;
    p->descriptionFlags = flags;
    return S_OK;
}

STDMETHODIMP TestObjectBase::GetPropertyFlags(BSTR name, long* flags)
{
    STANDIN_LOG("TestObject.GetPropertyFlags", Text(name));
    if (!flags) return E_POINTER;
    *flags = 0;
    STANDIN_INJECTED();
    TestProperty* p = node_->Find(name);
    if (!p) return E_INVALIDARG;
    *flags = p->descriptionFlags;
    return S_OK;
}

HRESULT TestObjectBase::EndlessParent(VARIANT* value)
{
    constexpr long kEndlessLimit = 4096;
    // endless counts the objects made above the first one; once it reaches 4096 the next read
    // fails with E_OUTOFMEMORY, which bounds a caller that keeps climbing.
    if (node_->endless >= kEndlessLimit) return E_OUTOFMEMORY;
    // A new top-level object each time: no two reads answer the same object.
    auto tree = std::make_shared<TestTree>();
    // For example, a node with endless 0 answers "Level 1" with endless 1, whose own parent is
    // "Level 2" with endless 2.
    tree->root = NewNode(L"Window", (L"Level " + std::to_wstring(node_->endless + 1)).c_str());
    tree->root->endless = node_->endless + 1;
    // The interface is written straight into pdispVal, and vt is set only on success, so a failure
    // leaves the VARIANT empty.
    HRESULT hr = WrapTestNode(tree, tree->root.get(), IID_IDispatch, reinterpret_cast<void**>(&value->pdispVal));
    if (SUCCEEDED(hr)) value->vt = VT_DISPATCH;
    return hr;
}

HRESULT TestObjectBase::ParentObject(IDispatch** parent)
{
    *parent = nullptr;
    // A missing node or a top-level node answers S_OK with a null parent.
    if (!node_ || !node_->parent) return S_OK;
    return WrapTestNode(tree_, node_->parent, IID_IDispatch, reinterpret_cast<void**>(parent));
}

STDMETHODIMP TestObjectBase::GetProperty(BSTR name, long reserved1, long reserved2, long reserved3, VARIANT* value)
{
    STANDIN_LOG("TestObject.GetProperty", Text(name), Num(reserved1), Num(reserved2), Num(reserved3));
    if (!value) return E_POINTER;
    VariantInit(value);
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        if (SameName(L"parent", name)) {
            // The order matters: an endless chain wins over a stored "parent" property, and both
            // win over the real parent in the tree.
            if (node_->endless >= 0) return EndlessParent(value);
            // A "parent" property set by a test stands for a damaged chain (a cycle, a foreign value).
            if (TestProperty* forced = node_->Find(L"parent")) return forced->value.CopyTo(value);
            if (!node_->parent) return S_OK; // the top has no parent: VT_EMPTY
            HRESULT hr = WrapTestNode(tree_, node_->parent, IID_IDispatch, reinterpret_cast<void**>(&value->pdispVal));
            if (SUCCEEDED(hr)) value->vt = VT_DISPATCH;
            return hr;
        }
        if (SameName(L"objectid", name)) {
            CComObject<CTestObjectId>* id = nullptr;
            // Each read makes a new identity object; IsSameObject compares the nodes behind
            // identities, not these pointers.
            HRESULT hr = NewObject<CTestObjectId>(&value->punkVal, &id);
            if (FAILED(hr)) return hr;
            id->Attach(tree_, node_);
            value->vt = VT_UNKNOWN;
            return S_OK;
        }
        TestProperty* p = node_->Find(name);
        // Any name other than "parent" and "objectid" must be a stored property.
        if (!p) return E_INVALIDARG;
        return p->value.CopyTo(value);
    });
}

STDMETHODIMP TestObjectBase::SetDescriptionProperty(BSTR name, long* descriptionFlags, VARIANT* suppliedValue,
                                                    long* valueFlags, VARIANT value)
{
    STANDIN_LOG("TestObject.SetDescriptionProperty", Text(name), descriptionFlags ? Hex(*descriptionFlags) : Ptr(nullptr),
                Var(suppliedValue), valueFlags ? Hex(*valueFlags) : Ptr(nullptr), Var(&value));
    STANDIN_INJECTED();
    if (!name || !*name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // A missing property is added under the given name. The value is always copied, while the
        // flags and the supplied value change only where a pointer is given.
        TestProperty* p = node_->Find(name);
        if (!p) {
            node_->properties.push_back(TestProperty{name});
            p = &node_->properties.back();
        }
        HRESULT hr = p->value.Copy(&value);
        if (FAILED(hr)) return hr;
        if (descriptionFlags) p->descriptionFlags = *descriptionFlags;
        if (valueFlags) p->valueFlags = *valueFlags;
        if (suppliedValue) hr = p->supplied.Copy(suppliedValue);
        return hr;
    });
}

STDMETHODIMP TestObjectBase::Initialize()
{
    STANDIN_LOG("TestObject.Initialize");
    STANDIN_INJECTED();
    // The object works through the rack, which its user hands it first.
    return node_->rack ? S_OK : E_UNEXPECTED;
}

STDMETHODIMP TestObjectBase::GetAllPropertyNames(SAFEARRAY** names, long kind)
{
    STANDIN_LOG("TestObject.GetAllPropertyNames", Num(kind));
    if (!names) return E_POINTER;
    *names = nullptr;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        std::vector<std::wstring> found;
        // Lists every property name in insertion order; kind is only logged.
        for (const TestProperty& p : node_->properties) found.push_back(p.name);
        *names = MakeHostTextVector(found);
        return S_OK;
    });
}

STDMETHODIMP TestObjectBase::SetRack(IObjectRack* rack)
{
    STANDIN_LOG("TestObject.SetRack", Ptr(rack));
    STANDIN_INJECTED();
    // A null rack is stored as well, after which Initialize fails again.
    node_->rack = rack;
    return S_OK;
}

STDMETHODIMP TestObjectBase::GetRack(IObjectRack** rack)
{
    STANDIN_LOG("TestObject.GetRack");
    if (!rack) return E_POINTER;
    *rack = nullptr;
    STANDIN_INJECTED();
    // With no rack stored this answers S_OK and a null rack.
    return node_->rack.CopyTo(rack);
}

STDMETHODIMP TestObjectBase::AddChild(BSTR className, BSTR name, IStandinTestObject** child)
{
    if (!child) return E_POINTER;
    *child = nullptr;
    return fw::ComGuard([&] {
        std::unique_ptr<TestNode> node = NewNode(className, name);
        // The child is owned by its parent's children vector; raw stays valid because moving the
        // unique_ptr does not move the node.
        node->parent = node_;
        TestNode* raw = node.get();
        node_->children.push_back(std::move(node));
        return WrapTestNode(tree_, raw, __uuidof(IStandinTestObject), reinterpret_cast<void**>(child));
    });
}

STDMETHODIMP TestObjectBase::SetText(BSTR text)
{
    return fw::ComGuard([&] {
        // Taking SysStringLen keeps the whole BSTR, embedded nulls included; a null text becomes
        // empty. An existing "text" property gets only its value replaced and keeps its flags,
        // while a new one is added with flags 0x40.
        node_->text.assign(text ? text : L"", text ? SysStringLen(text) : 0);
        CComVariant value(node_->text.c_str());
        if (TestProperty* p = node_->Find(L"text")) return p->value.Copy(&value);
        node_->properties.push_back(TestProperty{L"text", value, 0x40});
        return S_OK;
    });
}

STDMETHODIMP TestObjectBase::SetProperty(BSTR name, VARIANT value, long descriptionFlags, long valueFlags)
{
    if (!name || !*name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        TestProperty* p = node_->Find(name);
        if (!p) {
            node_->properties.push_back(TestProperty{name});
            p = &node_->properties.back();
        }
        // Unlike SetDescriptionProperty, both flags are always overwritten here.
        p->descriptionFlags = descriptionFlags;
        p->valueFlags = valueFlags;
        return p->value.Copy(&value);
    });
}

STDMETHODIMP TestObjectBase::GetProperty(BSTR name, VARIANT* value, long* descriptionFlags, long* valueFlags)
{
    // All three out-pointers are required, and all are cleared before the lookup so a failed
    // lookup leaves them empty.
    if (!value || !descriptionFlags || !valueFlags) return E_POINTER;
    VariantInit(value);
    *descriptionFlags = *valueFlags = 0;
    TestProperty* p = node_->Find(name);
    if (!p) return E_INVALIDARG;
    *descriptionFlags = p->descriptionFlags;
    *valueFlags = p->valueFlags;
    return p->value.CopyTo(value);
}

STDMETHODIMP TestObjectBase::GetPath(BSTR* path)
{
    if (!path) return E_POINTER;
    *path = nullptr;
    return fw::ComGuard([&] {
        std::wstring text;
        // Builds the path from the node up to the root, putting each level in front. For example,
        // a Button "OK" under a Window "Main" gives "Window:Main/Button:OK".
        for (const TestNode* n = node_; n; n = n->parent) text = n->className + L":" + n->name + (text.empty() ? L"" : L"/") + text;
        *path = CComBSTR(text.c_str()).Detach();
        return S_OK;
    });
}

STDMETHODIMP TestObjectBase::MakeParentsEndless()
{
    // Only this node is switched on; the parents it hands out carry endless 1, 2 and so on.
    node_->endless = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestObjectBase::WriteChain(RecordWriter& out)
{
    std::vector<const TestNode*> chain;
    // Puts the root first so the reader can build the tree from the top down; the count written is
    // the number of levels, this node included.
    for (const TestNode* n = node_; n; n = n->parent) chain.insert(chain.begin(), n);
    out.PutU32(static_cast<uint32_t>(chain.size()));
    for (const TestNode* n : chain) {
        HRESULT hr = WriteNode(out, *n);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

STDMETHODIMP CTestWindow::GetButtons(SAFEARRAY** buttons)
{
    STANDIN_LOG("TestObject.GetButtons");
    if (!buttons) return E_POINTER;
    *buttons = nullptr;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        std::vector<TestNode*> found;
        // Only direct children with class "Button" count. Each row holds the button's text, or its
        // name when the text is empty, in column 0 and its object in column 1.
        for (const auto& child : node_->children)
            if (SameName(child->className, L"Button")) found.push_back(child.get());
        SAFEARRAY* table = MakeTable(static_cast<long>(found.size()), 2);
        for (long row = 0; row < static_cast<long>(found.size()); ++row) {
            TestNode* button = found[row];
            CComVariant label(button->text.empty() ? button->name.c_str() : button->text.c_str());
            CComVariant object;
            HRESULT hr = WrapTestNode(tree_, button, IID_IDispatch, reinterpret_cast<void**>(&object.pdispVal));
            if (SUCCEEDED(hr)) {
                object.vt = VT_DISPATCH;
                hr = PutCell(table, row, 0, label);
            }
            if (SUCCEEDED(hr)) hr = PutCell(table, row, 1, object);
            // The partly filled table is destroyed on failure, and *buttons stays null.
            if (FAILED(hr)) {
                SafeArrayDestroy(table);
                return hr;
            }
        }
        *buttons = table;
        return S_OK;
    });
}

STDMETHODIMP CTestWindow::GetText(BSTR* text)
{
    STANDIN_LOG("TestObject.GetText");
    if (!text) return E_POINTER;
    *text = nullptr;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        *text = SysAllocStringLen(node_->text.c_str(), static_cast<UINT>(node_->text.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CTestObjectId::IsSameObject(ITestObjectId* other)
{
    STANDIN_LOG("TestObjectId.IsSameObject", Ptr(other));
    STANDIN_INJECTED();
    if (!other) return E_POINTER;
    CComQIPtr<IStandinNode> node(other);
    // Anything answering IStandinNode over the same node counts as the same object, so an identity
    // also matches its own test object; an object without IStandinNode gives S_FALSE.
    return node && node->NodeKey() == node_ ? S_OK : S_FALSE;
}

} // namespace standin
