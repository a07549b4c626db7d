/*
 * Opens the plug-in's editor on a real processor and checks its stored size, layout, stacking
 * order, switches, preset buttons, knobs and displays. The fixture supplies the processor and a
 * settings folder, and EditorTestAccess reaches the editor's members by name. Most tests act on
 * one side, a parameter, a click or a published value, and read the effect on the other.
 * switchCountdown serves as the sign of a model switch: a test sets it to a known number, acts,
 * and looks for 12 or for no change.
 */
#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editor_testing::mouseEventAt;

namespace
{
// Names the request in a failure message.
juce::String describe (const juce::Rectangle<int>& r) { return r.toString(); }

// The editor's child that holds a point (in window pixels), whoever inside it gets it.
juce::Component* childAt (juce::Component& editor, juce::Point<int> point)
{
    // getComponentAt returns the innermost component, so the walk goes up until the parent is the
    // editor. A hit on the editor itself, or no hit, ends in null.
    auto* c = editor.getComponentAt (point);
    while (c != nullptr && c->getParentComponent() != &editor)
        c = c->getParentComponent();
    return c;
}
} // namespace

TEST_F (EditorTest, OpensAtTheStoredSizeKeptWithinTheLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { const char* label; juce::var stored; int width, height; };
    // A usable ratio is multiplied by 1701 and 1889 and truncated: 0.5 gives 850.5 and 944.5, so
    // 850 x 944. The long decimals are single-precision quotients that can fall just under the
    // whole number, which is why 600 reopens as 599 and 283 as 282. Ratios beyond the limits,
    // infinities included, are held at the limits, while missing, textual and NaN settings fall
    // back to 510 x 566.
    const Case cases[] = {
        { "no setting", juce::var(), 510, 566 },
        { "1", 1.0, 1701, 1889 },
        { "0.5", 0.5, 850, 944 },
        { "a window closed 510 wide", 0.2998236417770386, 510, 566 },
        { "a window closed 600 wide", 0.35273367166519165, 599, 666 },
        { "the smallest width, in single precision", 0.16637271642684937, 282, 314 },
        { "0", 0.0, 283, 314 },
        { "negative", -0.4, 283, 314 },
        { "above 1", 7.5, 1701, 1889 },
        { "text", "large", 510, 566 },
        { "a number followed by text", "0.5x", 510, 566 },
        { "empty", "", 510, 566 },
        { "not a number", nan, 510, 566 },
        { "infinite", std::numeric_limits<double>::infinity(), 1701, 1889 },
        { "minus infinity", -std::numeric_limits<double>::infinity(), 283, 314 },
    };

    for (const auto& c : cases)
    {
        // The editor of the previous round wrote its size when it closed, so the folder is cleared
        // before each case.
        settingsFolder.deleteRecursively();
        if (! c.stored.isVoid())
            storeSetting (c.stored);

        // The editor belongs to this round and closes at its end, before the next round deletes
        // the folder.
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.label;
        EXPECT_EQ (editor->getHeight(), c.height) << c.label;
    }
}

TEST_F (EditorTest, WritesTheSettingsFileAtOnceAndTheSizeWhenItCloses)
{
    {
        auto editor = openEditor();

        // The file exists from the start, without the size, which waits for the delay.
        ASSERT_TRUE (settingsFile().existsAsFile());
        juce::PropertiesFile::Options options;
        // A separate PropertiesFile reads what is on disk, not what the open editor holds in
        // memory.
        EXPECT_FALSE (juce::PropertiesFile (settingsFile(), options).containsKey ("sizeRatio"));

        editor->setSize (850, 944);
        // The new ratio is in the editor's own settings at once. The quotient is taken in float
        // and then widened; a quotient taken in double would differ by far more than the tolerance
        // of 1e-15.
        EXPECT_NEAR (EditorTestAccess { *editor }.settings()->getDoubleValue ("sizeRatio"),
                     static_cast<double> (850.0f / 1701.0f), 1e-15);
    }

    juce::PropertiesFile::Options options;
    // The editor was destroyed at the end of the block above, and that alone must have brought the
    // ratio to disk.
    EXPECT_NEAR (juce::PropertiesFile (settingsFile(), options).getDoubleValue ("sizeRatio"),
                 static_cast<double> (850.0f / 1701.0f), 1e-15);

    // Every instance opens at the size last given to any; the ratio stored in single
    // precision and the truncation can cost a pixel.
    auto secondInstance = std::make_unique<GuipluginAudioProcessor>();
    // The second editor has a processor of its own, so the settings file is its only link to the
    // first. The processor is declared first because it has to outlive its editor.
    GuipluginAudioProcessorEditor second (*secondInstance);
    EXPECT_EQ (second.getWidth(), 850);
    // 850 / 1701 * 1889 = 943.94, truncated to 943, although the first window was 944 high.
    EXPECT_EQ (second.getHeight(), 943);
}

