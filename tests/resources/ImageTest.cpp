// Every embedded image: decoding, pixel size, frame layout and what each frame shows.

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
// Goes through JUCE's image cache, so repeated calls need not decode again, and the result shares
// its pixels with other holders: treat it as read-only. An unknown name gives an invalid image.
juce::Image decode (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

// Cuts one frame from a strip stacked top to bottom, numbered from 0: in a strip of 3840 rows and
// 60 frames each has 64 rows, and frame 2 starts at row 128. The result is a view on the strip's
// pixels, not a copy. The division drops a remainder, so the height should be a multiple of the
// frame count.
juce::Image frameOf (const juce::Image& strip, int frame, int frames)
{
    const int h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, frame * h, strip.getWidth(), h });
}

// Alpha-weighted mean brightness of an image area, 0 to 255.
double brightness (const juce::Image& image, juce::Rectangle<int> area = {})
{
    // The default rectangle is empty and stands for the whole image.
    if (area.isEmpty())
        area = image.getBounds();
    double sum = 0.0, weight = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const double a = c.getFloatAlpha();
            // The three weights add up to 1, so opaque white gives 255. Weighting by alpha keeps
            // the colour hidden in transparent pixels out of the mean.
            sum += a * (0.3 * c.getRed() + 0.59 * c.getGreen() + 0.11 * c.getBlue());
            weight += a;
        }
    // A fully transparent area has no weight and gives 0 instead of a division by zero.
    return weight > 0.0 ? sum / weight : 0.0;
}

// Mean alpha over the image: 0 for fully transparent, 1 for fully opaque. A half-transparent pixel
// counts as half.
double coverage (const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum / (image.getWidth() * image.getHeight());
}

// Direction of a knob's cream pointer in degrees (0 = up, clockwise), from the centroid of
// its cream pixels around the frame's centre. NaN when no pointer is found.
double pointerAngle (const juce::Image& frame)
{
    const double cx = frame.getWidth() * 0.5, cy = frame.getHeight() * 0.5;
    double sx = 0.0, sy = 0.0, n = 0.0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const auto c = frame.getPixelAt (x, y);
            // The colour must be light, and the red-over-blue margin rules out white and grey
            // highlights: (230, 215, 180) passes with a margin of 50, (230, 230, 230) does not.
            const bool cream = c.getAlpha() > 200 && c.getRed() > 170 && c.getGreen() > 150 && c.getBlue() > 110
                               && c.getRed() - c.getBlue() > 20;
            if (cream)
            {
                // Adding 0.5 measures from pixel centres, so a symmetrical pointer has no sideways
                // bias.
                sx += x + 0.5 - cx;
                sy += y + 0.5 - cy;
                n += 1.0;
            }
        }
    // Fewer than four matching pixels are treated as noise. Comparisons with NaN are false, so the
    // checks on the angle then fail instead of passing by accident.
    if (n < 4.0)
        return std::nan ("");
    // Image y grows downwards, so it is negated, and x comes first to make up the zero: a centroid
    // at (0, -10) gives 0 degrees, at (10, 0) gives 90. The result jumps between 180 and -180
    // straight below the centre, so a sweep must not cross that point if its angles are to be
    // compared.
    return juce::radiansToDegrees (std::atan2 (sx / n, -sy / n));
}

struct ExpectedImage
{
    const char* name;
    int width, height, frames;
};

