// A long list on the Recovery tab: every entry gets its row, its check and its icon, each entry's scenario is
// loaded once, and the host converts each file once for the whole load, not once per entry.
#include "settings_support.h"

#include <algorithm>

namespace settingstest {
namespace {

class LongListTest : public SettingsTest {};

TEST_F(LongListTest, EveryEntryIsShownAndEachFileIsConvertedOncePerLoad)
{
    // The four sample scenarios of one file, five times over, then one entry whose file is gone.
    struct Sample {
        const wchar_t* name;
        int image;
    } samples[] = {{kPopUp, 2}, {kObjectState, 1}, {kError, 3}, {kCrash, 0}};
    std::wstring list;
    for (int round = 0; round < 5; ++round)
        for (const Sample& s : samples) list += Entry(file_, s.name, round % 2 == 0, L"1");
    list += Entry(missing_, kCrash, true, L"1");
    Put(TestListKey(), CComVariant(list.c_str()));
    Put(L"Enabled", CComVariant(1L));
    ClearCalls();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        auto rows = Rows(ui, page);
        ui.ExpectEq(static_cast<long long>(rows.size()), 21, "rows");
        for (int row = 0; row < 20 && row < static_cast<int>(rows.size()); ++row) {
            const Sample& s = samples[row % 4];
            ui.ExpectEq(rows[static_cast<size_t>(row)][0], s.name, "name of row " + std::to_string(row));
            ui.ExpectEq(RowImage(ui, page, row), s.image, "icon of row " + std::to_string(row));
            ui.Expect(RowChecked(ui, page, row) == ((row / 4) % 2 == 0), "check of row " + std::to_string(row));
        }
        ui.ExpectEq(RowImage(ui, page, 20), 4, "the entry whose file is gone");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
#if MENDPANE_EDITION == 8
    EXPECT_EQ(21u, Calls(L"ReplayRecovery.LoadScenario").size());
#else
    // One load per entry for its icon, and one more for the description of the row selected at the start.
    EXPECT_EQ(22u, Calls(L"ReplayRecovery.LoadScenario").size());
    auto converted = [&](const std::wstring& file) {
        auto calls = Calls(L"PluginManager.ResolveFullPath");
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::wstring& call) { return call.find(file) != std::wstring::npos; });
    };
    EXPECT_EQ(2, converted(file_)); // the load's one, and the description's
    EXPECT_EQ(1, converted(missing_));
#endif
}

} // namespace
} // namespace settingstest