TEST_F (EditorTest, ResizingKeepsTheShapeWithinTheSizeLimits)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1701.0 / 1889.0);
    EXPECT_TRUE (editor->isResizable());

    // In order: too large, too small, too wide, too tall, the upper limit itself, the lower limit
    // itself, and a size in between.
    const juce::Rectangle<int> requests[] = { { 0, 0, 3000, 3000 }, { 0, 0, 100, 100 }, { 0, 0, 1000, 200 },
                                              { 0, 0, 400, 2000 }, { 0, 0, 1701, 1889 }, { 0, 0, 283, 314 },
                                              { 0, 0, 900, 999 } };

    for (const auto& request : requests)
    {
        // setBoundsConstrained goes through the constrainer, which a plain setSize would bypass.
        editor->setBoundsConstrained (request);
        const auto width = editor->getWidth(), height = editor->getHeight();
        EXPECT_GE (width, 283) << describe (request);
        EXPECT_LE (width, 1701) << describe (request);
        EXPECT_GE (height, 314) << describe (request);
        EXPECT_LE (height, 1889) << describe (request);
        // Width and height are whole pixels, so the shape can be met only to within one.
        EXPECT_NEAR (width * 1889.0 / 1701.0, height, 1.0) << describe (request);
    }
}

TEST_F (EditorTest, PlacesEveryChildAtItsDesignBoundsWithOneUniformScale)
{
    struct Placement { const char* member; juce::Rectangle<int> bounds; };
    // Bounds are in design units, on a window of 1701 x 1889. The preset box starts at y -4, so
    // its top edge lies outside the window.
    const Placement design[] = {
        { "driveSlider", { 401, 1000, 237, 232 } },        { "outputSlider", { 831, 999, 237, 232 } },
        { "decaySlider", { 400, 1333, 232, 221 } },        { "ratioSlider", { 841, 1337, 229, 229 } },
        { "lowShelfGainSlider", { 1326, 1438, 202, 213 } }, { "highShelfGainSlider", { 1326, 753, 202, 213 } },
        { "lowShelfFreqSlider", { 1308, 1108, 226, 245 } }, { "highShelfFreqSlider", { 1308, 427, 226, 245 } },
        { "inputTrimSlider", { 1293, 21, 75, 75 } },       { "outputTrimSlider", { 1373, 21, 75, 75 } },
        { "dryMixSlider", { 1454, 21, 75, 75 } },          { "lowPassSlider", { 1185, 21, 75, 75 } },
        { "highPassSlider", { 1099, 21, 75, 75 } },        { "eqPrePostSwitch", { 1355, 1731, 168, 73 } },
        { "autoGainSwitch", { 706, 959, 100, 87 } },       { "hammerModeSwitch", { 73, 682, 179, 146 } },
        { "hfSwitch", { 1468, 316, 100, 87 } },            { "lfSwitch", { 1468, 997, 100, 87 } },
        { "presetBox", { 399, -4, 400, 120 } },            { "saveButton", { 960, 25, 66, 133 } },
        { "deleteButton", { 1016, 25, 66, 133 } },         { "previousPresetButton", { 838, 27, 60, 120 } },
        { "nextPresetButton", { 876, 27, 60, 120 } },      { "powerSwitch", { 50, 173, 226, 234 } },
        { "ultraSwitch", { 1268, 200, 100, 87 } },         { "leftMeter", { 107, 800, 46, 980 } },
        { "rightMeter", { 181, 800, 46, 980 } },           { "gainReductionNeedle", { 427, 263, 649, 324 } },
    };

    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    // The upper limit, about half of it, the default width and the lower limit.
    for (const int width : { 1701, 850, 510, 283 })
    {
        editor->setSize (width, static_cast<int> (width * 1889.0 / 1701.0));
        const float scale = static_cast<float> (width) / 1701.0f;

        for (const auto& [member, bounds] : design)
        {
            auto& child = access.child (member);
            // The bounds stay in design units at every window width; the size on screen comes from
            // the transform alone. Code that rescaled the bounds too would apply the scale twice.
            EXPECT_EQ (child.getBounds(), bounds) << member << " at " << width;
            EXPECT_EQ (child.getTransform(), juce::AffineTransform::scale (scale)) << member << " at " << width;

            // Maps the child through its transform into the editor. At a width of 850 the scale is
            // about 0.4997, so the drive slider's x of 401 appears near 200.4.
            const auto shown = editor->getLocalArea (&child, child.getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), bounds.getX() * scale, 1e-3) << member;
            EXPECT_NEAR (shown.getBottom(), bounds.getBottom() * scale, 1e-3) << member;
        }
    }
}

