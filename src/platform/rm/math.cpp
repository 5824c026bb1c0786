// Vectors, matrices (row vectors, p' = p * M) and ARGB colours.
#include <algorithm>
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

// Matrix helpers for row vectors, where a point becomes p * M, so Multiply(a, b) applies a first
// and then b, and translation sits in row 3. Identity, TranslationMatrix, ScaleMatrix and
// RotationMatrix all rely on a default-constructed Matrix being the identity. Inverse handles only
// affine matrices and gives the identity for a singular one. Colours are packed into 32-bit ARGB
// with alpha in the top byte.
Matrix Identity() { return Matrix{}; }

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            // Row i of a times column j of b, the ordinary product.
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Matrix Inverse(const Matrix& m) {
    // Affine: invert the 3x3 part, then the translation.
    const float(*a)[4] = m.m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A singular or non-finite 3x3 part yields the identity; callers get no error signal.
    if (det == 0 || !std::isfinite(det)) return Identity();
    float inv = 1.0f / det;
    Matrix r;
    // The cofactors divided by the determinant: ScaleMatrix(2, 4, 1) has det 8 and c00 = 4, giving
    // 0.5 here.
    r.m[0][0] = c00 * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = c01 * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = c02 * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // The inverse translation is -t * R^-1: a pure translation of (3, 0, 0) gives (-3, 0, 0).
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
    // The fourth column is reset, so any projective part of the input is dropped.
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
    r.m[3][3] = 1;
    return r;
}

Matrix TranslationMatrix(Vector t) {
    Matrix r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Matrix ScaleMatrix(float sx, float sy, float sz) {
    Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Matrix RotationMatrix(Vector axis, float angle) {
    Vector n = Normalize(axis);
    Matrix r;
    // A zero axis gives the identity instead of a rotation.
    if (Modulus(n) == 0) return r;
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Rodrigues' formula laid out for row vectors.
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.x * n.y - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.x * n.z + s * n.y;
    r.m[2][1] = t * n.y * n.z - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
    return r;
}

static uint32_t Channel(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 128, 1.0 becomes 255.
    return uint32_t(v * 255.0f + 0.5f);
}

Color CreateColorRGB(float r, float g, float b) { return CreateColorRGBA(r, g, b, 1); }

Color CreateColorRGBA(float r, float g, float b, float a) {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}


}  // namespace rm