// Heights are those of the whole strip: knob_bidirectional_png has 130 frames of 64 rows, 8320 in
// all.
const ExpectedImage images[] = {
    { "autoG_png", 100, 174, 2 },
    { "knob_bidirectional_png", 64, 8320, 130 },
    { "knob_reverse_png", 64, 3840, 60 },
    { "knob_png", 64, 3840, 60 },
    { "ThreshKnob_png", 235, 14400, 60 },
    { "button_settings_151x72_png", 84, 168, 2 },
    { "clip_led_png", 4, 2, 1 },
    { "DecayKnob_png", 232, 1326, 6 },
    { "Delete_60x60_png", 60, 120, 2 },
    { "FGainKnob_png", 202, 12780, 60 },
    { "prepostB_png", 168, 146, 2 },
    { "FKnob_png", 226, 14700, 60 },
    { "HmodeOnOff_png", 179, 292, 2 },
    { "LeftPreset_60x60_png", 60, 120, 2 },
    { "Light_OffOn_png", 100, 174, 2 },
    { "meter_led_png", 4, 19740, 141 },
    { "OutputKnob_png", 237, 13920, 60 },
    { "PowerOffOn_png", 226, 468, 2 },
    { "Qor_Back_png", 1701, 1889, 1 },
    { "RatioKnob_png", 229, 1145, 5 },
    { "RightPreset_60x60_png", 60, 120, 2 },
    { "Save_60x60_png", 60, 120, 2 },
    { "ultrX_png", 100, 174, 2 },
    { "VU_Needle_png", 567, 18360, 60 },
};

TEST (Images, EveryImageDecodesAtItsSizeWithWholeFrames)
{
    for (const auto& expected : images)
    {
        SCOPED_TRACE (expected.name);
        const auto image = decode (expected.name);
        // Fatal on failure, as the frame checks below would have no pixels to read.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.getHeight() % expected.frames, 0);
        // No frame of a strip is blank.
        if (expected.frames > 1 && std::string (expected.name) != "meter_led_png")
        {
            for (int f = 0; f < expected.frames; ++f)
                ASSERT_GT (coverage (frameOf (image, f, expected.frames)), 0.02) << "frame " << f;
        }
    }
}

// Knob strips: which frames show which proportion of the range (frames the look never
// draws repeat the nearest end).
struct KnobSpec
{
    const char* name;
    // Frames in the whole strip. This can exceed multiplier + 1, the number of frames that show
    // distinct positions.
    int frames;
    int multiplier; // frame m shows proportion m / multiplier
    int firstFrame; // frame showing the minimum
};

// Checks that the angle rises with each frame, then the two ends, the middle and the spare frames.
// FGainKnob_png has its range in frames 1 to 59 with frame 0 spare; the strips with multiplier 58
// and first frame 0 have frame 59 spare; those with 59 have none.
TEST (Images, KnobPointersTurnFromMinimumToMaximum)
{
    const KnobSpec knobs[] = {
        { "knob_reverse_png", 60, 58, 0 }, { "knob_png", 60, 58, 0 }, { "FGainKnob_png", 60, 58, 1 },
        { "OutputKnob_png", 60, 58, 0 },  { "FKnob_png", 60, 59, 0 }, { "ThreshKnob_png", 60, 59, 0 },
    };
    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.name);
        const auto strip = decode (knob.name);
        // Lower than any angle pointerAngle can return, so the first frame passes the comparison.
        double previous = -360.0;
        for (int f = knob.firstFrame; f <= knob.firstFrame + knob.multiplier; ++f)
        {
            const double angle = pointerAngle (frameOf (strip, f, knob.frames));
            ASSERT_FALSE (std::isnan (angle)) << "frame " << f;
            EXPECT_GT (angle, previous) << "frame " << f;
            previous = angle;
        }
        EXPECT_LT (pointerAngle (frameOf (strip, knob.firstFrame, knob.frames)), -120.0);
        EXPECT_GT (pointerAngle (frameOf (strip, knob.firstFrame + knob.multiplier, knob.frames)), 120.0);
        // The middle frame is found by integer division. For multiplier 58 it is step 29, exactly
        // half way, at 0 degrees. For 59 there is no exact middle: step 29 of a sweep from -135 to
        // 135 lies at about -2.3 degrees.
        EXPECT_NEAR (pointerAngle (frameOf (strip, knob.firstFrame + knob.multiplier / 2, knob.frames)),
                     knob.multiplier % 2 == 0 ? 0.0 : -135.0 + 270.0 * (knob.multiplier / 2) / knob.multiplier, 3.0);

        for (int f = 0; f < knob.frames; ++f)
            if (f < knob.firstFrame || f > knob.firstFrame + knob.multiplier)
            {
                // A spare frame before the range must match the minimum, one after it the maximum.
                const int end = f < knob.firstFrame ? knob.firstFrame : knob.firstFrame + knob.multiplier;
                EXPECT_NEAR (pointerAngle (frameOf (strip, f, knob.frames)), pointerAngle (frameOf (strip, end, knob.frames)), 0.5);
            }
    }
}

