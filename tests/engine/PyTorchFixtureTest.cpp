#include "support/TestSupport.h"
#include "engine/LstmModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

// tests/fixtures/torch_network.json was written by tools/fixtures/make_torch_network.py
// from a PyTorch LSTM and linear layer; torch_network_io.json holds PyTorch's own output
// for a test signal. The engine must reproduce it through the file, within what the
// activation approximations allow (see the bound in LstmModelTest).
TEST (PyTorchFixture, EngineReproducesPyTorchThroughTheFile)
{
    auto model = std::make_unique<LstmModel>();
    model->loadFromJson (testing_support::readBlock (testing_support::fixture ("torch_network.json")));

    const auto io = nlohmann::json::parse (testing_support::fixture ("torch_network_io.json").loadFileAsString().toStdString());
    auto signal = io.at ("input").get<std::vector<float>>();
    const auto expected = io.at ("output").get<std::vector<float>>();
    ASSERT_EQ (signal.size(), expected.size());

    model->process (signal.data(), signal.data(), static_cast<int> (signal.size()));

    double worst = 0.0, change = 0.0;
    const auto input = io.at ("input").get<std::vector<float>>();
    for (size_t n = 0; n < signal.size(); ++n)
    {
        worst = std::max (worst, double (std::abs (signal[n] - expected[n])));
        change = std::max (change, double (std::abs (expected[n] - input[n])));
    }
    EXPECT_LE (worst, 3e-4);
    EXPECT_GT (change, 0.01) << "the fixture network must change the signal measurably";
}
