#include "engine/Activations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every float from -16 to 16 in steps of 2^-10 (32769 points), plus the ends.
template <typename Check>
void sweep (Check check)
{
    for (int i = -16384; i <= 16384; ++i)
        check (static_cast<float> (i) / 1024.0f);
}
} // namespace

TEST (Activations, StayWithinTheirBoundsOfTheExactFunctions)
{
    double worstSigmoid = 0.0, worstTanh = 0.0;
    sweep ([&] (float z)
    {
        worstSigmoid = std::max (worstSigmoid, std::abs (activations::sigmoid (z) - 1.0 / (1.0 + std::exp (-double (z)))));
        worstTanh = std::max (worstTanh, std::abs (activations::tanh (z) - std::tanh (double (z))));
    });
    EXPECT_LE (worstSigmoid, 1e-5);
    EXPECT_LE (worstTanh, 2e-5);
}

TEST (Activations, AreExactAtZeroAndSymmetric)
{
    EXPECT_EQ (activations::sigmoid (0.0f), 0.5f);
    EXPECT_EQ (activations::tanh (0.0f), 0.0f);
    sweep ([] (float z)
    {
        ASSERT_EQ (activations::tanh (-z), -activations::tanh (z)) << z;
        ASSERT_NEAR (double (activations::sigmoid (z)) + activations::sigmoid (-z), 1.0, 1.2e-7) << z;
    });
}

TEST (Activations, SaturateInsteadOfOverflowingAndPassNaN)
{
    // Far beyond the range where p * p would overflow, the curves stay at their ends:
    // the sums are clamped to limits at which the formulas are still finite.
    for (const float z : { 4000.0f, 1.0e6f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_NEAR (activations::sigmoid (z), 1.0f, 1e-6f) << z;
        EXPECT_NEAR (activations::sigmoid (-z), 0.0f, 1e-6f) << z;
        EXPECT_NEAR (activations::tanh (z), 1.0f, 1e-6f) << z;
        EXPECT_NEAR (activations::tanh (-z), -1.0f, 1e-6f) << z;
    }
    EXPECT_TRUE (std::isnan (activations::sigmoid (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (activations::tanh (std::numeric_limits<float>::quiet_NaN())));
}
