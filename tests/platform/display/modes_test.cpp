/*
 * Tests display mode selection and the primary surface pair built for the current mode.
 * SetDisplayMode accepts only the supported set minus any modes refused through RefuseMode, and
 * leaves the current mode unchanged when it fails. CreatePrimary needs a mode to have been set; it
 * returns a front and back surface in that mode's format and registers the front one as
 * PrimarySurface until the next mode change. The current mode persists across tests in one
 * process, so the no-mode case runs in a fresh child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display/display.h"

namespace {

// Refused modes are process-wide, so clearing them before and after each test keeps one test's
// refusal from failing SetDisplayMode in another.
class ModesTest : public ::testing::Test {
protected:
    void SetUp() override { dd::ClearRefusedModes(); }
    void TearDown() override { dd::ClearRefusedModes(); }
};

// True only when the mode is all zero, CreatePrimary reports ErrNoPrimary and leaves both
// references empty, and no primary surface is registered.
bool FreshProcessHasNoModeAndNoPrimary() {
    dd::DisplayMode m = dd::CurrentMode();
    dd::SurfaceRef front, back;
    return m.width == 0 && m.height == 0 && m.bits == 0 &&
           dd::CreatePrimary(front, back) == dd::ErrNoPrimary && !front && !back && !dd::PrimarySurface();
}

TEST(ModesFresh, NoModeMeansNoPrimary) {
    // "threadsafe" runs the check in a newly started copy of this program, so no earlier
    // test has set a mode there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT sees only how the child ended, so exit code 0 carries the check's result.
    EXPECT_EXIT(std::exit(FreshProcessHasNoModeAndNoPrimary() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(ModesTest, SupportedModesAreExactlyThreeSizesAtThreeDepths) {
    int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (auto& s : sizes)
        for (int bits : {16, 24, 32}) EXPECT_TRUE(dd::IsSupportedMode(s[0], s[1], bits));
    // 480 x 640 fails while 640 x 480 passes, so width and height are matched in order, not as an
    // unordered pair.
    struct { int w, h, bits; } bad[] = {{640, 480, 8}, {640, 480, 15}, {320, 200, 16},
                                        {480, 640, 32}, {1280, 1024, 32}, {0, 0, 0}, {800, 600, 64}};
    for (auto& b : bad) EXPECT_FALSE(dd::IsSupportedMode(b.w, b.h, b.bits));
}

TEST_F(ModesTest, UnsupportedOrRefusedModeLeavesCurrentModeAlone) {
    ASSERT_EQ(dd::SetDisplayMode(800, 600, 16), dd::Ok);
    EXPECT_EQ(dd::SetDisplayMode(800, 600, 8), dd::ErrUnsupportedMode);
    EXPECT_EQ(dd::SetDisplayMode(1280, 1024, 32), dd::ErrUnsupportedMode);

    dd::RefuseMode(1024, 768, 32);
    dd::RefuseMode(1024, 768, 32);   // refusing twice is harmless
    EXPECT_EQ(dd::SetDisplayMode(1024, 768, 32), dd::ErrUnsupportedMode);
    dd::DisplayMode m = dd::CurrentMode();
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.height, 600);
    EXPECT_EQ(m.bits, 16);

    // Only the refused mode fails; the fall-back next to it works.
    EXPECT_EQ(dd::SetDisplayMode(1024, 768, 16), dd::Ok);
    EXPECT_EQ(dd::CurrentMode().width, 1024);

    dd::ClearRefusedModes();
    EXPECT_EQ(dd::SetDisplayMode(1024, 768, 32), dd::Ok);
    EXPECT_EQ(dd::CurrentMode().bits, 32);
}

TEST_F(ModesTest, PrimaryAndBackBufferFollowTheModeFormat) {
    // Pitch is width times bytes per pixel with no row padding: 640 × 2 = 1280, 640 × 3 = 1920,
    // 640 × 4 = 2560.
    struct { int bits; dd::PixelFormat format; int pitch; } cases[] = {
        {16, dd::PixelFormat::Rgb565, 1280},
        {24, dd::PixelFormat::Bgr888, 1920},
        {32, dd::PixelFormat::Xrgb8888, 2560},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(dd::SetDisplayMode(640, 480, c.bits), dd::Ok);
        dd::SurfaceRef front, back;
        ASSERT_EQ(dd::CreatePrimary(front, back), dd::Ok);
        ASSERT_TRUE(front && back);
        EXPECT_NE(front.get(), back.get());
        for (dd::Surface* s : {front.get(), back.get()}) {
            EXPECT_EQ(s->width, 640);
            EXPECT_EQ(s->height, 480);
            EXPECT_EQ(s->format, c.format);
            EXPECT_EQ(s->pitch, c.pitch);
            ASSERT_EQ(s->pixels.size(), size_t(480) * c.pitch);
            for (uint8_t b : s->pixels) ASSERT_EQ(b, 0);
        }
        EXPECT_TRUE(front->primary);
        EXPECT_FALSE(back->primary);
        EXPECT_EQ(dd::PrimarySurface().get(), front.get());
    }
}

TEST_F(ModesTest, ModeChangeForgetsTheOldPrimary) {
    ASSERT_EQ(dd::SetDisplayMode(640, 480, 32), dd::Ok);
    dd::SurfaceRef front, back;
    ASSERT_EQ(dd::CreatePrimary(front, back), dd::Ok);
    ASSERT_EQ(dd::SetDisplayMode(800, 600, 32), dd::Ok);
    // The old front surface is still held here, yet it is no longer reported as the primary.
    EXPECT_FALSE(dd::PrimarySurface());
    dd::SurfaceRef front2, back2;
    ASSERT_EQ(dd::CreatePrimary(front2, back2), dd::Ok);
    EXPECT_EQ(dd::PrimarySurface().get(), front2.get());
    EXPECT_EQ(front2->width, 800);
}

TEST(Drivers, OnePrimaryDisplayWithZeroIdentifier) {
    auto drivers = dd::EnumerateDrivers();
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0].description, "Primary Display Driver");
    EXPECT_EQ(drivers[0].name, "display");
    for (uint8_t b : drivers[0].guid) EXPECT_EQ(b, 0);
}

}  // namespace
