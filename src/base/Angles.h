#pragma once
// Angles of scene transforms are degrees.

// Signed difference from a to b, within -180..180, after raising negative
// angles by 360. Exactly 180 apart comes out as -180 when b >= a (both raised),
// +180 otherwise.
float angleDifference(float a, float b);

// a blended toward b by u along the shorter arc: a + u * angleDifference(a, b).
float angleBlend(float a, float b, float u);

// Degrees to radians with 6.28318 for a full turn (not 2 pi to full precision:
// existing scenes were posed with this constant).
float degToRad(float degrees);
