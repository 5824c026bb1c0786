// Pictures of the rasterizer against committed golden images, plus the properties a
// golden image cannot show: draw order of translucent faces, dithering, clipping at the
// front plane, threads, picking and allocation-free frames.
#include <set>
#include "render_fixture.h"
#include "support/allocation_counter.h"

using namespace render_test;

namespace {

rm::Ref<rm::Material> Shiny() {
    auto m = rm::CreateMaterial(20);
    m->SetSpecular(1, 1, 1);
    return m;
}

rm::Ref<rm::Texture> Checker(int n, rm::Color a, rm::Color b) {
    return MakeTexture(n, [&](int x, int y) { return ((x + y) & 1) ? a : b; });
}

void DoubleSided(rm::MeshBuilder& mb) {
    const size_t n = mb.faces.size();
    for (size_t i = 0; i < n; ++i) {
        rm::Face f = mb.faces[i];
        std::reverse(f.vertices.begin(), f.vertices.end());
        mb.faces.push_back(f);
    }
}

rm::Ref<rm::MeshBuilder> Floor(float half, float y) {
    auto mb = rm::CreateMeshBuilder();
    mb->AddFaces({{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}}, {}, {4, 0, 1, 2, 3, 0});
    mb->texcoords = {{0, 8}, {0, 0}, {8, 0}, {8, 8}};
    return mb;
}

}  // namespace

TEST(RasterGolden, ShadeModes) {
    const struct { const char* name; uint32_t quality; bool facets; } cases[] = {
        {"shade_flat", rm::RenderFlat, true}, {"shade_gouraud", rm::RenderGouraud, false},
        {"shade_phong", rm::RenderPhong, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.Light(rm::LightType::Ambient, 0.15f, 0.15f, 0.15f);
        st.Light(rm::LightType::Directional, 1, 1, 1, {}, {1, -1, 1});
        auto sphere = Sphere(1.6f, 12, 8, 0xFFC08040);
        sphere->SetMaterial(Shiny().get());
        sphere->SetQuality(c.quality);
        st.Add(sphere.get());
        const dd::Surface& s = st.Draw();
        // The light comes from the upper left, in front: the brightest pixel lies up and
        // left of the sphere's centre (80, 60). Flat shading gives each of the 96 facets
        // one colour; smooth shading gives many more.
        auto rgb = SurfaceRgb(s);
        int best = 0, bx = 0, by = 0;
        std::set<uint32_t> colors;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const Rgb p = At(rgb, 160, x, y);
                if (Distance(p, FromRgb(0x203040)) == 0) continue;
                colors.insert(uint32_t(p.r << 16 | p.g << 8 | p.b));
                if (Brightness(p) > best) best = Brightness(p), bx = x, by = y;
            }
        EXPECT_LT(bx, 80);
        EXPECT_LT(by, 60);
        if (c.facets) {
            EXPECT_LE(colors.size(), 96u);
        } else {
            EXPECT_GT(colors.size(), 200u);
        }
        ExpectGolden(s, c.name, "render", {0x203040, 6000});
    }
}

