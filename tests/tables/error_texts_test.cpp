// The test run errors as the two error pages show them: the wizard's list (each entry's text, the code it
// stands for and the description shown when it is chosen) and the viewer's page of an error trigger (the
// error text and the description of each code).
#include "tables_support.h"

#include <set>
#include <tuple>

namespace {

using namespace tables;

// Adds nothing to TablesTest; it gives the test its own suite name.
class ErrorTexts : public TablesTest {};

} // namespace

TEST_F(ErrorTexts, BothErrorPagesShowEachCodesTextAndDescription)
{
    struct Error {
        unsigned long code;
        const wchar_t* text;
        const wchar_t* description;
    };
    // Only the "any error" entry's description differs between editions.
    const wchar_t* const anyErrorDescription = edition::kIs8 ? L"Any error code that is returned by a step."
                                                              : L"Any error code that is returned by a test object method.";
    const Error kErrors[] = {
        {0, L"Any error", anyErrorDescription},
        {0x80040202, L"Object not found",
         L"No object within the specified parent object matches the test object description for the object."},
        {0x80040203, L"More than one object responds to the physical description",
         L"More than one object in your application has the same property values as those specified in the test object "
         L"description for the object specified in the step."},
        {0x80040208, L"Object is disabled",
         L"Vestrel cannot perform the step because the object specified in the step is currently disabled."},
        {0x80040209, L"Item in list or menu not found",
         L"Vestrel cannot identify the list, menu, or tree item specified in the method argument. This may be due to the "
         L"fact that the item is not currently available or that its name has changed."},
        {0x8004020A, L"Item in list or menu is not unique",
         L"More than one item in the list, menu, or tree has the name specified in the method argument."},
        {0x80040205, L"Object not visible",
         L"Vestrel cannot perform the step because the object specified in the step is not currently visible on the "
         L"screen."},
    };
    using Shown = std::tuple<unsigned long, std::wstring, std::wstring>;
    // A set of (code, text, description) makes the comparison ignore order; duplicates collapse in
    // it, so the entry count is checked separately.
    std::set<Shown> expected;
    for (const Error& e : kErrors) expected.emplace(e.code, e.text, e.description);

    // The wizard's list: every entry chosen in turn.
    std::set<Shown> listed;
    size_t entries = 0;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = flowtest::WaitSheet(ui);
        HWND page = flowtest::GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR);
        std::vector<std::wstring> items = ui.ComboItems(page, IDC_WIZ_ERROR_LIST);
        entries = items.size();
        for (size_t i = 0; i < items.size(); ++i) {
            // Choosing the entry first makes the page show that entry's description before it is
            // read.
            ui.SelectCombo(page, IDC_WIZ_ERROR_LIST, static_cast<int>(i));
            // The code comes from the item data stored with entry i, not from its text.
            auto code = static_cast<unsigned long>(ui.Send(ui.Item(page, IDC_WIZ_ERROR_LIST), CB_GETITEMDATA, i));
            listed.emplace(code, items[i], ui.Text(page, IDC_WIZ_ERROR_DESCRIPTION));
        }
        // Cancelling ends the wizard, and Run then returns S_FALSE.
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    // With the two loops below, this catches a missing entry, an unexpected entry and a repeated
    // one.
    EXPECT_EQ(std::size(kErrors), entries);
    for (const Shown& s : expected)
        EXPECT_TRUE(listed.count(s)) << "the wizard lists no entry " << std::hex << std::get<0>(s) << " \""
                                     << drv::Narrow(std::get<1>(s)) << "\" with its description";
    for (const Shown& s : listed)
        EXPECT_TRUE(expected.count(s)) << "the wizard lists " << std::hex << std::get<0>(s) << " \""
                                       << drv::Narrow(std::get<1>(s)) << "\": \"" << drv::Narrow(std::get<2>(s)) << "\"";

    // The viewer's page of an error trigger of each code but "any error".
    for (const Error& e : kErrors) {
        // "Any error" has no code of its own to build a trigger from, so only the wizard's list
        // checks it.
        if (e.code == 0) continue;
        SCOPED_TRACE(testing::Message() << std::hex << e.code);
        std::wstring text, description;
        // One scenario per code, holding a single error trigger; the script only reads the texts,
        // and they are compared after the viewer has closed.
        EXPECT_EQ(S_OK, ShowViewer(ScenarioOf(NewErrorTrigger(static_cast<HRESULT>(e.code))), [&](drv::Ui& ui, HWND sheet) {
            // The viewer's page 1 must be the error page, IDD_PROP_ERROR.
            HWND page = ShowViewerPage(ui, sheet, 1, IDD_PROP_ERROR);
            text = ui.Text(page, IDC_PROP_ERROR_TEXT);
            description = ui.Text(page, IDC_PROP_ERROR_DESCRIPTION);
        }));
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.description, description);
    }
}
