#pragma once

// A slider that shows its value text in a small bubble to its left while the mouse is
// over it. The bubble hangs off the slider's top-level component, not off the slider, so
// it keeps its pixel size when the editor scales its children; it fades in and out over
// 200 ms and follows every value change while it is up.

#include <juce_gui_basics/juce_gui_basics.h>

class FadeinPopupSlider : public juce::Slider
{
public:
    FadeinPopupSlider (SliderStyle style, TextEntryBoxPosition textBoxPosition);
    ~FadeinPopupSlider() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    class NumberPopup : public juce::BubbleComponent,
                        public juce::Slider::Listener
    {
    public:
        explicit NumberPopup (juce::Slider& owner);
        ~NumberPopup() override;

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics& g, int width, int height) override;
        void sliderValueChanged (juce::Slider* slider) override;

    private:
        friend class FadeinPopupSlider;

        juce::ComponentAnimator animator;
        juce::Slider& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberPopup)
    };

private:
    NumberPopup popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeinPopupSlider)
};
