// Long scenario lists: thousands of entries read and written back unchanged, and a list that names one file
// entry after entry asks the host to resolve that file once per run of it, not once per entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandinSession.h"
#include "management/ScenarioListString.h"

namespace {

std::wstring Str(const CComBSTR& text) { return text.m_str ? std::wstring(text.m_str, text.Length()) : L""; }

TEST(ScenarioListLong, ThousandsOfEntriesReadAndWriteBackUnchanged)
{
    const wchar_t separator = kWrittenListForm == ScenarioListForm::kBar ? L'|' : L';';
    std::wstring text;
    for (int i = 0; i < 3000; ++i) {
        text += L"C:\\Scenarios\\Library" + std::to_wstring(i % 7) + L".wkz" + separator + L"Scenario " +
                std::to_wstring(i) + separator + (i % 5 ? L"1" : L"0") + separator + (i % 3 ? L"1" : L"ffffffff") +
                L"*";
    }
    text += L"C:\\tail.wkz"; // a truncated entry stays at the end as it was
    ScenarioList list;
    ParseScenarioList(text.c_str(), list, false);
    ASSERT_EQ(3000u, list.entries.size());
    EXPECT_EQ(std::wstring(L"C:\\tail.wkz"), list.unread);
    EXPECT_EQ(std::wstring(L"Scenario 2999"), Str(list.entries[2999].name));
    EXPECT_EQ(-1, list.entries[3].activation);
    EXPECT_FALSE(list.entries[2995].enabled);

    CComBSTR written;
    std::vector<size_t> refused;
    EXPECT_EQ(S_OK, BuildScenarioList(list, written, &refused, false));
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(text, Str(written));
}

TEST(ScenarioListLong, EachRunOfOneFileIsResolvedOnce)
{
    StandinSession session;
    const wchar_t separator = kWrittenListForm == ScenarioListForm::kBar ? L'|' : L';';
    const std::vector<std::wstring> files = {L"C:\\r\\a.wkz", L"C:\\r\\a.wkz", L"C:\\r\\a.wkz",
                                             L"C:\\r\\b.wkz", L"C:\\r\\b.wkz", L"C:\\r\\a.wkz"};
    std::wstring text;
    for (size_t i = 0; i < files.size(); ++i)
        text += files[i] + separator + L"S" + std::to_wstring(i) + separator + L"1" + separator + L"1*";
    session.ClearLog();
    ScenarioList list;
    ParseScenarioList(text.c_str(), list);
    ASSERT_EQ(files.size(), list.entries.size());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i], Str(list.entries[i].file)) << i;
    // Three runs: a, b, a again (a file met anew is asked anew).
    EXPECT_EQ(3u, session.Calls(L"PluginManager.ResolvePath").size());
}

} // namespace
