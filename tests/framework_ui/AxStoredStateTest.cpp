// ActiveX controls in the framework's own host windows: each control gets the stored state of its template's
// initialisation data (its own entry, exactly, for the right message) or a fresh start, before the dialog's
// OnInitDialog and before the container activates it; a control refusing its state is not created; events
// and keys reach it as through the platform's host window; the initialisation data reader stops at an entry
// that runs past the resource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DialogDriver.h"
#include "TestControl.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

// How the control of one host window had been started when the window's dialog initialised.
struct Start {
    // Stays false when the window has no control at the id, as for a control refused at creation.
    bool present = false;
    std::vector<uitest::TestControlInit> inits;
};

// Copies the control's recorded starts, whether each was a Load or a fresh start, with its bytes,
// before releasing the reference taken here.
Start StartOf(CWnd& wnd, int id)
{
    Start start;
    IUnknown* control = nullptr;
    if (SUCCEEDED(wnd.GetDlgControl(id, IID_IUnknown, reinterpret_cast<void**>(&control))) && control) {
        start.present = true;
        start.inits = uitest::InitsOf(control);
        control->Release();
    }
    return start;
}

// Builds the text shown when an expectation fails. For example, one Load of bytes {0,1,2}, not
// after activation, gives "Load[0 1 2]; ".
std::string Describe(const Start& start)
{
    if (!start.present) return "no control";
    std::string text;
    for (const auto& init : start.inits) {
        text += init.load ? "Load[" : "InitNew[";
        // A space goes in before every byte except the first.
        for (size_t i = 0; i < init.bytes.size(); ++i) text += (i ? " " : "") + std::to_string(init.bytes[i]);
        text += init.afterActivation ? "] after activation; " : "]; ";
    }
    return text;
}

// first is the control at IDC_AX, second the one at IDC_AX2.
struct Seen {
    Start first, second;
    int events = 0;
    long value = 0;
};

class StoredStateDialog : public CDialog {
public:
    StoredStateDialog() : CDialog(IDD_AXDATA) {}
    Seen seen;

protected:
    BOOL OnInitDialog() override
    {
        // Both are read before the base OnInitDialog, so a state loaded late, during the dialog's
        // own initialisation, would show up as missing here.
        seen.first = StartOf(*this, IDC_AX);
        seen.second = StartOf(*this, IDC_AX2);
        return CDialog::OnInitDialog();
    }
    void OnFire()
    {
        IDispatch* control = nullptr;
        if (SUCCEEDED(GetDlgControl(IDC_AX, IID_IDispatch, reinterpret_cast<void**>(&control))) && control) {
            // Only dispatch id 1 is mapped, so this one firing adds exactly one event, with value
            // 5.
            uitest::FireTestControl(control, 5, L"stored");
            control->Release();
        }
    }
    void OnChanged(long value)
    {
        ++seen.events;
        seen.value = value;
    }
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// IDC_FIRE goes to OnFire. Only event 1 of IDC_AX is sunk; no events of IDC_AX2 are handled.
BEGIN_MESSAGE_MAP(StoredStateDialog, CDialog)
    ON_BN_CLICKED(IDC_FIRE, OnFire)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(StoredStateDialog, CDialog)
    ON_EVENT(StoredStateDialog, IDC_AX, 1, OnChanged, VTS_I4)
END_EVENTSINK_MAP()

class StoredStatePage : public CPropertyPage {
public:
    StoredStatePage() : CPropertyPage(IDD_AXDATAPAGE) {}
    Seen seen;

protected:
    // The page only records how its two controls started; it handles no messages or events.
    BOOL OnInitDialog() override
    {
        seen.first = StartOf(*this, IDC_AX);
        seen.second = StartOf(*this, IDC_AX2);
        return CPropertyPage::OnInitDialog();
    }
};

class AxStoredStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fw::AxWinInit()) << "the control container is missing";
        ASSERT_TRUE(registration_.ok());
        // ControlStats is shared by every test and is reset here so that created and live count
        // only this test.
        uitest::ControlStats() = uitest::TestControlStats{};
    }
    // Requires exactly one start, a Load of exactly these bytes, made before activation. A failed
    // ASSERT here ends only this helper, not the calling test.
    static void ExpectLoaded(const Start& start, const Bytes& bytes, const char* what)
    {
        ASSERT_TRUE(start.present) << what;
        ASSERT_EQ(1u, start.inits.size()) << what << ": " << Describe(start);
        EXPECT_TRUE(start.inits[0].load) << what << ": " << Describe(start);
        EXPECT_EQ(bytes, start.inits[0].bytes) << what << ": " << Describe(start);
        EXPECT_FALSE(start.inits[0].afterActivation) << what << ": the state comes before activation";
    }
    // Requires exactly one start that is not a Load, made before activation.
    static void ExpectFresh(const Start& start, const char* what)
    {
        ASSERT_TRUE(start.present) << what;
        ASSERT_EQ(1u, start.inits.size()) << what << ": " << Describe(start);
        EXPECT_FALSE(start.inits[0].load) << what << ": " << Describe(start);
        EXPECT_FALSE(start.inits[0].afterActivation) << what;
    }
    uitest::TestControlRegistration registration_;
};