TEST_F (EditorTest, StretchesTheBackgroundOverAWindowOfAnotherShape)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    // A host may size the window to another shape: the children follow the width.
    editor->setSize (850, 500);
    // The scale is 850 / 1701 although a height of 500 would call for a much smaller one, so the
    // lower children run out of the window.
    EXPECT_EQ (access.child ("powerSwitch").getTransform(), juce::AffineTransform::scale (850.0f / 1701.0f));

    juce::Image background (juce::Image::ARGB, 850, 500, true);
    {
        juce::Graphics g (background);
        // Calls the editor's own paint without its children, so only the background can fill the
        // image.
        editor->paint (g);
    }

    // Fitted whole in its own shape, the picture would be about 450 wide at this height and leave
    // the corners clear.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 849, 0 }, { 0, 499 }, { 849, 499 }, { 425, 250 } })
        EXPECT_GE (background.getPixelAt (x, y).getAlpha(), 250) << x << ", " << y;
}

TEST_F (EditorTest, GivesThePresetBoxAndTheTooltipWindowTheirLooks)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    // The cast yields null for any other look, including the default one that a component inherits
    // when none is set.
    EXPECT_NE (dynamic_cast<PresetLookAndFeel*> (&access.presetBox().getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<CustomLookAndFeelTT*> (&access.tooltipWindow().getLookAndFeel()), nullptr);

    // The tooltip window is a window of its own, not one of the editor's children.
    EXPECT_EQ (access.tooltipWindow().getParentComponent(), nullptr);
}

TEST_F (EditorTest, StacksItsChildrenInTheOrderTheyWereAdded)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };
    const auto& order = EditorTestAccess::childrenInOrder();

    // The resize corner, always on top, comes last.
    ASSERT_EQ (editor->getNumChildComponents(), static_cast<int> (order.size()) + 1);
    // A child's index is also its place in the stack, with higher indices drawn later and hit
    // first. Adding a child in the editor therefore means adding it at the same place in
    // childrenInOrder.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (editor->getChildComponent (static_cast<int> (i)), &access.child (order[i])) << order[i];

    // The corner has no name in the access table, so it is recognised by its type at the index
    // after the last named child.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (static_cast<int> (order.size()))), nullptr);
}

