// The rules of the operation and last pages that need no window: keyboard event sequences, the
// post-recovery option codes and radios, the scenario-name rule, the new-function key, and the summary text.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops_support.h"
#include "wizard/KeyEventCode.h"
#include "wizard/ScenDescriptionPP.h"
#include "wizard/SummaryPP.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WizardPS.h"

namespace {

using Events = std::vector<DWORD>;

// ---- keyboard events ----------------------------------------------------------------------------------

TEST(KeyEvents, EnterAndEscapeGoDownAndUp)
{
    // An event holds the virtual key in its low word, plus 0x10000 when the key goes down or
    // 0x30000 when it comes up. So Enter (0x0D) gives 0x1000D then 0x3000D, and Escape (0x1B)
    // gives 0x1001B then 0x3001B.
    EXPECT_EQ((Events{0x1000D, 0x3000D}), KeyEventCode::EnterEvents());
    EXPECT_EQ((Events{0x1001B, 0x3001B}), KeyEventCode::EscapeEvents());
}

// Each expected sequence is compared whole, so its order matters. Modifiers go down in the order
// Ctrl (0x11), Shift (0x10), Alt (0x12), then the key goes down and up. Then the modifiers come up
// in the order Alt, Ctrl, Shift. Ctrl+Alt+D therefore gives Ctrl down, Alt down, D down, D up, Alt
// up, Ctrl up.
TEST(KeyEvents, KeyCombinations)
{
    struct Case {
        const char* name;
        WORD key;
        WORD modifiers;
        Events expected;
    } cases[] = {
        {"F2", VK_F2, 0, {0x10071, 0x30071}},
        {"Ctrl+Alt+D", 'D', HOTKEYF_CONTROL | HOTKEYF_ALT, {0x10011, 0x10012, 0x10044, 0x30044, 0x30012, 0x30011}},
        // Ctrl goes down before Shift whatever order the tester pressed them in.
        {"Shift+Ctrl+A", 'A', HOTKEYF_SHIFT | HOTKEYF_CONTROL, {0x10011, 0x10010, 0x10041, 0x30041, 0x30011, 0x30010}},
        {"Alt+F4", VK_F4, HOTKEYF_ALT, {0x10012, 0x10073, 0x30073, 0x30012}},
        {"Ctrl+Shift+Alt+X", 'X', HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT,
         {0x10011, 0x10010, 0x10012, 0x10058, 0x30058, 0x30012, 0x30011, 0x30010}},
        // The extended-key flag of the hot-key control is no key.
        {"Ctrl+Delete (extended)", VK_DELETE, HOTKEYF_CONTROL | HOTKEYF_EXT, {0x10011, 0x1002E, 0x3002E, 0x30011}},
        {"no key", 0, HOTKEYF_CONTROL, {}},
    };
    // A key of 0 gives an empty sequence even when modifier flags are set.
    for (const Case& c : cases) EXPECT_EQ(c.expected, KeyEventCode::KeyCombinationEvents(c.key, c.modifiers)) << c.name;
}

// Whatever the modifiers, every key that goes down comes up again, and the key itself comes up before any
// modifier does: nothing stays pressed when the operation is replayed.
TEST(KeyEvents, NoKeyStaysPressed)
{
    // modifiers runs over all 16 combinations of the four hot-key flags: Shift 1, Control 2, Alt 4
    // and Extended 8.
    for (WORD modifiers = 0; modifiers < 16; ++modifiers) {
        const Events events = KeyEventCode::KeyCombinationEvents('K', modifiers);
        std::vector<WORD> pressed;
        // Both positions start at events.size(), which stands for not found. keyUp must be found
        // by the end. firstModifierUp stays at size() when no modifier is pressed, as with
        // modifiers 0 or 8.
        size_t keyUp = events.size(), firstModifierUp = events.size();
        for (size_t i = 0; i < events.size(); ++i) {
            const WORD key = KeyEventCode::VirtualKey(events[i]);
            if (!KeyEventCode::IsKeyUp(events[i])) {
                pressed.push_back(key);
                continue;
            }
            // An up event must match a key that is still held. Erasing the match means that a key
            // pressed twice needs two ups.
            auto it = std::find(pressed.begin(), pressed.end(), key);
            ASSERT_NE(pressed.end(), it) << "key " << key << " comes up without going down";
            pressed.erase(it);
            if (key == 'K') keyUp = i;
            else if (firstModifierUp == events.size()) firstModifierUp = i;
        }
        EXPECT_TRUE(pressed.empty()) << "modifiers " << modifiers;
        EXPECT_LT(keyUp, events.size()) << "modifiers " << modifiers;
        // The order is checked only when some modifier came up. With no modifier there is nothing
        // for the key's up event to precede.
        if (firstModifierUp < events.size()) {
            EXPECT_LT(keyUp, firstModifierUp) << "modifiers " << modifiers;
        }
    }
}

// The three inputs cover an empty list, a two-event list and an Alt combination. Each must give a
// VT_UI4 array with lower bound 0 that reads back in the same order. An empty list must still
// succeed, with a zero-length array.
TEST(KeyEvents, ArrayHoldsTheEventsInOrder)
{
    for (const Events& events : {Events{}, KeyEventCode::EnterEvents(), KeyEventCode::KeyCombinationEvents('Q', HOTKEYF_ALT)}) {
        SAFEARRAY* array = nullptr;
        ASSERT_EQ(S_OK, KeyEventCode::MakeEventArray(events, &array));
        EXPECT_EQ(events, opstest::ReadKeyEvents(array));
        VARTYPE type = VT_EMPTY;
        ::SafeArrayGetVartype(array, &type);
        EXPECT_EQ(VT_UI4, type);
        LONG lower = -1;
        ::SafeArrayGetLBound(array, 1, &lower);
        EXPECT_EQ(0, lower);
        ::SafeArrayDestroy(array);
    }
    // A null out-pointer is refused with E_POINTER.
    EXPECT_EQ(E_POINTER, KeyEventCode::MakeEventArray({}, nullptr));
}

// ---- post-recovery options ------------------------------------------------------------------------------

TEST(PostRecoveryOptions, ChoiceShowingEachCode)
{
    // Radios in template order: repeat, next step, next action iteration, next test iteration, restart run,
    // stop run.
    const std::pair<long, int> cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 4}, {8, 5}, {9, -1}, {-1, -1}};
    // Codes 1 to 6 select radios 0 to 5 in order. Codes 7 and 8 select the same radios as 5 and 6
    // (restart run and stop run). Codes 0, 9 and -1 select no radio (-1).
    for (auto [option, choice] : cases) EXPECT_EQ(choice, PostRecoveryOption::ChoiceFromOption(option)) << option;
}

