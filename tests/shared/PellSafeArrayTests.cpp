/*
 * Exercises CPellSafeArray, which treats a SAFEARRAY as a table whose first dimension holds the
 * columns and second the rows. Cells are written through PutRow and read back as text by Row and
 * AllRows, so most expectations compare whole rows of strings. The tests cover indexing and
 * refusals, feature flags, the order of PutElement's checks, resizing, ownership through Detach,
 * Attach, CopyFrom and Destroy, variant equality and FindRow, and AppendMissingRows with its
 * rollback after a failure. The last group runs arrays built outside the class, with other lower
 * bounds or dimension counts, through the same calls.
 */
#include "shared/PellSafeArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A VARIANT that clears itself on destruction; the copy constructor goes through VariantCopy, so
// each copy holds its own BSTR and two destructors never free the same string.
struct Variant : VARIANT {
    Variant() { ::VariantInit(this); }
    explicit Variant(int value) { ::VariantInit(this); V_VT(this) = VT_I4; V_I4(this) = value; }
    explicit Variant(const wchar_t* text) { ::VariantInit(this); V_VT(this) = VT_BSTR; V_BSTR(this) = ::SysAllocString(text); }
    static Variant Null() { Variant v; V_VT(&v) = VT_NULL; return v; }
    Variant(const Variant& other) { ::VariantInit(this); ::VariantCopy(this, const_cast<Variant*>(&other)); }
    ~Variant() { ::VariantClear(this); }
};

// Reads row `row` of `array` as texts ("" for empty, the number for VT_I4).
std::vector<std::wstring> Row(const CPellSafeArray& array, long row)
{
    std::vector<std::wstring> cells;
    for (long column = 0; column < array.GetColumnCount(); ++column) {
        Variant v;
        // EXPECT rather than ASSERT, so a refused read is reported and the still-empty cell lands
        // as "" instead of ending the row early.
        EXPECT_EQ(array.GetElement(&v, row, column), S_OK);
        // Any type other than empty, VT_I4 or VT_BSTR becomes "?", so an unexpected type shows up
        // as a mismatch in the compared rows.
        if (V_VT(&v) == VT_EMPTY)
            cells.emplace_back();
        else if (V_VT(&v) == VT_I4)
            cells.push_back(std::to_wstring(V_I4(&v)));
        else if (V_VT(&v) == VT_BSTR)
            cells.emplace_back(V_BSTR(&v));
        else
            cells.push_back(L"?");
    }
    return cells;
}

void PutRow(CPellSafeArray& array, long row, const std::vector<Variant>& cells)
{
    // An ASSERT failure here returns only from PutRow, not from the calling test, which then
    // carries on with the remaining cells unwritten.
    for (long column = 0; column < static_cast<long>(cells.size()); ++column)
        ASSERT_EQ(array.PutElement(const_cast<Variant*>(&cells[column]), row, column), S_OK);
}

using Rows = std::vector<std::vector<std::wstring>>;

Rows AllRows(const CPellSafeArray& array)
{
    Rows rows;
    for (long row = 0; row < array.GetRowCount(); ++row)
        rows.push_back(Row(array, row));
    return rows;
}

} // namespace

