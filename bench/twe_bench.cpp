// Simulation speed of the TWE model under realistic traffic, in ticks per second.
//
// The regression's traffic generator drives the ports at falling edges, as the fixed
// testbench does: reset and unlock, a stream of translation requests over more pages than
// the cache holds (hits, misses and replacement), a page-table memory that answers after
// a varying delay, withdrawals at random points of a walk, wrong-key unlocks, lock and
// unlock cycles, and rare resets; never the end-of-simulation command. Nothing is checked
// here: the time is the model's and the generator's. Coverage is counted throughout;
// +trace also writes the waveform, by default into /dev/null so that long runs do not
// fill the disk.
//
// twe_bench_uncounted is the same program on the model built with coverage counting
// compiled out (TWE_BENCH_UNCOUNTED): the speed the counting is measured against. With
// --against-uncounted, twe_bench runs it (the program beside its own) for one run after
// each of its own, so that both see the same load of a shared machine.
//
//   twe_bench [--ticks N] [--runs R] [--seed S] [--keep-vcd] [--against-uncounted]
//             [+trace] [+verilator+...]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VTWE.h"
#include "command_line.h"
#include "output_files.h"
#include "model_ports.h"
#include "random_traffic.h"
#include "regression.h"
#include "run_command.h"
#include "verilated.h"
#include "verilated_cov.h"

#ifndef TWE_BENCH_UNCOUNTED
#define TWE_BENCH_UNCOUNTED 0
#endif

namespace {

uint64_t main_time = 0;

struct Deliveries {
    uint64_t translations = 0;
    uint64_t hits = 0;  // answered in a lookup cycle, with the unanswered level-0 read up
};

struct Options {
    uint64_t ticks = 20000000;
    int runs = 5;
    uint64_t seed = 1;
    bool keepVcd = false;
    bool trace = false;
    bool againstUncounted = false;
    std::vector<std::string> runtimeArgs;  // +verilator+... and +trace, for the other program
};

const char* const kUsage =
    "usage: twe_bench [--ticks N] [--runs R] [--seed S] [--keep-vcd] [--against-uncounted]\n"
    "                 [+trace] [+verilator+...]\n"
    "\n"
    "Drives the TWE model with the regression's random traffic and prints its speed in\n"
    "ticks per second: each run's, and the median of the runs. Coverage is counted\n"
    "throughout; nothing is checked.\n"
    "\n"
    "  --ticks N        ticks per run (default 20000000)\n"
    "  --runs R         runs, 1 to 1000 (default 5)\n"
    "  --seed S         seed of the traffic (default 1)\n"
    "  +trace           write the waveform too, into /dev/null unless --keep-vcd\n"
    "  --keep-vcd       with +trace, keep the waveform in a new directory below $TMPDIR\n"
    "                   (or /tmp), whose path is printed; a full run writes gigabytes\n"
    "  --against-uncounted\n"
    "                   (twe_bench only) after each run, the same run of\n"
    "                   twe_bench_uncounted, the model with coverage counting compiled\n"
    "                   out (the program beside this one), and the share of its speed\n"
    "                   that counting keeps\n"
    "  --help           show this text\n";

constexpr uint64_t kMostRuns = 1000;

[[noreturn]] void usage(const std::string& problem) { twe_tools::usageError("twe_bench", problem); }

uint64_t count(const std::string& flag, const char* text) {
    return twe_tools::countOrExit("twe_bench", flag, text);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            twe_tools::showHelpAndExit("twe_bench", kUsage);
        } else if (arg == "--ticks") {
            options.ticks = count(arg, value);
            if (options.ticks == 0) usage("--ticks needs at least 1 tick");
            ++i;
        } else if (arg == "--runs") {
            const uint64_t runs = count(arg, value);
            if (runs < 1 || runs > kMostRuns) usage("--runs needs 1 to 1000 runs");
            options.runs = static_cast<int>(runs);
            ++i;
        } else if (arg == "--seed") {
            options.seed = count(arg, value);
            ++i;
        } else if (arg == "--keep-vcd") {
            options.keepVcd = true;
        } else if (arg == "--against-uncounted" && !TWE_BENCH_UNCOUNTED) {
            options.againstUncounted = true;
        } else if (arg == "+trace") {
            options.trace = true;
            options.runtimeArgs.push_back(arg);
        } else if (arg.rfind("+", 0) != 0) {
            usage("unknown argument '" + arg + "'");
        } else {
            options.runtimeArgs.push_back(arg);
        }
    }
    return options;
}

[[noreturn]] void fail(const std::string& problem) {
    std::fprintf(stderr, "twe_bench: %s\n", problem.c_str());
    std::exit(1);
}

// A new directory below $TMPDIR (or /tmp) with logs/ in it, made the working directory.
std::string makeWorkDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string{tmp && *tmp ? tmp : "/tmp"} + "/twe_bench.XXXXXX";
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0 || mkdir("logs", 0777) != 0) {
        fail("cannot make a working directory " + dir + ": " + std::strerror(errno));
    }
    return dir;
}

void removeWorkDirectory(const std::string& dir) {
    if (unlink((dir + "/logs/vlt_dump.vcd").c_str()) != 0 || rmdir((dir + "/logs").c_str()) != 0
        || rmdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "twe_bench: cannot remove %s: %s\n", dir.c_str(),
                     std::strerror(errno));
    }
}

