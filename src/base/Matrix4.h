#pragma once
// 4 x 4 float matrices stored column-major as OpenGL keeps them: element
// (row r, column c) is m[c * 4 + r], the translation sits in elements 12 to 14.
// The operations multiply on the right, as the GL matrix stack does, and use
// the same arithmetic so that results match what glGetFloatv would read back.

void matIdentity(float m[16]);
void matCopy(float dst[16], const float src[16]);
// out = a * b; out may alias a or b.
void matMultiply(const float a[16], const float b[16], float out[16]);
// m = m * T(x, y, z)
void matTranslate(float m[16], float x, float y, float z);
// m = m * R(angle degrees about the axis (x, y, z)), as glRotatef.
void matRotate(float m[16], float angleDegrees, float x, float y, float z);
// m = m * S(x, y, z)
void matScale(float m[16], float x, float y, float z);

// Gauss-Jordan inversion with partial pivoting. Returns 0 and stores the
// inverse in dst, or -1 for a singular matrix, leaving dst unchanged.
int matInvert(const float src[16], float dst[16]);
