#pragma once

// The 172 resources of the table in their order: 136 network files, then the recording,
// fonts, images and design files.

#include <string>
#include <vector>

namespace expected_resources
{
// Source file names in resources/.
inline std::vector<std::string> all()
{
    std::vector<std::string> list;
    for (const char* family : { "44N", "48N", "96N" })
    {
        list.push_back (std::string ("R1A1_") + family + ".json");
        for (int ratio = 2; ratio <= 5; ++ratio)
            for (int decay = 1; decay <= 6; ++decay)
                list.push_back ("R" + std::to_string (ratio) + "A" + std::to_string (decay) + "_" + family + ".json");
    }

    auto variants = [&] (const std::string& rate, bool withT) {
        for (const char* kind : { "F", "S" })
            for (int ratio = 1; ratio <= 5; ++ratio)
            {
                for (const char* shape : { "C", "L" })
                    list.push_back (std::string (kind) + "_R" + std::to_string (ratio) + "_" + shape + "_" + rate + ".json");
                if (withT && std::string (kind) == "F" && ratio == 1)
                    list.push_back ("T_R2A2_" + rate + ".json");
            }
    };
    variants ("96", true);
    variants ("44", false);
    variants ("48", false);

    for (const char* file : { "2TRK_96.wav", "Techovier Black.ttf", "Techovier Bold.otf", "Techovier Light.ttf",
                              "Techovier Thin.ttf", "Techovier.ttf", "01 Digit.ttf", "01_Digit.mtt",
                              "CHUBBYCHOO-SEMIBOLD.OTF", "Vogie-SemiBoldExpanded.ttf", "autoG.png",
                              "knob_bidirectional.png", "knob_reverse.png", "knob.png", "ThreshKnob.png",
                              "basic_sans_serif_7.ttf", "button_settings_151x72.png", "clip_led.png", "DecayKnob.png",
                              "Delete_60x60.png", "FGainKnob.png", "prepostB.png", "FKnob.png", "HmodeOnOff.png",
                              "LeftPreset_60x60.png", "Light_OffOn.png", "meter_led.png", "OutputKnob.png",
                              "PowerOffOn.png", "Qor_Back.png", "Qor_Back.pxd", "RatioKnob.png", "RightPreset_60x60.png",
                              "Save_60x60.png", "ultrX.png", "VU_Needle.png" })
        list.push_back (file);
    return list;
}

// The resource name of a source file: "." and blanks become "_", hyphens are dropped, and
// a name that would start with a digit gets a leading "_".
inline std::string resourceName (const std::string& file)
{
    std::string name;
    for (char c : file)
    {
        if (c == '.' || c == ' ')
            name += '_';
        else if (c != '-')
            name += c;
    }
    if (! name.empty() && name[0] >= '0' && name[0] <= '9')
        name.insert (0, "_");
    return name;
}

// The lookup's hash: each byte as a signed char, hash = hash * 31 + byte, wrapping.
inline unsigned int nameHash (const std::string& name)
{
    unsigned int hash = 0;
    for (char c : name)
        hash = 31 * hash + (unsigned int) (signed char) c;
    return hash;
}
} // namespace expected_resources