TEST(RasterGolden, FillModes) {
    const struct { const char* name; uint32_t fill; size_t min_drawn; } cases[] = {
        {"fill_points", rm::FillPoints, 40}, {"fill_wireframe", rm::FillWireframe, 700},
        {"fill_solid", rm::FillSolid, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.Light(rm::LightType::Ambient, 0.4f, 0.4f, 0.4f);
        st.Light(rm::LightType::Directional, 0.8f, 0.8f, 0.8f, {}, {1, -1, 1});
        auto ball = Sphere(1.6f, 16, 10, 0xFF60C0E0);
        ball->SetQuality(rm::ShadeGouraud | rm::LightOn | c.fill);
        auto f = st.Add(ball.get());
        f->AddRotation(rm::Combine::Replace, 1, 1, 0, 0.6f);
        const dd::Surface& s = st.Draw();
        // The sphere covers a disc of about 51 pixels around the centre. Solid fills the
        // disc; a wireframe leaves most of it background; points draw no more pixels than
        // the sphere has vertices.
        auto rgb = SurfaceRgb(s);
        size_t disc = 0, background_in_disc = 0;
        for (int y = 20; y < 100; ++y)
            for (int x = 40; x < 120; ++x)
                if ((x - 80) * (x - 80) + (y - 60) * (y - 60) < 40 * 40) {
                    ++disc;
                    background_in_disc += Distance(At(rgb, 160, x, y), FromRgb(0x203040)) <= 24;
                }
        if (c.fill == rm::FillSolid) {
            EXPECT_EQ(background_in_disc, 0u);
        } else if (c.fill == rm::FillWireframe) {
            EXPECT_GT(background_in_disc * 2, disc);
        } else {
            // No more pixels than vertices, and at least a third of them in view.
            EXPECT_LE(DrawnPixels(rgb, 0x203040), 17u * 11u);
            EXPECT_GE(DrawnPixels(rgb, 0x203040), 40u);
        }
        ExpectGolden(s, c.name, "render", {0x203040, c.min_drawn});
    }
}

TEST(RasterGolden, LightKinds) {
    struct Case {
        const char* name;
        rm::LightType type;
        rm::Vector pos, dir;
        float r, g, b;
    };
    const Case cases[] = {
        {"light_ambient", rm::LightType::Ambient, {}, {0, 0, 1}, 0.6f, 0.3f, 0.3f},
        {"light_directional", rm::LightType::Directional, {}, {0.6f, -0.5f, 1}, 1, 1, 0.5f},
        {"light_parallel_point", rm::LightType::ParallelPoint, {-2, 2, -1}, {0, 0, 1}, 0.5f, 1, 0.5f},
        {"light_point", rm::LightType::Point, {1, 1, -1}, {0, 0, 1}, 1, 0.6f, 0.3f},
        {"light_spot", rm::LightType::Spot, {0.5f, 0, -4}, {0, 0, 1}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.Light(rm::LightType::Ambient, 0.1f, 0.1f, 0.1f);
        auto l = st.Light(c.type, c.r, c.g, c.b, c.pos, c.dir);
        if (c.type == rm::LightType::Point) {
            l->SetConstantAttenuation(0);
            l->SetLinearAttenuation(0.7f);
        }
        if (c.type == rm::LightType::Spot) {
            l->SetUmbra(0.2f);
            l->SetPenumbra(0.35f);
        }
        auto grid = Grid(6, 24);
        grid->SetQuality(rm::RenderPhong);
        st.Add(grid.get());
        const dd::Surface& s = st.Draw();
        // The white grid at z = 0 fills the picture; 0.1 ambient everywhere.
        auto rgb = SurfaceRgb(s);
        auto mean = [&](int x0, int y0, int x1, int y1) {
            long sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += Brightness(At(rgb, 160, x, y));
            return sum / ((x1 - x0) * (y1 - y0));
        };
        if (c.type == rm::LightType::Ambient) {
            // Ambient light is the same everywhere: (0.1 + 0.6, 0.1 + 0.3, 0.1 + 0.3).
            for (const Rgb& p : rgb) ASSERT_LE(Distance(p, Rgb{179, 102, 102}), 2);
        } else if (c.type == rm::LightType::Directional) {
            // Every point of the plane meets the light at the same angle: cos = 1 / |(0.6, -0.5, 1)|.
            const float k = 1 / std::sqrt(0.36f + 0.25f + 1);
            const Rgb want{uint8_t(255 * (0.1f + k) + 0.5f), uint8_t(255 * (0.1f + k) + 0.5f),
                           uint8_t(255 * (0.1f + k * 0.5f) + 0.5f)};
            for (const Rgb& p : rgb) ASSERT_LE(Distance(p, want), 3);
        } else if (c.type == rm::LightType::ParallelPoint) {
            // From the upper left: that quarter is lit more than the lower right one.
            EXPECT_GT(mean(0, 0, 80, 60), mean(80, 60, 160, 120) + 30);
        } else if (c.type == rm::LightType::Point) {
            // Red falls off as 1 / (0.7 d) times the cosine: at (1, 1, 0), shown at (112, 28),
            // d = 1 and the light is head-on (saturated); at (-1, -1, 0), shown at (48, 92),
            // d = 3 and the cosine is 1/3: 0.1 + 1 / 6.3.
            EXPECT_GE(At(rgb, 160, 112, 28).r, 250);
            EXPECT_NEAR(At(rgb, 160, 48, 92).r, 255 * (0.1 + 1 / 6.3), 6);
            EXPECT_GT(mean(104, 20, 120, 36), mean(0, 0, 160, 120));
        } else {
            // The cone's axis meets the plane at (0.5, 0, 0), shown at (96, 60): bright there,
            // only the ambient light outside the cone.
            EXPECT_GT(Brightness(At(rgb, 160, 96, 60)), 3 * 200);
            EXPECT_LE(Distance(At(rgb, 160, 5, 5), Rgb{26, 26, 26}), 2);
            EXPECT_LE(Distance(At(rgb, 160, 154, 114), Rgb{26, 26, 26}), 2);
        }
        ExpectGolden(s, c.name, "render", {0x203040, 15000});
    }
}

TEST(RasterGolden, FogFadesWithDistance) {
    Stage st;
    st.scene->SetSceneBackgroundRGB(0.6f, 0.6f, 0.7f);
    st.scene->SetSceneFogEnable(true);
    st.scene->SetSceneFogColor(rm::CreateColorRGB(0.6f, 0.6f, 0.7f));
    st.scene->SetSceneFogParams(3, 25, 1);
    st.Light(rm::LightType::Ambient, 0.5f, 0.5f, 0.5f);
    st.Light(rm::LightType::Directional, 0.7f, 0.7f, 0.7f, {}, {1, -1, 1});
    auto cube = Cube(1.5f);
    for (int i = 0; i < 5; ++i) {
        auto f = st.Add(cube.get());
        f->SetPosition(nullptr, -2.0f + float(i) * 1.2f, 0, float(i) * 5.0f);
        f->AddRotation(rm::Combine::Before, 0, 1, 0, 0.5f);
    }
    const dd::Surface& s = st.Draw();
    // Cube i stands at x = -2 + 1.2 i, 5 + 5 i before the camera: the nearest shows at
    // (16, 60), the farthest at (98, 60). The far one is nearer the fog colour.
    const Rgb fog{153, 153, 179};
    auto rgb = SurfaceRgb(s);
    const int near = Distance(At(rgb, 160, 16, 60), fog), far = Distance(At(rgb, 160, 98, 60), fog);
    EXPECT_GT(near, 60);
    EXPECT_LT(far * 3, near);
    ExpectGolden(s, "fog", "render", {0x9999B3, 1500});
}

TEST(RasterGolden, TextureFiltering) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        Stage st;
        st.device->SetTextureQuality(quality);
        st.Light(rm::LightType::Ambient, 1, 1, 1);
        auto quad = Quad(3.5f, 3.5f);
        quad->SetTexture(Checker(8, 0xFFF0F0F0, 0xFF2050C0).get());
        quad->SetPerspective(true);
        auto f = st.Add(quad.get());
        f->AddRotation(rm::Combine::Replace, 1, 0, 0, 1.0f);
        const dd::Surface& s = st.Draw();
        // Nearest shows only the two texel colours; linear blends them at every cell edge.
        auto rgb = SurfaceRgb(s);
        size_t drawn = 0, blended = 0;
        for (const Rgb& p : rgb) {
            if (Distance(p, FromRgb(0x203040)) <= 2) continue;
            ++drawn;
            blended += Distance(p, FromRgb(0xF0F0F0)) > 8 && Distance(p, FromRgb(0x2050C0)) > 8;
        }
        if (quality) EXPECT_GT(blended * 5, drawn);
        else EXPECT_EQ(blended, 0u);
        ExpectGolden(s, quality ? "texture_linear" : "texture_nearest", "render", {0x203040, 5000});
    }
}

