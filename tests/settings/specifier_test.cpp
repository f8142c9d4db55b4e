// The page specifier as the host asks it: which settings pages to show, as rows of (CLSID text, value).
#include "settings_support.h"

#include "Mendpane.h"
#include "com/ComBSTR.h"
#include "management/RecoveryPPSpecifier.h"

namespace settingstest {
namespace {

// One row of the page array. A cell of another type keeps the default here, an empty CLSID or -1,
// while its VARTYPE still records what was read.
struct PageRow {
    std::wstring clsid;
    VARTYPE clsidType = VT_EMPTY;
    long value = -1;
    VARTYPE valueType = VT_EMPTY;
};

// Rows of a GetPages array, read as the host reads it: array(column, row).
std::vector<PageRow> ReadRows(SAFEARRAY* pages)
{
    std::vector<PageRow> rows;
    // A null array, or one that is not two-dimensional, yields no rows, so the callers' size
    // assertions fail instead of reading out of bounds.
    if (!pages || ::SafeArrayGetDim(pages) != 2) return rows;
    LONG lastColumn = -1, lastRow = -1;
    ::SafeArrayGetUBound(pages, 1, &lastColumn);
    ::SafeArrayGetUBound(pages, 2, &lastRow);
    // Dimension 1 is the column. An upper bound of 1 means columns 0 and 1: CLSID text, then
    // value.
    EXPECT_EQ(1, lastColumn) << "two columns";
    // Rows are read from index 0. If the row bound could not be read, lastRow stays -1 and the
    // loop reads nothing.
    for (LONG row = 0; row <= lastRow; ++row) {
        PageRow read;
        CComVariant id, value;
        // Index order is (column, row). at[0] is switched from 0 to 1 to read the second cell of
        // the same row.
        LONG at[2] = {0, row};
        ::SafeArrayGetElement(pages, at, &id);
        at[0] = 1;
        ::SafeArrayGetElement(pages, at, &value);
        read.clsidType = V_VT(&id);
        if (V_VT(&id) == VT_BSTR) read.clsid = V_BSTR(&id);
        read.valueType = V_VT(&value);
        if (V_VT(&value) == VT_I4) read.value = V_I4(&value);
        rows.push_back(read);
    }
    return rows;
}

std::wstring Braced(const CLSID& clsid)
{
    // StringFromGUID2 writes the braced form, 39 characters with the terminator, so 64 is enough.
    // If the call fails, the text stays empty.
    wchar_t text[64] = L"";
    ::StringFromGUID2(clsid, text, 64);
    return text;
}

class SpecifierTest : public SettingsTest {};

TEST_F(SpecifierTest, NamesTheRecoveryPageWithOrWithoutRack)
{
    CComPtr<IPellSpecifyPropertyPages> specifier;
    ASSERT_EQ(S_OK, specifier.CoCreateInstance(L"Orrin.RecoveryPPSpecifier", nullptr, CLSCTX_INPROC_SERVER));
    // A null out pointer is refused before anything is built.
    EXPECT_EQ(E_POINTER, specifier->GetPages(nullptr));

    CComQIPtr<IObjectRackClient> client(specifier.p);
    ASSERT_TRUE(client) << "the host hands the specifier its rack";
    // First without a rack, then after SetRack. Both passes must give the same single row: the
    // Recovery page's CLSID with value 0.
    for (bool withRack : {false, true}) {
        if (withRack) { ASSERT_EQ(S_OK, client->SetRack(rack_)); }
        SAFEARRAY* pages = nullptr;
        ASSERT_EQ(S_OK, specifier->GetPages(&pages)) << "rack " << withRack;
        std::vector<PageRow> rows = ReadRows(pages);
        ::SafeArrayDestroy(pages);
        ASSERT_EQ(1u, rows.size()) << "rack " << withRack;
        EXPECT_EQ(VT_BSTR, rows[0].clsidType);
        EXPECT_EQ(Braced(CLSID_RecoveryPP), rows[0].clsid);
        EXPECT_EQ(VT_I4, rows[0].valueType);
        EXPECT_EQ(0, rows[0].value);
    }
    // Not the standard page-specifier interface, though the type library names it for the class.
    CComPtr<IUnknown> standard;
    EXPECT_EQ(E_NOINTERFACE, specifier->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&standard)));
}

