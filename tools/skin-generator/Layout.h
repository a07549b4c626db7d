#pragma once

// Where the editor places each control in the 1701 x 1889 design space, which strip it
// shows and which frame it shows with the parameters at their defaults. The panel prints
// every legend and scale around these bounds; the preview composes the editor's face from
// them.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace skin
{
const int panelWidth = 1701;
const int panelHeight = 1889;

struct Placement
{
    const char* member;
    const char* resource;
    juce::Rectangle<int> bounds;
    int frames;
    int defaultFrame;
    bool upperHalfOnly; // preset buttons draw their frame into the upper half of their bounds
};

inline const std::vector<Placement>& placements()
{
    static const std::vector<Placement> all {
        { "driveSlider", "OutputKnob.png", { 401, 1000, 237, 232 }, 60, 0, false },
        { "outputSlider", "OutputKnob.png", { 831, 999, 237, 232 }, 60, 29, false },
        { "decaySlider", "DecayKnob.png", { 400, 1333, 232, 221 }, 6, 2, false },
        { "ratioSlider", "RatioKnob.png", { 841, 1337, 229, 229 }, 5, 1, false },
        { "lowShelfGainSlider", "FGainKnob.png", { 1326, 1438, 202, 213 }, 60, 30, false },
        { "highShelfGainSlider", "FGainKnob.png", { 1326, 753, 202, 213 }, 60, 30, false },
        { "lowShelfFreqSlider", "FKnob.png", { 1308, 1108, 226, 245 }, 60, 10, false },
        { "highShelfFreqSlider", "FKnob.png", { 1308, 427, 226, 245 }, 60, 43, false },
        { "inputTrimSlider", "knob_bidirectional.png", { 1293, 21, 75, 75 }, 130, 0, false },
        { "outputTrimSlider", "knob_bidirectional.png", { 1373, 21, 75, 75 }, 130, 0, false },
        { "dryMixSlider", "knob.png", { 1454, 21, 75, 75 }, 60, 58, false },
        { "lowPassSlider", "knob_reverse.png", { 1185, 21, 75, 75 }, 60, 58, false },
        { "highPassSlider", "knob.png", { 1099, 21, 75, 75 }, 60, 0, false },
        { "gainReductionNeedle", "VU_Needle.png", { 427, 263, 649, 324 }, 60, 59, false },
        { "saveButton", "Save_60x60.png", { 960, 25, 66, 133 }, 2, 0, true },
        { "deleteButton", "Delete_60x60.png", { 1016, 25, 66, 133 }, 2, 0, true },
        { "previousPresetButton", "LeftPreset_60x60.png", { 838, 27, 60, 120 }, 2, 0, true },
        { "nextPresetButton", "RightPreset_60x60.png", { 876, 27, 60, 120 }, 2, 0, true },
        { "hfSwitch", "Light_OffOn.png", { 1468, 316, 100, 87 }, 2, 1, false },
        { "lfSwitch", "Light_OffOn.png", { 1468, 997, 100, 87 }, 2, 1, false },
        { "autoGainSwitch", "autoG.png", { 706, 959, 100, 87 }, 2, 1, false },
        { "ultraSwitch", "ultrX.png", { 1268, 200, 100, 87 }, 2, 0, false },
        { "hammerModeSwitch", "HmodeOnOff.png", { 73, 682, 179, 146 }, 2, 0, false },
        { "powerSwitch", "PowerOffOn.png", { 50, 173, 226, 234 }, 2, 1, false },
        { "eqPrePostSwitch", "prepostB.png", { 1355, 1731, 168, 73 }, 2, 1, false },
    };
    return all;
}

// Bounds of the preset box and the two LED meters, which draw no strip of their own.
const juce::Rectangle<int> presetBoxBounds { 399, -4, 400, 120 };
const juce::Rectangle<int> leftMeterBounds { 107, 800, 46, 980 };
const juce::Rectangle<int> rightMeterBounds { 181, 800, 46, 980 };

inline const Placement& placement (const char* member)
{
    for (auto& p : placements())
        if (juce::String (p.member) == member)
            return p;
    jassertfalse;
    return placements().front();
}

inline juce::Point<float> centreOf (const char* member) { return placement (member).bounds.toFloat().getCentre(); }

// Continuous knobs turn through 270 degrees, minimum at the lower left.
inline float knobAngle (double proportion)
{
    return (float) ((proportion - 0.5) * 1.5 * juce::MathConstants<double>::pi);
}

// Stepped selectors: Ratio has five positions, Decay Time six, 40 and 50 degrees apart,
// both ending at +-100 degrees.
inline float stepAngle (int step, int steps)
{
    const double span = 200.0;
    return (float) juce::degreesToRadians (-100.0 + span * step / (steps - 1));
}

// The needle: frame 59 rests at the left end of the scale, frame 0 at the right end.
const float needleSweepDegrees = 47.0f;
const juce::Point<float> needlePivot { 751.5f, 648.0f }; // in design units, below the window

inline float needleAngle (int frame)
{
    return juce::degreesToRadians (needleSweepDegrees - 2.0f * needleSweepDegrees * (float) frame / 59.0f);
}

// The frame the needle shows for a gain-reduction value (1 = no reduction).
inline int needleFrame (double value) { return juce::jlimit (0, 59, (int) (value * 60.0)); }

// LED meters: bars are the 4 x 140 frames stretched 11.5 times across and 7 times down;
// frame k lights rows 140 - k to 138, and no bar goes beyond frame 60.
inline int meterFrame (double level) { return juce::jlimit (0, 60, (int) (level * 141.0)); }
inline float meterTopY (int frame) { return 800.0f + 7.0f * (float) (140 - frame); }
} // namespace skin
