// polyvet-bench-peak: runs a command and writes its wall time and the peak
// resident memory of that process alone, as the kernel counts it when the
// process ends. The measurement starts this small process's child, so
// nothing of the caller (a Python interpreter, say) counts.
//
//   polyvet-bench-peak RESULT COMMAND [ARGUMENT...]
//
// RESULT gets one line: wall seconds, peak bytes, exit status. The exit
// status is the command's (128 plus the signal when one ended it).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: polyvet-bench-peak RESULT COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("polyvet-bench-peak: fork");
        return 2;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::fprintf(stderr, "polyvet-bench-peak: %s: %s\n", argv[2], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            std::perror("polyvet-bench-peak: wait4");
            return 2;
        }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror("polyvet-bench-peak: result");
        return 2;
    }
    std::fprintf(out, "%.9f %lld %d\n", wall, static_cast<long long>(usage.ru_maxrss) * 1024, code);
    std::fclose(out);
    return code;
}
