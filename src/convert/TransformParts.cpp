/*
 * Converts between Assimp matrices and the program's double matrices, and splits a matrix into
 * position, Euler rotation in degrees and scale, or builds one from those parts. decompose and
 * compose are built on the same order, Rz * Ry * Rx with the scale applied per column, so
 * composing what decompose returns gives back a matrix with no shear. unwrapEuler keeps rotation
 * keys in a sequence close to the key before them, so no angle jumps by a whole turn or flips into
 * its twin solution.
 */
#include "convert/TransformParts.h"

#include <cmath>

#include <assimp/types.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

double length3(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

// a moved by whole turns to lie within 180 degrees of reference.
double nearestTurn(double a, double reference) {
    // For example, a = 350 with reference 10 gives 350 - 360 * round(0.944) = -10.
    return a - 360.0 * std::round((a - reference) / 360.0);
}

// The sum of absolute differences in degrees, used to choose the nearer of two equal rotations.
double spread(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

} // namespace

Matrix4d toDouble(const aiMatrix4x4& m) {
    return Matrix4d(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3,
                    m.d4);
}

aiMatrix4x4 toFloat(const Matrix4d& m) {
    return aiMatrix4x4(static_cast<float>(m.a1), static_cast<float>(m.a2), static_cast<float>(m.a3),
                       static_cast<float>(m.a4), static_cast<float>(m.b1), static_cast<float>(m.b2),
                       static_cast<float>(m.b3), static_cast<float>(m.b4), static_cast<float>(m.c1),
                       static_cast<float>(m.c2), static_cast<float>(m.c3), static_cast<float>(m.c4),
                       static_cast<float>(m.d1), static_cast<float>(m.d2), static_cast<float>(m.d3),
                       static_cast<float>(m.d4));
}

// False if any of the 16 entries is NaN or infinite.
bool isFinite(const Matrix4d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c])) return false;
    return true;
}

TransformParts decompose(const Matrix4d& m) {
    TransformParts p;
    // Translation sits in the fourth column, because the matrices act on column vectors.
    p.position = Vec3(static_cast<float>(m.a4), static_cast<float>(m.b4), static_cast<float>(m.c4));
    // Columns of the upper 3 x 3 are the rotated, scaled axes.
    double sx = length3(m.a1, m.b1, m.c1), sy = length3(m.a2, m.b2, m.c2), sz = length3(m.a3, m.b3, m.c3);
    const double det = m.a1 * (m.b2 * m.c3 - m.b3 * m.c2) - m.a2 * (m.b1 * m.c3 - m.b3 * m.c1) +
                       m.a3 * (m.b1 * m.c2 - m.b2 * m.c1);
    // A negative determinant means a mirror, which no rotation can hold; it is placed on the x
    // scale so that the rest stays a proper rotation.
    if (det < 0.0) sx = -sx;
    double r[3][3] = {{m.a1, m.a2, m.a3}, {m.b1, m.b2, m.b3}, {m.c1, m.c2, m.c3}};
    const double s[3] = {sx, sy, sz};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r[row][c] = s[c] != 0.0 ? r[row][c] / s[c] : (row == c ? 1.0 : 0.0);
    // R = Rz(z) * Ry(y) * Rx(x): r[2][0] = -sin y, r[2][1] = cos y sin x,
    // r[2][2] = cos y cos x, r[1][0] = sin z cos y, r[0][0] = cos z cos y.
    const double cy = std::sqrt(r[0][0] * r[0][0] + r[1][0] * r[1][0]);
    double x, y, z;
    // For a 90 degree turn about z, r[0][0] = 0 and r[1][0] = 1, so cy = 1 and z = atan2(1, 0) =
    // 90.
    if (cy > 1e-6) {
        x = std::atan2(r[2][1], r[2][2]);
        y = std::atan2(-r[2][0], cy);
        z = std::atan2(r[1][0], r[0][0]);
    } else {
        // Looking straight along y: only x - z (or x + z) is defined; z = 0.
        y = r[2][0] < 0.0 ? kPi / 2.0 : -kPi / 2.0;
        x = r[2][0] < 0.0 ? std::atan2(r[0][1], r[1][1]) : std::atan2(-r[0][1], r[1][1]);
        z = 0.0;
    }
    p.rotation =
        Vec3(static_cast<float>(x * kDeg), static_cast<float>(y * kDeg), static_cast<float>(z * kDeg));
    p.scale = Vec3(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
    return p;
}

Matrix4d rotationMatrix(const Vec3& degrees) {
    const double x = degrees.x / kDeg, y = degrees.y / kDeg, z = degrees.z / kDeg;
    const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                 sz = std::sin(z);
    // The entries are given row by row, a1 to d4, and give the product Rz * Ry * Rx written out.
    return Matrix4d(cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx, 0.0, sz * cy,
                    sz * sy * sx + cz * cx, sz * sy * cx - cz * sx, 0.0, -sy, cy * sx, cy * cx, 0.0, 0.0, 0.0,
                    0.0, 1.0);
}

aiQuaternion rotationQuaternion(const Vec3& degrees) {
    const Matrix4d m = rotationMatrix(degrees);
    // Only the rotation part goes to Assimp's conversion, which needs a pure rotation.
    aiMatrix3x3 r(static_cast<float>(m.a1), static_cast<float>(m.a2), static_cast<float>(m.a3),
                  static_cast<float>(m.b1), static_cast<float>(m.b2), static_cast<float>(m.b3),
                  static_cast<float>(m.c1), static_cast<float>(m.c2), static_cast<float>(m.c3));
    return aiQuaternion(r);
}

Matrix4d compose(const TransformParts& parts) {
    Matrix4d m = rotationMatrix(parts.rotation);
    const double s[3] = {parts.scale.x, parts.scale.y, parts.scale.z};
    // Scaling each column by its factor gives R * S, the same order that decompose undoes.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m[row][c] *= s[c];
    m.a4 = parts.position.x;
    m.b4 = parts.position.y;
    m.c4 = parts.position.z;
    return m;
}

Vec3 unwrapEuler(const Vec3& angles, const Vec3& previous) {
    auto near = [&](const Vec3& a) {
        return Vec3(static_cast<float>(nearestTurn(a.x, previous.x)),
                    static_cast<float>(nearestTurn(a.y, previous.y)),
                    static_cast<float>(nearestTurn(a.z, previous.z)));
    };
    const Vec3 first = near(angles);
    // (x + 180, 180 - y, z + 180) gives the same rotation as (x, y, z), so both candidates are
    // brought near previous and the one with the smaller spread is kept.
    const Vec3 second = near(Vec3(angles.x + 180.0f, 180.0f - angles.y, angles.z + 180.0f));
    return spread(second, previous) < spread(first, previous) ? second : first;
}
