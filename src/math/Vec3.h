#pragma once
// Three-component float vectors and the few operations every subsystem shares.

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Vec3() = default;
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

Vec3 vecAdd(const Vec3& a, const Vec3& b);
Vec3 vecSub(const Vec3& a, const Vec3& b);
Vec3 vecScale(const Vec3& a, float s);
float vecDot(const Vec3& a, const Vec3& b);
Vec3 vecCross(const Vec3& a, const Vec3& b);
float vecLength(const Vec3& a);
// A zero-length vector is divided by 1 instead, so it stays the zero vector
// rather than turning into NaNs.
Vec3 vecNormalise(const Vec3& a);
Vec3 vecLerp(const Vec3& a, const Vec3& b, float t);
float lerpf(float a, float b, float t);

// Transforms a point by a 4 x 4 column-major matrix (translation in elements 12 to 14).
Vec3 transformPoint(const float m[16], const Vec3& p);
