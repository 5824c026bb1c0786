// The grid: its lines, the follow step, on/off and the settings dialog.
#include <cmath>
#include "lights_fixture.h"

namespace lights_test {
namespace {

using GridTest = LightsTest;

// Every line of a grid mesh is 16 vertices: an octagon around each end, centred on it.
struct GridLines {
    std::vector<float> along_z;   // x of the lines running along z
    std::vector<float> along_x;   // z of the lines running along x
    // Taken from the last line read, on the assumption that every line of one mesh lies at the
    // same height.
    float height = 0;
};

rm::Vector LineStart(const rm::MeshBuilder* mb, size_t line) {
    rm::Vector sum;
    for (size_t v = 0; v < 8; ++v) sum = sum + mb->vertices[line * 16 + v];
    return sum * 0.125f;
}

// Even lines give their x and odd lines give their z, rounded to whole units so float drift in the
// octagon centres does not matter. A vertex count that is not a multiple of 16 is flagged.
GridLines LinesOf(const rm::MeshBuilder* mb) {
    GridLines g;
    EXPECT_EQ(mb->GetVertexCount() % 16, 0u);
    for (size_t line = 0; line < mb->GetVertexCount() / 16; ++line) {
        rm::Vector p = LineStart(mb, line);
        // Lines come in pairs: along z at x = t, then along x at z = t.
        if (line % 2 == 0) g.along_z.push_back(std::round(p.x));
        else g.along_x.push_back(std::round(p.z));
        g.height = p.y;
    }
    return g;
}

// Includes both ends: Steps(-7, 7, 1) gives 15 values.
std::vector<float> Steps(float from, float to, float step) {
    std::vector<float> v;
    for (float t = from; t <= to; t += step) v.push_back(t);
    return v;
}

// at() throws when the frame has fewer visuals, rather than reading past the end.
rm::MeshBuilder* GridVisual(size_t i) { return rm::AsMeshBuilder(GridFrame->GetVisuals().at(i).get()); }

// Command 40075 opens SETGRID, with control 1115 for size and 1098 for count. Lines run from -size
// towards +size in cells of size/count cut to a whole number. 500/25 gives cells of 20 and 51
// lines, and 30/1 gives -30, 0, 30.
TEST_F(GridTest, SettingsDialogBuildsLinesOneCellApart) {
    struct Case {
        const char* size;
        const char* count;
        std::vector<float> lines;
    } cases[] = {
        {"500", "25", Steps(-500, 500, 20)},
        // Cells of 33: the last line stays below +100.
        {"100", "3", {-100, -67, -34, -1, 32, 65, 98}},
        {"7", "7", Steps(-7, 7, 1)},
        {"30", "1", {-30, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.count);
        headless::QueueSetText("SETGRID", 1115, c.size);
        headless::QueueSetText("SETGRID", 1098, c.count);
        headless::QueuePress("SETGRID", ui::IdOk);
        Command(40075);
        // Zero pending actions shows the dialog consumed both texts and the OK and then closed.
        EXPECT_EQ(headless::PendingActions(), 0u);
        EXPECT_EQ(GridSize, std::stof(c.size));
        EXPECT_EQ(GridCount, std::stof(c.count));
        ASSERT_TRUE(GridFrame);
        ASSERT_EQ(GridFrame->GetVisuals().size(), 3u);
        GridLines g = LinesOf(GridVisual(0));
        EXPECT_EQ(g.along_z, c.lines);
        EXPECT_EQ(g.along_x, c.lines);
        EXPECT_NEAR(g.height, 0, 1e-4f);
        // Half-bright copies 100 above and below.
        EXPECT_NEAR(LinesOf(GridVisual(1)).height, 100, 1e-4f);
        EXPECT_NEAR(LinesOf(GridVisual(2)).height, -100, 1e-4f);
        EXPECT_EQ(LinesOf(GridVisual(2)).along_z, c.lines);
    }
    EXPECT_EQ(DialogsNamed("SETGRID"), 4u);
    EXPECT_EQ(headless::Dialogs()[0].texts.at(1115), "500");
    EXPECT_EQ(headless::Dialogs()[0].texts.at(1098), "25");
    EXPECT_TRUE(Messages().empty());
}

// The colour is passed as a float holding 0xRRGGBB. Visual 0 uses it opaque, while visuals 1 and 2
// halve each channel, so 0x40 becomes about 0x20.
TEST_F(GridTest, GridAndAxesTakeTheGridColour) {
    BuildGrid(40, 4, float(0x806040), 1);
    ASSERT_TRUE(GridFrame && AxisFrame);
    EXPECT_EQ(GridFrame->GetParent(), context.scene.get());
    EXPECT_EQ(AxisFrame->GetParent(), context.scene.get());
    const float r = 0x80 / 255.0f, g = 0x60 / 255.0f, b = 0x40 / 255.0f;
    const uint32_t half = rm::CreateColorRGB(r / 2, g / 2, b / 2);
    EXPECT_NEAR(double(half & 0xFF), 0x20, 1);
    const uint32_t want[] = {0xFF806040, half, half};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(GridVisual(i)->faces.at(0).color, want[i]);
        EXPECT_EQ(GridVisual(i)->GetQuality(), uint32_t(rm::RenderWireframe));
    }
    ASSERT_EQ(AxisFrame->GetVisuals().size(), 1u);
    rm::MeshBuilder* axes = rm::AsMeshBuilder(AxisFrame->GetVisuals()[0].get());
    EXPECT_EQ(axes->GetVertexCount(), 3u * 16);
    // Each channel 0.3 brighter, clamped.
    EXPECT_EQ(axes->faces.at(0).color, rm::CreateColorRGB(r + 0.3f, g + 0.3f, b + 0.3f));
    EXPECT_EQ(axes->GetQuality(), uint32_t(rm::RenderWireframe));
}

// With size 500 and count 25 the cell is 20. scene->Move(1) snaps the grid's x and z towards zero
// to a whole cell and keeps y at 0: 45 gives 40, -45 gives -40, 19.9 gives 0, and 139 gives 120.
TEST_F(GridTest, FollowStepMovesTheGridInWholeCells) {
    BuildGrid(500, 25, float(0xAAAAAA), 1);
    struct Case {
        rm::Vector camera, grid;
    } cases[] = {
        {{45, 10, -45}, {40, 0, -40}},
        {{-19, 3, 19.9f}, {0, 0, 0}},
        {{20, -5, -20}, {20, 0, -20}},
        {{-61, 0, 139}, {-60, 0, 120}},
    };
    for (const Case& c : cases) {
        context.camera->SetPosition(context.scene.get(), c.camera.x, c.camera.y, c.camera.z);
        context.scene->Move(1);
        rm::Vector at = GridFrame->GetPosition(context.scene.get());
        EXPECT_NEAR(at.x, c.grid.x, 1e-4f) << c.camera.x;
        EXPECT_NEAR(at.y, c.grid.y, 1e-4f) << c.camera.y;
        EXPECT_NEAR(at.z, c.grid.z, 1e-4f) << c.camera.z;
    }
}

// 3/10 cuts to 0, so cells of 1 are drawn, giving lines -3 to 3. The follow step snaps the
// camera's 2.5 and -3.7 towards zero to 2 and -3.
TEST_F(GridTest, StoredCountAboveSizeDrawsCellsOfOne) {
    // Values from a scene file that the dialog would refuse.
    GridSize = 3, GridCount = 10;
    ShowGrid(1);
    ASSERT_TRUE(GridFrame);
    EXPECT_EQ(LinesOf(GridVisual(0)).along_z, Steps(-3, 3, 1));
    context.camera->SetPosition(context.scene.get(), 2.5f, 0, -3.7f);
    context.scene->Move(1);
    rm::Vector at = GridFrame->GetPosition(context.scene.get());
    EXPECT_NEAR(at.x, 2, 1e-4f);
    EXPECT_NEAR(at.z, -3, 1e-4f);
}

// Cells are widened so each side holds at most 2000. 1000000/2000 gives 500 and 4001 lines.
// 4001/2000 is 2.0005, rounded up to 3, and from -4001 in steps of 3 that makes 2668 lines.
TEST_F(GridTest, HugeGridsKeepToTwoThousandCellsEachSide) {
    struct Case {
        int size, count;
        size_t lines;
        float cell;
    } cases[] = {
        {1000000, 1000000, 4001, 500},
        {4001, 4001, 2668, 3},   // cells of 2.0005 rounded up to whole units
        {2000000000, 1, 3, 2000000000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        BuildGrid(c.size, c.count, float(0xAAAAAA), 1);
        ASSERT_TRUE(GridFrame);
        EXPECT_EQ(LinesOf(GridVisual(0)).along_z.size(), c.lines);
        // The follow step moves by the cells the lines were drawn with.
        const float at = c.cell * 1.5f;
        context.camera->SetPosition(context.scene.get(), at, 0, -at);
        context.scene->Move(1);
        rm::Vector grid = GridFrame->GetPosition(context.scene.get());
        EXPECT_FLOAT_EQ(grid.x, c.cell);
        EXPECT_FLOAT_EQ(grid.z, -c.cell);
    }
}

// Command 40074 toggles the grid. On, GridFlags is 8 and the build uses the stored 100/4, which
// gives cells of 25 and lines -100 to 100, 9 in all.
TEST_F(GridTest, OnOffRemovesBothFramesAndBuildsThemAgain) {
    BuildGrid(500, 25, float(0xAAAAAA), 1);
    GridSize = 100, GridCount = 4;   // stored settings the next build uses
    struct Step {
        float flags;
        bool frames, checked;
        size_t lines;
    } steps[] = {{0, false, false, 0}, {8, true, true, 9}, {0, false, false, 0}, {8, true, true, 9}};
    for (const Step& s : steps) {
        Command(40074);
        EXPECT_EQ(GridFlags, s.flags);
        EXPECT_EQ(Checked(40074), s.checked);
        EXPECT_EQ(bool(GridFrame), s.frames);
        EXPECT_EQ(bool(AxisFrame), s.frames);
        size_t in_scene = 0;
        for (const rm::Ref<rm::Frame>& child : context.scene->GetChildren())
            in_scene += child.get() == GridFrame.get() || child.get() == AxisFrame.get();
        EXPECT_EQ(in_scene, s.frames ? 2u : 0u);
        if (s.frames) {
            EXPECT_EQ(LinesOf(GridVisual(0)).along_z.size(), s.lines);
        }
    }
    // A package ignores the command.
    PackageMode = 1;
    Command(40074);
    EXPECT_EQ(GridFlags, 8);
    EXPECT_TRUE(GridFrame);
}

// Empty and "x" read as 0, so they get the same refusal as a typed 0. After each message the
// still-open dialog takes 200/10, which gives cells of 20 and only one SETGRID record.
TEST_F(GridTest, RefusedValuesKeepTheDialogOpen) {
    struct Case {
        const char* size;
        const char* count;
        const char* message;
    } cases[] = {
        {"0", "25", "Minimum Grid size are 1 Units !!"},
        {"-40", "25", "Minimum Grid size are 1 Units !!"},
        {"", "25", "Minimum Grid size are 1 Units !!"},
        {"500", "0", "Minimum Grid Count are 1 !!"},
        {"500", "-3", "Minimum Grid Count are 1 !!"},
        {"500", "x", "Minimum Grid Count are 1 !!"},
        {"10", "30", "Grid Count can not be larger than Grid size !!"},
    };
    size_t opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.count);
        // Clears records so the message and dialog counts cover only this case.
        headless::ClearRecords();
        BuildGrid(500, 25, float(0xAAAAAA), 1);
        headless::QueueSetText("SETGRID", 1115, c.size);
        headless::QueueSetText("SETGRID", 1098, c.count);
        headless::QueuePress("SETGRID", ui::IdOk);
        headless::QueuePress("MESSAGE", ui::IdOk);   // the message
        // Still open: better values are taken.
        headless::QueueSetText("SETGRID", 1115, "200");
        headless::QueueSetText("SETGRID", 1098, "10");
        headless::QueuePress("SETGRID", ui::IdOk);
        Command(40075);
        EXPECT_EQ(headless::PendingActions(), 0u);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(DialogsNamed("SETGRID"), 1u);
        EXPECT_EQ(GridSize, 200);
        EXPECT_EQ(GridCount, 10);
        EXPECT_EQ(LinesOf(GridVisual(0)).along_z, Steps(-200, 200, 20));
        ++opened;
    }
    EXPECT_EQ(opened, std::size(cases));
}

// A refused OK followed by Cancel keeps the stored size and count and the very same frame, so
// nothing is rebuilt.
TEST_F(GridTest, CancelAfterARefusalKeepsTheOldSettings) {
    BuildGrid(500, 25, float(0xAAAAAA), 1);
    rm::Frame* grid = GridFrame.get();
    headless::QueueSetText("SETGRID", 1115, "0");
    headless::QueuePress("SETGRID", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("SETGRID", ui::IdCancel);
    Command(40075);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Minimum Grid size are 1 Units !!"});
    EXPECT_EQ(GridSize, 500);
    EXPECT_EQ(GridCount, 25);
    EXPECT_EQ(GridFrame.get(), grid);
}

// Button 1127 opens the colour chooser, and the BGR it returns is stored as RGB: 0x00112233
// becomes 0x332211. The colour is kept even on Cancel, but only OK rebuilds the frame.
TEST_F(GridTest, ChosenColourStaysEvenWhenCancelled) {
    BuildGrid(500, 25, float(0xAAAAAA), 1);
    rm::Frame* grid = GridFrame.get();
    struct Case {
        int press;
        const char* alpha;     // typed into the chooser, or nullptr
        uint32_t bgr;
        uint32_t stored;
        bool rebuilt;
    } cases[] = {
        {ui::IdCancel, nullptr, 0x00112233, 0x332211, false},
        // An alpha typed in the chooser is not kept: only red, green and blue are drawn.
        {ui::IdOk, "128", 0x00FFEEDD, 0xDDEEFF, true},
    };
    for (const Case& c : cases) {
        headless::QueuePress("SETGRID", 1127);
        if (c.alpha) headless::QueueSetText("ViewerChooseColor", 714, c.alpha);
        headless::QueueColor(c.bgr);
        headless::QueuePress("SETGRID", c.press);
        Command(40075);
        EXPECT_EQ(headless::PendingActions(), 0u);
        // A 24-bit value is held exactly by a float, so comparing as float and as integer both
        // hold.
        EXPECT_EQ(GridColor, float(c.stored));
        EXPECT_EQ(uint32_t(GridColor), c.stored);
        EXPECT_EQ(GridFrame.get() != grid, c.rebuilt);
    }
    EXPECT_EQ(GridVisual(0)->faces.at(0).color, 0xFFDDEEFFu);
}

// In package mode the settings command opens no dialog at all.
TEST_F(GridTest, PackageModeIgnoresTheSettings) {
    PackageMode = 1;
    Command(40075);
    EXPECT_TRUE(headless::Dialogs().empty());
}

}  // namespace
}  // namespace lights_test
