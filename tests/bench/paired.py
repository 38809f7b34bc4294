#!/usr/bin/python3
"""Times two commands as whole processes, in turn (A B A B ...), after one
warm-up run of each, and prints for each the median wall and CPU time (the
kernel's accounting of the finished child) and the median of the pair-by-pair
ratios A/B, which holds when the machine's speed drifts during the runs.

    paired.py --runs N --name NAME --goal-max RATIO --a 'CMD' --b 'CMD'

A goal, when given, is checked on the median wall ratio and printed with it.
Exit status 0 whatever the figures say, 1 when a command fails.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        err = child.stderr.read().decode(errors="replace")
        child.stderr.close()
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.stderr.write("paired: %s exited %d\n%s" % (shlex.join(command), child.returncode, err))
        sys.exit(1)
    return wall, usage.ru_utime + usage.ru_stime


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--name", required=True)
    p.add_argument("--goal-max", type=float)
    p.add_argument("--a", required=True)
    p.add_argument("--b", required=True)
    args = p.parse_args()
    a, b = shlex.split(args.a), shlex.split(args.b)
    run(a)
    run(b)
    results = {"A": [], "B": []}
    for _ in range(args.runs):
        results["A"].append(run(a))
        results["B"].append(run(b))
    wall = {k: statistics.median(w for w, _ in v) for k, v in results.items()}
    cpu = {k: statistics.median(c for _, c in v) for k, v in results.items()}
    ratio = statistics.median(x[0] / y[0] for x, y in zip(results["A"], results["B"]))
    cpu_ratio = statistics.median(x[1] / y[1] for x, y in zip(results["A"], results["B"]))
    goal = ""
    if args.goal_max is not None:
        verdict = "met" if ratio <= args.goal_max else "MISSED"
        goal = "  goal A/B <= %.2f: %s" % (args.goal_max, verdict)
    print("%-28s A %8.1f ms (cpu %7.1f)  B %8.1f ms (cpu %7.1f)  A/B wall %.2f cpu %.2f  (%d pairs)%s"
          % (args.name, wall["A"] * 1e3, cpu["A"] * 1e3, wall["B"] * 1e3, cpu["B"] * 1e3, ratio,
             cpu_ratio, args.runs, goal))
    return 0


if __name__ == "__main__":
    sys.exit(main())