// The strip is not in order of angle: it starts at the centre, runs down to one end, then jumps
// back and runs up to the other. Code that maps a value to a frame has to follow the same split.
TEST (Images, BidirectionalKnobStartsAtTheCentre)
{
    const auto strip = decode ("knob_bidirectional_png");
    auto angle = [&] (int f) { return pointerAngle (frameOf (strip, f, 130)); };

    EXPECT_NEAR (angle (0), 0.0, 2.0);
    // Frames 1 to 64 step down from the centre to the minimum, 65 to 128 up to the maximum.
    for (int f = 1; f <= 64; ++f)
        EXPECT_LT (angle (f), angle (f - 1) + 0.01) << "frame " << f;
    // Starts at 66 because frame 65 follows the minimum in frame 64, not a lower step of the
    // upward run. Frame 65 is compared with the centre frame further down.
    for (int f = 66; f <= 128; ++f)
        EXPECT_GT (angle (f), angle (f - 1)) << "frame " << f;
    EXPECT_LT (angle (64), -120.0);
    EXPECT_GT (angle (128), 120.0);
    EXPECT_GT (angle (65), angle (0));
    // Frame 32 is 32 steps below the centre. The upward run starts at 65, so its 32nd step is
    // frame 96.
    EXPECT_NEAR (angle (32), -angle (96), 2.0); // a quarter of the range either side
    // Frame 129 is spare and repeats the maximum.
    EXPECT_NEAR (angle (129), angle (128), 0.5);
}

// These strips have one frame per setting, so neighbouring steps must lie more than 20 degrees
// apart to be told apart by eye and by this check.
TEST (Images, SteppedKnobsShowEveryStepInOrder)
{
    for (const auto& [name, steps] : { std::pair { "DecayKnob_png", 6 }, std::pair { "RatioKnob_png", 5 } })
    {
        SCOPED_TRACE (name);
        const auto strip = decode (name);
        double previous = -360.0;
        for (int f = 0; f < steps; ++f)
        {
            const double angle = pointerAngle (frameOf (strip, f, steps));
            EXPECT_GT (angle, previous + 20.0) << "step " << f;
            previous = angle;
        }
        EXPECT_LT (pointerAngle (frameOf (strip, 0, steps)), -60.0);
        EXPECT_GT (pointerAngle (frameOf (strip, steps - 1, steps)), 60.0);
    }
}

bool darkAndOpaque (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.35f; }

// Horizontal centre (0 to 1) of the needle: the dark pixels of a frame that are not dark in
// both end frames, which leaves out what never moves (the pivot's cover).
double needleX (const juce::Image& strip, int frame)
{
    // Works only for strips of 60 frames, since the count and the last frame's index are fixed
    // here.
    const auto picture = frameOf (strip, frame, 60), first = frameOf (strip, 0, 60), last = frameOf (strip, 59, 60);
    double sx = 0.0, n = 0.0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (darkAndOpaque (picture.getPixelAt (x, y))
                && ! (darkAndOpaque (first.getPixelAt (x, y)) && darkAndOpaque (last.getPixelAt (x, y))))
            {
                sx += x;
                n += 1.0;
            }
    // Gives NaN for 20 pixels or fewer. Otherwise the mean column is divided by the width: column
    // 283.5 of 567 gives 0.5.
    return n > 20.0 ? sx / n / picture.getWidth() : std::nan ("");
}

