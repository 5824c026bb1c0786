// The reference grid on the ground plane and the three axis lines through the origin.
#include <cmath>
#include "render/render.h"
#include "scene/scene.h"

// A count above the size would make cells of 0: treat them as 1.
static int CellSize() {
    int c = int(GridSize) / (int(GridCount) > 0 ? int(GridCount) : 1);
    return c > 0 ? c : 1;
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
    const int cell = CellSize();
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

    const uint32_t rgb = uint32_t(color);
    const float r = ((rgb >> 16) & 0xFF) / 255.0f, g = ((rgb >> 8) & 0xFF) / 255.0f, b = (rgb & 0xFF) / 255.0f;
    const float a = float(size);
    rm::Ref<rm::MeshBuilder> grid = rm::CreateMeshBuilder();
    for (int t = -size; t <= size; t += CellSize()) {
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
    if (on == 1) BuildGrid(int(GridSize), int(GridCount), GridColor, GridParam);
    else if (rc && rc->scene) RemoveGridFrames(rc->scene.get());
}
