/*
 * Builds the plug-in's window from embedded pictures and ties its knobs and switches to the
 * processor's parameters. The constructor makes the controls, then the attachments that load the
 * parameter values into them, and last sets the window size from a stored ratio, which runs
 * resized(). There the new ratio is stored and a layout written in background-picture pixels is
 * fitted to the window with one scale factor. The preset buttons act through the preset box, while
 * needle and meters take their levels from the processor. The destructor detaches the looks before
 * any member goes.
 */
#include "editor/GuipluginAudioProcessorEditor.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
// Positions in resized() and the source rectangle in paint() are pixels of this size, which is
// also the largest window. A background of another size needs new numbers here and in the layout
// table.
constexpr int designWidth = 1701;
constexpr int designHeight = 1889;
// The same shape at about a sixth of the size: 283 * 1889 / 1701 is 314.28, cut to 314.
constexpr int minimumWidth = 283;
constexpr int minimumHeight = 314;

// Read by storedSizeRatio() and written by resized(); under another key, sizes already saved would
// no longer be found.
const juce::String sizeRatioKey ("sizeRatio");
// Gives a window of 510 by 566: 1701 * 0.3 is 510.3 and 1889 * 0.3 is 566.7, both truncated.
constexpr double defaultSizeRatio = 0.3;

juce::Image embeddedImage (const char* data, int size)
{
    // The cache goes by the address of the data, so two controls asking for the same resource
    // share one decoded picture. Data that cannot be decoded gives an invalid image.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vesmor";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;

    // An absolute folder name replaces JUCE's default folder on every platform.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VESMOR_SETTINGS_FOLDER", {});
    // An empty or relative value is ignored and the default folder stays in use.
    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
        options.folderName = folder;

    return options;
}

// The stored ratio, kept within the window's size limits. A value that does not read as
// a number opens the window at the default size. A number below the smallest ratio the
// editor itself stores (the minimum width's, in single precision) opens the window at its
// minimum size; one above 1, at its maximum.
double storedSizeRatio (juce::PropertiesFile* settings)
{
    // getValue, unlike containsKey, also finds a value that a user's own settings file
    // takes from the shared one it falls back to.
    if (settings == nullptr)
        return defaultSizeRatio;

    // Trimmed, because the check below accepts a number only if nothing follows it, and a trailing
    // blank would count as something.
    const auto text = settings->getValue (sizeRatioKey).trim();
    if (text.isEmpty())
        return defaultSizeRatio;

    auto position = text.getCharPointer();
    // Moves position past the characters it has read, which is how the next check tells a number
    // from other text.
    const double ratio = juce::CharacterFunctions::readDoubleValue (position);

    // An unmoved position means no number was read, and leftover characters mean text such as
    // "0.3x". NaN needs its own test: it would pass through both range comparisons below and reach
    // the conversion to int in the constructor, which is undefined for it.
    if (position == text.getCharPointer() || ! position.isEmpty() || std::isnan (ratio))
        return defaultSizeRatio;

    const double smallestStoredRatio = static_cast<double> (static_cast<float> (minimumWidth) / static_cast<float> (designWidth));

    // Zero and negative numbers end up here too: 0.1 becomes 283 / 1701, about 0.166.
    if (ratio < smallestStoredRatio)
        return static_cast<double> (minimumWidth) / designWidth;

    return std::min (ratio, 1.0);
}
} // namespace

