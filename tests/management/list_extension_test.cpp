// The default extension that Save As gives a typed scenario file name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "management/RecDlg.h"

namespace {

TEST(SaveAsExtension, AbsoluteAndRepositoryNamesWithoutADotGetWkz)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* saved;
    } cases[] = {
        {L"C:\\tmp\\scen", L"C:\\tmp\\scen.wkz"},
        {L"C:\\tmp\\rel.2\\scen", L"C:\\tmp\\rel.2\\scen"}, // a "." anywhere keeps the name
        {L"C:\\tmp\\scen.wkz", L"C:\\tmp\\scen.wkz"},
        {L"\\\\server\\share\\scen", L"\\\\server\\share\\scen.wkz"},
        {L"scen", L"scen"},                                 // a plain relative name is taken as typed
        {L"sub\\scen", L"sub\\scen"},
#if MENDPANE_EDITION != 8
        {L"[PX];;Tests\\scen", L"[PX];;Tests\\scen.wkz"},
#else
        // The older repository forms: a "[PX]" path and the display roots in every form they are known by.
        {L"[PX];;Tests\\scen", L"[PX];;Tests\\scen.wkz"},
        {L"[PX];;Tests;;scen", L"[PX];;Tests;;scen.wkz"},
        {L"[PX];;Tests;;scen.wkz", L"[PX];;Tests;;scen.wkz"},
        {L"[PX]Tests;;scen", L"[PX]Tests;;scen"},         // not a marked path: relative, taken as typed
        {L"x[PX];;scen", L"x[PX];;scen"},
        {L"[Lumbra] Tests\\scen", L"[Lumbra] Tests\\scen.wkz"},
        {L"  [lumbra]Tests\\scen", L"  [lumbra]Tests\\scen.wkz"}, // any letter case, after blanks, no blank
        {L"[Praxdeck] Tests\\scen", L"[Praxdeck] Tests\\scen.wkz"},
        {L"[Praxdeck]Tests\\scen", L"[Praxdeck]Tests\\scen"}, // the older root only with its blank
        {L"[Lumbra Hub]scen", L"[Lumbra Hub]scen"},        // the spaced root is not taken for a repository path
#endif
    };
    for (const Case& c : cases) {
        CComBSTR saved = RecDlg::WithDefaultExtension(c.typed);
        EXPECT_STREQ(c.saved, saved.m_str) << std::string(c.typed, c.typed + wcslen(c.typed));
    }
}

} // namespace
