// Arrays as a host component may hand them over: every element type read as a VARIANT (or refused) through
// CPellSafeArray, and lists of texts through TextListReader, which accepts strings and VARIANTs holding
// strings and reads nothing else as a text.
#include "shared/PellSafeArray.h"
#include "shared/TextList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace {

// A small object to travel in interface arrays.
class Counted : public IDispatch {
public:
    // Only IUnknown and IDispatch are offered. Each success counts a reference, so the counts
    // checked by the test include references taken through queries.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    // The counts are kept but never act on them: the object lives on the test's stack and is never
    // deleted by Release.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // Starts at 1 for the test's own reference, so 1 after the loop means every array and copy
    // gave back what it took.
    ULONG refs = 1;
};

// A two-dimensional array of one column and one row holding `value` stored as `type`.
SAFEARRAY* OneCell(VARTYPE type, const void* value)
{
    // One element per dimension, each with lower bound 0, so the only cell is at index {0, 0}.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    SAFEARRAY* array = ::SafeArrayCreate(type, 2, bounds);
    if (!array) return nullptr;
    LONG index[2] = {0, 0};
    // SafeArrayPutElement takes BSTRs and interface pointers by value rather than by address. For
    // those kinds `value` points at a variable that holds the pointer, and it is dereferenced
    // once; other kinds pass their storage directly.
    void* element = (type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH) ? *static_cast<void* const*>(value)
                                                                                    : const_cast<void*>(value);
    // On failure the half-made array is destroyed here, and the caller receives null.
    if (FAILED(::SafeArrayPutElement(array, index, element))) {
        ::SafeArrayDestroy(array);
        return nullptr;
    }
    return array;
}

// Converts through VT_BSTR with default flags, so VARIANT_TRUE reads as "-1". A failed conversion
// or a null result shows as "?".
std::wstring Shown(const VARIANT& value)
{
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, &value)) || !text.bstrVal) return L"?";
    return text.bstrVal;
}