// The table walk: entries with an option name are shown only while that option is a non-zero VT_I4.
TEST_F(SpecifierTest, OptionEntriesFollowTheTestSettings)
{
    // Distinct CLSIDs, used only to tell the table's entries apart.
    static const CLSID pageA = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 1}};
    static const CLSID pageB = {0x22222222, 0, 0, {1, 0, 0, 0, 0, 0, 0, 2}};
    static const CLSID pageC = {0x33333333, 0, 0, {1, 0, 0, 0, 0, 0, 0, 3}};
    static const CLSID pageD = {0x44444444, 0, 0, {1, 0, 0, 0, 0, 0, 0, 4}};
    static const CLSID pageE = {0x55555555, 0, 0, {1, 0, 0, 0, 0, 0, 0, 5}};
    static const CLSID pageF = {0x66666666, 0, 0, {1, 0, 0, 0, 0, 0, 0, 6}};
    // The GUID_NULL entry ends the walk, so pageF is never taken. The expected result is A (no
    // option), then B (ShowB is VT_I4 1). C is left out because ShowC is 0, D because "1" is a
    // string, and E because its option does not exist.
    const SettingsPageEntry table[] = {
        {&pageA, 5, nullptr},        {&pageB, 7, L"ShowB"},        {&pageC, 9, L"ShowC"},
        {&pageD, 11, L"ShowD"},      {&pageE, 13, L"NotThere"},    {&GUID_NULL, 0, nullptr},
        {&pageF, 15, nullptr}, // after the end
    };
    CComPtr<ITestOptions> options = Options();
    ASSERT_TRUE(options);
    const struct {
        const wchar_t* name;
        CComVariant value;
    } values[] = {{L"ShowB", CComVariant(1L)}, {L"ShowC", CComVariant(0L)}, {L"ShowD", CComVariant(L"1")}};
    for (const auto& each : values) {
        CComVariant value(each.value);
        // Updates the value where it already exists. A failed SetValue is taken to mean it is
        // absent, and AddValue then creates it.
        HRESULT hr = options->SetValue(CComBSTR(L""), CComBSTR(each.name), &value, 0, 1, 0, 3, 0);
        if (FAILED(hr)) {
            CComVariant name(each.name);
            ASSERT_EQ(S_OK, options->AddValue(&name, &value, 3, 0, 0, 0)) << drv::Narrow(each.name);
        }
    }
    using Impl = IPellSpecifyPropertyPagesImpl<CRecoveryPPSpecifier>;
    // Entries keep table order, so taken[0] is A and taken[1] is B.
    auto taken = Impl::CollectPages(table, options);
    ASSERT_EQ(2u, taken.size());
    EXPECT_EQ(&pageA, taken[0]->page);
    EXPECT_EQ(&pageB, taken[1]->page);
    // Without test settings only the entries without an option remain.
    taken = Impl::CollectPages(table, nullptr);
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(&pageA, taken[0]->page);

    SAFEARRAY* pages = nullptr;
    // BuildPageArray puts each collected entry in a row. The second column carries the entry's
    // number, so the rows read 5 for A and 7 for B.
    ASSERT_EQ(S_OK, Impl::BuildPageArray(Impl::CollectPages(table, options), &pages));
    std::vector<PageRow> rows = ReadRows(pages);
    ::SafeArrayDestroy(pages);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(Braced(pageA), rows[0].clsid);
    EXPECT_EQ(5, rows[0].value);
    EXPECT_EQ(Braced(pageB), rows[1].clsid);
    EXPECT_EQ(7, rows[1].value);
}

} // namespace
} // namespace settingstest