TEST(RasterGolden, ColorKeyedTexelsAreNotDrawn) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        Stage st;
        st.device->SetTextureQuality(quality);
        st.Light(rm::LightType::Ambient, 1, 1, 1);
        auto back = Quad(4, 4, 0xFFD03020);
        st.Add(back.get())->SetPosition(nullptr, 0, 0, 2);
        // Alpha-0 ring holes and, through the decal key, pure green texels are both cut out;
        // the rest is a checker of 2 x 2 texel cells, whose edges show the filtering.
        auto tex = MakeTexture(16, [](int x, int y) -> rm::Color {
            int dx = x - 8, dy = y - 8, d = dx * dx + dy * dy;
            if (d >= 16 && d < 36) return 0x00FFFFFF;
            if (x < 3 && y < 3) return 0xFF00FF00;
            return (x / 2 + y / 2) % 2 ? 0xFFE0E0E0 : 0xFF3050C0;
        });
        tex->SetDecalTransparency(true);
        tex->SetDecalTransparentColor(0xFF00FF00);
        auto front = Quad(3, 3);
        front->SetTexture(tex.get());
        st.Add(front.get());
        const dd::Surface& s = st.Draw();
        // Pixel (83, 87) samples ring texel (8, 12): the red quad behind shows through.
        auto rgb = SurfaceRgb(s);
        Rgb hole = rgb[size_t(87) * 160 + 83];
        EXPECT_GT(hole.r, 150);
        EXPECT_LT(hole.g, 100);
        // The keyed green never shows. Nearest shows only texel colours and the red quad
        // behind; linear blends the checker cells into each other.
        size_t drawn = 0, blended = 0, green = 0;
        for (const Rgb& p : rgb) {
            if (Distance(p, FromRgb(0x203040)) <= 2) continue;
            ++drawn;
            green += p.g > p.r + 40 && p.g > p.b + 40;
            blended += Distance(p, FromRgb(0xE0E0E0)) > 8 && Distance(p, FromRgb(0x3050C0)) > 8 &&
                       Distance(p, FromRgb(0xD03020)) > 8;
        }
        EXPECT_EQ(green, 0u);
        if (quality) EXPECT_GT(blended * 10, drawn);
        else EXPECT_EQ(blended, 0u);
        ExpectGolden(s, quality ? "texture_key_linear" : "texture_key_nearest", "render", {0x203040, 5000});
    }
}

