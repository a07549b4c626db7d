#pragma once

// Gate nonlinearities of the LSTM step: odd rational approximations evaluated with
// the packed reciprocal-square-root estimate and one Newton step, four lanes at a time.
// No exp, tanh, division or square root. The trainer uses these same functions so
// that the network the plug-in runs is the one that was trained.

#include <xmmintrin.h>

namespace activations
{
// Each coefficient is the float nearest to the decimal written.
constexpr float sigmoidP0 = 0.5f;
constexpr float sigmoidP1 = 0.020850368f;
constexpr float sigmoidP2 = 0.0002551745f;
constexpr float sigmoidP3 = 1.9080537e-06f;

constexpr float tanhQ0 = 1.0f;
constexpr float tanhQ1 = 0.16676994f;
constexpr float tanhQ2 = 0.008181999f;
constexpr float tanhQ3 = 0.00024315329f;

// Beyond these gate sums p*p (or q*q) would overflow and the formula would give NaN.
// Both curves are flat in float precision long before the limits, so a sum is clamped
// to them instead; a NaN sum still passes through as NaN.
constexpr float sigmoidLimit = 3000.0f;
constexpr float tanhLimit = 1500.0f;

inline __m128 clampSum (__m128 z, float limit) noexcept
{
    // minps/maxps return their second operand when either is NaN, so z goes second.
    const __m128 upper = _mm_min_ps (_mm_set1_ps (limit), z);
    return _mm_max_ps (_mm_set1_ps (-limit), upper);
}

// r' = 0.5 * r * (3 - a * r * r), r the estimate of 1/sqrt(a).
inline __m128 refinedReciprocalSqrt (__m128 a) noexcept
{
    const __m128 r = _mm_rsqrt_ps (a);
    const __m128 arr = _mm_mul_ps (_mm_mul_ps (a, r), r);
    return _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), r), _mm_sub_ps (_mm_set1_ps (3.0f), arr));
}

// z * (((c3 * s + c2) * s + c1) * s + c0) with s = z * z.
inline __m128 oddPolynomial (__m128 z, float c0, float c1, float c2, float c3) noexcept
{
    const __m128 s = _mm_mul_ps (z, z);
    __m128 poly = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (c3), s), _mm_set1_ps (c2));
    poly = _mm_add_ps (_mm_mul_ps (poly, s), _mm_set1_ps (c1));
    poly = _mm_add_ps (_mm_mul_ps (poly, s), _mm_set1_ps (c0));
    return _mm_mul_ps (z, poly);
}

// 0.5 + 0.5 * p / sqrt(1 + p^2)
inline __m128 sigmoid (__m128 z) noexcept
{
    const __m128 p = oddPolynomial (clampSum (z, sigmoidLimit), sigmoidP0, sigmoidP1, sigmoidP2, sigmoidP3);
    const __m128 a = _mm_add_ps (_mm_mul_ps (p, p), _mm_set1_ps (1.0f));
    const __m128 r = refinedReciprocalSqrt (a);
    const __m128 half = _mm_set1_ps (0.5f);
    return _mm_add_ps (half, _mm_mul_ps (_mm_mul_ps (half, p), r));
}

// q / sqrt(1 + q^2)
inline __m128 tanh (__m128 z) noexcept
{
    const __m128 q = oddPolynomial (clampSum (z, tanhLimit), tanhQ0, tanhQ1, tanhQ2, tanhQ3);
    const __m128 a = _mm_add_ps (_mm_mul_ps (q, q), _mm_set1_ps (1.0f));
    return _mm_mul_ps (q, refinedReciprocalSqrt (a));
}

// Scalar forms (lane 0 of the vector forms) for tests and tools.
inline float sigmoid (float z) noexcept { return _mm_cvtss_f32 (sigmoid (_mm_set1_ps (z))); }
inline float tanh (float z) noexcept { return _mm_cvtss_f32 (tanh (_mm_set1_ps (z))); }
} // namespace activations
