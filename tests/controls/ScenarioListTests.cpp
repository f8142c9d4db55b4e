// The scenario list over the host's scenario file: the names the file hands over, as strings or as VARIANTs
// holding strings, each listed with its trigger; a list of anything else lists nothing.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StandinChecks.h"
#include "ControlTestSupport.h"
#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "management/RecoveryScenListCtrl.h"

namespace {

// Fixture that gives each test a fresh script object, a rack, an opened scenario file attached to
// that rack, and a one-column report list view parented to a host window. The list is filled from
// that file.
class ScenarioList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, script_.CoCreateInstance(CLSID_StandinScript));
        // Reset clears the answers set by any earlier use, before the script object hands out the
        // rack.
        script_->Reset();
        ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
        ASSERT_EQ(S_OK, file_.CoCreateInstance(L"Orrin.RecoveryRepository"));
        CComQIPtr<IObjectRackClient> client(file_.p);
        ASSERT_TRUE(client && client->SetRack(rack_) == S_OK);
        ASSERT_EQ(S_OK, file_->Open(nullptr, 0));
        ASSERT_TRUE(list_.Create(LVS_REPORT | WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host_, 51));
        list_.InsertColumn(0, L"", LVCFMT_LEFT, 200);
    }
    void TearDown() override
    {
        // The check for message boxes the test did not expect runs first; the file and rack are
        // released before the script is reset.
        standincheck::ExpectNoUnexpectedMessageBoxes(script_);
        file_.Release();
        rack_.Release();
        if (script_) script_->Reset();
    }
    void Add(const wchar_t* name, const wchar_t* triggerProgId)
    {
        CComPtr<IRecoveryScenario> scenario;
        ASSERT_EQ(S_OK, scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario"));
        CComPtr<IUnknown> trigger;
        ASSERT_EQ(S_OK, trigger.CoCreateInstance(triggerProgId));
        ASSERT_EQ(S_OK, scenario->put_Trigger(trigger));
        ASSERT_EQ(S_OK, file_->AddScenario(scenario, CComBSTR(name), 0));
    }
    // Each row as "name@image".
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> rows;
        // Only the image index is requested through LVM_GETITEMW; the row text comes from
        // GetItemText.
        for (int r = 0; r < list_.GetItemCount(); ++r) {
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = r;
            list_.SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            rows.push_back(std::wstring(list_.GetItemText(r, 0).str()) + L"@" + std::to_wstring(item.iImage));
        }
        return rows;
    }

    CComPtr<IHostScript> script_;
    CComPtr<IObjectRack> rack_;
    CComPtr<IRecoveryRepository> file_;
    ctltest::HostWindow host_;
    RecoveryScenListCtrl list_;
};

TEST_F(ScenarioList, NamesOfEveryElementTypeTheHostMayHandOver)
{
    Add(L"Crashed", L"Orrin.CrashRecoveryTrigger");
    Add(L"Popped up", L"Orrin.PopUpRecoveryTrigger");
    struct Case {
        long type;
        std::vector<std::wstring> rows;
    };
    const std::vector<std::wstring> both{L"Crashed@0", L"Popped up@2"};
    // The host's text-array type decides how the names come back. Strings, and VARIANTs holding
    // strings, both list the two scenarios with trigger images 0 and 2. VT_I4 lists nothing, yet
    // the fill still returns S_OK. Each fill replaces the previous rows, since every case expects
    // exactly its own rows.
    const Case cases[] = {{VT_BSTR, both}, {VT_VARIANT, both}, {VT_I4, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Host.TextArrayType"), CComVariant(c.type)));
        EXPECT_EQ(S_OK, list_.FillFromRepository(file_));
        // The answer is cleared with an empty VARIANT so the next case and later tests don't see
        // it.
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Host.TextArrayType"), CComVariant()));
        EXPECT_EQ(c.rows, Rows());
    }
}

} // namespace