TEST(RasterGolden, AlphaTextureBlendsOverWhatIsBehind) {
    Stage st;
    st.Light(rm::LightType::Ambient, 1, 1, 1);
    auto back = Quad(4, 1.5f, 0xFFD03020);
    st.Add(back.get())->SetPosition(nullptr, 0, 0, 2);
    auto tex = MakeTexture(16, [](int x, int) -> rm::Color { return rm::Color(x * 17) << 24 | 0x2060F0; });
    auto front = Quad(3, 3);
    front->SetTexture(tex.get());
    st.Add(front.get());
    const dd::Surface& s = st.Draw();
    // Left edge nearly clear (red shows), right edge nearly opaque (blue).
    auto rgb = SurfaceRgb(s);
    Rgb left = rgb[size_t(60) * 160 + 80 - 34], right = rgb[size_t(60) * 160 + 80 + 34];
    EXPECT_GT(left.r, left.b);
    EXPECT_GT(right.b, right.r);
    ExpectGolden(s, "texture_alpha", "render", {0x203040, 4000});
}

TEST(RasterGolden, TranslucentFacesSortBackToFrontFromBothSides) {
    for (bool from_back : {false, true}) {
        SCOPED_TRACE(from_back);
        Stage st;
        st.Light(rm::LightType::Ambient, 1, 1, 1);
        auto red = Quad(2, 2, 0x80FF0000), blue = Quad(2, 2, 0x800000FF);
        DoubleSided(*red);
        DoubleSided(*blue);
        // Added far one last, so drawing in tree order would be wrong from the front.
        st.Add(red.get())->SetPosition(nullptr, -0.5f, 0.4f, 0);
        st.Add(blue.get())->SetPosition(nullptr, 0.5f, -0.4f, 1);
        if (from_back) {
            st.camera->SetPosition(nullptr, 0, 0, 6);
            st.camera->SetOrientation(nullptr, 0, 0, -1, 0, 1, 0);
        }
        const dd::Surface& s = st.Draw();
        // Where they overlap, the nearer one dominates.
        Rgb mid = SurfaceRgb(s)[size_t(60) * 160 + 80];
        if (from_back) EXPECT_GT(mid.b, mid.r + 40);
        else EXPECT_GT(mid.r, mid.b + 40);
        ExpectGolden(s, from_back ? "translucent_back" : "translucent_front", "render", {0x203040, 3000});
    }
}