// The order of the steps matters. Controls exist before their attachments, which dereference them;
// switches are set on before their attachments bring in the real state; the settings get their
// options before they are first opened. setSize() comes last because it calls resized() at once,
// and that needs every control and the settings.
GuipluginAudioProcessorEditor::GuipluginAudioProcessorEditor (GuipluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      backgroundImage (embeddedImage (BinaryData::Qor_Back_png, BinaryData::Qor_Back_pngSize)),
      processorRef (p),
      presetBox (p.getPresetManager()),
      tooltipWindow (nullptr),
      gainReductionNeedle (&p.gainReductionLevel, 1.0f),
      leftMeter (p.leftMeterLevels),
      rightMeter (p.rightMeterLevels)
{
    tooltipWindow.setMillisecondsBeforeTipAppears (100);
    tooltipWindow.setLookAndFeel (&tooltipLook);

    const auto needleStrip = embeddedImage (BinaryData::VU_Needle_png, BinaryData::VU_Needle_pngSize);

    // The knobs get their ranges, values and texts from their attachments below.
    auto makePlainKnob = [this] (const char* name, juce::LookAndFeel& look)
    {
        // The returned pointer owns the knob; the editor's child list only refers to it. Moving
        // the pointer into its member leaves the knob at the same address, so it can be added as a
        // child here.
        auto knob = std::make_unique<juce::Slider> (name);
        addAndMakeVisible (*knob);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, knob->getTextBoxWidth(), knob->getTextBoxHeight());
        knob->setLookAndFeel (&look);
        return knob;
    };

    auto makePopupKnob = [this] (juce::LookAndFeel& look, const char* suffix)
    {
        auto knob = std::make_unique<FadeinPopupSlider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        addAndMakeVisible (*knob);
        knob->setLookAndFeel (&look);
        // The unit belongs to the value text, which the bubble draws through getTextFromValue().
        knob->setTextValueSuffix (suffix);
        return knob;
    };

    driveSlider = makePlainKnob ("driveKnob", knobLookC);
    // This is only the component's name. The parameter is looked up by the ID given to the
    // attachment, here "outPKnob" with a capital P.
    outputSlider = makePlainKnob ("outpKnob", knobLookC);
    ratioSlider = makePlainKnob ("RatioKnob", knobLookE);
    decaySlider = makePlainKnob ("DecayKnob", knobLookD);
    lowShelfGainSlider = makePopupKnob (knobLookB, " dB");
    highShelfGainSlider = makePopupKnob (knobLookB, " dB");
    lowShelfFreqSlider = makePopupKnob (knobLookF, " Hz");
    highShelfFreqSlider = makePopupKnob (knobLookF, " Hz");
    inputTrimSlider = makePopupKnob (knobLookBI, " dB");
    outputTrimSlider = makePopupKnob (knobLookBI, " dB");
    dryMixSlider = makePopupKnob (knobLookKn, " %");
    lowPassSlider = makePopupKnob (knobLookREV, " Hz");
    highPassSlider = makePopupKnob (knobLookKn, " Hz");

    // With 60 frames a level of 0.5 shows frame 30, and 1 or more shows frame 59. This call also
    // starts the needle's repaint timer.
    gainReductionNeedle.setImage (needleStrip, 60);
    addAndMakeVisible (gainReductionNeedle);

    addAndMakeVisible (presetBox);
    presetBox.setLookAndFeel (&presetLook);

    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);

    auto addPresetButton = [this] (RetroCircuitSimpleButton& button, juce::Image image, std::function<void()> handler)
    {
        button.image = std::move (image);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.onClick = std::move (handler);
        addAndMakeVisible (button);
    };

    addPresetButton (saveButton, embeddedImage (BinaryData::Save_60x60_png, BinaryData::Save_60x60_pngSize),
                     [this] { presetBox.saveCurrentPreset(); });
    addPresetButton (deleteButton, embeddedImage (BinaryData::Delete_60x60_png, BinaryData::Delete_60x60_pngSize),
                     [this] { presetBox.deleteSelectedPreset(); });
    addPresetButton (previousPresetButton, embeddedImage (BinaryData::LeftPreset_60x60_png, BinaryData::LeftPreset_60x60_pngSize),
                     [this] { presetBox.selectPreviousPreset(); });
    addPresetButton (nextPresetButton, embeddedImage (BinaryData::RightPreset_60x60_png, BinaryData::RightPreset_60x60_pngSize),
                     [this] { presetBox.selectNextPreset(); });

    // Every switch starts on, so the attachments below run the handler of each switch
    // whose parameter is off: opening the editor with such a switch starts a model switch.
    auto addSwitch = [this] (Retrotogglebutton& button, juce::Image image)
    {
        button.image = std::move (image);
        // Sets the starting state without a notification, so this line itself runs no handler.
        button.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (button);
        // Runs on a click and also when an attachment flips the switch after a parameter change,
        // such as host automation. The store replaces the old count, so two quick changes leave
        // 12, not 24.
        button.onClick = [this] { processorRef.switchCountdown.store (12); };
    };

    addSwitch (hfSwitch, embeddedImage (BinaryData::Light_OffOn_png, BinaryData::Light_OffOn_pngSize));
    addSwitch (lfSwitch, embeddedImage (BinaryData::Light_OffOn_png, BinaryData::Light_OffOn_pngSize));
    addSwitch (autoGainSwitch, embeddedImage (BinaryData::autoG_png, BinaryData::autoG_pngSize));
    addSwitch (ultraSwitch, embeddedImage (BinaryData::ultrX_png, BinaryData::ultrX_pngSize));
    addSwitch (hammerModeSwitch, embeddedImage (BinaryData::HmodeOnOff_png, BinaryData::HmodeOnOff_pngSize));
    addSwitch (powerSwitch, embeddedImage (BinaryData::PowerOffOn_png, BinaryData::PowerOffOn_pngSize));
    addSwitch (eqPrePostSwitch, embeddedImage (BinaryData::prepostB_png, BinaryData::prepostB_pngSize));

    // The IDs must match the processor's parameters letter for letter; a control whose ID is not
    // found stays unconnected. Each attachment refers to its control, so it has to be destroyed
    // before that control.
    auto& state = p.getValueTreeState();
    autoGainAttachment = std::make_unique<ButtonAttachment> (state, "AGButton", autoGainSwitch);
    lfSwitchAttachment = std::make_unique<ButtonAttachment> (state, "LFButton", lfSwitch);
    hfSwitchAttachment = std::make_unique<ButtonAttachment> (state, "HFButton", hfSwitch);
    powerAttachment = std::make_unique<ButtonAttachment> (state, "powerButton", powerSwitch);
    ultraAttachment = std::make_unique<ButtonAttachment> (state, "ultraButton", ultraSwitch);
    eqPrePostAttachment = std::make_unique<ButtonAttachment> (state, "PREPOSTButton", eqPrePostSwitch);
    hammerModeAttachment = std::make_unique<ButtonAttachment> (state, "HModeButton", hammerModeSwitch);

    lowShelfGainAttachment = std::make_unique<SliderAttachment> (state, "LFKnob", *lowShelfGainSlider);
    highShelfGainAttachment = std::make_unique<SliderAttachment> (state, "HFKnob", *highShelfGainSlider);
    lowShelfFreqAttachment = std::make_unique<SliderAttachment> (state, "LFFreqKnob", *lowShelfFreqSlider);
    highShelfFreqAttachment = std::make_unique<SliderAttachment> (state, "HFFreqKnob", *highShelfFreqSlider);
    driveAttachment = std::make_unique<SliderAttachment> (state, "driveKnob", *driveSlider);
    decayAttachment = std::make_unique<SliderAttachment> (state, "DecayKnob", *decaySlider);
    outputAttachment = std::make_unique<SliderAttachment> (state, "outPKnob", *outputSlider);
    ratioAttachment = std::make_unique<SliderAttachment> (state, "RatioKnob", *ratioSlider);
    inputTrimAttachment = std::make_unique<SliderAttachment> (state, "intrimKnob", *inputTrimSlider);
    outputTrimAttachment = std::make_unique<SliderAttachment> (state, "outtrimKnob", *outputTrimSlider);
    dryMixAttachment = std::make_unique<SliderAttachment> (state, "drymixKnob", *dryMixSlider);
    lowPassAttachment = std::make_unique<SliderAttachment> (state, "lpKnob", *lowPassSlider);
    highPassAttachment = std::make_unique<SliderAttachment> (state, "hpKnob", *highPassSlider);

    // Must come before the first getCommonSettings(), which opens the files with these options.
    appProperties.setStorageParameters (settingsOptions());

    // resized() takes its scale from the width alone, so the fixed shape is what keeps the layout
    // fitting the height as well.
    auto* constrainer = getConstrainer();
    constrainer->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    constrainer->setSizeLimits (minimumWidth, minimumHeight, designWidth, designHeight);

    // Opening the settings writes the shared file once, to learn whether it can be.
    const double ratio = storedSizeRatio (appProperties.getCommonSettings (true));

    setResizable (true, true);

    // Truncated: a window closed 600 wide reopens 599 wide, as the ratio is stored in
    // single precision.
    setSize (static_cast<int> (designWidth * ratio), static_cast<int> (designHeight * ratio));
}