TEST_F (EditorTest, LaterChildrenTakeTheClicksWhereChildrenOverlap)
{
    storeSetting (1.0);
    auto editor = openEditor();
    // Hit testing passes over invisible components, and an editor that was just created may not be
    // showing yet.
    editor->setVisible (true);
    const EditorTestAccess access { *editor };

    struct Click { juce::Point<int> at; const char* member; };
    // The points follow from the design bounds. Save spans x 960 to 1026 and Delete starts at
    // 1016, so 1010 lies in Save alone and 1020 in both. Previous ends at 898 and Next starts at
    // 876. The hammer switch reaches down to y 828 while the meters start at 800.
    const Click clicks[] = {
        { { 1010, 60 }, "saveButton" },
        { { 1020, 60 }, "deleteButton" },           // the rightmost 10 units of Save
        { { 1025, 150 }, "deleteButton" },
        { { 990, 150 }, "saveButton" },             // the empty lower half still clicks
        { { 870, 60 }, "previousPresetButton" },
        { { 880, 60 }, "nextPresetButton" },        // the rightmost 22 units of Previous
        { { 897, 140 }, "nextPresetButton" },
        { { 120, 810 }, "hammerModeSwitch" },       // the top 28 units of the meters
        { { 200, 826 }, "hammerModeSwitch" },
        { { 120, 830 }, "leftMeter" },
        { { 200, 830 }, "rightMeter" },
    };

    for (const float scale : { 1.0f, 0.5f })
    {
        editor->setSize (static_cast<int> (1701 * scale), static_cast<int> (1889 * scale));

        for (const auto& click : clicks)
        {
            // Click points are in design units and are scaled to window pixels, so the same
            // overlaps are tested at both sizes.
            const auto at = (click.at.toFloat() * scale).roundToInt();
            EXPECT_EQ (childAt (*editor, at), &access.child (click.member)) << click.member << " at " << click.at.toString() << " scale " << scale;
        }
    }
}

TEST_F (EditorTest, OpeningRunsTheHandlerOfEverySwitchWhoseParameterIsOff)
{
    // Defaults: Ultra Mode and Hammer Mode are off.
    processor->switchCountdown = 0;
    {
        auto editor = openEditor();
        // The count was 0 before opening, so 12 shows that a switch handler ran during
        // construction.
        EXPECT_EQ (processor->switchCountdown.load(), 12);

        const EditorTestAccess access { *editor };
        // Running the handlers must also leave each button agreeing with its parameter.
        for (const auto& [member, id] : EditorTestAccess::switchParameters())
            EXPECT_EQ (access.switchButton (member).getToggleState(), parameterValue (id) >= 0.5f) << member;
    }

    // With every switch on, nothing runs.
    for (const auto& [member, id] : EditorTestAccess::switchParameters())
        setParameter (id, 1.0f);

    // Cleared once more, because setting the parameters may have changed it.
    processor->switchCountdown = 0;
    {
        auto editor = openEditor();
        EXPECT_EQ (processor->switchCountdown.load(), 0);
    }

    // Any one switch off is enough, and opening never writes a parameter back.
    for (const auto& [member, id] : EditorTestAccess::switchParameters())
    {
        // All the other switches are on at this point, so a countdown of 12 can come from this one
        // alone.
        setParameter (id, 0.0f);
        processor->switchCountdown = 0;
        {
            auto editor = openEditor();
            EXPECT_EQ (processor->switchCountdown.load(), 12) << id;
            EXPECT_FALSE (EditorTestAccess { *editor }.switchButton (member).getToggleState()) << id;
        }
        // A handler that wrote its button's state to the parameter too early would show here as a
        // changed value.
        EXPECT_EQ (parameterValue (id), 0.0f) << id;
        // Back on, so that the next round again has a single switch off.
        setParameter (id, 1.0f);
    }
}

