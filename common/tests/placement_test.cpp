/* Window placement with real windows (the window layer loaded). */
#include "ui_support.h"
#include "utilbox.h"

namespace {

// A 300x200 top-level window at (50,60) with a 100x51 child inside it, plus the work area, read
// once in SetUp, that every expectation is measured against.
class Placement : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        register_class("placed", DefWindowProcA);
        // Style 0 leaves the top-level window hidden, so any visibility seen later comes from the
        // placement call.
        top = CreateWindowExA(0, "placed", "", 0, 50, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
        // The odd height of 51 makes the vertical centring round: (200 - 51) / 2 is 74.5, and the
        // child lands at 74.
        inner = CreateWindowExA(0, "placed", "", WS_CHILD, 0, 0, 100, 51, top, nullptr, nullptr, nullptr);
        // If the work area cannot be read, the ASSERT stops SetUp and the test body is not run.
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    }
    // Destroying the parent also destroys its child window, so inner needs no call of its own.
    void TearDown() override { DestroyWindow(top); }
    // Returns screen coordinates, or an all-zero rectangle if GetWindowRect fails.
    RECT rect(HWND h)
    {
        RECT r = {};
        GetWindowRect(h, &r);
        return r;
    }
    HWND top = nullptr, inner = nullptr;
    RECT work = {};
};

TEST_F(Placement, CentreOnWorkAreaWithoutParent)
{
    EXPECT_NE(on_center(nullptr, top), 0);
    RECT r = rect(top);
    // With no parent, the window is centred on the work area; on a 1024x768 area it lands at (362,
    // 284).
    EXPECT_EQ(r.left, (work.right - 300) / 2);
    EXPECT_EQ(r.top, (work.bottom - 200) / 2);
    EXPECT_EQ(r.right - r.left, 300); /* the size is kept */
    EXPECT_TRUE(IsWindowVisible(top));
}

TEST_F(Placement, CentreInParentSizeWithParent)
{
    EXPECT_NE(on_center(top, inner), 0);
    RECT p = rect(top), r = rect(inner);
    /* relative to the parent: (300-100)/2, (200-51)/2 rounded toward zero */
    EXPECT_EQ(r.left - p.left, 100);
    EXPECT_EQ(r.top - p.top, 74);
    // The style bit is read instead of IsWindowVisible because top was never shown, and
    // IsWindowVisible also needs every ancestor to be visible.
    EXPECT_TRUE(GetWindowLongA(inner, GWL_STYLE) & WS_VISIBLE); /* shown; its parent is not */
}

TEST_F(Placement, FullScreenTakesTheWorkArea)
{
    EXPECT_NE(on_full_screen(top), 0);
    RECT r = rect(top);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, work.top);
    // The width and height equal the work area's right and bottom edges, so the window fills the
    // area from its top-left corner.
    EXPECT_EQ(r.right - r.left, work.right);
    EXPECT_EQ(r.bottom - r.top, work.bottom);
}

} // namespace
