// The embedded resource table: names, order, lookups, hashes and the bytes themselves.

#include "ExpectedResources.h"
#include "support/TestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
using expected_resources::nameHash;
using expected_resources::resourceName;

// The byte comparison reads these files at run time, so the source tree must still be in place
// when the test runs.
const juce::File resourceFolder = juce::File (VESMOR_SOURCE_DIR).getChildFile ("resources");

TEST (ResourceTable, ListsEveryResourceInOrderWithItsSourceFile)
{
    const auto& all = expected_resources::all();
    // Both size checks are fatal because the loop below indexes the table's arrays by the expected
    // count; a shorter table would be read past its end.
    ASSERT_EQ (all.size(), 172u);
    ASSERT_EQ ((size_t) BinaryData::namedResourceListSize, all.size())
        << "a missing or extra resource (re-run CMake's configure after adding files)";

    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_STREQ (BinaryData::originalFilenames[i], all[i].c_str()) << "position " << i;
        EXPECT_EQ (BinaryData::namedResourceList[i], resourceName (all[i])) << "position " << i;
    }
}

TEST (ResourceTable, NamesFollowTheNamingRule)
{
    // The cases show that dots and spaces become underscores, hyphens disappear, letter case is
    // kept, and a leading digit gets an underscore in front, since an identifier cannot start with
    // one.
    const std::pair<const char*, const char*> cases[] = {
        { "R1A1_44N.json", "R1A1_44N_json" },
        { "Techovier Black.ttf", "Techovier_Black_ttf" },
        { "CHUBBYCHOO-SEMIBOLD.OTF", "CHUBBYCHOOSEMIBOLD_OTF" },
        { "2TRK_96.wav", "_2TRK_96_wav" },
        { "01 Digit.ttf", "_01_Digit_ttf" },
        { "Vogie-SemiBoldExpanded.ttf", "VogieSemiBoldExpanded_ttf" },
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ (resourceName (file), name);

    // The table's own names agree with the rule for everything it holds.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (BinaryData::namedResourceList[i], resourceName (BinaryData::originalFilenames[i]));
}

// The fixed value pins the hash function itself; distinctness alone would still hold if the
// function changed to another one without collisions.
TEST (ResourceTable, AllNamesHaveDistinctHashes)
{
    // The lookup decides by hash alone, so two of the 172 names sharing one would return the
    // wrong bytes.
    EXPECT_EQ (nameHash ("VU_Needle_png"), 1074533401u);
    // An insert reports false when the value is already there, so the second of two colliding
    // files is the one named in the failure.
    std::set<unsigned int> hashes;
    for (const auto& file : expected_resources::all())
        EXPECT_TRUE (hashes.insert (nameHash (resourceName (file))).second) << file;
}

TEST (ResourceTable, LooksUpEveryResourceByNameWithItsExactBytes)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* name = BinaryData::namedResourceList[i];
        // Starting at -1 exposes a lookup that returns data without setting the size, as the cast
        // below turns it into a huge number.
        int size = -1;
        const char* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;

        const auto onDisk = testing_support::readBlock (resourceFolder.getChildFile (BinaryData::originalFilenames[i]));
        // This has to stop the test on a mismatch, because the comparison after it reads the disk
        // file's length from the embedded data. A source file that cannot be read gives an empty
        // block and shows up here too.
        ASSERT_EQ ((size_t) size, onDisk.getSize()) << name;
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0) << name;
        // One zero byte follows the counted bytes, so text resources are terminated strings.
        EXPECT_EQ (data[size], 0) << name;
    }
}

TEST (ResourceTable, DirectNamesAndLookupsAgree)
{
    int size = 0;
    // Comparing the two pointers checks that the lookup returns the very array behind the direct
    // name, not merely equal bytes.
    EXPECT_EQ (BinaryData::getNamedResource ("knob_png", size), BinaryData::knob_png);
    EXPECT_EQ (size, BinaryData::knob_pngSize);
    // The PNG signature holds a CR LF pair and a non-ASCII byte, so a text conversion of the data
    // would show here.
    EXPECT_EQ (std::memcmp (BinaryData::knob_png, "\x89PNG\r\n\x1a\n", 8), 0);

    EXPECT_EQ (BinaryData::getNamedResource ("VU_Needle_png", size), BinaryData::VU_Needle_png);
    EXPECT_EQ (size, BinaryData::VU_Needle_pngSize);
    EXPECT_EQ (BinaryData::getNamedResource ("_2TRK_96_wav", size), BinaryData::_2TRK_96_wav);
    EXPECT_EQ (size, BinaryData::_2TRK_96_wavSize);
}

TEST (ResourceTable, UnknownNullAndEmptyNamesFindNothing)
{
    // Near misses must fail as well, such as the file name with its dot or a valid name with a
    // trailing space. The cast gives the list a single element type, which a bare nullptr beside
    // string literals would prevent.
    for (const char* name : { (const char*) nullptr, "", "knob.png", "Qor_Back", "qor_back_png", "VU_Needle_png " })
    {
        // A nonzero start proves that a failed lookup clears the size instead of leaving the
        // caller's old value.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceTable, OriginalFilenameLookup)
{
    // The naming rule loses information, since a space and a dot both become underscores and a
    // hyphen vanishes, so the file name cannot be worked out from the resource name.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("_2TRK_96_wav"), "2TRK_96.wav");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Techovier_Black_ttf"), "Techovier Black.ttf");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("CHUBBYCHOOSEMIBOLD_OTF"), "CHUBBYCHOO-SEMIBOLD.OTF");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("VU_Needle_png"), "VU_Needle.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("knob.png"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("KNOB_PNG"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (""), nullptr);
}
} // namespace
