// The reference grid on the ground plane and the three axis lines through the origin.
#include <cmath>
#include "app/helpers.h"
#include "render/render.h"
#include "scene/scene.h"

// The grid settings are floats that may come from a scene file: out-of-range values
// become 0 rather than overflowing the conversion.
static int WholeValue(float v) { return v > -2147483648.0f && v < 2147483648.0f ? int(v) : 0; }
static uint32_t ColorValue(float v) { return v >= 0 && v < 4294967296.0f ? uint32_t(v) : 0; }

// At most this many cells on each side of the origin: a finer grid would only fill the
// picture, and its lines the memory.
constexpr long long MAX_GRID_CELLS = 2000;

// A count above the size would make cells of 0: treat them as 1.
static int CellSize(int size, int count) {
    long long c = size / (count > 0 ? count : 1);
    const long long finest = (size + MAX_GRID_CELLS - 1LL) / MAX_GRID_CELLS;
    if (c < finest) c = finest;
    return c > 0 ? int(c) : 1;
}

void AddThickLine(rm::MeshBuilder* builder, float h, rm::Vector p, rm::Vector q) {
    rm::Vector d = rm::Normalize(q - p), u;
    if (d.y != 0) u = rm::Normalize({0, -d.z / d.y, 1});
    else if (d.z != 0) u = {0, 1, 0};
    else u = {0, 0, 1};
    rm::Vector w = rm::CrossProduct(d, u) * h;
    u = u * h;
    const float k = 0.41421f;
    const rm::Vector o[8] = {u + k * w, k * u + w, -k * u + w, -u + k * w,
                             -u - k * w, -k * u - w, k * u - w, u - k * w};
    std::vector<rm::Vector> verts, norms;
    for (int i = 0; i < 8; ++i) verts.push_back(p + o[i]);
    for (int i = 0; i < 8; ++i) verts.push_back(q + o[i]);
    for (int i = 0; i < 8; ++i) norms.push_back(rm::Normalize(o[i]));
    builder->AddFaces(verts, norms, {4, 0, 0, 1, 1, 9, 1, 8, 0,
                                     4, 2, 2, 3, 3, 11, 3, 10, 2,
                                     4, 6, 6, 7, 7, 15, 7, 14, 6, 0});
}

static void GridFollowStep(rm::Frame* grid, void*, float) {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->camera) return;
    rm::Vector c = rc->camera->GetPosition(rc->scene.get());
    const int cell = CellSize(WholeValue(GridSize), WholeValue(GridCount));
    grid->SetPosition(rc->scene.get(), std::trunc(c.x / cell) * cell, 0, std::trunc(c.z / cell) * cell);
}

static void RemoveGridFrames(rm::Frame* scene) {
    if (GridFrame) scene->DeleteChild(GridFrame.get());
    if (AxisFrame) scene->DeleteChild(AxisFrame.get());
    GridFrame.reset();
    AxisFrame.reset();
}

