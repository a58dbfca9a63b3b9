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
//   twe_bench [--ticks N] [--runs R] [--seed S] [--keep-vcd] [+trace] [+verilator+...]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VTWE.h"
#include "random_traffic.h"
#include "regression.h"
#include "verilated.h"
#include "verilated_cov.h"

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
};

[[noreturn]] void usage(const char* problem) {
    std::fprintf(stderr,
                 "twe_bench: %s\nusage: twe_bench [--ticks N] [--runs R] [--seed S] "
                 "[--keep-vcd] [+trace] [+verilator+...]\n",
                 problem);
    std::exit(2);
}

uint64_t number(const char* flag, const char* text) {
    char* end = nullptr;
    const unsigned long long value = text ? std::strtoull(text, &end, 10) : 0;
    if (!text || !*text || *end || text[0] == '-')
        usage((std::string{flag} + " needs a number").c_str());
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ticks") {
            options.ticks = number("--ticks", i + 1 < argc ? argv[++i] : nullptr);
        } else if (arg == "--runs") {
            options.runs = static_cast<int>(number("--runs", i + 1 < argc ? argv[++i] : nullptr));
        } else if (arg == "--seed") {
            options.seed = number("--seed", i + 1 < argc ? argv[++i] : nullptr);
        } else if (arg == "--keep-vcd") {
            options.keepVcd = true;
        } else if (arg == "+trace") {
            options.trace = true;
        } else if (arg.rfind("+", 0) != 0) {
            usage(("unknown argument " + arg).c_str());
        }
    }
    if (options.runs < 1) usage("--runs must be at least 1");
    return options;
}

double runOnce(const Options& options, twe_regress::TrafficStats& traffic, Deliveries& deliveries) {
    VTWE* const m = new VTWE{"TOP"};
    twe_regress::applyInputs(*m, twe_regress::PortInputs{});
    m->clk = 0;
    twe_regress::RandomTraffic generator{options.seed};
    twe_regress::PortOutputs shown;
    deliveries = Deliveries{};

    main_time = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t tick = 0; tick < options.ticks; ++tick) {
        ++main_time;
        m->clk = !m->clk;
        if (!m->clk) {
            shown = twe_regress::readOutputs(*m);
            if (shown.phys_addr_out_vld && shown.twe_active) {
                ++deliveries.translations;
                deliveries.hits += shown.data_to_memory_vld;
            }
            twe_regress::applyInputs(*m, generator.next(shown));
        }
        m->eval_step();
        m->eval_end_step();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    traffic = generator.stats();
    m->final();
    delete m;
    VerilatedCov::clear();  // the database holds the deleted model's counters
    return static_cast<double>(options.ticks) / elapsed.count();
}

}  // namespace

double sc_time_stamp() { return static_cast<double>(main_time); }

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    Verilated::randReset(2);
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    if (options.trace) {
        // The design writes logs/vlt_dump.vcd below the working directory.
        char dir[] = "/tmp/twe_bench.XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) usage("cannot make a working directory");
        Verilated::mkdir("logs");
        if (!options.keepVcd && symlink("/dev/null", "logs/vlt_dump.vcd") != 0) {
            usage("cannot link logs/vlt_dump.vcd to /dev/null");
        }
        std::printf("waveform: %s/logs/vlt_dump.vcd%s\n", dir,
                    options.keepVcd ? "" : " -> /dev/null");
    }

    std::vector<double> rates;
    twe_regress::TrafficStats traffic;
    Deliveries deliveries;
    for (int run = 0; run < options.runs; ++run) {
        rates.push_back(runOnce(options, traffic, deliveries));
        std::printf("run %d: %.3f million ticks/s\n", run + 1, rates.back() / 1e6);
    }
    std::printf("traffic per run: %" PRIu64 " requests, %" PRIu64 " results shown (%" PRIu64
                " from the cache), %" PRIu64 " withdrawn early, %" PRIu64
                " memory answers, %" PRIu64 " unlock and %" PRIu64 " lock commands, %" PRIu64
                " resets\n",
                traffic.requests, deliveries.translations, deliveries.hits, traffic.withdrawals,
                traffic.memoryAnswers, traffic.unlockRaised, traffic.lockRaised, traffic.resets);
    std::sort(rates.begin(), rates.end());
    std::printf("median of %d runs of %" PRIu64 " ticks%s: %.3f million ticks/s\n", options.runs,
                options.ticks, options.trace ? " with +trace" : "", rates[rates.size() / 2] / 1e6);
    return 0;
}