// Choices 0 to 3 store codes 1 to 4 without the restart, and 0 with it, because a step option
// cannot carry the restart. Choices 4 and 5 store 5 and 6, or 7 and 8 with the restart. Choice -1
// and the out-of-range 6 store 0.
TEST(PostRecoveryOptions, CodeStoredByEachChoice)
{
    struct Case {
        int choice;
        long withoutRestart;
        long withRestart;
    } cases[] = {{-1, 0, 0}, {0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 7}, {5, 6, 8}, {6, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.withoutRestart, PostRecoveryOption::OptionFromChoice(c.choice, false)) << c.choice;
        EXPECT_EQ(c.withRestart, PostRecoveryOption::OptionFromChoice(c.choice, true)) << c.choice;
    }
}

TEST(PostRecoveryOptions, RestartHidesTheStepOptions)
{
    // Without the restart, ChoiceForLayout keeps the choice. With the restart, a choice below 4
    // becomes 4 (restart run) while 4 and 5 stay, so the page never shows a step option that is
    // hidden. -1 stays -1.
    for (int choice = -1; choice <= 5; ++choice) {
        EXPECT_EQ(choice, PostRecoveryOption::ChoiceForLayout(choice, false)) << choice;
        const int shown = PostRecoveryOption::ChoiceForLayout(choice, true);
        // What the page shows with the restart can always be stored, and carries the restart.
        if (choice < 0) {
            EXPECT_EQ(-1, shown);
        } else {
            // Storing the shown choice with the restart must give 7 or 8, the only codes for which
            // CarriesRestart holds.
            EXPECT_TRUE(PostRecoveryOption::CarriesRestart(PostRecoveryOption::OptionFromChoice(shown, true))) << choice;
            EXPECT_EQ(choice >= 4 ? choice : 4, shown) << choice;
        }
    }
}

TEST(PostRecoveryOptions, RestartCarriedOnlyBySevenAndEight)
{
    for (long option = 0; option <= 9; ++option)
        EXPECT_EQ(option == 7 || option == 8, PostRecoveryOption::CarriesRestart(option)) << option;
}

// ---- scenario names ---------------------------------------------------------------------------------------