TEST(RasterGolden, DitheringIn16Bits) {
    auto scene = [](Stage& st) {
        st.scene->SetSceneBackground(0xFF000000);
        st.Light(rm::LightType::Ambient, 0.05f, 0.05f, 0.05f);
        auto l = st.Light(rm::LightType::Point, 0.5f, 0.45f, 0.4f, {0, 0, -1});
        l->SetConstantAttenuation(0.2f);
        l->SetLinearAttenuation(0.3f);
        auto grid = Grid(6, 16);
        grid->SetQuality(rm::RenderPhong);
        st.Add(grid.get());
    };
    Stage truth;
    scene(truth);
    std::vector<Rgb> exact = SurfaceRgb(truth.Draw());
    double error[2] = {};
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        Stage st(160, 120, dd::PixelFormat::Rgb565);
        st.device->SetDither(dither);
        scene(st);
        const dd::Surface& s = st.Draw();
        ExpectGolden(s, dither ? "dither_on_565" : "dither_off_565", "render", {0x000000, 9000});
        // Averaged over 4 x 4 cells, dithering comes closer to the 24-bit colours.
        std::vector<Rgb> got = SurfaceRgb(s);
        for (int by = 0; by < 120; by += 4)
            for (int bx = 0; bx < 160; bx += 4) {
                double d = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const Rgb &a = got[size_t(y) * 160 + x], &b = exact[size_t(y) * 160 + x];
                        d += double(a.r) - b.r + double(a.g) - b.g + double(a.b) - b.b;
                    }
                error[dither] += std::fabs(d / 16);
            }
    }
    EXPECT_LT(error[1], error[0] * 0.5);
}

TEST(RasterGolden, TriangleCrossingTheFrontPlaneIsClippedNotWrapped) {
    Stage st;
    st.Light(rm::LightType::Ambient, 1, 1, 1);
    auto floor = Floor(20, -1);
    floor->SetTexture(Checker(2, 0xFFE0E0E0, 0xFF408040).get());
    floor->SetPerspective(true);
    st.Add(floor.get());
    // Camera at z = -5: the floor's near corners lie far behind it.
    const dd::Surface& s = st.Draw();
    auto rgb = SurfaceRgb(s);
    int floor_above = 0, background_below = 0;
    for (int x = 0; x < 160; ++x) {
        for (int y = 0; y < 55; ++y) {
            const Rgb& c = rgb[size_t(y) * 160 + x];
            floor_above += !(c.r == 0x20 && c.g == 0x30 && c.b == 0x40);
        }
        const Rgb& c = rgb[size_t(119) * 160 + x];
        background_below += c.r == 0x20 && c.g == 0x30 && c.b == 0x40;
    }
    EXPECT_EQ(floor_above, 0);
    EXPECT_EQ(background_below, 0);
    ExpectGolden(s, "front_plane_crossing", "render", {0x203040, 4000});
}

