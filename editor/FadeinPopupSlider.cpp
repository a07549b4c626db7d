#include "editor/FadeinPopupSlider.h"

namespace
{
constexpr int fadeMilliseconds = 200;
constexpr int distanceFromSlider = 15;
constexpr int arrowLength = 10;
} // namespace

FadeinPopupSlider::FadeinPopupSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition),
      popup (*this)
{
    popup.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (59, 65, 59));
    popup.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::white);
    popup.setAllowedPlacement (juce::BubbleComponent::left);
    addListener (&popup);
}

// The bubble, a member, goes before the slider base, so it can still unregister itself.
FadeinPopupSlider::~FadeinPopupSlider() = default;

void FadeinPopupSlider::mouseEnter (const juce::MouseEvent&)
{
    auto* top = getTopLevelComponent();
    top->addChildComponent (popup, -1);
    popup.setPosition (this, distanceFromSlider, arrowLength);
    popup.animator.fadeIn (&popup, fadeMilliseconds);
}

void FadeinPopupSlider::mouseExit (const juce::MouseEvent&)
{
    // The bubble hides at once and a snapshot of it fades in its place, so it can leave
    // the top-level component straight away.
    popup.animator.fadeOut (&popup, fadeMilliseconds);
    getTopLevelComponent()->removeChildComponent (&popup);
}

FadeinPopupSlider::NumberPopup::NumberPopup (juce::Slider& ownerSlider)
    : owner (ownerSlider)
{
}

FadeinPopupSlider::NumberPopup::~NumberPopup()
{
    owner.removeListener (this);
}

void FadeinPopupSlider::NumberPopup::getContentSize (int& width, int& height)
{
    width = 69;
    height = 25;
}

void FadeinPopupSlider::NumberPopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::whitesmoke);
    g.drawFittedText (owner.getTextFromValue (owner.getValue()), 0, 0, width, height,
                      juce::Justification::centred, 1);
}

void FadeinPopupSlider::NumberPopup::sliderValueChanged (juce::Slider*)
{
    repaint();
}
