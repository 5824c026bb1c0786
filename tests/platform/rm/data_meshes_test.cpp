// The meshes the program ships beside itself load and are of unit size.
#include "helpers.h"

TEST(DataMeshes, LoadAndFitTheUnitCube) {
    for (const char* name : {"compass.x", "pixel3.x", "camera.x", "sphere2.x", "point.x", "spot.x",
                             "shadow.x", "flat.x"}) {
        SCOPED_TRACE(name);
        auto mb = rm::CreateMeshBuilder();
        ASSERT_EQ(mb->Load(std::string(MRVX_SOURCE_DIR "/data/") + name, nullptr, nullptr), rm::Ok);
        EXPECT_GT(mb->GetFaceCount(), 0);
        rm::Box box = mb->GetBox();
        const float extent = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
        EXPECT_NEAR(extent, 1.0f, 0.01f);
    }
    // The picture carrier spans the whole picture with its texture coordinates.
    auto quad = rm::CreateMeshBuilder();
    ASSERT_EQ(quad->Load(MRVX_SOURCE_DIR "/data/pixel3.x", nullptr, nullptr), rm::Ok);
    float umin = 1, umax = 0, vmin = 1, vmax = 0;
    for (const rm::TexCoord& t : quad->texcoords) {
        umin = std::min(umin, t.u), umax = std::max(umax, t.u);
        vmin = std::min(vmin, t.v), vmax = std::max(vmax, t.v);
    }
    EXPECT_EQ(umin, 0.0f);
    EXPECT_EQ(umax, 1.0f);
    EXPECT_EQ(vmin, 0.0f);
    EXPECT_EQ(vmax, 1.0f);
}
