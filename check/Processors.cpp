// The one place that asks the system how many processors the process may
// use (its affinity mask, sched_getaffinity, and its cgroup v2 CPU quota),
// and where a thread runs.

#include "Processors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// A small file of /proc or /sys, whole; nullopt when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0 || text.size() > (std::size_t(1) << 20)) {
            ::close(fd);
            if (got < 0)
                return std::nullopt;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The calling thread's affinity mask, in a set of its own size.
class TAffinity
{
public:
    TAffinity() noexcept
    {
        for (int cpus = 1024; cpus <= (1 << 16); cpus *= 4) {
            FSet = CPU_ALLOC(cpus);
            if (!FSet)
                return;
            FCpus = cpus;
            FSize = CPU_ALLOC_SIZE(cpus);
            CPU_ZERO_S(FSize, FSet);
            if (sched_getaffinity(0, FSize, FSet) == 0) {
                FGot = true;
                return;
            }
            CPU_FREE(FSet);
            FSet = nullptr;
            if (errno != EINVAL)
                return; // EINVAL: the mask is larger than the set
        }
    }
    ~TAffinity()
    {
        if (FSet)
            CPU_FREE(FSet);
    }
    TAffinity(const TAffinity&) = delete;
    TAffinity& operator=(const TAffinity&) = delete;

    bool Got() const noexcept { return FGot; }
    unsigned Count() const noexcept { return FGot ? static_cast<unsigned>(CPU_COUNT_S(FSize, FSet)) : 0; }
    bool Has(int cpu) const noexcept { return FGot && cpu >= 0 && cpu < FCpus && CPU_ISSET_S(cpu, FSize, FSet); }
    int Cpus() const noexcept { return FCpus; }
    // Puts the mask in force for the calling thread again.
    bool Restore() const noexcept { return FGot && sched_setaffinity(0, FSize, FSet) == 0; }

    // The calling thread's mask becomes the one processor cpu.
    bool MoveTo(int cpu) const noexcept
    {
        cpu_set_t* one = CPU_ALLOC(FCpus);
        if (!one)
            return false;
        CPU_ZERO_S(FSize, one);
        CPU_SET_S(cpu, FSize, one);
        const bool moved = sched_setaffinity(0, FSize, one) == 0;
        CPU_FREE(one);
        return moved;
    }

private:
    cpu_set_t* FSet = nullptr;
    int FCpus = 0;
    std::size_t FSize = 0;
    bool FGot = false;
};

// The CPUs of the calling thread's affinity mask; 0 when it cannot be had.
unsigned affinityProcessors() noexcept
{
    const TAffinity mask;
    return mask.Count();
}

std::optional<unsigned> processQuota() noexcept
{
    try {
        const auto cgroup = readSmallFile("/proc/self/cgroup");
        const auto path = cgroup ? UnifiedCgroup(*cgroup) : std::nullopt;
        if (!path)
            return std::nullopt;
        const auto mountInfo = readSmallFile("/proc/self/mountinfo");
        const auto mount = mountInfo ? Cgroup2Mount(*mountInfo) : std::nullopt;
        if (!mount)
            return std::nullopt;
        return CgroupQuota(*mount, *path, readSmallFile);
    } catch (...) {
        return std::nullopt; // no memory to read them: no quota known
    }
}

} // namespace

std::optional<unsigned> QuotaProcessors(std::string_view cpuMax)
{
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
        cpuMax.remove_suffix(1);
    const auto blank = cpuMax.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const auto quota = number(cpuMax.substr(0, blank));
    const auto period = number(cpuMax.substr(blank + 1));
    if (!quota || !period || *period == 0)
        return std::nullopt;
    return static_cast<unsigned>(std::clamp<std::uint64_t>((*quota + *period - 1) / *period, 1, 1u << 16));
}

std::optional<std::string> UnifiedCgroup(std::string_view procCgroup)
{
    while (!procCgroup.empty()) {
        const auto end = procCgroup.find('\n');
        const std::string_view line = procCgroup.substr(0, end);
        if (line.starts_with("0::"))
            return std::string(line.substr(3));
        if (end == std::string_view::npos)
            break;
        procCgroup.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// A mountinfo line: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS... - TYPE
// SOURCE SUPEROPTIONS.
std::optional<std::string> Cgroup2Mount(std::string_view mountInfo)
{
    while (!mountInfo.empty()) {
        const auto end = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, end);
        if (const auto dash = line.find(" - cgroup2 "); dash != std::string_view::npos) {
            std::vector<std::string_view> fields;
            std::string_view rest = line.substr(0, dash);
            while (!rest.empty()) {
                const auto blank = rest.find(' ');
                fields.push_back(rest.substr(0, blank));
                if (blank == std::string_view::npos)
                    break;
                rest.remove_prefix(blank + 1);
            }
            if (fields.size() >= 5 && fields[3] == "/")
                return std::string(fields[4]);
        }
        if (end == std::string_view::npos)
            break;
        mountInfo.remove_prefix(end + 1);
    }
    return std::nullopt;
}

unsigned UsableProcessors() noexcept
{
    static const std::optional<unsigned> quota = processQuota();
    unsigned cpus = affinityProcessors();
    if (cpus == 0)
        cpus = std::thread::hardware_concurrency();
    if (quota)
        cpus = std::min(cpus, *quota);
    return std::max(1u, cpus);
}

int CurrentProcessor() noexcept
{
    return sched_getcpu();
}

int StartAwayFrom(int creator, unsigned nth) noexcept
{
    const TAffinity mask;
    if (!mask.Got() || creator < 0)
        return -1;
    const unsigned others = mask.Count() - (mask.Has(creator) ? 1 : 0);
    if (others == 0)
        return -1;
    unsigned wanted = nth % others;
    int chosen = -1;
    for (int step = 1; step <= mask.Cpus() && chosen < 0; ++step) {
        const int cpu = (creator + step) % mask.Cpus();
        if (cpu != creator && mask.Has(cpu) && wanted-- == 0)
            chosen = cpu;
    }
    if (chosen < 0 || !mask.MoveTo(chosen))
        return -1;
    if (!mask.Restore())
        return -1; // the mask of one processor stays: the thread works there
    return chosen;
}