TEST(HostArrays, EveryElementTypeReadsAsAVariantOrIsRefused)
{
    BSTR text = ::SysAllocString(L"name");
    Counted object;
    IDispatch* dispatch = &object;
    IUnknown* unknown = &object;
    LONG number = -7;
    BYTE small = 200;
    double real = 2.5;
    VARIANT_BOOL yes = VARIANT_TRUE;
    // Stored as a VARIANT element, it is expected to come back as the string it holds (VT_BSTR),
    // not as a nested VARIANT.
    CComVariant variant(L"held");
    struct Case {
        const char* what;
        VARTYPE stored;
        const void* value;
        VARTYPE read;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"strings", VT_BSTR, &text, VT_BSTR, L"name"},
        {"VARIANTs", VT_VARIANT, &variant, VT_BSTR, L"held"},
        {"numbers", VT_I4, &number, VT_I4, L"-7"},
        {"bytes", VT_UI1, &small, VT_UI1, L"200"},
        {"reals", VT_R8, &real, VT_R8, L"2.5"},
        {"Booleans", VT_BOOL, &yes, VT_BOOL, L"-1"},
        {"objects", VT_DISPATCH, &dispatch, VT_DISPATCH, nullptr},
        {"interfaces", VT_UNKNOWN, &unknown, VT_UNKNOWN, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null array would make every later check in this case meaningless, so the case stops
        // there.
        SAFEARRAY* raw = OneCell(c.stored, c.value);
        ASSERT_NE(raw, nullptr);
        CPellSafeArray array;
        // The test never destroys raw itself. The count of 1 checked after the loop relies on the
        // wrapper releasing the array and the references it holds.
        array.Attach(raw, true);
        CComVariant cell;
        ASSERT_EQ(S_OK, array.GetElement(&cell, 0, 0));
        EXPECT_EQ(c.read, cell.vt);
        if (c.shown) { EXPECT_EQ(c.shown, Shown(cell)); }
        if (c.read == VT_DISPATCH || c.read == VT_UNKNOWN) {
            EXPECT_EQ(static_cast<IUnknown*>(&object), cell.punkVal);
            // Three references: the test's own, the one the array took when the element was
            // stored, and the one held by cell.
            EXPECT_EQ(3u, object.refs) << "held by the array and by the copy read";
        }
        // FindRow reads every element the same way (objects never compare equal).
        if (c.read != VT_DISPATCH && c.read != VT_UNKNOWN) { EXPECT_EQ(0, array.FindRow(cell, 0)); }
    }
    // Each array and each cell has gone out of scope by now, so only the test's original reference
    // should be left.
    EXPECT_EQ(1u, object.refs) << "every copy given back";
    ::SysFreeString(text);

    // Kinds that cannot be read as a VARIANT, and descriptors whose element size does not fit their kind.
    DECIMAL decimal{};
    // A DECIMAL can be stored in an array but is refused as a VARIANT element, and the output is
    // left empty.
    SAFEARRAY* decimals = OneCell(VT_DECIMAL, &decimal);
    ASSERT_NE(decimals, nullptr);
    CPellSafeArray refusedDecimal;
    refusedDecimal.Attach(decimals, true);
    CComVariant cell;
    EXPECT_EQ(DISP_E_BADVARTYPE, refusedDecimal.GetElement(&cell, 0, 0));
    EXPECT_EQ(VT_EMPTY, cell.vt);

    CPellSafeArray untyped;
    // Created with no feature flags, the array records no element kind, so reading it is refused
    // the same way.
    ASSERT_EQ(S_OK, untyped.CreateWithFeatures(1, 1, 0));
    EXPECT_EQ(DISP_E_BADVARTYPE, untyped.GetElement(&cell, 0, 0));

    // The BSTR is freed right after it is stored because SafeArrayPutElement keeps its own copy.
    BSTR lying = ::SysAllocString(L"x");
    CPellSafeArray wide;
    wide.Attach(OneCell(VT_BSTR, &lying), true);
    ::SysFreeString(lying);
    ASSERT_NE(wide.m_psa, nullptr);
    // The descriptor now claims VARIANT-sized elements while its kind stays BSTR. GetElement
    // checks the size against the kind and refuses.
    wide.m_psa->cbElements = sizeof(VARIANT);
    EXPECT_EQ(DISP_E_BADVARTYPE, wide.GetElement(&cell, 0, 0));
    // With the true size put back, the same cell reads normally, so the refusal above came from
    // the size alone.
    wide.m_psa->cbElements = sizeof(BSTR);
    EXPECT_EQ(S_OK, wide.GetElement(&cell, 0, 0));
    EXPECT_EQ(L"x", Shown(cell));
}

// A one-dimensional array from lower bound `lower` of BSTRs, or of the given VARIANTs.
SAFEARRAY* TextVector(const std::vector<const wchar_t*>& texts, LONG lower = 0)
{
    // Indexes run from lower to lower plus count minus one. For lower 5 and two texts, they are 5
    // and 6.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, lower, static_cast<ULONG>(texts.size()));
    for (size_t i = 0; array && i < texts.size(); ++i) {
        LONG index = lower + static_cast<LONG>(i);
        // Each BSTR is copied into the array on put, so the local one is freed at once. An
        // allocation or put failure leaves that element null.
        BSTR text = ::SysAllocString(texts[i]);
        ::SafeArrayPutElement(array, &index, text);
        ::SysFreeString(text);
    }
    return array;
}

SAFEARRAY* VariantVector(const std::vector<CComVariant>& values)
{
    // Each CComVariant is copied into the array. The const_cast only satisfies the non-const
    // parameter of SafeArrayPutElement.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; array && i < static_cast<LONG>(values.size()); ++i)
        ::SafeArrayPutElement(array, &i, const_cast<CComVariant*>(&values[static_cast<size_t>(i)]));
    return array;
}

