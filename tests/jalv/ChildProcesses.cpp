/*
 * Starts a program with posix_spawnp and follows it by process id until it has ended. The
 * constructor sets up the child's arguments, environment and standard streams. isRunning,
 * waitForExit and terminate all go through reap, which collects the exit status and resets pid to
 * -1. From then on they find nothing left to wait for, and no signal goes to an old id.
 */
#include "ChildProcesses.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

StartedProcess::StartedProcess (const juce::StringArray& arguments, const juce::StringPairArray& environment,
                                const juce::File& log, bool keepStdinOpen)
{
    std::vector<std::string> argumentStrings, environmentStrings;
    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    // Inherited variables that the caller overrides are left out, so the child never gets two
    // entries for one name.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const juce::String text (*entry);
        if (! environment.containsKey (text.upToFirstOccurrenceOf ("=", false, false)))
            environmentStrings.emplace_back (*entry);
    }
    for (const auto& name : environment.getAllKeys())
        environmentStrings.push_back ((name + "=" + environment[name]).toStdString());

    // These pointers lead into the strings above, so neither string vector may change before the
    // spawn. Both lists must end with a null pointer.
    std::vector<char*> argv, envp;
    for (auto& s : argumentStrings)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    for (auto& s : environmentStrings)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);

    int pipeEnds[2] = { -1, -1 };
    if (keepStdinOpen)
    {
        if (pipe (pipeEnds) != 0)
            throw std::runtime_error ("pipe failed");
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        // The child must not keep its own copy of the write end, or it would never see end of file
        // on its standard input.
        posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }

    const auto logPath = log.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Runs after the open above, since actions are carried out in the order added. Both streams
    // then share one file offset and don't overwrite each other.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (keepStdinOpen)
    {
        close (pipeEnds[0]);
        stdinPipe = pipeEnds[1];
    }

    if (result != 0)
    {
        pid = -1;
        throw std::runtime_error ("cannot start " + argumentStrings.front() + ": " + std::to_string (result));
    }
}

StartedProcess::~StartedProcess()
{
    terminate();
}

bool StartedProcess::reap (bool block)
{
    if (pid <= 0)
        return true;

    int status = 0;
    // With WNOHANG a program still running gives 0, which falls through to false. One killed by
    // SIGKILL (9) is recorded as 128 + 9 = 137.
    const pid_t done = waitpid (pid, &status, block ? 0 : WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD))
    {
        // Without a status (someone else reaped it) the exit is unknown: -1.
        exitStatus = done != pid ? -1
                                 : (WIFEXITED (status) ? WEXITSTATUS (status) : 128 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0));
        pid = -1;
        if (stdinPipe >= 0)
        {
            close (stdinPipe);
            stdinPipe = -1;
        }
        return true;
    }
    return false;
}

bool StartedProcess::isRunning()
{
    return ! reap (false);
}

bool StartedProcess::waitForExit (int milliseconds)
{
    return waitUntil ([this] { return ! isRunning(); }, milliseconds);
}

void StartedProcess::terminate (int graceMilliseconds)
{
    if (! isRunning())
        return;

    kill (pid, SIGTERM);
    if (! waitForExit (graceMilliseconds))
    {
        kill (pid, SIGKILL);
        // Blocks until the killed program is collected, so no zombie stays behind.
        reap (true);
    }
}

bool waitUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    // The condition is tested before the clock, so it's tried at least once even with a timeout of
    // 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}
