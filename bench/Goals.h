// The goals of the C++ benchmarks, judged as the benchmark scripts judge theirs (bench/goals.sh):
// a benchmark with a goal times its two sides in turns, which goes first alternating, and
// records each pair's ratio (or, for a goal in time, each iteration's time); after the run each
// goal is printed with the median and p10-p90 of its samples and PASS or MISS, decided by the
// median. With --check a MISS makes the exit status 1; plain runs only report.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sigil::bench {

struct Goal {
    const char* unit = "ratio";  // what a sample is: "ratio", or "ms" for a goal in time
    double limit = 0;            // the median must be at most this, or under it with below
    bool below = false;
    std::vector<double> samples;
};

inline std::map<std::string, Goal>& Goals() {
    static std::map<std::string, Goal> goals;
    return goals;
}

// The goal of that name, made on first use.
inline Goal& GoalNamed(const std::string& name, double limit, bool below = false,
                       const char* unit = "ratio") {
    Goal& goal = Goals()[name];
    goal.unit = unit;
    goal.limit = limit;
    goal.below = below;
    return goal;
}

template <typename Work>
std::chrono::duration<double> Timed(Work& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - start;
}

// Each iteration runs `measured` and `yardstick` once, which goes first alternating, so that a
// busy machine slows both alike, and records measured's time over yardstick's under the goal.
// The "ratio" counter is the ratio of their total times.
template <typename Measured, typename Yardstick>
void InTurns(benchmark::State& state, Goal& goal, Measured measured, Yardstick yardstick) {
    std::chrono::duration<double> measuredTotal{}, yardstickTotal{};
    bool measuredFirst = true;
    for (auto _ : state) {
        std::chrono::duration<double> ours{}, theirs{};
        if (measuredFirst) {
            ours = Timed(measured);
            theirs = Timed(yardstick);
        } else {
            theirs = Timed(yardstick);
            ours = Timed(measured);
        }
        measuredFirst = !measuredFirst;
        goal.samples.push_back(ours / theirs);
        measuredTotal += ours;
        yardstickTotal += theirs;
    }
    state.counters["ratio"] = measuredTotal / yardstickTotal;
}

// Nearest rank, as bench/goals.sh takes it: p10 of 21 samples is the 3rd smallest.
inline double Percentile(const std::vector<double>& sorted, double fraction) {
    const auto rank =
        static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

inline double Median(const std::vector<double>& sorted) {
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Prints each goal that has samples; gives whether one was missed.
inline bool ReportGoals() {
    bool missed = false;
    for (auto& [name, goal] : Goals()) {
        if (goal.samples.empty()) continue;
        std::vector<double>& sorted = goal.samples;
        std::sort(sorted.begin(), sorted.end());
        const double median = Median(sorted);
        const bool met = goal.below ? median < goal.limit : median <= goal.limit;
        missed = missed || !met;
        std::printf("goal %s: %s %.3f (%.3f-%.3f) of %zu samples, %s %g: %s\n", name.c_str(),
                    goal.unit, median, Percentile(sorted, 0.1), Percentile(sorted, 0.9),
                    sorted.size(), goal.below ? "under" : "at most", goal.limit,
                    met ? "PASS" : "MISS");
    }
    return missed;
}

// Takes --check out of the arguments, runs the benchmarks the others ask for, then reports the
// goals; the exit status is 1 after a MISS with --check, else 0.
inline int RunWithGoals(int argc, char** argv) {
    bool check = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string_view(argv[i]) == "--check") {
            check = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool missed = ReportGoals();
    return check && missed ? 1 : 0;
}

}  // namespace sigil::bench
