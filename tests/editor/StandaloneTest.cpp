// The Standalone application under the test's X display: it opens its window with the
// editor in it, and quits cleanly (exit code 0, no JUCE assertion, no leak) when the
// window is asked to close, as a window manager's close button does.

#include "EditorTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The process id a window was made by (JUCE sets _NET_WM_PID), or 0.
long windowProcess (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = 0;

    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &items, &remaining, &data) == Success && data != nullptr)
    {
        if (items == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);

        XFree (data);
    }

    return pid;
}

// The viewable top-level window that process `pid` titled `title`, or 0.
Window findWindow (Display* display, pid_t pid, const char* title)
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

        if (windowProcess (display, children[i]) == pid
            && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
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
// The application as a child process with its output in a file; ended by its id if a
// check fails before it has quit.
class App
{
public:
    App (const char* path, const juce::File& log)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        char* arguments[] = { const_cast<char*> (path), nullptr };
        if (posix_spawn (&pid, path, &actions, nullptr, arguments, environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~App()
    {
        if (running())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    pid_t id() const { return pid; }

    bool running()
    {
        if (pid == 0 || exited)
            return false;

        if (waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return ! exited;
    }

    // True when the application ended within the time.
    bool waitForExit (int milliseconds)
    {
        for (int waited = 0; running() && waited < milliseconds; waited += 50)
            juce::Thread::sleep (50);

        return exited;
    }

    int exitCode() const { return exited && WIFEXITED (status) ? WEXITSTATUS (status) : -1; }

private:
    pid_t pid = 0;
    int status = 0;
    bool exited = false;
};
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

    std::unique_ptr<App> app;
    {
        const editor_testing::ScopedSettingsFolder settings (settingsFolder);
        app = std::make_unique<App> (VESMOR_STANDALONE_APP, log);
    }
    ASSERT_NE (app->id(), 0) << "cannot start " << VESMOR_STANDALONE_APP;

    Window window = 0;
    for (int attempt = 0; attempt < 300 && window == 0 && app->running(); ++attempt)
    {
        juce::Thread::sleep (100);
        window = findWindow (display.get(), app->id(), "Vesmor");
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
    ASSERT_TRUE (app->waitForExit (20000)) << "the application did not quit; output:\n" << log.loadFileAsString();
    EXPECT_EQ (app->exitCode(), 0);

    const auto output = log.loadFileAsString();
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects")) << output;

    // The editor kept its size in the settings folder it was given.
    EXPECT_TRUE (settingsFolder.getChildFile ("Vesmor.settings").existsAsFile());
}
