#include "math/Vec3.h"

#include <cmath>

Vec3 vecAdd(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 vecSub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 vecScale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float vecDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 vecCross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vecLength(const Vec3& a) { return std::sqrt(vecDot(a, a)); }

Vec3 vecNormalise(const Vec3& a) {
    float len = vecLength(a);
    if (len == 0.0f) len = 1.0f;
    return {a.x / len, a.y / len, a.z / len};
}

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

Vec3 vecLerp(const Vec3& a, const Vec3& b, float t) {
    return {lerpf(a.x, b.x, t), lerpf(a.y, b.y, t), lerpf(a.z, b.z, t)};
}

Vec3 transformPoint(const float m[16], const Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
