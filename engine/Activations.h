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

// From gate sums of about 3,710 (sigmoid) and 1,856 (tanh) on, p*p (or q*q) overflows
// and the formula gives NaN. Sums are clamped a little inside that, where both curves
// are within a few units in the last place of their ends; a NaN sum still passes
// through as NaN.
constexpr float sigmoidLimit = 3000.0f;
constexpr float tanhLimit = 1500.0f;

// The constants of both curves as four-lane rows; index 0 is the sigmoid, 1 the tanh.
struct alignas (16) Constants
{
    float c3[2][4], c2[2][4], c1[2][4], c0[2][4];
    float limit[2][4], negativeLimit[2][4];
    float one[4], half[4], three[4];
};

#define VESMOR_ROW(v) { v, v, v, v }
inline constexpr Constants constants = {
    { VESMOR_ROW (sigmoidP3), VESMOR_ROW (tanhQ3) },
    { VESMOR_ROW (sigmoidP2), VESMOR_ROW (tanhQ2) },
    { VESMOR_ROW (sigmoidP1), VESMOR_ROW (tanhQ1) },
    { VESMOR_ROW (sigmoidP0), VESMOR_ROW (tanhQ0) },
    { VESMOR_ROW (sigmoidLimit), VESMOR_ROW (tanhLimit) },
    { VESMOR_ROW (-sigmoidLimit), VESMOR_ROW (-tanhLimit) },
    VESMOR_ROW (1.0f), VESMOR_ROW (0.5f), VESMOR_ROW (3.0f)
};
#undef VESMOR_ROW

// The sigmoid (Tanh false) or tanh of M vectors, each by exactly the operations of the
// single-vector forms below, but stage by stage across all M: one vector alone is a
// chain of about twenty dependent operations, while M chains side by side keep both
// vector ports busy.
template <int M, bool Tanh>
inline void evaluate (__m128 (&z)[M], const Constants& k = constants) noexcept
{
    constexpr int curve = Tanh ? 1 : 0;
    const auto row = [] (const float (&values)[4]) { return _mm_load_ps (values); };

    // The sum clamped to the limits; minps/maxps return their second operand when either
    // is NaN, so z goes second.
    for (int m = 0; m < M; ++m)
        z[m] = _mm_max_ps (row (k.negativeLimit[curve]), _mm_min_ps (row (k.limit[curve]), z[m]));

    // p = z * (((c3 * s + c2) * s + c1) * s + c0) with s = z * z
    __m128 s[M], p[M];
    for (int m = 0; m < M; ++m)
        s[m] = _mm_mul_ps (z[m], z[m]);
    for (int m = 0; m < M; ++m)
        p[m] = _mm_add_ps (_mm_mul_ps (row (k.c3[curve]), s[m]), row (k.c2[curve]));
    for (int m = 0; m < M; ++m)
        p[m] = _mm_add_ps (_mm_mul_ps (p[m], s[m]), row (k.c1[curve]));
    for (int m = 0; m < M; ++m)
        p[m] = _mm_add_ps (_mm_mul_ps (p[m], s[m]), row (k.c0[curve]));
    for (int m = 0; m < M; ++m)
        p[m] = _mm_mul_ps (z[m], p[m]);

    // r' = 0.5 * r * (3 - a * r * r), r the estimate of 1/sqrt(a), a = p * p + 1
    __m128 a[M], r[M];
    for (int m = 0; m < M; ++m)
        a[m] = _mm_add_ps (_mm_mul_ps (p[m], p[m]), row (k.one));
    for (int m = 0; m < M; ++m)
        r[m] = _mm_rsqrt_ps (a[m]);
    for (int m = 0; m < M; ++m)
        a[m] = _mm_mul_ps (_mm_mul_ps (a[m], r[m]), r[m]);
    for (int m = 0; m < M; ++m)
        r[m] = _mm_mul_ps (_mm_mul_ps (row (k.half), r[m]), _mm_sub_ps (row (k.three), a[m]));

    // sigmoid: 0.5 + 0.5 * p * r'; tanh: p * r'
    for (int m = 0; m < M; ++m)
        z[m] = Tanh ? _mm_mul_ps (p[m], r[m]) : _mm_add_ps (row (k.half), _mm_mul_ps (_mm_mul_ps (row (k.half), p[m]), r[m]));
}

// 0.5 + 0.5 * p / sqrt(1 + p^2)
inline __m128 sigmoid (__m128 z) noexcept
{
    __m128 v[1] = { z };
    evaluate<1, false> (v);
    return v[0];
}

// q / sqrt(1 + q^2)
inline __m128 tanh (__m128 z) noexcept
{
    __m128 v[1] = { z };
    evaluate<1, true> (v);
    return v[0];
}

// Scalar forms (lane 0 of the vector forms) for tests and tools.
inline float sigmoid (float z) noexcept { return _mm_cvtss_f32 (sigmoid (_mm_set1_ps (z))); }
inline float tanh (float z) noexcept { return _mm_cvtss_f32 (tanh (_mm_set1_ps (z))); }
} // namespace activations
