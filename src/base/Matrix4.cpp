/*
 * Column-major 4 x 4 matrix arithmetic. Translate, rotate and scale each multiply the given matrix
 * on the right. matRotate builds its rotation in a local matrix and passes it to matMultiply,
 * which may write over its own input. matInvert works in double on a row-major copy and writes dst
 * only after the elimination succeeds.
 */
#include "base/Matrix4.h"

#include <cmath>
#include <cstring>

void matIdentity(float m[16]) {
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matCopy(float dst[16], const float src[16]) {
    std::memmove(dst, src, sizeof(float) * 16);
}

void matMultiply(const float a[16], const float b[16], float out[16]) {
    // The product is built in r and copied out last, so out may be a or b; writing straight into
    // an aliased out would feed half-updated elements into later sums.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r[c * 4 + row] = a[0 * 4 + row] * b[c * 4 + 0] + a[1 * 4 + row] * b[c * 4 + 1] +
                             a[2 * 4 + row] * b[c * 4 + 2] + a[3 * 4 + row] * b[c * 4 + 3];
        }
    }
    std::memcpy(out, r, sizeof r);
}

void matTranslate(float m[16], float x, float y, float z) {
    // Only the fourth column changes, to m times (x, y, z, 1): for an identity m this puts x, y
    // and z in elements 12 to 14.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void matScale(float m[16], float x, float y, float z) {
    for (int i = 0; i < 4; ++i) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

void matRotate(float m[16], float angleDegrees, float x, float y, float z) {
    const double rad = angleDegrees * 3.14159265358979323846 / 180.0;
    const float s = static_cast<float>(std::sin(rad));
    const float c = static_cast<float>(std::cos(rad));
    float r[16];
    matIdentity(r);
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len <= 1.0e-4f) return; // a zero axis rotates nothing
    // An axis along one coordinate direction gets sin and cos placed directly, and a negative axis
    // swaps the signs of s, which is the opposite angle. For +x the rows become (1 0 0), (0 c -s),
    // (0 s c).
    if (y == 0.0f && z == 0.0f) {
        if (x < 0.0f) {
            // rotating about -x is rotating by the opposite angle about +x
            r[5] = c;
            r[10] = c;
            r[6] = -s;
            r[9] = s;
        } else {
            r[5] = c;
            r[10] = c;
            r[6] = s;
            r[9] = -s;
        }
    } else if (x == 0.0f && z == 0.0f) {
        if (y < 0.0f) {
            r[0] = c;
            r[10] = c;
            r[8] = -s;
            r[2] = s;
        } else {
            r[0] = c;
            r[10] = c;
            r[8] = s;
            r[2] = -s;
        }
    } else if (x == 0.0f && y == 0.0f) {
        if (z < 0.0f) {
            r[0] = c;
            r[5] = c;
            r[1] = -s;
            r[4] = s;
        } else {
            r[0] = c;
            r[5] = c;
            r[1] = s;
            r[4] = -s;
        }
    } else {
        // Any other axis is normalised first, so (0, 3, 4) acts as (0, 0.6, 0.8).
        const float ax = x / len, ay = y / len, az = z / len;
        const float one_c = 1.0f - c;
        r[0] = ax * ax * one_c + c;
        r[1] = ay * ax * one_c + az * s;
        r[2] = az * ax * one_c - ay * s;
        r[4] = ax * ay * one_c - az * s;
        r[5] = ay * ay * one_c + c;
        r[6] = az * ay * one_c + ax * s;
        r[8] = ax * az * one_c + ay * s;
        r[9] = ay * az * one_c - ax * s;
        r[10] = az * az * one_c + c;
    }
    matMultiply(m, r, m);
}

int matInvert(const float src[16], float dst[16]) {
    // a[row][col] working copy and b the growing inverse, in double so that
    // the elimination itself adds as little error as it can.
    double a[4][4], b[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = src[c * 4 + r];
            b[r][c] = (r == c) ? 1.0 : 0.0;
        }
    }
    // det is the product of the pivots so far and is tested only for zero or non-finite. A zero
    // pivot, or a product that underflows or overflows, counts as singular and returns before dst
    // is written.
    double det = 1.0;
    for (int col = 0; col < 4; ++col) {
        // Partial pivoting: the row at or below col with the largest magnitude in this column is
        // swapped in, and the same swap is made in b.
        int pivot = col;
        double best = std::fabs(a[col][col]);
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > best) {
                best = std::fabs(a[r][col]);
                pivot = r;
            }
        }
        if (pivot != col) {
            for (int c = 0; c < 4; ++c) {
                double t = a[col][c];
                a[col][c] = a[pivot][c];
                a[pivot][c] = t;
                t = b[col][c];
                b[col][c] = b[pivot][c];
                b[pivot][c] = t;
            }
        }
        const double p = a[col][col];
        det *= p;
        if (det == 0.0 || !std::isfinite(det)) return -1;
        for (int c = 0; c < 4; ++c) {
            a[col][c] /= p;
            b[col][c] /= p;
        }
        // Rows both above and below are cleared in this column, so after all four columns a is the
        // identity and b is the inverse.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
                b[r][c] -= f * b[col][c];
            }
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst[c * 4 + r] = static_cast<float>(b[r][c]);
    return 0;
}
