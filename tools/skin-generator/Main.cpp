// skin-generator: draws every image of the plug-in's face and writes the other
// non-network resources.
//
//   skin-generator <resources folder> [<docs folder>]
//
// Writes the 24 PNG images, "2TRK_96.wav", "01_Digit.mtt" and "Qor_Back.pxd" into the
// resources folder (whose fonts it draws its text with) and, given a docs folder, the
// contact sheet and previews of the editor at its default 30 % size and at full size.

#include "Extras.h"
#include "Panel.h"
#include "Skin.h"
#include "Strips.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: skin-generator <resources folder> [<docs folder>]" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    try
    {
        skin::loadFonts (resources);
        skin::ImageSet images;
        std::vector<skin::Layer> layers;

        for (const auto& name : skin::imageFileNames())
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            if (name == "Qor_Back.png")
            {
                layers = skin::makePanelLayers();
                images[name] = skin::flatten (layers);
            }
            else
            {
                images[name] = skin::makeStrip (name);
            }

            const auto file = resources.getChildFile (name);
            if (! skin::writePng (images[name], file))
                throw std::runtime_error (("cannot write " + name).toStdString());
            std::cout << name << ": " << images[name].getWidth() << " x " << images[name].getHeight() << ", "
                      << file.getSize() << " bytes, "
                      << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms" << std::endl;
        }

        skin::writeDesignDocument (resources.getChildFile ("Qor_Back.pxd"), layers);
        skin::writeRecording (resources.getChildFile ("2TRK_96.wav"));
        skin::writeDigitMetrics (resources.getChildFile ("01_Digit.mtt"), resources.getChildFile ("01 Digit.ttf"));
        std::cout << "Qor_Back.pxd, 2TRK_96.wav, 01_Digit.mtt written" << std::endl;

        if (argc == 3)
        {
            const juce::File docs (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
            docs.createDirectory();
            if (! skin::writePng (skin::contactSheet (images), docs.getChildFile ("contact-sheet.png"))
                || ! skin::writePng (skin::composeEditor (images, 0.3f, false), docs.getChildFile ("editor-30.png"))
                || ! skin::writePng (skin::composeEditor (images, 0.3f, true), docs.getChildFile ("editor-30-busy.png"))
                || ! skin::writePng (skin::composeEditor (images, 1.0f, true), docs.getChildFile ("editor-100-busy.png")))
                throw std::runtime_error ("cannot write the contact sheet");
            std::cout << "contact sheet and preview written to " << docs.getFullPathName() << std::endl;
        }
    }
    catch (const std::exception& e)
    {
        skin::releaseFonts();
        std::cerr << "skin-generator: " << e.what() << std::endl;
        return 1;
    }
    skin::releaseFonts();
    return 0;
}
