// The Standalone application under the test's X display: it opens its window with the
// editor in it, and quits cleanly (exit code 0, no JUCE assertion, no leak) when the
// window is asked to close, as a window manager's close button does.

#include "EditorTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <set>

namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// XDestroyImage is a macro, so it cannot serve as a deleter itself.
struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

// The viewable top-level window whose title is `title`, or 0.
Window findWindow (Display* display, const char* title)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // JUCE names its windows in UTF-8, which XFetchName does not return.
        XTextProperty name {};
        XWindowAttributes attributes;

        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            const juce::String windowTitle (reinterpret_cast<const char*> (name.value), static_cast<size_t> (name.nitems));

            if (windowTitle == title && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];

            XFree (name.value);
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

// The window's pixels, read back from the X server.
juce::Image grabWindow (Display* display, Window window, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    std::unique_ptr<XImage, ImageDestroyer> pixels (XGetImage (display, window, 0, 0, static_cast<unsigned int> (width),
                                                               static_cast<unsigned int> (height), AllPlanes, ZPixmap));
    if (pixels == nullptr)
        return {};

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto value = XGetPixel (pixels.get(), x, y);
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> ((value >> 16) & 0xff),
                                                  static_cast<juce::uint8> ((value >> 8) & 0xff),
                                                  static_cast<juce::uint8> (value & 0xff)));
        }
    }

    return image;
}

struct CloseAtoms
{
    Atom protocols, deleteWindow;
};

// JUCE looks these atoms up only if they already exist when it starts, as they do on a
// desktop with a window manager; a bare X server has them only once someone makes them.
CloseAtoms makeCloseAtoms (Display* display)
{
    return { XInternAtom (display, "WM_PROTOCOLS", False), XInternAtom (display, "WM_DELETE_WINDOW", False) };
}

void askToClose (Display* display, Window window, CloseAtoms atoms)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (atoms.deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}
} // namespace

TEST (Standalone, OpensWithTheEditorAndQuitsCleanlyWhenItsWindowCloses)
{
    DisplayPtr display (XOpenDisplay (nullptr));
    ASSERT_NE (display, nullptr) << "this test needs an X display: run it under xvfb-run";
    const auto closeAtoms = makeCloseAtoms (display.get());

    // The application inherits the test's private HOME; its editor's settings go there too.
    const auto home = testing_support::testHome();
    const auto settingsFolder = home.getChildFile ("standalone-editor-settings");
    const auto log = home.getChildFile ("standalone.log");

    juce::ChildProcess app;
    {
        const editor_testing::ScopedSettingsFolder settings (settingsFolder);
        ASSERT_TRUE (app.start (juce::StringArray { "/bin/sh", "-c", "exec \"$0\" >\"$1\" 2>&1",
                                                    VESMOR_STANDALONE_APP, log.getFullPathName() }, 0));
    }

    Window window = 0;
    for (int attempt = 0; attempt < 300 && window == 0 && app.isRunning(); ++attempt)
    {
        juce::Thread::sleep (100);
        window = findWindow (display.get(), "Vesmor");
    }

    ASSERT_NE (window, 0u) << "no window appeared; output:\n" << log.loadFileAsString();

    // Let the editor paint, then check that the window shows more than a plain fill.
    juce::Thread::sleep (1500);
    XWindowAttributes attributes;
    ASSERT_NE (XGetWindowAttributes (display.get(), window, &attributes), 0);
    EXPECT_GE (attributes.width, 510);
    EXPECT_GE (attributes.height, 566);

    const auto screenshot = grabWindow (display.get(), window, attributes.width, attributes.height);
    ASSERT_TRUE (screenshot.isValid());
    std::set<juce::uint32> colours;
    for (int y = 0; y < screenshot.getHeight(); y += 7)
        for (int x = 0; x < screenshot.getWidth(); x += 7)
            colours.insert (screenshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 500u);

    juce::FileOutputStream png (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile ("standalone-window.png"));
    if (png.openedOk())
    {
        png.setPosition (0);
        png.truncate();
        juce::PNGImageFormat().writeImageToStream (screenshot, png);
    }

    askToClose (display.get(), window, closeAtoms);
    const bool quit = app.waitForProcessToFinish (20000);
    if (! quit)
        app.kill();
    ASSERT_TRUE (quit) << "the application did not quit; output:\n" << log.loadFileAsString();
    EXPECT_EQ (app.getExitCode(), 0u);

    const auto output = log.loadFileAsString();
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects")) << output;

    // The editor kept its size in the settings folder it was given.
    EXPECT_TRUE (settingsFolder.getChildFile ("Vesmor.settings").existsAsFile());
}
