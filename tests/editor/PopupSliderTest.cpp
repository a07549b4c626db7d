/*
 * Sends hand-made mouse events to a popup knob and checks the number bubble it shows. Entering the
 * knob puts the bubble among the children of the top-level component, where bubbleIn finds it;
 * leaving or destroying the knob takes it out again. The fade needs a running message loop, so
 * alpha is read before and after runMessageLoop, while place, size and text are checked at once.
 */
#include "editor/FadeinPopupSlider.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using editor_testing::mouseEventAt;

namespace
{
// Looks at direct children only, so a bubble nested deeper is not found. The caller gets a plain
// pointer without ownership, or null if there is no bubble.
FadeinPopupSlider::NumberPopup* bubbleIn (juce::Component& top)
{
    for (auto* child : top.getChildren())
        if (auto* bubble = dynamic_cast<FadeinPopupSlider::NumberPopup*> (child))
            return bubble;

    return nullptr;
}

// A window-like top level with a scaled panel holding one popup knob, as in the editor.
struct KnobInPanel
{
    explicit KnobInPanel (float scale = 1.0f)
    {
        top.setSize (600, 400);
        top.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 600, 400);
        panel.addAndMakeVisible (other);
        panel.addAndMakeVisible (knob);
        knob.setBounds (400, 100, 75, 75);
        // The transform scales about the panel's origin, so it moves the knob as well as shrinking
        // it: at 0.3 the left edge goes from 400 to 120.
        knob.setTransform (juce::AffineTransform::scale (scale));
        // The 0.1 interval gives the value text one decimal, so 6 reads "6.0 dB".
        knob.setRange (-12.0, 12.0, 0.1);
        knob.setTextValueSuffix (" dB");
    }

    // Members are destroyed in reverse order, so the knob goes first, while the top level that may
    // hold its bubble still exists.
    juce::Component top, panel, other;
    FadeinPopupSlider knob { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
};
} // namespace

TEST (FadeinPopupSlider, ShowsItsBubbleOnTheTopLevelToItsLeftWhileTheMouseIsOver)
{
    KnobInPanel setup;
    EXPECT_EQ (bubbleIn (setup.top), nullptr);

    setup.knob.mouseEnter (mouseEventAt (setup.knob, { 10.0f, 10.0f }));
    auto* bubble = bubbleIn (setup.top);
    ASSERT_NE (bubble, nullptr);
    // The last child is drawn in front of its siblings, so the panel cannot cover the bubble.
    EXPECT_EQ (setup.top.getChildren().getLast(), bubble);
    EXPECT_EQ (bubbleIn (setup.knob), nullptr);

    // Content 69 x 25 with 15 on every side; the arrow tip, 10 beyond the content, touches
    // the knob's left edge at its vertical centre.
    const auto bounds = bubble->getBounds();
    EXPECT_EQ (bounds.getWidth(), 99);
    EXPECT_EQ (bounds.getHeight(), 55);
    // This puts x at 400 - 10 - 69 - 15 = 306. The bounds end at 405 because the margin is 5 wider
    // than the arrow.
    EXPECT_EQ (bounds.getX() + 15 + 69 + 10, 400);
    // The knob's centre is 100 + 37.5 = 137.5, which whole pixels turn into 137.
    EXPECT_EQ (bounds.getCentreY(), 137);

    // No message loop has run since the mouse entered, so the bubble is already visible but the
    // fade is still at its start.
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->getAlpha(), 0.0f);
    editor_testing::runMessageLoop (400);
    EXPECT_EQ (bubble->getAlpha(), 1.0f);

    setup.knob.mouseExit (mouseEventAt (setup.knob, { -5.0f, 10.0f }));
    EXPECT_EQ (bubbleIn (setup.top), nullptr);
    // The bubble is read after it has left its parent, so leaving must detach and hide it without
    // deleting it.
    EXPECT_FALSE (bubble->isVisible());
}

