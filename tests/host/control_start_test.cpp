// The stand-in controls' start by their container: once, fresh or from stored state, before they are shown;
// the stored bytes kept exactly; the tree and the grid taking their extents, the regular-expression editor
// acting on its property set (one line or several, enabled, its first text, its marks and its size), and a
// state a control cannot read refusing the start and changing nothing.
#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "ControlStartProbe.h"
#include "HostTestSupport.h"
#include "ObjectHostContracts.h"
#include "StoredStateBytes.h"
#include "WizardHostContracts.h"

namespace {

using storedstate::Bytes;
using storedstate::PropertySet;
using storedstate::Values;

// Backs the stream with memory freed on release, writes the bytes and rewinds, so Load reads from
// the first byte. An empty Bytes gives an empty stream, and failed creation gives null.
CComPtr<IStream> StreamOf(const Bytes& bytes)
{
    CComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    ULONG written = 0;
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return stream;
}

// What the editor shows once its container activated it.
struct EditorLook {
    bool shown = false;
    bool multiline = false;
    bool enabled = false;
    std::wstring text;
    // Reply to the editor's registered state message, which the tests read as bit flags, such as 1
    // | 8 | 16 for a fresh editor.
    LRESULT state = 0;
    // From IOleObject::GetExtent in HIMETRIC units, read even when the editor is not shown.
    SIZEL extent{};
};

class ControlStartTest : public hosttest::StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        // Stops here when the base setup failed fatally, so no window is made.
        if (HasFatalFailure()) return;
        // Hidden popup used as the in-place parent for the controls of each test.
        parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent_);
    }
    void TearDown() override
    {
        if (parent_) ::DestroyWindow(parent_);
        StandinTest::TearDown();
    }
    // Shows the control in the parent window as a container without a site does.
    HRESULT Show(IUnknown* control)
    {
        CComQIPtr<IOleObject> object(control);
        if (!object) return E_NOINTERFACE;
        RECT place{0, 0, 200, 60};
        // No client site is passed, so activation has only the parent window and the 200 by 60
        // rectangle; the tests expect a control not yet started to answer E_UNEXPECTED.
        return object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, parent_, &place);
    }
    static HWND WindowOf(IUnknown* control)
    {
        CComQIPtr<IOleInPlaceObject> inPlace(control);
        HWND window = nullptr;
        // Null when the control lacks the in-place interface or is not active.
        if (inPlace) inPlace->GetWindow(&window);
        return window;
    }
    static void Close(IUnknown* control)
    {
        CComQIPtr<IOleObject> object(control);
        // OLECLOSE_NOSAVE ends the activation without asking the control to save.
        if (object) object->Close(OLECLOSE_NOSAVE);
    }
    EditorLook Look(IUnknown* editor)
    {
        EditorLook look;
        CComQIPtr<IOleObject> object(editor);
        if (object) object->GetExtent(DVASPECT_CONTENT, &look.extent);
        HWND window = WindowOf(editor);
        // The edit box is the child with id 100 of the control's window; without it, shown stays
        // false and only the extent is filled.
        HWND edit = window ? ::GetDlgItem(window, 100) : nullptr;
        if (!edit) return look;
        look.shown = true;
        look.multiline = (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_MULTILINE) != 0;
        look.enabled = ::IsWindowEnabled(edit) != FALSE;
        // Text beyond 255 characters is cut off by this fixed buffer.
        wchar_t text[256] = {};
        ::GetWindowTextW(edit, text, 256);
        look.text = text;
        look.state = ::SendMessageW(window, ::RegisterWindowMessageW(L"StandinRegexpEditor.State"), 0, 0);
        return look;
    }
    static startprobe::Record Record(IUnknown* control)
    {
        startprobe::Record record;
        // A failed read is reported, but the test goes on with a default record.
        EXPECT_TRUE(startprobe::Read(WindowOf(control), record)) << "the control's window answers the probe";
        return record;
    }

    HWND parent_ = nullptr;
};