TEST(RasterGolden, LinesAndPointsBehindASolidFaceAreHidden) {
    Stage st;
    st.Light(rm::LightType::Ambient, 1, 1, 1);
    auto wall = Quad(3, 2.2f, 0xFFC04030);
    st.Add(wall.get());
    // Left: a wire cube and a cloud of points behind the wall; right: the same in front.
    auto wire = Cube(0.6f);
    wire->SetQuality(rm::LightOn | rm::FillWireframe);
    auto dots = Sphere(0.35f, 10, 6, 0xFFFFFF40);
    dots->SetQuality(rm::LightOn | rm::FillPoints);
    for (float side : {-1.0f, 1.0f}) {
        const float z = side < 0 ? 1.5f : -1.5f;
        st.Add(wire.get())->SetPosition(nullptr, side * 0.6f, 0.4f, z);
        st.Add(dots.get())->SetPosition(nullptr, side * 0.6f, -0.45f, z);
    }
    const dd::Surface& s = st.Draw();
    auto rgb = SurfaceRgb(s);
    // The wall covers x 30..130, y 25..95 on screen; its left half shows nothing but wall.
    int left_other = 0, right_other = 0;
    for (int y = 28; y < 92; ++y)
        for (int x = 33; x < 127; ++x) {
            const Rgb& c = rgb[size_t(y) * 160 + x];
            const bool wall_colour = std::abs(c.r - 0xC0) <= 2 && std::abs(c.g - 0x40) <= 2 && std::abs(c.b - 0x30) <= 2;
            if (!wall_colour) ++(x < 80 ? left_other : right_other);
        }
    EXPECT_EQ(left_other, 0);
    EXPECT_GT(right_other, 100);
    ExpectGolden(s, "lines_points_depth");
}

TEST(Raster, EveryKindOfPrimitiveLosesATieWithTheFaceDrawnFirst) {
    // The wall's top left corner projects onto pixel (40, 30) exactly, where the face's
    // depth is its corner's own depth.
    const struct { const char* kind; uint32_t fill; } cases[] = {
        {"face", rm::FillSolid}, {"line", rm::FillWireframe}, {"point", rm::FillPoints}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Stage st;
        st.Light(rm::LightType::Ambient, 1, 1, 1);
        auto first = Quad(2.5f, 1.875f, 0xFFFF0000);
        auto second = Quad(2.5f, 1.875f, 0xFF00FF00);
        second->SetQuality(rm::LightOn | c.fill);
        st.Add(first.get());
        st.Add(second.get());
        auto rgb = SurfaceRgb(st.Draw());
        const Rgb& corner = rgb[size_t(30) * 160 + 40];
        EXPECT_EQ(corner.r, 0xFF);
        EXPECT_EQ(corner.g, 0);
    }
}

// ---- properties --------------------------------------------------------------------------------

namespace {

// Everything at once: lights of every kind, texture, translucency, fog, wireframe, points.
void BusyScene(Stage& st) {
    st.scene->SetSceneFogEnable(true);
    st.scene->SetSceneFogColor(0xFF303030);
    st.scene->SetSceneFogParams(4, 20, 1);
    st.Light(rm::LightType::Ambient, 0.2f, 0.2f, 0.2f);
    st.Light(rm::LightType::Directional, 0.6f, 0.6f, 0.6f, {}, {1, -1, 1});
    st.Light(rm::LightType::Spot, 1, 0.8f, 0.6f, {0, 0, -4}, {0, 0, 1});
    st.Light(rm::LightType::Point, 0.3f, 0.3f, 1, {2, 2, -1});
    auto sphere = Sphere(1.3f, 20, 14, 0xFFFFFFFF);
    sphere->SetMaterial(Shiny().get());
    sphere->SetQuality(rm::RenderPhong);
    sphere->SetTexture(Checker(8, 0xFFFFFFFF, 0xFF8080FF).get());
    for (size_t i = 0; i < sphere->vertices.size(); ++i)
        sphere->texcoords[i] = {sphere->vertices[i].x * 0.3f, sphere->vertices[i].y * 0.3f};
    st.Add(sphere.get());
    auto glass = Quad(3, 2, 0x6040C0FF);
    DoubleSided(*glass);
    st.Add(glass.get())->SetPosition(nullptr, 0.8f, 0.5f, -2);
    auto wire = Cube(1);
    wire->SetQuality(rm::RenderWireframe);
    st.Add(wire.get())->SetPosition(nullptr, -2, 1, 1);
    auto points = Sphere(0.8f, 10, 6);
    points->SetQuality(rm::LightOn | rm::FillPoints);
    st.Add(points.get())->SetPosition(nullptr, 2, -1, 1);
    auto floor = Floor(20, -1.5f);
    floor->SetTexture(Checker(4, 0xFFC0C0C0, 0xFF606060).get());
    floor->SetPerspective(true);
    st.Add(floor.get());
}

}  // namespace

