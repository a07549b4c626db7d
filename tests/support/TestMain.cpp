// The main of every test executable.
//
// - HOME and the XDG folders point at a fresh temporary folder, so nothing a test does
//   (presets in Documents, settings files) reaches the real home. It is removed at exit.
//   The editor's shared settings file goes there too (VESMOR_SETTINGS_FOLDER).
// - JUCE is initialised for GUI use, as components and looks need.
// - JUCE assertions (logged in checked builds) fail the running test; one that fires
//   after the tests, such as the leak detector's at exit, fails the process.
// - Xlib's default error handler would end the process on harmless errors when a test
//   opens windows under Xvfb; a quiet handler replaces it.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace
{
std::string temporaryHome;

class FailingLogger final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        const bool isFault = message.contains ("JUCE Assertion failure") || message.contains ("Leaked objects");
        std::cerr << message << std::endl;
        if (! isFault)
            return;

        if (testsRunning)
        {
            ADD_FAILURE() << message;
        }
        else
        {
            std::cerr << "JUCE reported a fault outside the tests (a leak at exit?)" << std::endl;
            removeHome();
            std::_Exit (1);
        }
    }

    static void removeHome()
    {
        if (! temporaryHome.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (temporaryHome, ignored);
            temporaryHome.clear();
        }
    }

    bool testsRunning = false;
};

int quietXErrorHandler (Display*, XErrorEvent*) { return 0; }

void makeTemporaryHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesmor-test-home-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::cerr << "cannot create a temporary home folder" << std::endl;
        std::exit (2);
    }

    temporaryHome = pattern;
    setenv ("HOME", temporaryHome.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (temporaryHome + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (temporaryHome + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (temporaryHome + "/.cache").c_str(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");

    // The editor's window-size setting would otherwise go to the file shared by all users
    // (/var/.Vesmor when run as root); this keeps it in the temporary home for every test
    // that opens an editor, and for the programs they start.
    setenv ("VESMOR_SETTINGS_FOLDER", (temporaryHome + "/.vesmor-settings").c_str(), 1);
}
} // namespace

int main (int argc, char** argv)
{
    makeTemporaryHome();
    XSetErrorHandler (quietXErrorHandler);
    ::testing::InitGoogleTest (&argc, argv);

    // Never destroyed: the leak detector reports through it during static destruction.
    auto* logger = new FailingLogger();
    juce::Logger::setCurrentLogger (logger);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        logger->testsRunning = true;
        result = RUN_ALL_TESTS();
        logger->testsRunning = false;
    }

    if (result == 0)
        std::atexit (FailingLogger::removeHome);
    else
        FailingLogger::removeHome();

    return result;
}
