#pragma once

#include <optional>
#include <string>
#include <string_view>

// How many processors the process may keep busy at once: the CPUs of the
// calling thread's affinity mask, or fewer when a cgroup v2 CPU quota (the
// cpu.max of the process's cgroup or of one above it) allows less; at
// least 1. The affinity is asked each time; the quota once per process.
unsigned UsableProcessors() noexcept;

// The processor the calling thread runs on; -1 when it cannot be had.
int CurrentProcessor() noexcept;

// Moves the calling thread, just started by a thread on processor
// creator, to the nth processor of its affinity mask after creator (the
// creator's left out, counting round), and gives it back its whole mask:
// the thread stays where it was moved until the kernel moves it, as any
// other. Linux starts a thread on its creator's processor, and while the
// creator goes on working, two busy threads can share that processor for
// longer than a whole check takes. The processor moved to; -1 when the
// mask holds no other processor or either change of the mask failed.
int StartAwayFrom(int creator, unsigned nth) noexcept;

// The processors a cpu.max text allows, rounded up: "150000 100000" gives
// 2; nullopt for no limit ("max 100000") and for a text it cannot read.
std::optional<unsigned> QuotaProcessors(std::string_view cpuMax);

// The process's cgroup v2 path in a /proc/self/cgroup text (the line
// "0::PATH"); nullopt when there is none.
std::optional<std::string> UnifiedCgroup(std::string_view procCgroup);

// Where the cgroup2 file system is mounted, from a /proc/self/mountinfo
// text; nullopt when it is not.
std::optional<std::string> Cgroup2Mount(std::string_view mountInfo);

// The smallest quota of the cgroup at path under the mount and of the
// cgroups above it; nullopt when none of them has one. readFile gives a
// file's text, or nullopt.
template <typename TRead>
std::optional<unsigned> CgroupQuota(const std::string& mount, std::string path, TRead readFile)
{
    std::optional<unsigned> least;
    for (;;) {
        if (const auto text = readFile(mount + path + (path.ends_with('/') ? "" : "/") + "cpu.max"))
            if (const auto quota = QuotaProcessors(*text); quota && (!least || *quota < *least))
                least = quota;
        if (path.empty() || path == "/")
            return least;
        const auto slash = path.find_last_of('/');
        path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    }
}