TEST_F (EditorTest, AParameterChangeFromOutsideReachesItsSwitchAndStartsAModelSwitch)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    for (const auto& [member, id] : EditorTestAccess::switchParameters())
    {
        auto& button = access.switchButton (member);

        for (const float value : { 0.0f, 1.0f })
        {
            // The opposite value goes in first, which makes the store below a real change whatever
            // the default is.
            setParameter (id, 1.0f - value);
            // Cleared after that preparation, which starts a switch of its own.
            processor->switchCountdown = 0;

            setParameter (id, value);
            // The parameter was set from outside the editor, so the button can only have followed
            // it through the attachment.
            EXPECT_EQ (button.getToggleState(), value > 0.5f) << id;
            EXPECT_EQ (processor->switchCountdown.load(), 12) << id;

            // The same value again changes nothing and starts nothing.
            processor->switchCountdown = 3;
            // The 3 stands for a switch already under way. It differs from both 0 and 12, so a
            // restart or a reset would be noticed.
            setParameter (id, value);
            EXPECT_EQ (processor->switchCountdown.load(), 3) << id;
        }
    }
}

TEST_F (EditorTest, AClickOnASwitchSetsItsParameterAndStartsAModelSwitch)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    for (const auto& [member, id] : EditorTestAccess::switchParameters())
    {
        // Read before the click, since the expected value is the opposite of the state the switch
        // started in.
        const float before = parameterValue (id);
        processor->switchCountdown = 0;

        access.switchButton (member).triggerClick();
        // triggerClick only posts the click; it is carried out when the message loop runs.
        editor_testing::runMessageLoop (20);

        EXPECT_EQ (parameterValue (id), before > 0.5f ? 0.0f : 1.0f) << id;
        EXPECT_EQ (processor->switchCountdown.load(), 12) << id;
    }
}

TEST_F (EditorTest, PresetButtonsWorkThePresetBoxWithoutStartingAModelSwitch)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };
    // The file lies in the manager's own preset folder, and its name without the extension is the
    // text the box must show after saving.
    const auto saved = processor->getPresetManager().presetFolder.getChildFile ("Saved by the button.rcp");

    // Replaces the file dialog with a function that answers with the chosen file, so saving does
    // not wait for a user.
    processor->getPresetManager().setFileDialog ([saved] (const ProcessorPresetManager::FileRequest&) { return saved; });
    // Cleared after opening, which has already started a switch for the parameters that are off by
    // default.
    processor->switchCountdown = 0;

    access.presetButton ("saveButton").triggerClick();
    editor_testing::runMessageLoop (20);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (access.presetBox().getText(), "Saved by the button");

    for (const auto* member : { "previousPresetButton", "nextPresetButton" })
    {
        const int before = access.presetBox().getSelectedItemIndex();
        access.presetButton (member).triggerClick();
        editor_testing::runMessageLoop (20);
        // The direction is left open: the test asks only that each button moves the selection away
        // from where it was.
        EXPECT_NE (access.presetBox().getSelectedItemIndex(), before) << member;
    }

    // The presets hold the same switch states, so no switch changed.
    EXPECT_EQ (processor->switchCountdown.load(), 0);

    // The two steps above moved the selection, so the saved preset is named again for the delete
    // button. No notification is sent, which keeps the box from telling its listeners of a new
    // choice.
    access.presetBox().setText ("Saved by the button", juce::dontSendNotification);
    access.presetButton ("deleteButton").triggerClick();
    editor_testing::runMessageLoop (20);
    EXPECT_FALSE (saved.existsAsFile());
}

