/*
 * Degree helpers for scene transforms: the shorter signed difference between angles, a blend along
 * it, and a conversion to radians.
 */
#include "base/Angles.h"

float angleDifference(float a, float b) {
    float ra = a < 0.0f ? a + 360.0f : a;
    float rb = b < 0.0f ? b + 360.0f : b;
    float d = rb - ra;
    if (d >= 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}

float angleBlend(float a, float b, float u) {
    return a + u * angleDifference(a, b);
}

float degToRad(float degrees) {
    return degrees * 6.28318f / 360.0f;
}
