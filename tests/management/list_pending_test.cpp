// The manager's scenarios waiting for a test: one pair per name (edition 8 keeps every pair), a pair that goes
// with its scenario's delete and follows its rename, in any spelling of the name, since the file's names
// ignore letter case.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/Edition.h"
#include "management/RecDlg.h"

namespace {

// Only the second member of each pair is collected, null as empty, in the order Pairs gives; the
// first member stays null in every case here.
std::vector<std::wstring> Names(const PendingAssociations& pending)
{
    std::vector<std::wstring> names;
    for (const auto& pair : pending.Pairs()) names.emplace_back(pair.second.m_str ? pair.second.m_str : L"");
    return names;
}

using NameList = std::vector<std::wstring>;

TEST(PendingAssociationsTest, AddRemoveAndRename)
{
    const struct Case {
        const char* what;
        std::function<void(PendingAssociations&)> act;
        // The two lists differ only where a name is added twice or a rename lands on a name
        // already pending, because edition 8 keeps duplicates.
        NameList expected;   // editions 10 and 11
        NameList expected8;  // edition 8
    } cases[] = {
        {"added in order", [](PendingAssociations& p) { p.Add(nullptr, L"A"); p.Add(nullptr, L"B"); },
         {L"A", L"B"}, {L"A", L"B"}},
        {"a name already pending is refused",
         [](PendingAssociations& p) {
             EXPECT_TRUE(p.Add(nullptr, L"A"));
             // Add reports whether the pair was kept: a second "A" returns true only in edition 8.
             EXPECT_EQ(edition::kIs8, p.Add(nullptr, L"A"));
         },
         {L"A"}, {L"A", L"A"}},
        {"another spelling is another pending name", [](PendingAssociations& p) { p.Add(nullptr, L"A"); p.Add(nullptr, L"a"); },
         {L"A", L"a"}, {L"A", L"a"}},
        {"a delete drops the pair in any spelling",
         [](PendingAssociations& p) { p.Add(nullptr, L"Gone"); p.Add(nullptr, L"Kept"); p.Remove(L"GONE"); },
         {L"Kept"}, {L"Kept"}},
        {"a delete of a name not pending changes nothing",
         [](PendingAssociations& p) { p.Add(nullptr, L"Kept"); p.Remove(L"Other"); }, {L"Kept"}, {L"Kept"}},
        {"a rename follows the new name, in place",
         [](PendingAssociations& p) { p.Add(nullptr, L"Old"); p.Add(nullptr, L"Next"); p.Rename(L"old", L"New", nullptr); },
         {L"New", L"Next"}, {L"New", L"Next"}},
        {"a rename of the spelling only", [](PendingAssociations& p) { p.Add(nullptr, L"Main"); p.Rename(L"Main", L"main", nullptr); },
         {L"main"}, {L"main"}},
        {"a rename onto a pending name leaves one pair",
         [](PendingAssociations& p) { p.Add(nullptr, L"Target"); p.Add(nullptr, L"Old"); p.Rename(L"Old", L"Target", nullptr); },
         {L"Target"}, {L"Target", L"Target"}},
        {"after a rename the old name may be asked for again",
         [](PendingAssociations& p) {
             p.Add(nullptr, L"Old");
             p.Rename(L"Old", L"New", nullptr);
             // After the rename only "New" is pending, so "Old" is accepted again, and a repeated
             // "New" is refused outside edition 8.
             EXPECT_TRUE(p.Add(nullptr, L"Old"));
             EXPECT_EQ(edition::kIs8, p.Add(nullptr, L"New"));
         },
         {L"New", L"Old"}, {L"New", L"Old", L"New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object per case keeps the pairs of one case out of the next.
        PendingAssociations pending;
        c.act(pending);
        // A rename keeps the pair's place: "Old" renamed to "New" stays ahead of "Next".
        EXPECT_EQ(edition::kIs8 ? c.expected8 : c.expected, Names(pending));
    }
}

} // namespace