// The strip runs backwards: frame 59 is the rest position on the left and frame 0 the far right.
// The loop therefore goes down from 58 and compares each frame with the one numbered above it.
TEST (Images, NeedleRestsLeftAndSweepsRightAsFramesFall)
{
    const auto strip = decode ("VU_Needle_png");
    EXPECT_LT (needleX (strip, 59), 0.3);
    EXPECT_GT (needleX (strip, 0), 0.7);
    for (int f = 58; f >= 0; --f)
        EXPECT_GT (needleX (strip, f), needleX (strip, f + 1)) << "frame " << f;
}

TEST (Images, SwitchesAreLitInTheirLowerFrame)
{
    for (const char* name : { "Light_OffOn_png", "autoG_png", "ultrX_png", "HmodeOnOff_png", "PowerOffOn_png" })
    {
        const auto strip = decode (name);
        // The margin of 10 on the 0 to 255 scale keeps slight shading differences from counting as
        // lit.
        EXPECT_GT (brightness (frameOf (strip, 1, 2)), brightness (frameOf (strip, 0, 2)) + 10.0) << name;
    }

    // The pre/post strip: left lamp lit on top, right lamp lit below.
    const auto prePost = decode ("prepostB_png");
    const auto off = frameOf (prePost, 0, 2), on = frameOf (prePost, 1, 2);
    // Each frame is 168 by 73, split into two halves of 84 columns. The halves are compared across
    // frames, because the mean over a whole frame could hide one lamp going out as the other comes
    // on.
    const juce::Rectangle<int> left { 0, 0, 84, 73 }, right { 84, 0, 84, 73 };
    EXPECT_GT (brightness (off, left), brightness (on, left) + 10.0);
    EXPECT_GT (brightness (on, right), brightness (off, right) + 10.0);
}

TEST (Images, PushButtonsShowADifferentPressedFrame)
{
    for (const char* name : { "Save_60x60_png", "Delete_60x60_png", "LeftPreset_60x60_png", "RightPreset_60x60_png",
                              "button_settings_151x72_png" })
    {
        const auto strip = decode (name);
        const auto released = frameOf (strip, 0, 2), pressed = frameOf (strip, 1, 2);
        int differing = 0;
        for (int y = 0; y < released.getHeight(); ++y)
            for (int x = 0; x < released.getWidth(); ++x)
                differing += released.getPixelAt (x, y) != pressed.getPixelAt (x, y);
        // At least a twentieth of the pixels must differ: more than 180 for a 60 by 60 frame, more
        // than 352 for 84 by 84.
        EXPECT_GT (differing, released.getWidth() * released.getHeight() / 20) << name;
    }
}

TEST (Images, PresetArrowsAndButtonsDoNotCoverTheirOverlappingNeighbours)
{
    // The previous and next buttons overlap by 22 units and save and delete by 10 (drawn 1.1
    // times larger); each picture keeps clear of the strip its neighbour covers.
    auto opaqueColumns = [] (const char* name) {
        // Looks at the released frame only.
        const auto frame = frameOf (decode (name), 0, 2);
        juce::Range<int> columns;
        for (int x = 0; x < frame.getWidth(); ++x)
            for (int y = 0; y < frame.getHeight(); ++y)
                if (frame.getPixelAt (x, y).getAlpha() > 128)
                {
                    // An empty range is replaced, not extended, since a union with the default
                    // range at 0 would stretch the result to the left edge.
                    columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith ({ x, x + 1 });
                    // One opaque pixel settles the column.
                    break;
                }
        return columns;
    };
    // The numbers are the buttons' left edges. Edges 838 and 876 are 38 apart, so pictures 60 wide
    // overlap by 22; 960 and 1016 are 56 apart and the pictures are 66 wide at 1.1 times, which
    // overlaps by 10. A range's end is exclusive, so equality means touching without overlap.
    EXPECT_LE (838 + opaqueColumns ("LeftPreset_60x60_png").getEnd(), 876 + opaqueColumns ("RightPreset_60x60_png").getStart());
    EXPECT_LE (960 + opaqueColumns ("Save_60x60_png").getEnd() * 1.1, 1016 + opaqueColumns ("Delete_60x60_png").getStart() * 1.1);
}

