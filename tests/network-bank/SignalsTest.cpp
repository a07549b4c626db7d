#include "tools/network-bank/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace networkbank;

TEST (TrainingMaterial, IsTheMaterialThePublishedNetworksWereTrainedOn)
{
    // Any change to the material's draws would make `network-bank train` produce other
    // files than the published ones; a recipe that wants other material must leave this
    // one as it is.
    const auto x = makeTrainingSignal (48000.0, 480000, 12345);
    double sum = 0.0, energy = 0.0;
    for (const float v : x)
    {
        sum += v;
        energy += double (v) * double (v);
    }
    EXPECT_NEAR (sum, -5.1627044116522809, 1e-9);
    EXPECT_NEAR (energy, 1515.3130320307885, 1e-9 * 1515.3130320307885);
}