// Each element as the reader gives it: the text, "<null>", or the failure code.
std::vector<std::wstring> ReadAll(const TextListReader& reader, long extra = 0)
{
    // Reads Count() + extra elements, so with extra 1 the last read is the first index past the
    // end.
    std::vector<std::wstring> read;
    for (long i = 0; i < reader.Count() + extra; ++i) {
        // Every read starts from "stale". A failure that leaves text set shows as "+text", and a
        // success that clears it shows as "<null>".
        CComBSTR text(L"stale");
        HRESULT hr = reader.Get(i, text);
        // A failing code is printed as its unsigned decimal value, the same form Code gives, so
        // expected entries can be built with Code.
        if (FAILED(hr))
            read.push_back(L"hr" + std::to_wstring(static_cast<unsigned long>(hr)) + (text.m_str ? L"+text" : L""));
        else
            read.push_back(text.m_str ? std::wstring(text.m_str) : L"<null>");
    }
    return read;
}

// Formats an HRESULT the way ReadAll reports failures, for example Code(E_POINTER) as "hr"
// followed by its unsigned decimal value.
std::wstring Code(HRESULT hr) { return L"hr" + std::to_wstring(static_cast<unsigned long>(hr)); }

TEST(HostArrays, TextListsTakeStringsAndVariantsHoldingStringsOnly)
{
    SAFEARRAYBOUND square[2] = {{1, 0}, {1, 0}};
    // The two elements are left as zeros; the refusal comes from the element kind alone.
    SAFEARRAY* numbers = ::SafeArrayCreateVector(VT_I4, 0, 2);
    SAFEARRAY* objects = ::SafeArrayCreateVector(VT_DISPATCH, 0, 1);
    struct Case {
        const char* what;
        SAFEARRAY* array;
        HRESULT check;
        // When Check fails, Count is expected to be 0, so the single read is at index 0 and gives
        // the Check code again.
        std::vector<std::wstring> read; // one more than the count: the first index past the end
    };
    std::vector<Case> cases = {
        {"strings", TextVector({L"class", L"", L"name"}), S_OK, {L"class", L"", L"name", Code(DISP_E_BADINDEX)}},
        {"strings from lower bound 5", TextVector({L"first", L"second"}, 5), S_OK,
         {L"first", L"second", Code(DISP_E_BADINDEX)}},
        {"VARIANTs", VariantVector({CComVariant(L"a"), CComVariant(), CComVariant(3L), CComVariant(L"d")}), S_OK,
         {L"a", L"<null>", Code(DISP_E_TYPEMISMATCH), L"d", Code(DISP_E_BADINDEX)}},
        {"numbers", numbers, DISP_E_BADVARTYPE, {Code(DISP_E_BADVARTYPE)}},
        {"objects", objects, DISP_E_BADVARTYPE, {Code(DISP_E_BADVARTYPE)}},
        {"two dimensions", ::SafeArrayCreate(VT_BSTR, 2, square), E_INVALIDARG, {Code(E_INVALIDARG)}},
        {"no array", nullptr, E_POINTER, {Code(E_POINTER)}},
    };
    // A VT_NULL VARIANT reads successfully as a null text, like the empty VARIANT in the case
    // above.
    CComVariant null;
    null.vt = VT_NULL;
    cases.push_back({"null VARIANT", VariantVector({null}), S_OK, {L"<null>", Code(DISP_E_BADINDEX)}});
    // A descriptor claiming 0xFFFFFFFF elements is no list.
    SAFEARRAY* endless = TextVector({L"only"});
    // With cElements this large, Check reports E_INVALIDARG and Count stays 0 rather than
    // reporting the huge count.
    endless->rgsabound[0].cElements = 0xFFFFFFFFu;
    TextListReader endlessReader(endless);
    EXPECT_EQ(E_INVALIDARG, endlessReader.Check());
    EXPECT_EQ(0, endlessReader.Count());
    // The true count is restored before destruction, so SafeArrayDestroy frees only the one BSTR
    // that exists.
    endless->rgsabound[0].cElements = 1;
    ::SafeArrayDestroy(endless);

    // Cases whose array is null skip destruction; every other array is destroyed after its reader
    // has been used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextListReader reader(c.array);
        EXPECT_EQ(c.check, reader.Check());
        // Expected lists show that a failed Get leaves the text null, since no entry carries
        // "+text".
        EXPECT_EQ(c.read, ReadAll(reader, 1));
        if (c.array) ::SafeArrayDestroy(c.array);
    }
}

} // namespace