TEST (FadeinPopupSlider, BubbleKeepsItsPixelSizeOnAScaledKnob)
{
    KnobInPanel setup (0.3f);
    setup.knob.mouseEnter (mouseEventAt (setup.knob, { 10.0f, 10.0f }));
    auto* bubble = bubbleIn (setup.top);
    ASSERT_NE (bubble, nullptr);

    // The knob shows at (120, 30) and is 22.5 high on screen.
    EXPECT_EQ (bubble->getWidth(), 99);
    EXPECT_EQ (bubble->getHeight(), 55);
    // 94 is the left margin, content and arrow together: 15 + 69 + 10.
    EXPECT_EQ (bubble->getX() + 94, 120);
    // The exact centre is 30 + 11.25 = 41.25, so one pixel is allowed for rounding.
    EXPECT_NEAR (bubble->getBounds().getCentreY(), 41, 1);
    setup.knob.mouseExit (mouseEventAt (setup.knob, { -5.0f, 10.0f }));
}

TEST (FadeinPopupSlider, EnteringAgainWhileFadingOutFadesTheBubbleInAgain)
{
    KnobInPanel setup;
    setup.knob.mouseEnter (mouseEventAt (setup.knob, { 10.0f, 10.0f }));
    editor_testing::runMessageLoop (300);
    setup.knob.mouseExit (mouseEventAt (setup.knob, { -5.0f, 10.0f }));
    // No message loop runs between leaving and entering, so the second fade starts before the
    // first has had time to advance.
    setup.knob.mouseEnter (mouseEventAt (setup.knob, { 10.0f, 10.0f }));

    auto* bubble = bubbleIn (setup.top);
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());
    editor_testing::runMessageLoop (400);
    EXPECT_EQ (bubble->getAlpha(), 1.0f);
    // The same bubble must still be attached after the loop, so nothing left over from the
    // fade-out may remove it.
    EXPECT_EQ (bubbleIn (setup.top), bubble);
}

TEST (FadeinPopupSlider, BubbleShowsTheValueTextAndFollowsChanges)
{
    KnobInPanel setup;
    setup.knob.setValue (-3.5, juce::dontSendNotification);
    setup.knob.mouseEnter (mouseEventAt (setup.knob, { 10.0f, 10.0f }));
    auto* bubble = bubbleIn (setup.top);
    ASSERT_NE (bubble, nullptr);
    editor_testing::runMessageLoop (300);

    // The text drawn is the slider's own value text; render the bubble with a known text
    // and with another one and compare with what paintContent draws.
    auto drawText = [] (const juce::String& text)
    {
        // 69 x 25 is the content area alone, without margins or arrow, and matches the size given
        // to paintContent below.
        juce::Image image (juce::Image::ARGB, 69, 25, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::whitesmoke);
        g.drawFittedText (text, 0, 0, 69, 25, juce::Justification::centred, 1);
        return image;
    };
    auto drawContent = [bubble]
    {
        juce::Image image (juce::Image::ARGB, 69, 25, true);
        juce::Graphics g (image);
        bubble->paintContent (g, 69, 25);
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_EQ (setup.knob.getTextFromValue (setup.knob.getValue()), "-3.5 dB");
    EXPECT_TRUE (same (drawContent(), drawText ("-3.5 dB")));

    // The message loop does not run before the next comparison, so paintContent must already draw
    // the new value.
    setup.knob.setValue (6.0);
    EXPECT_TRUE (same (drawContent(), drawText ("6.0 dB")));
    // Shows that the pixel comparison can tell two texts apart.
    EXPECT_FALSE (same (drawContent(), drawText ("-3.5 dB")));

    setup.knob.mouseExit (mouseEventAt (setup.knob, { -5.0f, 10.0f }));
}

TEST (FadeinPopupSlider, DestroyingTheKnobTakesItsBubbleAlong)
{
    juce::Component top;
    top.setSize (600, 400);
    // Held by pointer so that the knob can be destroyed before its parent.
    auto knob = std::make_unique<FadeinPopupSlider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    top.addAndMakeVisible (*knob);
    knob->setBounds (400, 100, 75, 75);

    knob->mouseEnter (mouseEventAt (*knob, { 10.0f, 10.0f }));
    ASSERT_NE (bubbleIn (top), nullptr);
    EXPECT_EQ (top.getNumChildComponents(), 2);

    // No mouseExit comes first, so the knob's destruction alone has to remove the bubble.
    knob.reset();
    EXPECT_EQ (top.getNumChildComponents(), 0);
}