GuipluginAudioProcessorEditor::~GuipluginAudioProcessorEditor()
{
    // An open preset menu draws with the preset look, which goes before the box does.
    presetBox.hidePopup();
    presetBox.setLookAndFeel (nullptr);

    // A control does not own its look. Each knob given one in the constructor must be listed here,
    // or it would still refer to the look when that is destroyed.
    juce::Slider* const knobs[] = { driveSlider.get(), outputSlider.get(), decaySlider.get(), ratioSlider.get(),
                                    lowShelfGainSlider.get(), highShelfGainSlider.get(), lowShelfFreqSlider.get(),
                                    highShelfFreqSlider.get(), inputTrimSlider.get(), outputTrimSlider.get(),
                                    dryMixSlider.get(), lowPassSlider.get(), highPassSlider.get() };

    for (auto* knob : knobs)
        knob->setLookAndFeel (nullptr);

    tooltipWindow.setLookAndFeel (nullptr);

    // Called while the attachments and controls still exist, since members are destroyed only
    // after this body.
    processorRef.editorClosing();
}

void GuipluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Opaque, so the background comes out at full opacity.
    g.setColour (juce::Colours::darkgrey);
    // The final false draws the picture's own colours instead of using it as a mask for the
    // current colour.
    g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0, designWidth, designHeight, false);
}