TEST_F(AxStoredStateTest, DialogControlsStartFromTheirOwnEntryEachTimeTheDialogOpens)
{
    // The dialog is opened twice to check that the second opening again loads the stored entry
    // rather than starting fresh.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first opening" : "second opening");
        // Only inits is cleared between runs, so the count of two starts covers this opening
        // alone. Other counts such as created carry over into the second run.
        uitest::ControlStats().inits.clear();
        StoredStateDialog dialog;
        bool returnKept = false;
        INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_AXDATA);
            ui.Click(d, IDC_FIRE);
            // Return inside the control is the control's, as in the platform's host window.
            ui.PressKey(ui.Item(d, IDC_AX), VK_RETURN);
            // Read right after Return and before OK, so it shows that Return alone did not close
            // the dialog.
            returnKept = ::IsWindow(d) && ::IsWindowVisible(d);
            ui.Click(d, IDOK);
        });
        EXPECT_EQ(IDOK, result);
        ExpectLoaded(dialog.seen.first, Bytes{0, 1, 2, 3, 4, 5, 6}, "the control with stored state");
        // IDC_AX2 has entries only for other messages, so it must start fresh and not take one of
        // them.
        ExpectFresh(dialog.seen.second, "the control whose entries are for other messages");
        EXPECT_EQ(2u, uitest::ControlStats().inits.size()) << "one start for each control, nothing else";
        EXPECT_EQ(1, dialog.seen.events);
        EXPECT_EQ(5, dialog.seen.value);
        EXPECT_TRUE(returnKept);
        EXPECT_EQ(0, uitest::ControlStats().live);
        EXPECT_EQ(0, uitest::ControlStats().advised);
    }
}

TEST_F(AxStoredStateTest, PageControlsStartFromThePageTemplatesEntries)
{
    CPropertySheet sheet(L"Stored State Sheet");
    StoredStatePage page;
    sheet.AddPage(&page);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [](drv::Ui& ui) {
        HWND p = ui.WaitDialog(IDD_AXDATAPAGE);
        ui.PressWizardButton(::GetParent(p), IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    ExpectLoaded(page.seen.first, Bytes{'p', 0, 'g', 0}, "the page's control");
    // An entry of no bytes is stored state all the same: an empty stream, not a fresh start.
    ExpectLoaded(page.seen.second, Bytes{}, "the page's control with an empty entry");
    EXPECT_EQ(0, uitest::ControlStats().live);
}

TEST_F(AxStoredStateTest, ControlRefusingItsStateIsNotCreated)
{
    // Makes the test control refuse a Load. The control with stored state fails, while IDC_AX2,
    // which starts fresh, still comes up.
    uitest::ControlStats().refuseLoad = true;
    StoredStateDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_AXDATA);
        ui.Click(d, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(dialog.seen.first.present) << Describe(dialog.seen.first);
    ExpectFresh(dialog.seen.second, "the control without stored state");
    // Both controls were created; the refused one was then dropped.
    EXPECT_EQ(2, uitest::ControlStats().created);
    EXPECT_EQ(0, uitest::ControlStats().live) << "the refused control is released at once";
}

TEST_F(AxStoredStateTest, ReadingTheInitialisationData)
{
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    struct Case {
        const char* what;
        UINT dialog;
        WORD control;
        WORD message;
        bool found;
        Bytes bytes;
    };
    // Each case names a dialog template, a control id and a message, and gives the expected find
    // result and bytes.
    const Case cases[] = {
        {"an entry", IDD_AXDATA, IDC_AX, 0x376, true, {0, 1, 2, 3, 4, 5, 6}},
        {"an entry after an odd-sized one", IDD_AXDATA, IDC_AX2, 0x377, true, {2, 2}},
        {"another message of the control", IDD_AXDATA, IDC_AX2, 0x401, true, {1, 1, 1, 1}},
        {"no entry for the message", IDD_AXDATA, IDC_AX2, 0x376, false, {}},
        {"no entry for the control", IDD_AXDATA, IDOK, 0x376, false, {}},
        {"an empty entry", IDD_AXDATAPAGE, IDC_AX2, 0x376, true, {}},
        {"no initialisation data", IDD_AX, IDC_AX, 0x376, false, {}},
        {"an entry before one that runs past the end", IDD_BROKENINIT, IDC_AX, 0x376, true, {0x0B, 0x0A}},
        {"an entry that runs past the end", IDD_BROKENINIT, IDC_AX2, 0x376, false, {}},
    };
    for (const Case& c : cases) {
        const BYTE* data = nullptr;
        // It starts at 99, so a miss must reset the size to 0 and cannot pass by leaving it
        // untouched.
        DWORD size = 99;
        bool found = fw::FindDialogInitData(module, MAKEINTRESOURCEW(c.dialog), c.control, c.message, &data, &size);
        EXPECT_EQ(c.found, found) << c.what;
        // Bytes are copied only for a hit with a non-null pointer. A miss is compared as empty,
        // which is also what an empty entry gives.
        EXPECT_EQ(c.bytes, found && data ? Bytes(data, data + size) : Bytes{}) << c.what;
        if (!found) {
            EXPECT_EQ(0u, size) << c.what;
        }
    }
}

} // namespace
