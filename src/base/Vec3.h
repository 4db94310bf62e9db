#pragma once
// Three-component float vectors and the few operations every subsystem shares.
// They are inline: the per-vertex loops of skinning and normals call them
// millions of times a frame.
#include <cmath>

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Vec3() = default;
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

inline Vec3 vecAdd(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 vecSub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 vecScale(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float vecDot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 vecCross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vecLength(const Vec3& a) {
    return std::sqrt(vecDot(a, a));
}
// A zero-length vector is divided by 1 instead, so it stays the zero vector
// rather than turning into NaNs.
inline Vec3 vecNormalise(const Vec3& a) {
    float len = vecLength(a);
    if (len == 0.0f) len = 1.0f;
    return {a.x / len, a.y / len, a.z / len};
}
inline float lerpf(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec3 vecLerp(const Vec3& a, const Vec3& b, float t) {
    return {lerpf(a.x, b.x, t), lerpf(a.y, b.y, t), lerpf(a.z, b.z, t)};
}

// Transforms a point by a 4 x 4 column-major matrix (translation in elements 12 to 14).
inline Vec3 transformPoint(const float m[16], const Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