TEST_F(ControlStartTest, EditorStartsFreshAsOneEnabledLine)
{
    CComPtr<IUnknown> editor;
    ASSERT_EQ(S_OK, editor.CoCreateInstance(CLSID_SmartRegexpEditor));
    CComQIPtr<IPersistStreamInit> persist(editor.p);
    ASSERT_TRUE(persist);
    // This attempt to show before starting is what sets activatedUnstarted in the record below.
    EXPECT_EQ(E_UNEXPECTED, Show(editor)) << "a control is started before it is shown";
    ASSERT_EQ(S_OK, persist->InitNew());
    EXPECT_EQ(E_UNEXPECTED, persist->InitNew()) << "a control starts once";
    EXPECT_EQ(E_UNEXPECTED, persist->Load(StreamOf(PropertySet({{L"Multiline", L"True"}}))));
    ASSERT_EQ(S_OK, Show(editor));
    EditorLook look = Look(editor);
    EXPECT_TRUE(look.shown);
    EXPECT_FALSE(look.multiline);
    EXPECT_TRUE(look.enabled);
    EXPECT_EQ(L"", look.text);
    EXPECT_EQ(1 | 8 | 16, look.state) << "enabled, evaluator and line-break marks shown";
    startprobe::Record record = Record(editor);
    EXPECT_EQ(startprobe::kFresh, record.kind);
    // starts counts each InitNew and Load call, refused ones included: here InitNew, the second
    // InitNew and Load make 3.
    EXPECT_EQ(3, record.starts);
    EXPECT_TRUE(record.activatedUnstarted);
    EXPECT_EQ(0u, record.size);
    Close(editor);
}

TEST_F(ControlStartTest, EditorActsOnItsPropertySetAndKeepsItsBytes)
{
    // Flag values in mixed case and an unknown Unheard property; the editor has to accept every
    // spelling and keep the unknown entry in its bytes.
    Bytes state = PropertySet({{L"Name", L"SmartRegexpEditor"},
                               {L"Multiline", L"True"},
                               {L"Enabled", L"false"},
                               {L"ShowEvaluator", L"False"},
                               {L"ShowNewline", L"FALSE"},
                               {L"RegularExpression", L"a.*b"},
                               {L"Size", L"120, 48"},
                               {L"Location", L"3, 4"},
                               {L"Unheard", L"kept"}});
    CComPtr<IUnknown> editor;
    ASSERT_EQ(S_OK, editor.CoCreateInstance(CLSID_SmartRegexpEditor));
    CComQIPtr<IPersistStreamInit> persist(editor.p);
    ASSERT_TRUE(persist);
    ASSERT_EQ(S_OK, persist->Load(StreamOf(state)));
    EditorLook before = Look(editor);
    // At 96 dots per inch, 120 pixels * 2540 / 96 = 3175 HIMETRIC, and 48 pixels give 1270; the
    // extent comes from Size at Load, before any Show.
    EXPECT_EQ(3175, before.extent.cx) << "120 pixels";
    EXPECT_EQ(1270, before.extent.cy) << "48 pixels";
    ASSERT_EQ(S_OK, Show(editor));
    EditorLook look = Look(editor);
    EXPECT_TRUE(look.multiline);
    EXPECT_FALSE(look.enabled);
    EXPECT_EQ(L"a.*b", look.text);
    EXPECT_EQ(4, look.state) << "several lines; disabled, no evaluator, no marks";
    startprobe::Record record = Record(editor);
    EXPECT_EQ(startprobe::kLoaded, record.kind);
    EXPECT_EQ(1, record.starts);
    EXPECT_FALSE(record.activatedUnstarted);
    // The stored bytes equal the stream's exactly, Unheard included.
    EXPECT_EQ(state, Bytes(record.bytes, record.bytes + record.size));
    Close(editor);
}