TEST(Raster, ThreadsDrawTheSamePictureAsOneThread) {
    std::vector<uint8_t> one;
    for (int threads : {1, 2, 3}) {
        Stage st(320, 240);
        st.device->SetThreads(threads);
        st.device->SetTextureQuality(1);
        BusyScene(st);
        const dd::Surface& s = st.Draw();
        if (threads == 1) one = s.pixels;
        else EXPECT_TRUE(s.pixels == one) << threads << " threads";
    }
}

TEST(Raster, FramesAfterTheFirstAllocateNothing) {
    Stage st(320, 240);
    st.device->SetThreads(2);
    BusyScene(st);
    st.Draw();
    st.Draw();
    long before = AllocationCount();
    st.Draw();
    EXPECT_EQ(AllocationCount() - before, 0);
}

TEST(Raster, PickFindsWhatEachPixelShows) {
    Stage st(64, 48);
    st.Light(rm::LightType::Ambient, 1, 1, 1);
    auto quad = Quad(1.2f, 0.9f, 0xFFFFFFFF);
    auto f = st.Add(quad.get());
    f->AddRotation(rm::Combine::Replace, 0.3f, 1, 0.2f, 0.7f);
    f->SetPosition(nullptr, 0.2f, -0.1f, 0.5f);
    auto rgb = SurfaceRgb(st.Draw());
    int drawn = 0, mismatched = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool shown = rgb[size_t(y) * 64 + x].r == 255;
            drawn += shown;
            mismatched += shown != !st.viewport->Pick(x, y).empty();
        }
    EXPECT_GT(drawn, 100);
    // Only pixels whose sample lies exactly on an edge may disagree.
    EXPECT_LE(mismatched, 2);
}