TEST_F (EditorTest, KnobsCarryTheirLooksParametersAndTexts)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    // The look is tested through a plain function pointer, since each row needs a cast to a
    // different type. The lambdas capture nothing and so convert to one.
    struct Knob { const char* member; const char* name; const char* suffix; bool (*hasLook) (juce::LookAndFeel&); };
    const Knob knobs[] = {
        { "driveSlider", "driveKnob", "", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelC*> (&l) != nullptr; } },
        { "outputSlider", "outpKnob", "", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelC*> (&l) != nullptr; } },
        { "ratioSlider", "RatioKnob", "", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelE*> (&l) != nullptr; } },
        { "decaySlider", "DecayKnob", "", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelD*> (&l) != nullptr; } },
        { "lowShelfGainSlider", "", " dB", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelB*> (&l) != nullptr; } },
        { "highShelfGainSlider", "", " dB", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelB*> (&l) != nullptr; } },
        { "lowShelfFreqSlider", "", " Hz", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelF*> (&l) != nullptr; } },
        { "highShelfFreqSlider", "", " Hz", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelF*> (&l) != nullptr; } },
        { "inputTrimSlider", "", " dB", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelBI*> (&l) != nullptr; } },
        { "outputTrimSlider", "", " dB", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelBI*> (&l) != nullptr; } },
        { "dryMixSlider", "", " %", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelKn*> (&l) != nullptr; } },
        { "lowPassSlider", "", " Hz", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelREV*> (&l) != nullptr; } },
        { "highPassSlider", "", " Hz", [] (juce::LookAndFeel& l) { return dynamic_cast<CustomLookAndFeelKn*> (&l) != nullptr; } },
    };

    for (const auto& k : knobs)
    {
        auto& knob = access.knob (k.member);
        const bool popup = dynamic_cast<FadeinPopupSlider*> (&knob) != nullptr;
        // Looks up the parameter that belongs to the knob. A knob missing from the access table
        // throws, which fails the test instead of leaving the row unchecked.
        const auto& id = [&] {
            for (const auto& [member, parameter] : EditorTestAccess::knobParameters())
                if (member == k.member)
                    return parameter;
            throw std::logic_error ("no parameter");
        }();
        auto* parameter = processor->getValueTreeState().getParameter (id);

        EXPECT_EQ (knob.getName(), k.name) << k.member;
        // A knob is a popup slider exactly when it has a unit; the four without one are other
        // sliders.
        EXPECT_EQ (popup, juce::String (k.suffix).isNotEmpty()) << k.member;
        EXPECT_TRUE (k.hasLook (knob.getLookAndFeel())) << k.member;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << k.member;
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox) << k.member;
        // Together with the missing text box this shows that no label or editor hides inside the
        // knob.
        EXPECT_EQ (knob.getNumChildComponents(), 0) << k.member;

        // The attachment gave the knob the parameter's range and value.
        const auto range = processor->getValueTreeState().getParameterRange (id);
        // A slider that was never attached would keep its own default range.
        EXPECT_EQ (knob.getMinimum(), range.start) << k.member;
        EXPECT_EQ (knob.getMaximum(), range.end) << k.member;
        // The slider holds a double and the parameter a float, so the values are compared in
        // single precision.
        EXPECT_FLOAT_EQ (static_cast<float> (knob.getValue()), parameterValue (id)) << k.member;

        // The bubble's text is the parameter's own followed by the unit.
        const auto value = static_cast<float> (knob.getValue());
        // getText takes the normalised value, hence the conversion from the knob's own range back
        // to 0 to 1.
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), parameter->getText (range.convertTo0to1 (value), 0) + k.suffix) << k.member;
    }
}

TEST_F (EditorTest, ADoubleClickOrAnAltClickRestoresAKnobsDefault)
{
    auto editor = openEditor();
    editor->setVisible (true);
    const EditorTestAccess access { *editor };

    for (const auto& [member, id] : EditorTestAccess::knobParameters())
    {
        auto& knob = access.knob (member);
        auto* parameter = processor->getValueTreeState().getParameter (id);
        // getDefaultValue is normalised, and the conversion brings it to the units that
        // parameterValue returns.
        const float defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // Picks a value on the far side of the range from the default: 0.2 when the default is
        // above the middle, otherwise 0.8.
        const float other = parameter->convertFrom0to1 (parameter->getDefaultValue() > 0.5f ? 0.2f : 0.8f);

        setParameter (id, other);
        // A stepped parameter could round back to its default, and the clicks below would then
        // prove nothing.
        ASSERT_NE (parameterValue (id), defaultValue) << id;
        // The last argument is the click count, which marks the event as a double click.
        knob.mouseDoubleClick (mouseEventAt (knob, { 10.0f, 10.0f }, {}, 2));
        EXPECT_EQ (parameterValue (id), defaultValue) << id;

        // Moved away again, so that the second gesture cannot pass on the result of the first.
        setParameter (id, other);
        const auto altClick = mouseEventAt (knob, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        knob.mouseDown (altClick);
        // The release completes the gesture; the default must still stand after it.
        knob.mouseUp (altClick);
        EXPECT_EQ (parameterValue (id), defaultValue) << id;
    }
}

TEST_F (EditorTest, OnlyThePresetButtonsShowAPointingHandAndNoControlHasATooltip)
{
    auto editor = openEditor();
    const EditorTestAccess access { *editor };

    for (const auto& member : EditorTestAccess::childrenInOrder())
    {
        auto& child = access.child (member);
        const bool presetButton = dynamic_cast<RetroCircuitSimpleButton*> (&child) != nullptr;
        // The equality works both ways: a preset button without the hand fails, and so does any
        // other child that has it.
        EXPECT_EQ (child.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), presetButton) << member;

        // A child that is not a TooltipClient cannot supply a tooltip, so there is nothing to
        // check for it.
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&child))
        {
            EXPECT_TRUE (client->getTooltip().isEmpty()) << member;
        }
    }
}

