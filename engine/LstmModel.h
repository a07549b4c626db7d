#pragma once

// One network slot: an LSTM layer of 40 units, one dense output unit, and the output
// added to the input sample. Plain records with every array inline, so a slot holds no
// pointers and never allocates; the processor keeps 200 of them inside itself.

namespace juce { class MemoryBlock; }

constexpr int lstmUnits = 40;
constexpr int lstmGates = 4;

// Stored gate order.
enum LstmGate { forgetGate = 0, inputGate = 1, outputGate = 2, candidateGate = 3 };

template <int N>
struct LstmLayer
{
    static_assert (N >= 1 && N <= 3, "a layer takes one to three input values");

    alignas (16) float h[lstmUnits];
    alignas (16) float c[lstmUnits];
    alignas (16) float inputWeights[lstmGates][N][lstmUnits];         // W_X[k][j]
    alignas (16) float recurrentWeights[lstmGates][lstmUnits][lstmUnits]; // U_X[k][j]
    alignas (16) float bias[lstmGates][lstmUnits];

    // Work arrays, overwritten at every step: the gate activations wait here for the
    // cell update. The candidate's sums and the input terms stay in registers.
    alignas (16) float forgetActivation[lstmUnits];
    alignas (16) float inputActivation[lstmUnits];
    alignas (16) float outputActivation[lstmUnits];

    // One time step with the four input values x[0..3]; updates h and c.
    void forward (const float* x) noexcept;
};

struct DenseLayer
{
    alignas (16) float weights[lstmUnits];
    float bias;

    // The dense sum over h plus the bias.
    float apply (const float* h) const noexcept;
};

template <int N>
struct LstmNetwork
{
    alignas (16) float input[4];
    LstmLayer<N> lstm;
    DenseLayer dense;
};

struct LstmModel
{
    int inputSize = 1;
    float lastParameter = 0.0f;
    float rampStep = 0.0f;
    bool ramping = false;
    LstmNetwork<1> network1 {};
    LstmNetwork<2> network2 {};
    LstmNetwork<3> network3 {};

    // Fills the variant named by the file's input size. Throws on a file that does not
    // parse or whose arrays are missing, mistyped or too short.
    void loadFromJson (const juce::MemoryBlock& text);

    void reset() noexcept;

    // in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;
    void processWithParameter (const float* in, float parameter, float* out, int numSamples) noexcept;
};