// With 3 rows and 2 columns the first dimension spans columns 0..1 and the second rows 0..2, which
// the upper bounds 1 and 2 checked below confirm.
TEST(PellSafeArrayShape, RowsAndColumnsAsTheHostReadsThem)
{
    CPellSafeArray array(3, 2);
    EXPECT_EQ(array.GetRowCount(), 3);
    EXPECT_EQ(array.GetColumnCount(), 2);
    EXPECT_EQ(::SafeArrayGetDim(array.m_psa), 2u);
    Variant out;
    EXPECT_EQ(array.GetElement(&out, 3, 0), E_INVALIDARG);
    EXPECT_EQ(array.GetElement(&out, 0, 2), E_INVALIDARG);
    EXPECT_EQ(array.GetElement(&out, -1, 0), E_INVALIDARG);
    EXPECT_EQ(array.m_psa->cLocks, 0u) << "a refused read must leave the array unlocked";
    for (long row = 0; row < 3; ++row)
        for (long column = 0; column < 2; ++column) {
            Variant v;
            EXPECT_EQ(array.GetElement(&v, row, column), S_OK);
            EXPECT_EQ(V_VT(&v), VT_EMPTY);
        }

    // A client indexes array(column, row): the first dimension has the columns, the second the rows.
    LONG upper = 0;
    EXPECT_EQ(::SafeArrayGetUBound(array.m_psa, 1, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(::SafeArrayGetUBound(array.m_psa, 2, &upper), S_OK);
    EXPECT_EQ(upper, 2);
    Variant value(77);
    ASSERT_EQ(array.PutElement(&value, 2, 1), S_OK);
    // Column first: index {1, 2} is column 1, row 2, the cell PutElement just wrote.
    LONG index[2] = {1, 2};
    Variant direct;
    EXPECT_EQ(::SafeArrayGetElement(array.m_psa, index, &direct), S_OK);
    EXPECT_EQ(V_VT(&direct), VT_I4);
    EXPECT_EQ(V_I4(&direct), 77);
}

// Every case carries FADF_HAVEVARTYPE (0x80); BSTR, IDispatch, VARIANT and IUnknown elements add
// FADF_BSTR (0x100), FADF_DISPATCH (0x400), FADF_VARIANT (0x800) and FADF_UNKNOWN (0x200), while
// VT_I4 adds nothing.
TEST(PellSafeArrayShape, FeatureFlagsAndStoredTypeFollowTheElementType)
{
    struct TypeCase {
        VARTYPE type;
        USHORT features;
    };
    for (const TypeCase& c : {TypeCase{VT_BSTR, 0x180}, TypeCase{VT_DISPATCH, 0x480}, TypeCase{VT_VARIANT, 0x880},
                              TypeCase{VT_UNKNOWN, 0x280}, TypeCase{VT_I4, 0x80}}) {
        SCOPED_TRACE(c.type);
        CPellSafeArray array(2, 2, c.type);
        EXPECT_EQ(array.m_psa->fFeatures, c.features);
        VARTYPE stored = VT_EMPTY;
        EXPECT_EQ(::SafeArrayGetVartype(array.m_psa, &stored), S_OK);
        EXPECT_EQ(stored, c.type);
    }
    CPellSafeArray bstrs(2, 1, VT_BSTR);
    BSTR text = ::SysAllocString(L"held");
    // The source string is freed right after the write and the read still returns it, so the array
    // keeps its own copy and GetElement hands out another that the caller frees.
    EXPECT_EQ(bstrs.PutElement(&text, 1, 0), S_OK);
    ::SysFreeString(text);
    BSTR back = nullptr;
    EXPECT_EQ(bstrs.GetElement(&back, 1, 0), S_OK);
    EXPECT_STREQ(back, L"held");
    ::SysFreeString(back);
}

// Each call trips one check: no array gives E_UNEXPECTED, a null value wins over the out-of-range
// (5, 5) with E_POINTER, then range gives E_INVALIDARG and an FADF_HAVEIID array gives E_FAIL.
TEST(PellSafeArrayShape, PutElementChecksInOrder)
{
    CPellSafeArray none;
    Variant value(1);
    EXPECT_EQ(none.PutElement(&value, 0, 0), E_UNEXPECTED);
    EXPECT_EQ(none.GetElement(&value, 0, 0), E_UNEXPECTED);

    CPellSafeArray array(1, 1);
    EXPECT_EQ(array.PutElement(nullptr, 5, 5), E_POINTER);
    EXPECT_EQ(array.PutElement(&value, 1, 0), E_INVALIDARG);
    array.m_psa->fFeatures |= FADF_HAVEIID;
    EXPECT_EQ(array.PutElement(&value, 0, 0), E_FAIL);
    // The IID flag is cleared first so bit 0x08 is the only difference left for the last call.
    array.m_psa->fFeatures &= ~FADF_HAVEIID;
    array.m_psa->fFeatures |= 0x08;
    EXPECT_EQ(array.PutElement(&value, 0, 0), S_OK) << "the reserved bit does not matter";
}

// Without an array the wrapper reports 0 rows and 1 column and refuses to resize; on a real array
// the current count is accepted unchanged, growing adds VT_EMPTY rows and shrinking to 1 drops the
// tail.
TEST(PellSafeArrayGrowth, RowCountChangesKeepRows)
{
    CPellSafeArray none;
    EXPECT_EQ(none.SetRowCount(2), E_POINTER);
    EXPECT_EQ(none.GetRowCount(), 0);
    EXPECT_EQ(none.GetColumnCount(), 1);

    CPellSafeArray array(2, 2);
    PutRow(array, 0, {Variant(1), Variant(L"one")});
    PutRow(array, 1, {Variant(2), Variant(L"two")});
    EXPECT_EQ(array.SetRowCount(2), S_OK);
    EXPECT_EQ(array.SetRowCount(4), S_OK);
    EXPECT_EQ(AllRows(array), (Rows{{L"1", L"one"}, {L"2", L"two"}, {L"", L""}, {L"", L""}}));
    EXPECT_EQ(array.SetRowCount(1), S_OK);
    EXPECT_EQ(AllRows(array), (Rows{{L"1", L"one"}}));
}

// Detach clears m_psa so the wrapper's end leaves the array alive, a non-owning Attach leaves it
// alive too, and CopyFrom builds a separate array the wrapper owns, so writes to it do not reach
// the source.
TEST(PellSafeArrayOwnership, DetachAttachAndCopy)
{
    SAFEARRAY* handed = nullptr;
    {
        CPellSafeArray array(1, 1);
        Variant v(5);
        array.PutElement(&v, 0, 0);
        handed = array.Detach();
        EXPECT_EQ(array.m_psa, nullptr);
    }
    ASSERT_NE(handed, nullptr);
    {
        CPellSafeArray reader;
        reader.Attach(handed, false);
        EXPECT_EQ(Row(reader, 0), std::vector<std::wstring>{L"5"});
    }
    // Still alive after the non-owning wrapper went.
    EXPECT_EQ(::SafeArrayGetDim(handed), 2u);
    {
        CPellSafeArray copy;
        copy.CopyFrom(handed);
        ASSERT_NE(copy.m_psa, nullptr);
        EXPECT_NE(copy.m_psa, handed);
        EXPECT_TRUE(copy.m_owns);
        Variant changed(9);
        copy.PutElement(&changed, 0, 0);
        CPellSafeArray reader;
        reader.Attach(handed, false);
        EXPECT_EQ(Row(reader, 0), std::vector<std::wstring>{L"5"}) << "the copy is independent";
    }
    ::SafeArrayLock(handed);
    ::SafeArrayLock(handed);
    CPellSafeArray owner;
    owner.Attach(handed, true);
    owner.Destroy(); // a locked array is unlocked and destroyed
    EXPECT_EQ(owner.m_psa, nullptr);
}

// Equality needs the same type and the same value: VT_NULL differs from VT_EMPTY, text "1" from
// number 1, and texts compare case-sensitively.
TEST(PellSafeArraySearch, VariantsCompareByTypeAndValue)
{
    struct EqualCase {
        const char* name;
        Variant a;
        Variant b;
        bool equal;
    };
    const std::vector<EqualCase> cases = {
        {"null and null", Variant::Null(), Variant::Null(), true},
        {"null and empty", Variant::Null(), Variant(), false},
        {"empty and null", Variant(), Variant::Null(), false},
        {"empty and empty", Variant(), Variant(), true},
        {"text and number", Variant(L"1"), Variant(1), false},
        {"same number", Variant(3), Variant(3), true},
        {"other number", Variant(3), Variant(4), false},
        {"same text", Variant(L"abc"), Variant(L"abc"), true},
        {"text in other case", Variant(L"abc"), Variant(L"ABC"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPellSafeArray::AreVariantsEqual(c.a, c.b), c.equal);
    }

    CPellSafeArray array(4, 2);
    PutRow(array, 0, {Variant(L"1"), Variant(L"a")});
    PutRow(array, 1, {Variant(1), Variant(L"b")});
    PutRow(array, 2, {Variant::Null(), Variant(L"c")});
    // FindRow returns the first row whose cell in the given column is equal, or -1; the type rule
    // lets number 1 find row 1 while text "1" finds row 0.
    EXPECT_EQ(array.FindRow(Variant(1), 0), 1);
    EXPECT_EQ(array.FindRow(Variant(L"1"), 0), 0);
    EXPECT_EQ(array.FindRow(Variant::Null(), 0), 2);
    EXPECT_EQ(array.FindRow(Variant(), 0), 3) << "the unfilled row holds an empty value";
    EXPECT_EQ(array.FindRow(Variant(L"c"), 1), 2);
    EXPECT_EQ(array.FindRow(Variant(L"z"), 1), -1);
}

// Keys come from column 0; a source row is appended only when its key is not empty and not yet in
// the target, counting rows added earlier in the same call, so from k1, k2, k1, empty, k3 only
// three rows arrive. An existing k2 keeps its value 20 and new rows follow it in source order.
TEST(PellSafeArrayAppend, AppendsRowsWhoseKeyIsMissing)
{
    // Builds an owned source table; the unique_ptr frees it when the test ends.
    auto source = [](const std::vector<std::vector<Variant>>& rows, long columns) {
        auto* array = new CPellSafeArray(static_cast<long>(rows.size()), columns);
        for (long r = 0; r < static_cast<long>(rows.size()); ++r)
            PutRow(*array, r, rows[r]);
        return std::unique_ptr<CPellSafeArray>(array);
    };
    auto incoming = source({{Variant(L"k1"), Variant(1)},
                            {Variant(L"k2"), Variant(2)},
                            {Variant(L"k1"), Variant(3)},
                            {Variant(), Variant(4)},
                            {Variant(L"k3"), Variant(5)}},
                           2);

    // Into an object without an array: repeated and empty keys are left out.
    CPellSafeArray fresh;
    EXPECT_EQ(fresh.AppendMissingRows(incoming->m_psa, 0), S_OK);
    EXPECT_EQ(AllRows(fresh), (Rows{{L"k1", L"1"}, {L"k2", L"2"}, {L"k3", L"5"}}));
    // A target with no array takes the source's feature flags, here the VARIANT ones.
    EXPECT_EQ(fresh.m_psa->fFeatures, incoming->m_psa->fFeatures);

    // Into an array that already holds some keys.
    CPellSafeArray existing(1, 2);
    PutRow(existing, 0, {Variant(L"k2"), Variant(20)});
    EXPECT_EQ(existing.AppendMissingRows(incoming->m_psa, 0), S_OK);
    EXPECT_EQ(AllRows(existing), (Rows{{L"k2", L"20"}, {L"k1", L"1"}, {L"k3", L"5"}}));

    // Shape and kind mismatches change nothing.
    auto wide = source({{Variant(L"x"), Variant(1), Variant(2)}}, 3);
    // A 3-column source for a 2-column target, a one-dimensional vector and a VT_I4 table are all
    // refused with E_INVALIDARG, while a null source is simply nothing to add.
    EXPECT_EQ(existing.AppendMissingRows(wide->m_psa, 0), E_INVALIDARG);
    EXPECT_EQ(existing.GetRowCount(), 3);
    SAFEARRAY* flat = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
    EXPECT_EQ(existing.AppendMissingRows(flat, 0), E_INVALIDARG);
    ::SafeArrayDestroy(flat);
    CPellSafeArray numbers(2, 2, VT_I4);
    EXPECT_EQ(fresh.AppendMissingRows(numbers.m_psa, 0), E_INVALIDARG);
    EXPECT_EQ(existing.AppendMissingRows(nullptr, 0), S_OK);
    EXPECT_EQ(existing.GetRowCount(), 3);
}

// When a copy fails part way, the target keeps the rows finished so far and drops the row reserved
// for the failing one: z plus a and b, with c lost.
TEST(PellSafeArrayAppend, FailurePartWayKeepsOnlyFilledRows)
{
    CPellSafeArray incoming(3, 2);
    PutRow(incoming, 0, {Variant(L"a"), Variant(1)});
    PutRow(incoming, 1, {Variant(L"b"), Variant(2)});
    PutRow(incoming, 2, {Variant(L"c"), Variant(3)});
    // Row 2's second cell holds a value of a type that cannot be copied.
    VARIANT* cells = nullptr;
    ASSERT_EQ(::SafeArrayAccessData(incoming.m_psa, reinterpret_cast<void**>(&cells)), S_OK);
    // Columns vary fastest in the data block, so row 2, column 1 of a 2-column table is element 2
    // * 2 + 1 = 5.
    VARIANT& broken = cells[2 * 2 + 1];
    ::VariantClear(&broken);
    V_VT(&broken) = 0x7F;
    ::SafeArrayUnaccessData(incoming.m_psa);

    CPellSafeArray target(1, 2);
    PutRow(target, 0, {Variant(L"z"), Variant(0)});
    const HRESULT hr = target.AppendMissingRows(incoming.m_psa, 0);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(AllRows(target), (Rows{{L"z", L"0"}, {L"a", L"1"}, {L"b", L"2"}}));

    // A stored value that cannot be read while searching raises, and the array shrinks back too.
    CPellSafeArray clean(1, 2);
    PutRow(clean, 0, {Variant(L"q"), Variant(7)});
    CPellSafeArray poisoned(1, 2);
    ASSERT_EQ(::SafeArrayAccessData(poisoned.m_psa, reinterpret_cast<void**>(&cells)), S_OK);
    V_VT(&cells[0]) = 0x7F;
    ::SafeArrayUnaccessData(poisoned.m_psa);
    // The search over the target's rows throws on its tagged key cell, and the row count returns
    // to 1 after the append had already grown the array.
    EXPECT_ANY_THROW(poisoned.AppendMissingRows(clean.m_psa, 0));
    EXPECT_EQ(poisoned.GetRowCount(), 1);

    // Leave nothing the system would try to free.
    for (CPellSafeArray* a : {&incoming, &poisoned}) {
        ASSERT_EQ(::SafeArrayAccessData(a->m_psa, reinterpret_cast<void**>(&cells)), S_OK);
        for (ULONG i = 0; i < a->m_psa->rgsabound[0].cElements * a->m_psa->rgsabound[1].cElements; ++i)
            if (V_VT(&cells[i]) == 0x7F)
                V_VT(&cells[i]) = VT_EMPTY;
        ::SafeArrayUnaccessData(a->m_psa);
    }
}

// 65536 by 65536 is 4294967296 elements, which SafeArrayCreate cannot provide, and the constructor
// reports that with a std::runtime_error carrying the class name.
TEST(PellSafeArrayShape, AllocationFailureRaisesItsOwnError)
{
    try {
        CPellSafeArray huge(0x10000, 0x10000);
        FAIL() << "an array of that size cannot exist";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CPellSafeArray");
    }
}

// CopyFrom on the array it already holds copies before releasing the old one: m_psa changes but
// both rows survive.
TEST(PellSafeArrayOwnership, CopyOfItsOwnArrayKeepsTheData)
{
    CPellSafeArray array(2, 1);
    PutRow(array, 0, {Variant(L"first")});
    PutRow(array, 1, {Variant(7)});
    SAFEARRAY* before = array.m_psa;
    array.CopyFrom(array.m_psa);
    ASSERT_NE(array.m_psa, nullptr);
    EXPECT_NE(array.m_psa, before);
    EXPECT_EQ(AllRows(array), (Rows{{L"first"}, {L"7"}}));
}

// A one-dimensional array reads as a single column: its elements are the rows, column 1 is
// refused, and writes land on consecutive elements.
TEST(PellSafeArrayShape, OneDimensionalArrayIsOneColumnOfRows)
{
    SAFEARRAYBOUND bound{3, 0};
    SAFEARRAY* vector = ::SafeArrayCreate(VT_VARIANT, 1, &bound);
    ASSERT_NE(vector, nullptr);
    {
        CPellSafeArray array;
        array.Attach(vector, false);
        EXPECT_EQ(array.GetRowCount(), 3);
        EXPECT_EQ(array.GetColumnCount(), 1);
        for (int row = 0; row < 3; ++row) {
            Variant value((row + 1) * 10);
            EXPECT_EQ(array.PutElement(&value, row, 0), S_OK);
        }
        EXPECT_EQ(AllRows(array), (Rows{{L"10"}, {L"20"}, {L"30"}}));
        Variant none;
        EXPECT_EQ(array.GetElement(&none, 0, 1), E_INVALIDARG);
        // The wrapper does not own the vector; the test destroys it itself after checking the
        // elements directly.
        array.Detach();
    }
    // Each row landed in its own element.
    for (LONG index = 0; index < 3; ++index) {
        Variant stored;
        ASSERT_EQ(::SafeArrayGetElement(vector, &index, &stored), S_OK);
        EXPECT_EQ(V_VT(&stored), VT_I4);
        EXPECT_EQ(V_I4(&stored), (index + 1) * 10);
    }
    ::SafeArrayDestroy(vector);
}

// The source carries FADF_FIXEDSIZE and FADF_STATIC, but the array made for an empty target gets
// only the element type's flags, so SetRowCount can still grow it.
TEST(PellSafeArrayAppend, NewArrayTakesTheElementKindNotTheSourceStorage)
{
    CPellSafeArray fixed(2, 2);
    PutRow(fixed, 0, {Variant(L"a"), Variant(1)});
    PutRow(fixed, 1, {Variant(L"b"), Variant(2)});
    const USHORT features = fixed.m_psa->fFeatures;
    fixed.m_psa->fFeatures |= FADF_FIXEDSIZE | FADF_STATIC;

    CPellSafeArray fresh;
    EXPECT_EQ(fresh.AppendMissingRows(fixed.m_psa, 0), S_OK);
    ASSERT_NE(fresh.m_psa, nullptr);
    EXPECT_EQ(fresh.m_psa->fFeatures, features);
    EXPECT_EQ(AllRows(fresh), (Rows{{L"a", L"1"}, {L"b", L"2"}}));
    // Later writes and growth work on the new array.
    EXPECT_EQ(fresh.SetRowCount(3), S_OK);
    PutRow(fresh, 2, {Variant(L"c"), Variant(3)});
    // Keys a and b are already present, so the second append adds nothing and row c stays last.
    EXPECT_EQ(fresh.AppendMissingRows(fixed.m_psa, 0), S_OK) << "the same source again adds nothing";
    EXPECT_EQ(AllRows(fresh), (Rows{{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}}));
    // Restores the flags the array was created with before `fixed` is destroyed.
    fixed.m_psa->fFeatures = features;
}

namespace {

// An array from outside: VARIANTs, its dimensions given leftmost first (a table's columns, then its rows, then
// any further dimension), each counted from its lower bound. Element (column c, row r) of the first plane holds
// 100 + 10 * r + c; any further plane holds 900.
struct HostShape {
    const char* name;
    std::vector<SAFEARRAYBOUND> bounds; // leftmost first, as SafeArrayCreate takes them
    long rows;                          // what the class reads; 0 for a shape it refuses
    long columns;
    // Whether IsTable holds and AppendMissingRows accepts the array as a source; true only for two
    // dimensions.
    bool table;
};

// Fills columns by rows, or a single column for one dimension, with every index offset by its
// dimension's lower bound; in the table counted from -2 and 5, column 1 of row 2 sits at {-1, 7}
// and holds 121. A failed write destroys the array and returns null.
SAFEARRAY* MakeHostArray(const HostShape& shape)
{
    SAFEARRAY* array = ::SafeArrayCreate(VT_VARIANT, static_cast<UINT>(shape.bounds.size()),
                                         const_cast<SAFEARRAYBOUND*>(shape.bounds.data()));
    if (!array) return nullptr;
    const UINT dims = static_cast<UINT>(shape.bounds.size());
    const long columns = dims >= 2 ? static_cast<long>(shape.bounds[0].cElements) : 1;
    const long rows = static_cast<long>(shape.bounds[dims >= 2 ? 1 : 0].cElements);
    const long planes = dims >= 3 ? static_cast<long>(shape.bounds[2].cElements) : 1;
    for (long plane = 0; plane < planes; ++plane)
        for (long row = 0; row < rows; ++row)
            for (long column = 0; column < columns; ++column) {
                // Trailing entries stay 0 and are not read for arrays with fewer dimensions.
                LONG index[3] = {};
                if (dims == 1) {
                    index[0] = shape.bounds[0].lLbound + row;
                } else {
                    index[0] = shape.bounds[0].lLbound + column;
                    index[1] = shape.bounds[1].lLbound + row;
                    if (dims >= 3) index[2] = shape.bounds[2].lLbound + plane;
                }
                Variant value(plane == 0 ? 100 + 10 * row + column : 900);
                if (FAILED(::SafeArrayPutElement(array, index, &value))) {
                    ::SafeArrayDestroy(array);
                    return nullptr;
                }
            }
    return array;
}

const std::vector<HostShape>& HostShapes()
{
    // Built once on first call; the three-dimensional shapes expect 0 rows and 0 columns because
    // the class refuses them.
    static const std::vector<HostShape> shapes = {
        {"table counted from 0", {{2, 0}, {3, 0}}, 3, 2, true},
        {"table counted from 1", {{2, 1}, {3, 1}}, 3, 2, true},
        {"table counted from -2 and 5", {{2, -2}, {3, 5}}, 3, 2, true},
        {"column counted from 0", {{3, 0}}, 3, 1, false},
        {"column counted from 1", {{3, 1}}, 3, 1, false},
        {"column counted from -4", {{3, -4}}, 3, 1, false},
        {"three dimensions", {{2, 0}, {3, 0}, {2, 0}}, 0, 0, false},
        {"three dimensions counted from 1", {{2, 1}, {3, 1}, {2, 1}}, 0, 0, false},
    };
    return shapes;
}

// Leaves `fill` in the stack below the caller, where the next call's locals will lie.
__attribute__((noinline)) void LeaveOnTheStack(LONG fill)
{
    // volatile keeps these stores from being dropped although nothing reads them back.
    volatile LONG area[512];
    for (int slot = 0; slot < 512; ++slot) area[slot] = fill;
    (void)area[511];
}

} // namespace

TEST(PellSafeArrayHostShapes, ReadAndWrittenByTheirOwnBoundsOrRefused)
{
    for (const HostShape& shape : HostShapes()) {
        SCOPED_TRACE(shape.name);
        SAFEARRAY* raw = MakeHostArray(shape);
        ASSERT_NE(raw, nullptr);
        CPellSafeArray array;
        array.Attach(raw, false);
        EXPECT_EQ(array.GetRowCount(), shape.rows);
        EXPECT_EQ(array.GetColumnCount(), shape.columns);
        EXPECT_EQ(array.IsTable(), shape.table);
        const bool readable = shape.rows > 0;
        EXPECT_EQ(CPellSafeArray::IsReadable(raw), readable);

        // Row 0 is the first row whatever the array counts from; nothing is read outside it.
        for (long row = 0; row < 3; ++row)
            for (long column = 0; column < 2; ++column) {
                // A vector has one column, so column 1 is outside even for readable shapes.
                const bool inside = readable && column < shape.columns;
                Variant read;
                EXPECT_EQ(array.GetElement(&read, row, column), inside ? S_OK : E_INVALIDARG) << row << "," << column;
                EXPECT_EQ(V_VT(&read), inside ? VT_I4 : VT_EMPTY);
                if (inside) {
                    EXPECT_EQ(V_I4(&read), 100 + 10 * row + column);
                }
                // A plain VARIANT with only its type set, passed as void*, shows whether a refused
                // read touches the destination at all.
                VARIANT plain;
                V_VT(&plain) = VT_ERROR; // overwritten on a read, left as it is on a refusal
                const HRESULT hr = array.GetElement(static_cast<void*>(&plain), row, column);
                EXPECT_EQ(hr, inside ? S_OK : E_INVALIDARG);
                EXPECT_EQ(V_VT(&plain), inside ? VT_I4 : VT_ERROR);
                // Cleared only after a read; on a refusal it still holds just the VT_ERROR marker.
                if (SUCCEEDED(hr)) ::VariantClear(&plain);
            }
        Variant outside;
        EXPECT_EQ(array.GetElement(&outside, 3, 0), E_INVALIDARG);
        EXPECT_EQ(array.GetElement(&outside, -1, 0), E_INVALIDARG);

        // A write lands on the element of that row and column in the array's own numbering.
        Variant written(7);
        EXPECT_EQ(array.PutElement(&written, 2, 0), readable ? S_OK : E_INVALIDARG);
        if (readable) {
            // Row 2, column 0 in the array's own numbering: lLbound + 2 for a vector, {column
            // bound, row bound + 2} for a table, such as {-2, 7} for the shape counted from -2 and
            // 5.
            LONG index[2] = {shape.bounds[0].lLbound, 0};
            if (shape.bounds.size() == 1)
                index[0] += 2;
            else
                index[1] = shape.bounds[1].lLbound + 2;
            Variant stored;
            ASSERT_EQ(::SafeArrayGetElement(raw, index, &stored), S_OK);
            EXPECT_EQ(V_I4(&stored), 7);
        }
        // Row 2's key cell now holds 7, and row 1's key is 100 + 10 * 1 + 0 = 110.
        EXPECT_EQ(array.FindRow(written, 0), readable ? 2 : -1);
        EXPECT_EQ(array.FindRow(Variant(110), 0), readable ? 1 : -1);

        // Through a static read only with an index vector as long as the array's dimensions.
        LONG first[3] = {shape.bounds[0].lLbound, shape.bounds.size() > 1 ? shape.bounds[1].lLbound : 0,
                         shape.bounds.size() > 2 ? shape.bounds[2].lLbound : 0};
        Variant direct;
        // The index has 2 entries, which ReadVariant accepts only for a two-dimensional array.
        EXPECT_EQ(CPellSafeArray::ReadVariant(raw, first, 2, &direct), shape.bounds.size() == 2 ? S_OK : E_INVALIDARG);

        // A copy is as readable as its source; an array of another shape is not copied.
        CPellSafeArray copy;
        copy.CopyFrom(raw);
        EXPECT_EQ(copy.m_psa != nullptr, readable);
        if (readable) {
            EXPECT_EQ(Row(copy, 0).front(), L"100");
        }

        // More rows keep the rows where they were.
        EXPECT_EQ(array.SetRowCount(4), readable ? S_OK : E_INVALIDARG);
        if (readable) {
            EXPECT_EQ(array.GetRowCount(), 4);
            LONG lower = 0;
            ASSERT_EQ(::SafeArrayGetLBound(raw, static_cast<UINT>(shape.bounds.size()), &lower), S_OK);
            EXPECT_EQ(lower, shape.bounds.back().lLbound);
            EXPECT_EQ(Row(array, 1).front(), L"110");
        }

        // Appending a source of any shape but a table of the same width changes nothing.
        CPellSafeArray target(1, 2);
        // The target's single row has an empty key and a table source brings keys 100, 110 and 7,
        // all new, so its row count becomes 4.
        EXPECT_EQ(target.AppendMissingRows(raw, 0), shape.table ? S_OK : E_INVALIDARG);
        EXPECT_EQ(target.GetRowCount(), shape.table ? 4 : 1);

        // The wrapper was attached without ownership, so the test destroys the array itself.
        EXPECT_EQ(array.Detach(), raw) << "the wrapper gives back what it wrapped";
        ::SafeArrayDestroy(raw);
    }
}

TEST(PellSafeArrayHostShapes, ThreeDimensionsAreRefusedWhateverLiesPastTheIndex)
{
    // What lies past a two-element index is whatever the stack held: read as a third index it would pick a
    // plane nobody chose. The class never lets the system read it.
    const HostShape planes{"planes", {{2, 0}, {3, 0}, {2, 0}}, 0, 0, false};
    SAFEARRAY* raw = MakeHostArray(planes);
    ASSERT_NE(raw, nullptr);
    CPellSafeArray array;
    // Attached as owner, so the wrapper destroys the array when the test ends.
    array.Attach(raw, true);
    for (LONG fill : {0L, 1L, 0x7F7F7F7FL}) {
        SCOPED_TRACE(fill);
        for (long row = 0; row < 2; ++row) {
            // Each call follows a fresh fill of the stack, so an unset third index would pick a
            // different plane for each fill value.
            LeaveOnTheStack(fill);
            Variant read;
            const HRESULT got = array.GetElement(&read, row, 0);
            EXPECT_EQ(got, E_INVALIDARG);
            EXPECT_EQ(V_VT(&read), VT_EMPTY);
            LeaveOnTheStack(fill);
            Variant value(5);
            EXPECT_EQ(array.PutElement(&value, row, 0), E_INVALIDARG);
        }
    }
    // Nothing was written into any plane.
    for (LONG plane = 0; plane < 2; ++plane)
        for (LONG row = 0; row < 3; ++row)
            for (LONG column = 0; column < 2; ++column) {
                // Every plane still holds what MakeHostArray wrote: 100 + 10 * row + column in
                // plane 0 and 900 in plane 1.
                LONG index[3] = {column, row, plane};
                Variant stored;
                ASSERT_EQ(::SafeArrayGetElement(raw, index, &stored), S_OK);
                EXPECT_EQ(V_I4(&stored), plane == 0 ? 100 + 10 * row + column : 900);
            }
}