TEST_F (EditorTest, DisplaysFollowTheProcessorsPublishedValues)
{
    // Opens the window at its full design size.
    storeSetting (1.0);
    auto editor = openEditor();
    const EditorTestAccess access { *editor };
    auto& left = access.meter ("leftMeter");
    auto& right = access.meter ("rightMeter");

    // The left peak of 0.9 is over the lamp's threshold; both right levels are well under theirs.
    processor->leftMeterLevels[0] = 0.9f;
    processor->leftMeterLevels[1] = 0.5f;
    processor->rightMeterLevels[0] = 0.1f;
    processor->rightMeterLevels[1] = 0.05f;
    // Ticks the meters by hand instead of waiting for their timers.
    left.timerCallback();
    right.timerCallback();
    EXPECT_TRUE (left.getChildComponent (0)->isVisible());
    // A lamp starts out visible, so finding it hidden shows that the tick read the right channel's
    // levels.
    EXPECT_FALSE (right.getChildComponent (0)->isVisible());

    // The needle: 1.0 (no reduction) rests on the last frame, 0 on the first.
    auto& needle = access.child ("gainReductionNeedle");
    // Publishes a level as the processor would and returns the needle as it is then drawn.
    auto needleAt = [&] (float level)
    {
        processor->gainReductionLevel = level;
        return editor_testing::render (needle);
    };
    // The resting position is rendered before and after the other one. If the two are alike,
    // rendering is repeatable and the needle came back, so a difference from the full picture is
    // due to the level.
    const auto resting = needleAt (1.0f), full = needleAt (0.0f), resting2 = needleAt (1.0f);
    int differing = 0;
    for (int y = 0; y < resting.getHeight(); y += 2)
        for (int x = 0; x < resting.getWidth(); x += 2)
        {
            EXPECT_EQ (resting.getPixelAt (x, y), resting2.getPixelAt (x, y));
            differing += resting.getPixelAt (x, y) != full.getPixelAt (x, y) ? 1 : 0;
        }
    // More than 100 differing samples on a grid of every second pixel mean that the needle really
    // moved and not just a few edge pixels.
    EXPECT_GT (differing, 100);
}

TEST_F (EditorTest, ClosesWithThePresetMenuOpen)
{
    // The open menu draws with the preset look; closing the editor must not leave it
    // pointing at a look that is gone (a JUCE assertion fails the test if it does).
    auto editor = openEditor();
    // The popup opens as a window of its own, so the editor goes on the desktop to give it a
    // visible place to open from.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& box = EditorTestAccess { *editor }.presetBox();
    box.showPopup();
    // Without an open menu the rest of the test would pass without testing anything.
    ASSERT_TRUE (box.isPopupActive());
    // The box dies with the editor, so the reference to it must not be used after this.
    editor.reset();
    // Gives messages still pending from the menu and the editor time to arrive, since a late
    // repaint or dismissal is where a stale look would be used.
    editor_testing::runMessageLoop (100);
}