void BuildGrid(int size, int count, float color, float param) {
    GridSize = float(size);
    GridCount = float(count);
    GridColor = color;
    GridParam = param;
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->scene || !rc->camera) return;
    rm::Frame* scene = rc->scene.get();
    RemoveGridFrames(scene);
    GridFrame = rm::CreateFrame(scene);
    GridFrame->SetPosition(rc->camera.get(), 0, -2, 0);
    AxisFrame = rm::CreateFrame(scene);
    AxisFrame->SetPosition(scene, 0, 0, 0);

    const uint32_t rgb = ColorValue(color);
    const float r = ((rgb >> 16) & 0xFF) / 255.0f, g = ((rgb >> 8) & 0xFF) / 255.0f, b = (rgb & 0xFF) / 255.0f;
    const float a = float(size);
    rm::Ref<rm::MeshBuilder> grid = rm::CreateMeshBuilder();
    const int cell = CellSize(size, count);
    for (long long t = -static_cast<long long>(size); t <= size; t += cell) {
        AddThickLine(grid.get(), 0.0005f, {float(t), 0, -a}, {float(t), 0, a});
        AddThickLine(grid.get(), 0.0005f, {-a, 0, float(t)}, {a, 0, float(t)});
    }
    grid->SetColorRGB(r, g, b);
    grid->SetQuality(rm::RenderWireframe);
    rm::Ref<rm::MeshBuilder> above = grid->Clone();
    above->SetColorRGB(r / 2, g / 2, b / 2);
    above->SetQuality(rm::RenderWireframe);
    above->Translate(0, 100, 0);
    GridFrame->AddVisual(grid.get());
    GridFrame->AddVisual(above.get());
    rm::Ref<rm::MeshBuilder> below = above->Clone();
    below->Translate(0, -200, 0);
    GridFrame->AddVisual(below.get());
    GridFrame->AddMoveCallback(GridFollowStep, nullptr);

    rm::Ref<rm::MeshBuilder> axes = rm::CreateMeshBuilder();
    AddThickLine(axes.get(), 0.0005f, {-1000, 0, 0}, {1000, 0, 0});
    AddThickLine(axes.get(), 0.0005f, {0, -1000, 0}, {0, 1000, 0});
    AddThickLine(axes.get(), 0.0005f, {0, 0, -1000}, {0, 0, 1000});
    axes->SetColorRGB(r + 0.3f, g + 0.3f, b + 0.3f);
    axes->SetQuality(rm::RenderWireframe);
    AxisFrame->AddVisual(axes.get());
}

void ShowGrid(int on) {
    RenderContext* rc = TheRenderContext;
    if (on == 1) BuildGrid(WholeValue(GridSize), WholeValue(GridCount), GridColor, GridParam);
    else if (rc && rc->scene) RemoveGridFrames(rc->scene.get());
}

// ---- "SETGRID" -------------------------------------------------------------------------------------

static void PaintGridSwatch(ui::Window dialog) { PaintColorSwatch(ui::GetDlgItem(dialog, 1126), ColorValue(GridColor)); }

// 1 when the values were taken and the grid rebuilt.
static int UseGridSettings(ui::Window dialog) {
    // Refused values are not stored: a cancel after a refusal keeps the old grid settings.
    const int size = ui::GetDlgItemInt(dialog, 1115);
    const int count = ui::GetDlgItemInt(dialog, 1098);
    if (size <= 0) {
        ShowMessage(0, "Minimum Grid size are 1 Units !!");
        return 0;
    }
    if (count <= 0) {
        ShowMessage(0, "Minimum Grid Count are 1 !!");
        return 0;
    }
    // Cells are size / count in whole units; more cells than units would make them empty.
    if (count > size) {
        ShowMessage(0, "Grid Count can not be larger than Grid size !!");
        return 0;
    }
    BuildGrid(size, count, GridColor, GridParam);
    return 1;
}

intptr_t SetGridProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    switch (kind) {
    case ui::MsgInitDialog:
        ui::SetDlgItemInt(dialog, 1115, WholeValue(GridSize));
        ui::SetDlgItemInt(dialog, 1098, WholeValue(GridCount));
        PaintGridSwatch(dialog);
        return 1;
    case ui::MsgPaint: PaintGridSwatch(dialog); return 1;
    case ui::MsgCommand:
        switch (ui::LowWord(wparam)) {
        case 1127: {
            uint32_t color = ColorValue(GridColor);
            if (!ChooseColorWithAlpha(dialog, &color)) break;
            // Only red, green and blue are drawn; without the alpha byte a float holds the value exactly.
            GridColor = float(color & 0xFFFFFF);
            PaintGridSwatch(dialog);
            break;
        }
        case ui::IdOk:
            if (UseGridSettings(dialog)) ui::EndDialog(dialog, 1);
            break;
        case ui::IdCancel: ui::EndDialog(dialog, 0); break;
        default: break;
        }
        return 1;
    default: return 0;
    }
}
