/*
 * Checks GetErrorText and GetReplayErrorText, which hand back a BSTR describing an HRESULT,
 * against fixed texts and against the system's own message for the same code. Each parameterised
 * test runs twice, once with the resource library where the host keeps it and once with the
 * library folder pointed at an empty TestFolder, so both the library's texts and the fallbacks are
 * covered; TearDown resets the folder afterwards. Take copies and frees each returned BSTR, so
 * every string the calls return is released by the helpers.
 */
#include "shared/ErrorText.h"

#include "frame/Edition.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::wstring kControlText =
    L"This is a FACILITY_CONTROL error that is specific to the control's interface that returned this error. See "
    L"the documentation of the interface that returned this error for information about this HRESULT.";
const std::wstring kInterfaceText =
    L"This is a FACILITY_ITF error that is specific to the interface that returned this error. See the "
    L"documentation of the interface that returned this error for information about this HRESULT.";

// The system's own text of a code, inserts left as they stand.
std::wstring SystemText(HRESULT hr)
{
    // IGNORE_INSERTS keeps placeholders such as %1 as written; a failed lookup returns an empty
    // string.
    wchar_t buffer[800] = {};
    if (!::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr),
                          0, buffer, 800, nullptr))
        return L"";
    return buffer;
}

std::wstring Take(BSTR s)
{
    // Length comes from SysStringLen, and SysFreeString does nothing on null, so a null result
    // becomes <null> and is still released.
    std::wstring text = s ? std::wstring(s, ::SysStringLen(s)) : L"<null>";
    ::SysFreeString(s);
    return text;
}

std::wstring ErrorText(HRESULT hr)
{
    BSTR text = nullptr;
    GetErrorText(hr, &text);
    EXPECT_NE(text, nullptr) << "the text is never null";
    return Take(text);
}

std::wstring ReplayText(HRESULT hr, const wchar_t* name)
{
    // The output starts non-null so each case shows the call writing its own text in place of
    // "previous".
    BSTR text = ::SysAllocString(L"previous");
    GetReplayErrorText(hr, name, &text);
    return Take(text);
}

// A row of the replay table; a null text means the expected string is kInterfaceText.
struct ReplayCase {
    unsigned long hr;
    const wchar_t* text; // null: no replay text of its own; GetErrorText's, the interface-error text
};

// Every replay error and its text, the object-name one aside.
const std::vector<ReplayCase> kReplayCases = {
    {0x80040200, L"Object is not supported in this replay mode"},
    {0x80040201, L"Could not create physical description"},
    {0x80040203, L"More than one object responds to the physical description"},
    {0x80040204, L"Object's parent not found"},
    {0x80040205, L"Object not visible"},
    {0x80040206, L"The operation can not be performed"},
    {0x80040207, L"Compare fail"},
    {0x80040208, L"Object is disabled"},
    {0x80040209, L"Item in list or menu not found"},
    {0x8004020A, L"Item in list or menu is not unique"},
    {0x8004020B, L"Acknowledge failed"},
    {0x8004020C, L"Synchronization failed"},
    {0x8004020D, L"Illegal Object Identifier"},
    {0x8004020E, nullptr},
    {0x8004020F, L"Try to replay with UI in no UI mode"},
    {0x80040210, L"Browser is not installed"},
    {0x80040211, L"The specified value is not valid. It is either too small or too large"},
    {0x80040212, L"Closing a window under Load replay"},
    {0x80040213, nullptr},
    {0x80040214, nullptr},
    {0x80040215, L"Failed to create a run in Praxdeck"},
    {0x80040216, L"Could not load XML file. XML may be invalid or parsing has failed"},
};

// Runs the checks with the resource library where the host keeps it, or with a folder that lacks it.
class ErrorTexts : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // In the WithoutLibrary run the library folder is pointed at the empty folder, so the
        // library cannot be found there.
        if (!GetParam())
            SetBaseLibFolderForTesting(empty_.Path().c_str());
    }
    void TearDown() override { SetBaseLibFolderForTesting(nullptr); }
    // Whether the texts come from the resource library in this run.
    bool FromLibrary() const { return GetParam() && !edition::kIs8; }

    // Constructed before SetUp, so its path exists when the library folder is pointed at it.
    TestFolder empty_{L"nolibrary"};
};

} // namespace