TEST (Images, MeterLedLightsExactlyItsRows)
{
    const auto strip = decode ("meter_led_png");
    ASSERT_EQ (strip.getHeight(), 141 * 140);
    for (int k = 0; k < 141; ++k)
        for (int row = 0; row < 140; ++row)
            for (int x = 0; x < 4; ++x)
            {
                const auto c = strip.getPixelAt (x, k * 140 + row);
                // Frame k lights k - 1 rows upwards from row 138: frame 2 lights row 138 alone,
                // frame 140 rows 0 to 138. Row 139 stays clear in all frames, and frames 0 and 1
                // are blank.
                const bool lit = k >= 2 && row >= 140 - k && row <= 138;
                if (lit)
                {
                    // Fatal checks stop at the first wrong pixel; otherwise one shifted frame
                    // could print thousands of failures.
                    ASSERT_EQ (c.getAlpha(), 255) << "frame " << k << " row " << row;
                    ASSERT_TRUE (c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 180 && c.getBlue() < 60)
                        << "not orange: frame " << k << " row " << row;
                }
                else
                {
                    ASSERT_EQ (c.getAlpha(), 0) << "frame " << k << " row " << row;
                }
            }
}

TEST (Images, ClipLedIsFourShadesOfOpaqueRed)
{
    const auto lamp = decode ("clip_led_png");
    ASSERT_EQ (lamp.getWidth(), 4);
    ASSERT_EQ (lamp.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const auto c = lamp.getPixelAt (x, y);
            EXPECT_EQ (c.getAlpha(), 255);
            EXPECT_GT (c.getRed(), 2 * c.getGreen());
            EXPECT_GT (c.getRed(), 2 * c.getBlue());
        }
    for (int x = 0; x < 4; ++x)
        EXPECT_GT (lamp.getPixelAt (x, 0).getBrightness(), lamp.getPixelAt (x, 1).getBrightness()) << "lighter on top";
    // The first three columns share one shade per row and the fourth is darker, which over two
    // rows makes the four shades.
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_EQ (lamp.getPixelAt (0, y), lamp.getPixelAt (1, y));
        EXPECT_EQ (lamp.getPixelAt (1, y), lamp.getPixelAt (2, y));
        EXPECT_LT (lamp.getPixelAt (3, y).getBrightness(), lamp.getPixelAt (2, y).getBrightness()) << "darker on the right";
    }
}

TEST (Images, PanelIsOpaqueWithALitMeterFaceAndDarkWindows)
{
    const auto panel = decode ("Qor_Back_png");
    ASSERT_TRUE (panel.isValid());
    EXPECT_FALSE (panel.hasAlphaChannel());
    // A stretch of bare panel at the right serves as the reference, so the limits below are
    // relative to the panel's own brightness.
    const double metal = brightness (panel, { 1580, 400, 100, 1200 });
    EXPECT_GT (brightness (panel, { 427, 263, 649, 200 }), metal + 100.0) << "the meter face behind the needle";
    EXPECT_LT (brightness (panel, { 420, 30, 300, 50 }), metal) << "the preset display";
    EXPECT_LT (brightness (panel, { 107, 1360, 46, 400 }), metal) << "the LED meter window";
}

TEST (Images, DecodedImagesAreSharedThroughTheCache)
{
    const auto first = decode ("FKnob_png");
    const auto second = decode ("FKnob_png");
    // Compares the identity of the pixel data, not its content: two separate decodes would look
    // alike and still fail. Both images are held here, so the cache cannot drop the first before
    // the second is fetched.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}
} // namespace