void GuipluginAudioProcessorEditor::resized()
{
    const float scale = static_cast<float> (getWidth()) / static_cast<float> (designWidth);

    // The same lookup as in the constructor, so the ratio is written where it was read: the shared
    // file, or the user's own if the shared one cannot be written. The file is saved after a
    // delay, not at every step of a drag.
    if (auto* settings = appProperties.getCommonSettings (true))
        settings->setValue (sizeRatioKey, static_cast<double> (scale));

    const auto transform = juce::AffineTransform::scale (scale);

    // Each entry is x, y, width and height in design pixels. A control left out would keep an
    // empty size and stay invisible.
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { driveSlider.get(),         { 401, 1000, 237, 232 } },
        { outputSlider.get(),        { 831, 999, 237, 232 } },
        { decaySlider.get(),         { 400, 1333, 232, 221 } },
        { ratioSlider.get(),         { 841, 1337, 229, 229 } },
        { lowShelfGainSlider.get(),  { 1326, 1438, 202, 213 } },
        { highShelfGainSlider.get(), { 1326, 753, 202, 213 } },
        { lowShelfFreqSlider.get(),  { 1308, 1108, 226, 245 } },
        { highShelfFreqSlider.get(), { 1308, 427, 226, 245 } },
        { inputTrimSlider.get(),     { 1293, 21, 75, 75 } },
        { outputTrimSlider.get(),    { 1373, 21, 75, 75 } },
        { dryMixSlider.get(),        { 1454, 21, 75, 75 } },
        { lowPassSlider.get(),       { 1185, 21, 75, 75 } },
        { highPassSlider.get(),      { 1099, 21, 75, 75 } },
        { &eqPrePostSwitch,          { 1355, 1731, 168, 73 } },
        { &autoGainSwitch,           { 706, 959, 100, 87 } },
        { &hammerModeSwitch,         { 73, 682, 179, 146 } },
        { &hfSwitch,                 { 1468, 316, 100, 87 } },
        { &lfSwitch,                 { 1468, 997, 100, 87 } },
        { &presetBox,                { 399, -4, 400, 120 } },
        { &saveButton,               { 960, 25, 66, 133 } },
        { &deleteButton,             { 1016, 25, 66, 133 } },
        { &previousPresetButton,     { 838, 27, 60, 120 } },
        { &nextPresetButton,         { 876, 27, 60, 120 } },
        { &powerSwitch,              { 50, 173, 226, 234 } },
        { &ultraSwitch,              { 1268, 200, 100, 87 } },
        { &leftMeter,                { 107, 800, 46, 980 } },
        { &rightMeter,               { 181, 800, 46, 980 } },
        { &gainReductionNeedle,      { 427, 263, 649, 324 } },
    };

    // Where entries overlap, the child added later lies in front: the delete button starts at
    // 1016, while the save button reaches to 1026.
    for (const auto& [child, bounds] : layout)
    {
        // The bounds are the same on every call; only the transform changes. It scales about the
        // editor's top-left corner, so position and size shrink together: at 510 wide the scale is
        // about 0.3, and the drive knob's x of 401 lands near 120.
        child->setBounds (bounds);
        child->setTransform (transform);
    }
}
