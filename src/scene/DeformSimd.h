#pragma once
// Four-lane helpers of the deformation pass (skinning and normals). Every
// lane does the arithmetic of the scalar formula it stands for, operation by
// operation and in the same order, so results are the same bits as the plain
// per-vertex code. Only built where SSE2 is there (every x86-64); elsewhere
// the callers keep their scalar loops.
#if defined(__SSE2__)
#define TOVREL_DEFORM_SIMD 1
#include <emmintrin.h>

#include "base/Vec3.h"

namespace deform {

// (x, y, z, 0) of a Vec3, reading its 12 bytes only (the last vertex of a
// table must not be read past).
inline __m128 load3(const Vec3& v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}

// Lanes 0 to 2 into a Vec3, writing its 12 bytes only.
inline void store3(Vec3& v, __m128 p) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&v.x), _mm_castps_si128(p));
    _mm_store_ss(&v.z, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
}

template <int Lane> inline __m128 broadcast(__m128 p) {
    return _mm_shuffle_ps(p, p, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// The 4 x 4 column-major matrix `m` (16-byte aligned) times the point whose
// coordinates are broadcast in x, y and z: all four rows at once, each summed
// as transformPoint sums it, ((m0 x + m4 y) + m8 z) + m12.
inline __m128 mulPoint(const float* m, __m128 x, __m128 y, __m128 z) {
    __m128 r = _mm_add_ps(_mm_mul_ps(_mm_load_ps(m), x), _mm_mul_ps(_mm_load_ps(m + 4), y));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m + 8), z));
    return _mm_add_ps(r, _mm_load_ps(m + 12));
}

inline __m128 mulPoint(const float* m, __m128 p) {
    return mulPoint(m, broadcast<0>(p), broadcast<1>(p), broadcast<2>(p));
}

// vecNormalise of four vectors given as their x, y and z lanes: the length
// ((x x + y y) + z z) square-rooted, a zero length replaced by 1 (adding the
// comparison's 1 to it), then three true divisions.
inline void normalise(__m128& x, __m128& y, __m128& z) {
    __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    len = _mm_add_ps(len, _mm_and_ps(_mm_cmpeq_ps(len, _mm_setzero_ps()), _mm_set1_ps(1.0f)));
    x = _mm_div_ps(x, len);
    y = _mm_div_ps(y, len);
    z = _mm_div_ps(z, len);
}

// vecCross of two vectors in lanes 0 to 2, as (a * b.yzx - a.yzx * b).yzx:
// lane by lane the same products and difference as vecCross. Lane 3 is 0
// when both inputs have 0 there.
inline __m128 cross(__m128 a, __m128 b) {
    const __m128 ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, byzx), _mm_mul_ps(ayzx, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

} // namespace deform

#endif
