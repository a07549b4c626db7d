#pragma once

// Programs a test starts and ends itself: each is started with its own environment and
// log file and ended by its own process id, never by name.

#include <juce_core/juce_core.h>

#include <sys/types.h>

class StartedProcess
{
public:
    // Starts `arguments` (the program first, found on PATH) with `environment` added to
    // this process's own. Output and errors go to `log`. With keepStdinOpen the program
    // reads from a pipe that stays open until it ends; otherwise from /dev/null.
    StartedProcess (const juce::StringArray& arguments, const juce::StringPairArray& environment,
                    const juce::File& log, bool keepStdinOpen = false);
    ~StartedProcess();

    StartedProcess (const StartedProcess&) = delete;
    StartedProcess& operator= (const StartedProcess&) = delete;

    bool isRunning();

    // Waits for the program to end by itself; false when it still runs after the timeout.
    bool waitForExit (int milliseconds);
    int getExitStatus() const noexcept { return exitStatus; }

    // SIGTERM, then SIGKILL when it has not ended after `graceMilliseconds`.
    void terminate (int graceMilliseconds = 5000);

private:
    bool reap (bool block);

    pid_t pid = -1;
    int stdinPipe = -1;
    int exitStatus = -1;
};

// Polls `condition` every 50 ms until it holds or the time is up.
bool waitUntil (const std::function<bool()>& condition, int milliseconds);