TEST(Raster, ClearFillsOnlyTheViewportAndUpdateLeavesTheRestAlone) {
    Stage st;
    dd::FillRect(*st.surface, nullptr, dd::PackColor(st.surface->format, 9, 9, 9));
    rm::Ref<rm::Viewport> small;
    ASSERT_EQ(rm::CreateViewport(st.device.get(), st.camera.get(), 10, 20, 50, 40, small), rm::Ok);
    EXPECT_EQ(small->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
    EXPECT_EQ(st.device->Update(), rm::Ok);
    auto rgb = SurfaceRgb(*st.surface);
    EXPECT_EQ(rgb[size_t(25) * 160 + 15].b, 0x40);
    EXPECT_EQ(rgb[size_t(5) * 160 + 5].b, 9);
    EXPECT_EQ(rgb[size_t(25) * 160 + 65].b, 9);
}

// Spans are drawn in groups of four pixels; a viewport whose right edge falls inside a
// group must still leave the pixels beyond it as they were, opaque or blended.
TEST(Raster, FacesStopAtAViewportEdgeInsideAGroupOfPixels) {
    for (rm::Color color : {0xFF00FF00u, 0x8000FF00u}) {
        SCOPED_TRACE(color);
        Stage st;
        st.Light(rm::LightType::Ambient, 1, 1, 1);
        auto quad = Quad(5, 4, 0xFFFF0000);
        st.Add(quad.get());
        st.Draw();
        quad->SetColor(color);
        rm::Ref<rm::Viewport> small;
        ASSERT_EQ(rm::CreateViewport(st.device.get(), st.camera.get(), 10, 20, 53, 40, small), rm::Ok);
        small->SetFront(1);
        small->SetBack(100);
        EXPECT_EQ(small->Clear(rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(small->Render(st.scene.get()), rm::Ok);
        // Update converts only what was drawn on; an empty scene through the whole view
        // brings every pixel over.
        auto empty = rm::CreateFrame(nullptr);
        EXPECT_EQ(st.viewport->Render(empty.get()), rm::Ok);
        EXPECT_EQ(st.device->Update(), rm::Ok);
        auto rgb = SurfaceRgb(*st.surface);
        for (int y = 20; y < 60; ++y) {
            const Rgb& inside = rgb[size_t(y) * 160 + 62];
            EXPECT_GT(inside.g, 0x60) << "row " << y;
            for (int x = 63; x < 67; ++x) {
                const Rgb& beyond = rgb[size_t(y) * 160 + size_t(x)];
                EXPECT_TRUE(beyond.r == 0xFF && beyond.g == 0) << "row " << y << " column " << x;
            }
        }
    }
}

// Every face of one mesh with a texture or a material of its own, more of them than a
// mesh usually has: each face must still show its own.
TEST(Raster, EachFaceOfAMeshShowsItsOwnTextureOrMaterial) {
    const rm::Color colors[9] = {0xFFE00000, 0xFF00E000, 0xFF0000E0, 0xFFE0E000, 0xFF00E0E0,
                                 0xFFE000E0, 0xFF808080, 0xFFE08000, 0xFF0080E0};
    for (bool textures : {true, false}) {
        SCOPED_TRACE(textures ? "textures" : "materials");
        Stage st;
        st.Light(rm::LightType::Ambient, textures ? 1.0f : 0.0f, textures ? 1.0f : 0.0f, textures ? 1.0f : 0.0f);
        auto grid = Grid(3, 3);
        for (size_t i = 0; i < 9; ++i) {
            if (textures) {
                grid->faces[i].texture = MakeTexture(4, [&](int, int) { return colors[i]; });
            } else {
                auto m = rm::CreateMaterial(0);
                m->SetEmissive(rm::GetRed(colors[i]), rm::GetGreen(colors[i]), rm::GetBlue(colors[i]));
                grid->faces[i].material = m;
            }
        }
        st.Add(grid.get());
        auto rgb = SurfaceRgb(st.Draw());
        // The grid spans 3 units at distance 5 of a view 5 units wide: squares of 32 pixels.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const rm::Color want = colors[j * 3 + i];
                const Rgb& got = rgb[size_t(60 + (1 - j) * 32) * 160 + size_t(80 + (i - 1) * 32)];
                EXPECT_NEAR(got.r, (want >> 16) & 0xFF, 3) << "square " << i << "," << j;
                EXPECT_NEAR(got.g, (want >> 8) & 0xFF, 3) << "square " << i << "," << j;
                EXPECT_NEAR(got.b, want & 0xFF, 3) << "square " << i << "," << j;
            }
    }
}

TEST(Raster, BadSettingsAreRefused) {
    Stage st;
    EXPECT_EQ(st.device->SetTextureQuality(2), rm::ErrBadValue);
    EXPECT_EQ(st.device->SetQuality(rm::ShadePhong + 1), rm::ErrBadValue);
    EXPECT_EQ(st.device->SetQuality(rm::FillSolid | 0x40), rm::ErrBadValue);
    EXPECT_EQ(st.device->SetRenderMode(4), rm::ErrBadValue);
    EXPECT_EQ(st.viewport->SetFront(0), rm::ErrBadValue);
    EXPECT_EQ(st.device->GetTextureQuality(), 0);
    EXPECT_EQ(st.device->GetQuality(), uint32_t(rm::RenderPhong));
}
