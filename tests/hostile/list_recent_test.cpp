// Recent-file values as they are stored: random texts of separators, quotes and path characters (fixed seed)
// split into entries, joined and split again give the same entries, and no entry is empty.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "controls/PellMRUComboBox.h"

namespace {

std::string Shown(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text.substr(0, 120)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}

std::vector<std::wstring> Plain(const std::vector<CString>& entries)
{
    std::vector<std::wstring> plain;
    for (const CString& entry : entries) plain.emplace_back(entry.GetString());
    return plain;
}

TEST(HostileRecentFiles, StoredTextsSplitJoinAndSplitAgainToTheSameEntries)
{
    const std::wstring alphabet = L";;;\"\"\"ab\\:. \u00e9";
    std::mt19937 engine(1215);
    for (int i = 0; i < 5000; ++i) {
        std::wstring text;
        const size_t length = engine() % 50 == 0 ? 3000 + engine() % 3000 : engine() % 40;
        for (size_t k = 0; k < length; ++k) text += alphabet[engine() % alphabet.size()];
        const std::vector<std::wstring> first = Plain(PellMRUComboBox::SplitEntries(text.c_str()));
        for (const std::wstring& entry : first) ASSERT_FALSE(entry.empty()) << Shown(text);
        const CString joined = PellMRUComboBox::JoinEntries(PellMRUComboBox::SplitEntries(text.c_str()));
        const std::vector<std::wstring> again = Plain(PellMRUComboBox::SplitEntries(joined.GetString()));
        ASSERT_TRUE(first == again) << "#" << i << ": " << Shown(text) << " -> " << Shown(joined.GetString());
    }
}

} // namespace
