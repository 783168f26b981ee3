#pragma once

// Runs the polyvet-check executable (POLYVET_CHECK_EXE) as a script would:
// stdin from /dev/null or a file, standard output and error read as they
// come.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct TCliRun {
    int Status = -1; // exit status; -1 when killed or not started
    int Signal = 0;  // the signal that ended it, if one did
    bool Hung = false;
    std::string Out;
    std::string Err;
};

// How a run differs from the plain one: another build of the program,
// more environment, and standard output not read but sent elsewhere.
struct TCliSetting {
    std::string Program = POLYVET_CHECK_EXE;
    std::vector<std::string> Environment; // NAME=value, added to ours
    enum
    {
        soRead,
        soFull,
        soClosed
    } Output = soRead;
    std::string Input = "/dev/null"; // the file standard input reads
};

// Runs polyvet-check with stdin from the setting's file (/dev/null unless
// told), reading its output as it comes. A run that has not ended after several minutes is killed: a hang
// fails the case instead of the whole suite.
inline TCliRun runCli(const std::vector<std::string>& args, const TCliSetting& setting = {})
{
    std::vector<std::string> argv{setting.Program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    int out[2];
    int err[2];
    TCliRun run;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, setting.Input.c_str(), O_RDONLY, 0);
    if (setting.Output == TCliSetting::soRead)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else if (setting.Output == TCliSetting::soFull)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> environment = setting.Environment;
    std::vector<char*> environmentPointers;
    for (auto& variable : environment)
        environmentPointers.push_back(variable.data());
    for (char** variable = environ; *variable; ++variable)
        environmentPointers.push_back(*variable);
    environmentPointers.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.Out, &run.Err};
    int open = 2;
    std::vector<char> buffer(1 << 20);
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.Hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!run.Hung && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    if (!run.Hung && WIFSIGNALED(status))
        run.Signal = WTERMSIG(status);
    return run;
}

// Runs another copy of polyvet-check (one installed elsewhere, say).
inline TCliRun runCli(const std::vector<std::string>& args, const std::string& program)
{
    TCliSetting setting;
    setting.Program = program;
    return runCli(args, setting);
}
