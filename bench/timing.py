"""For the benchmark runners: wall times of whole commands (one run, and
several commands taken in turn in every round so that a change in the
machine's load falls on all of them alike), one run's wall and CPU time and
peak memory on given cores, the generator's pair of a size, and a runner's
own section of docs/BENCHMARKS.md written in place."""
import os
import statistics
import subprocess
import time


def run_usage(command, full_env):
    """Wall time in seconds and the kernel's resource usage (os.wait4) of
    one run of command, in the environment given whole. Exit statuses 0
    and 1 are the checker's; any other raises."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=full_env)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise RuntimeError(f"{' '.join(map(str, command))} failed")
    return wall, usage


def with_environment(env=None):
    """The runner's environment, env added to it (a value "" clears one)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    return full_env


def run_once(command, env=None):
    """Wall time in seconds of one run; env adds to (or, with "", clears)
    the runner's environment. Exit statuses 0 and 1 are the checker's."""
    return run_usage(command, with_environment(env))[0]


def rotate(configurations, rounds):
    """Median wall time of each named (command, env), after one warm-up run
    of each (page cache, dynamic loader), all taken in turn in every round."""
    times = {name: [] for name in configurations}
    for command, env in configurations.values():
        run_once(command, env)
    for _ in range(rounds):
        for name, (command, env) in configurations.items():
            times[name].append(run_once(command, env))
    return {name: statistics.median(values) for name, values in times.items()}


def write_section(page, begin, end, text):
    """Puts text (which starts with begin and ends with end and a line feed)
    in place of the page's section between those markers, or at its end."""
    doc = page.read_text(encoding="utf-8")
    if begin in doc and end in doc:
        doc = doc[:doc.index(begin)] + text + doc[doc.index(end) + len(end) + 1:]
    else:
        doc = doc.rstrip("\n") + "\n\n" + text
    page.write_text(doc, encoding="utf-8")


def run_measured(command, cores):
    """Wall and CPU seconds and peak MiB of one run on the cores given (as
    taskset -c takes them), under LANG=de_DE.UTF-8; exit status 0 or 1."""
    env = dict(os.environ, LANG="de_DE.UTF-8")
    env.pop("LC_ALL", None)
    wall, usage = run_usage(["taskset", "-c", cores] + command, env)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def generate(build, work, entries):
    """The generator's pair of this many entries in work, written once."""
    original = work / f"original-{entries}.po"
    translated = work / f"translated-{entries}.po"
    if not (original.exists() and translated.exists()):
        subprocess.run([build / "bench/polyvet-bench-gen", str(entries), original, translated], check=True)
    return original, translated
