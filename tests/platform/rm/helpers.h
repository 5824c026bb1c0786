// Shared checks for the scene-graph tests.
#pragma once
#include <gtest/gtest.h>
#include "platform/rm/rm.h"

namespace rm_test {

inline void ExpectNear(rm::Vector a, rm::Vector b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A square of side 1 centred on the origin in the z = 0 plane, facing -z.
inline rm::Ref<rm::MeshBuilder> UnitQuad() {
    auto mb = rm::CreateMeshBuilder();
    mb->AddFaces({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}}, {},
                 {4, 0, 1, 2, 3, 0});
    return mb;
}

}  // namespace rm_test