double runOnce(const Options& options, twe_regress::TrafficStats& traffic, Deliveries& deliveries) {
    VTWE* const m = new VTWE{"TOP"};
    twe_tools::setIdlePorts(*m);
    twe_regress::RandomTraffic generator{options.seed};
    twe_tools::PortOutputs shown;
    deliveries = Deliveries{};

    main_time = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t tick = 0; tick < options.ticks; ++tick) {
        ++main_time;
        const bool clk = !m->clk;
        if (!clk) {
            shown = twe_tools::readOutputs(*m);
            if (shown.phys_addr_out_vld && shown.twe_active) {
                ++deliveries.translations;
                deliveries.hits += shown.data_to_memory_vld;
            }
            twe_tools::applyInputs(*m, generator.next(shown));
        }
        twe_tools::evalHalfCycle(*m, clk);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    traffic = generator.stats();
    m->final();
    delete m;
    VerilatedCov::clear();  // the database holds the deleted model's counters
    return static_cast<double>(options.ticks) / elapsed.count();
}

// twe_bench_uncounted, in the directory of this program.
std::string uncountedProgram() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) fail("cannot find this program: " + std::string{std::strerror(errno)});
    self.resize(static_cast<size_t>(length));
    const std::string program = self.substr(0, self.rfind('/') + 1) + "twe_bench_uncounted";
    if (access(program.c_str(), X_OK) != 0) {
        fail("cannot run " + program + ": " + std::strerror(errno));
    }
    return program;
}

// One run of twe_bench_uncounted with the same ticks, seed and runtime arguments; its
// speed in ticks per second, as it measured it.
double runUncounted(const std::string& program, const Options& options) {
    twe_regress::RunCommand command{program,
                                    {"--runs", "1", "--ticks", std::to_string(options.ticks),
                                     "--seed", std::to_string(options.seed)}};
    command = command.with(options.runtimeArgs);
    const twe_regress::ChildRun run = twe_regress::runInChild(program, command);
    if (!run.ran || run.exitCode != 0) fail(program + " failed");

    const char* const mark = "run 1: ";
    const size_t at = run.output.find(mark);
    if (at == std::string::npos) fail(program + " printed no speed");
    return std::strtod(run.output.c_str() + at + std::strlen(mark), nullptr) * 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

double sc_time_stamp() { return static_cast<double>(main_time); }

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
#if TWE_BENCH_UNCOUNTED
    std::printf("model: coverage counting compiled out\n");
#endif
    Verilated::randReset(2);
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    // The design writes logs/vlt_dump.vcd below the working directory: with +trace the
    // runs happen in a directory of their own, which goes afterwards unless --keep-vcd.
    std::string workDir;
    if (options.trace) {
        workDir = makeWorkDirectory();
        std::printf("waveform: %s/logs/vlt_dump.vcd%s\n", workDir.c_str(),
                    options.keepVcd ? "" : " -> /dev/null");
        if (!options.keepVcd && symlink("/dev/null", "logs/vlt_dump.vcd") != 0) {
            fail("cannot link logs/vlt_dump.vcd to /dev/null: "
                 + std::string{std::strerror(errno)});
        }
    }

    const std::string uncounted = options.againstUncounted ? uncountedProgram() : "";
    std::vector<double> rates;
    std::vector<double> uncountedRates;
    twe_regress::TrafficStats traffic;
    Deliveries deliveries;
    for (int run = 0; run < options.runs; ++run) {
        rates.push_back(runOnce(options, traffic, deliveries));
        // The model reported a waveform it could not write; a rate without it means nothing.
        if (Verilated::gotError()) fail("run " + std::to_string(run + 1) + " stopped on an error");
        std::printf("run %d: %.3f million ticks/s", run + 1, rates.back() / 1e6);
        if (options.againstUncounted) {
            uncountedRates.push_back(runUncounted(uncounted, options));
            std::printf("; uncounted %.3f million ticks/s (%.1f%%)", uncountedRates.back() / 1e6,
                        100 * rates.back() / uncountedRates.back());
        }
        std::printf("\n");
    }
    std::printf("traffic per run: %" PRIu64 " requests, %" PRIu64 " results shown (%" PRIu64
                " from the cache), %" PRIu64 " withdrawn early, %" PRIu64
                " memory answers, %" PRIu64 " unlock and %" PRIu64 " lock commands, %" PRIu64
                " resets\n",
                traffic.requests, deliveries.translations, deliveries.hits, traffic.withdrawals,
                traffic.memoryAnswers, traffic.unlockRaised, traffic.lockRaised, traffic.resets);
    std::printf("median of %d runs of %" PRIu64 " ticks%s: %.3f million ticks/s\n", options.runs,
                options.ticks, options.trace ? " with +trace" : "", median(rates) / 1e6);
    if (options.againstUncounted) {
        std::printf("median of twe_bench_uncounted's runs: %.3f million ticks/s; with coverage "
                    "counting %.1f%% of that\n",
                    median(uncountedRates) / 1e6, 100 * median(rates) / median(uncountedRates));
    }
    if (options.trace && !options.keepVcd) removeWorkDirectory(workDir);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "twe_bench: cannot write the results: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