TEST_F(ControlStartTest, EditorRefusesAPropertySetItCannotRead)
{
    Bytes good = PropertySet({{L"Multiline", L"True"}, {L"Size", L"10, 10"}});
    // A valid set with its last byte removed.
    Bytes cut(good.begin(), good.end() - 1);
    std::vector<std::pair<std::wstring, std::wstring>> many(65, {L"Name", L"x"});
    struct Case {
        const char* what;
        Bytes state;
        HRESULT expected;
    };
    const Case cases[] = {
        {"no count", Bytes{1, 0}, E_FAIL},
        {"cut short", cut, E_FAIL},
        {"a count beyond its texts", PropertySet({{L"Multiline", L"True"}}, 2), E_FAIL},
        {"too many properties", PropertySet(many), E_FAIL},
        {"a text without its end", Bytes{1, 0, 0, 0, 'M', 0, 'u', 0}, E_FAIL},
        {"a flag that is no flag", PropertySet({{L"Multiline", L"True"}, {L"Enabled", L"Maybe"}}), E_INVALIDARG},
        {"a size that is no size", PropertySet({{L"Multiline", L"True"}, {L"Size", L"10 x 10"}}), E_INVALIDARG},
        {"a negative size", PropertySet({{L"Size", L"-1, 10"}}), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        CComPtr<IUnknown> editor;
        ASSERT_EQ(S_OK, editor.CoCreateInstance(CLSID_SmartRegexpEditor));
        CComQIPtr<IPersistStreamInit> persist(editor.p);
        ASSERT_TRUE(persist);
        // Malformed bytes are expected to give E_FAIL, and readable bytes holding a bad value
        // E_INVALIDARG.
        EXPECT_EQ(c.expected, persist->Load(StreamOf(c.state))) << c.what;
        EXPECT_EQ(E_UNEXPECTED, Show(editor)) << c.what << ": a refused start leaves the control unstarted";
        // Nothing of the refused set was taken: a fresh start is one line.
        ASSERT_EQ(S_OK, persist->InitNew()) << c.what;
        ASSERT_EQ(S_OK, Show(editor)) << c.what;
        EditorLook look = Look(editor);
        EXPECT_FALSE(look.multiline) << c.what;
        EXPECT_TRUE(look.enabled) << c.what;
        EXPECT_EQ(startprobe::kFresh, Record(editor).kind) << c.what;
        Close(editor);
    }
}

TEST_F(ControlStartTest, TreeAndGridTakeTheirExtentsAndKeepTheirBytes)
{
    struct Case {
        const char* what;
        const CLSID* clsid;
        Bytes state;
        HRESULT expected;
        SIZEL extent;
    };
    // One value more than a tree takes; the bytes keep it, while the extent comes from the third
    // and fourth values, 100 by 200.
    Bytes longer = Values({0, 0x0710, 100, 200, 7});
    const Case cases[] = {
        {"tree", &CLSID_ObjectHierarchyTree, Values({0, 0x0710, 8943, 4868}), S_OK, {8943, 4868}},
        {"tree with more than its values", &CLSID_ObjectHierarchyTree, longer, S_OK, {100, 200}},
        {"tree cut short", &CLSID_ObjectHierarchyTree, Values({0, 0x0710, 8943}), E_FAIL, {}},
        {"grid", &CLSID_PropertyGrid, Values({0, 0x10000, 5953, 4180, 0}), S_OK, {5953, 4180}},
        {"grid with a tree's values", &CLSID_PropertyGrid, Values({0, 0x0710, 8943, 4868}), E_FAIL, {}},
    };
    for (const Case& c : cases) {
        CComPtr<IUnknown> control;
        ASSERT_EQ(S_OK, control.CoCreateInstance(*c.clsid)) << c.what;
        CComQIPtr<IPersistStreamInit> persist(control.p);
        CComQIPtr<IOleObject> object(control.p);
        ASSERT_TRUE(persist && object) << c.what;
        // Extent before Load, so a refused state can be shown to leave it unchanged.
        SIZEL first{};
        object->GetExtent(DVASPECT_CONTENT, &first);
        EXPECT_EQ(c.expected, persist->Load(StreamOf(c.state))) << c.what;
        SIZEL extent{};
        object->GetExtent(DVASPECT_CONTENT, &extent);
        if (FAILED(c.expected)) {
            EXPECT_EQ(first.cx, extent.cx) << c.what << ": a refused state changes nothing";
            EXPECT_EQ(first.cy, extent.cy) << c.what;
            EXPECT_EQ(E_UNEXPECTED, Show(control)) << c.what;
            continue;
        }
        EXPECT_EQ(c.extent.cx, extent.cx) << c.what;
        EXPECT_EQ(c.extent.cy, extent.cy) << c.what;
        // A loaded control refuses InitNew, so starts below is 2: the Load and this call.
        EXPECT_EQ(E_UNEXPECTED, persist->InitNew()) << c.what << ": a control starts once";
        ASSERT_EQ(S_OK, Show(control)) << c.what;
        startprobe::Record record = Record(control);
        EXPECT_EQ(startprobe::kLoaded, record.kind) << c.what;
        EXPECT_EQ(2, record.starts) << c.what;
        // Kept exactly, including the fifth value of the longer tree state.
        EXPECT_EQ(c.state, Bytes(record.bytes, record.bytes + record.size)) << c.what << ": kept as the stream held it";
        Close(control);
    }
}

} // namespace
