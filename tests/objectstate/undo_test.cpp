// What a cancelled wizard puts back into the test objects: every property remembered before its first
// write, also one the object did not list; a property the object does not have is never remembered, so that
// nothing the undo cannot take away again is written.
#include "os_support.h"

#include "wizard/TestObjectUndo.h"

namespace {

using namespace ostest;

class UndoTest : public ObjectStateTest {
protected:
    void SetUp() override
    {
        ObjectStateTest::SetUp();
        if (HasFatalFailure()) return;
        MakeApplication();
        object_ = button_.p;
        ASSERT_TRUE(object_);
    }
    void Write(const wchar_t* name, const wchar_t* value, long flags)
    {
        long valueFlags = 1;
        CComVariant supplied(L"s");
        ASSERT_EQ(S_OK, object_->SetDescriptionProperty(CComBSTR(name), &flags, &supplied, &valueFlags, CComVariant(value)));
    }
    CComQIPtr<ITestObject> object_;
};

TEST_F(UndoTest, RestorePutsBackEveryPropertyRememberedBeforeItsWrite)
{
    struct Case {
        const char* what;
        const wchar_t* listingFailure; // the object cannot list its properties
    };
    const Case cases[] = {{"the object lists its properties", nullptr},
                          {"the object cannot list them", L"TestObject.GetAllPropertyNames"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.listingFailure) Fail(c.listingFailure, E_FAIL);
        TestObjectUndo undo;
        EXPECT_EQ(c.listingFailure == nullptr, undo.Remember(object_));
        ASSERT_TRUE(undo.Remember(object_, CComBSTR(L"text")));
        Write(L"text", L"Changed", 0x650);
        ASSERT_EQ(L"Changed", Property(button_, L"text"));
        // Remembering again keeps what was taken first.
        EXPECT_TRUE(undo.Remember(object_, CComBSTR(L"text")));
        EXPECT_FALSE(undo.Empty());
        undo.Restore();
        EXPECT_TRUE(undo.Empty());
        long flags = 0, valueFlags = 0;
        EXPECT_EQ(L"OK", Property(button_, L"text", &flags, &valueFlags));
        EXPECT_EQ(0x50, flags);
        EXPECT_EQ(0, valueFlags);
        if (c.listingFailure) Fail(c.listingFailure, S_OK, 0);
    }
}

TEST_F(UndoTest, APropertyTheObjectDoesNotHaveIsNeverRemembered)
{
    TestObjectUndo undo;
    ASSERT_TRUE(undo.Remember(object_));
    EXPECT_FALSE(undo.Remember(object_, CComBSTR(L"nosuch")));
    EXPECT_FALSE(undo.Remember(object_, nullptr));
    script_->ClearCallLog();
    undo.Restore();
    EXPECT_EQ(L"<missing>", Property(button_, L"nosuch"));
    for (const std::wstring& line : Writes()) EXPECT_EQ(std::wstring::npos, line.find(L"nosuch")) << drv::Narrow(line);
    // Without ITestObject there is nothing to remember.
    EXPECT_FALSE(undo.Remember(rack_));
    EXPECT_FALSE(undo.Remember(rack_, CComBSTR(L"text")));
}

} // namespace