TEST(ScenarioNames, SeparatorsAndBlankNamesAreRefused)
{
    // Refused: null, empty, whitespace-only names, and any name holding |, * or ;. Spaces around a
    // name, non-ASCII letters and punctuation such as , . - are storable.
    struct Case {
        const wchar_t* name;
        bool storable;
    } cases[] = {
        {nullptr, false},     {L"", false},           {L" ", false},           {L" \t ", false},
        {L"a|b", false},      {L"a*b", false},         {L"a;b", false},         {L"|", false},
        {L"Login", true},     {L" Login ", true},      {L"Login 2", true},      {L"L\u00f6sung", true},
        {L"a,b.c-d", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.storable, ScenDescriptionPP::IsStorableScenarioName(c.name)) << (c.name ? opstest::Narrow(c.name) : "(null)");
}

// ---- new-function keys -------------------------------------------------------------------------------------

TEST(NewFunctionKeys, LetterCaseOfPathAndNameIsIgnored)
{
    struct Case {
        const wchar_t* library;
        const wchar_t* function;
        bool same;
    } cases[] = {
        {L"C:\\Libs\\Recovery.vbs", L"Cleanup", true},   {L"c:\\libs\\RECOVERY.VBS", L"cleanup", true},
        {L"C:\\Libs\\Recovery.vbs", L"Cleanup2", false}, {L"C:\\Libs\\Other.vbs", L"Cleanup", false},
        {L"C:\\Libs\\Recovery.vbs ", L"Cleanup", false},
    };
    // Each case is compared with one fixed key. Path and function name match regardless of letter
    // case, but a trailing space in the path makes it a different key.
    for (const Case& c : cases)
        EXPECT_EQ(c.same, WizardPS::SameNewFunctionKey(L"C:\\Libs\\Recovery.vbs", L"Cleanup", c.library, c.function))
            << opstest::Narrow(c.library) << " " << opstest::Narrow(c.function);
    // A null library path matches an empty one, and the function names still match regardless of
    // letter case.
    EXPECT_TRUE(WizardPS::SameNewFunctionKey(nullptr, L"F", L"", L"f"));
}

// ---- summary text ------------------------------------------------------------------------------------------

class SummaryText : public opstest::LibraryResources {};

// Each content lists, in order: whether a trigger is set, the trigger type, the operation types,
// whether the restart is included, and the post-recovery option. Trigger types 0 to 3 read object
// state, pop-up, test run error and crash. Operation types 0 and 3 both read keyboard or mouse, 1
// reads function call and 2 reads close process. The restart line follows the operations. Options
// 7 and 8 read like 5 and 6.
TEST_F(SummaryText, ComposedFromTheLibrarysTexts)
{
    struct Case {
        const char* name;
        SummaryPP::Content content;
        const wchar_t* expected;
    } cases[] = {
        {"pop-up, keyboard, function call, restart, option 7",
         {true, 1, {3, 1}, true, 7},
         L"Trigger Event:\r\n\tPop-up window\r\nRecovery Operations:\r\n\tKeyboard or mouse operation\r\n\tFunction call\r\n"
         L"\tRestart Microsoft Windows\r\nPost-Recovery Test Run Options:\r\n\tRestart current test run"},
        {"no trigger, no operations",
         {false, -1, {}, false, 2},
         L"Trigger Event:\r\n\t\r\nRecovery Operations:\r\nPost-Recovery Test Run Options:\r\n\tProceed to next step"},
        {"crash, click and close, option 6",
         {true, 3, {0, 2}, false, 6},
         L"Trigger Event:\r\n\tApplication crash\r\nRecovery Operations:\r\n\tKeyboard or mouse operation\r\n\tClose process\r\n"
         L"Post-Recovery Test Run Options:\r\n\tStop the test run"},
        {"object state, only the restart, option 8",
         {true, 0, {}, true, 8},
         L"Trigger Event:\r\n\tObject state\r\nRecovery Operations:\r\n\tRestart Microsoft Windows\r\n"
         L"Post-Recovery Test Run Options:\r\n\tStop the test run"},
        {"error, option 3", {true, 2, {}, false, 3},
         L"Trigger Event:\r\n\tTest run error\r\nRecovery Operations:\r\nPost-Recovery Test Run Options:\r\n\tProceed to next action or component iteration"},
        {"option 1", {true, 1, {}, false, 1},
         L"Trigger Event:\r\n\tPop-up window\r\nRecovery Operations:\r\nPost-Recovery Test Run Options:\r\n\tRepeat current step and continue"},
        {"option 4", {true, 1, {}, false, 4},
         L"Trigger Event:\r\n\tPop-up window\r\nRecovery Operations:\r\nPost-Recovery Test Run Options:\r\n\tProceed to next test iteration"},
        {"option 5", {true, 1, {}, false, 5},
         L"Trigger Event:\r\n\tPop-up window\r\nRecovery Operations:\r\nPost-Recovery Test Run Options:\r\n\tRestart current test run"},
    };
    // Without a trigger, the trigger line holds only its tab. Without operations, the operations
    // heading is followed directly by the options heading.
    for (const Case& c : cases) {
        CString text;
        ASSERT_TRUE(SummaryPP::ComposeSummaryText(c.content, text)) << c.name;
        EXPECT_EQ(std::wstring(c.expected), text.str()) << c.name;
    }
}

// With a trigger set, a trigger type outside 0 to 3 fails the call. So does any operation type
// outside 0 to 3, or an option outside 1 to 8, even without a trigger. A failed call must leave
// the text as "before", so the output is written only on success.
TEST_F(SummaryText, UnknownTypesAndOptionsGiveNoSummary)
{
    const SummaryPP::Content cases[] = {
        {true, 4, {}, false, 1}, {true, -1, {}, false, 1}, {true, 1, {3, 4}, false, 1}, {true, 1, {-1}, false, 1},
        {true, 1, {}, false, 0}, {true, 1, {}, false, 9}, {false, -1, {}, true, -7},
    };
    for (const SummaryPP::Content& content : cases) {
        CString text(L"before");
        EXPECT_FALSE(SummaryPP::ComposeSummaryText(content, text));
        EXPECT_EQ(std::wstring(L"before"), text.str());
    }
}

} // namespace