TEST_P(ErrorTexts, ResourceLibraryIsFoundBesideTheHost)
{
#if MENDPANE_EDITION != 8
    EXPECT_EQ(LoadBaseLibResources() != nullptr, FromLibrary());
    EXPECT_EQ(LoadBaseLibResources(), LoadBaseLibResources()) << "loaded once";
#else
    GTEST_SKIP() << "this edition has no resource library";
#endif
}

TEST_P(ErrorTexts, GetErrorTextTable)
{
    struct ErrorCase {
        HRESULT hr;
        const std::wstring* text; // null: the system's text
    };
    // Rows with a text pointer expect that fixed text and the rest expect exactly the system
    // message; codes next to those with a fixed text check the boundaries on both sides.
    const std::vector<ErrorCase> cases = {
        {E_NOINTERFACE, nullptr},
        {static_cast<HRESULT>(0x800A0258), &kControlText},
        {static_cast<HRESULT>(0x000A0258), &kControlText}, // the severity bit plays no part
        {static_cast<HRESULT>(0x800A0257), nullptr},
        {static_cast<HRESULT>(0x800A02DF), nullptr},
        {static_cast<HRESULT>(0x800A02E8), nullptr},
        {static_cast<HRESULT>(0x800A02EA), nullptr},
        {static_cast<HRESULT>(0x800A02E9), &kControlText},
        {static_cast<HRESULT>(0x80040200), &kInterfaceText},
        {static_cast<HRESULT>(0x800401FF), nullptr},
        {static_cast<HRESULT>(0x80070002), nullptr},
        {static_cast<HRESULT>(0x8FFF1234), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.hr);
        EXPECT_EQ(ErrorText(c.hr), c.text ? *c.text : SystemText(c.hr));
    }
    GetErrorText(E_FAIL, nullptr); // made and dropped
}

TEST_P(ErrorTexts, ReplayErrorTextsForEveryCode)
{
    for (const auto& c : kReplayCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.hr);
        const HRESULT hr = static_cast<HRESULT>(c.hr);
        EXPECT_EQ(ReplayText(hr, L"Button"), c.text ? std::wstring(c.text) : kInterfaceText);
    }
    // The object name has its own text, with and without a name.
    EXPECT_EQ(ReplayText(static_cast<HRESULT>(0x80040202), L"OK button"), L"Can't identify the OK button");
    // Without the library the unnamed text is the bare prefix "Can't identify the " with its
    // trailing blank; a null name and an empty name give the same result.
    const std::wstring unnamed = FromLibrary() ? L"Can't identify the object" : L"Can't identify the ";
    EXPECT_EQ(ReplayText(static_cast<HRESULT>(0x80040202), nullptr), unnamed);
    EXPECT_EQ(ReplayText(static_cast<HRESULT>(0x80040202), L""), unnamed);
    // Codes outside the range are ordinary errors.
    for (HRESULT other : {static_cast<HRESULT>(0x800401FF), static_cast<HRESULT>(0x80040217), E_FAIL}) {
        SCOPED_TRACE(testing::Message() << std::hex << other);
        // Outside the replay range the result equals GetErrorText's for the same code, and the
        // name plays no part.
        EXPECT_EQ(ReplayText(other, L"x"), ErrorText(other));
    }
    GetReplayErrorText(static_cast<HRESULT>(0x80040200), L"x", nullptr); // nothing to write to: nothing happens
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutLibrary, ErrorTexts, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two instantiations so a failure shows which run it came
                             // from.
                             return info.param ? "WithLibrary" : "WithoutLibrary";
                         });

TEST(ErrorTextSystem, MessagesWithInsertsComeBackAsTheSystemHasThem)
{
    // A system message with an insert, found in the system's own table.
    HRESULT withInsert = S_OK;
    // Scans Win32 codes 1 to 15999 for the first system message containing %1; the loop ends as
    // soon as one is found.
    for (DWORD code = 1; code < 16000 && withInsert == S_OK; ++code)
        if (SystemText(HRESULT_FROM_WIN32(code)).find(L"%1") != std::wstring::npos)
            withInsert = HRESULT_FROM_WIN32(code);
    ASSERT_NE(withInsert, S_OK) << "the system has no message with an insert";
    // GetErrorText must return that message with its insert untouched, neither filled nor cut.
    EXPECT_EQ(ErrorText(withInsert), SystemText(withInsert));
}
