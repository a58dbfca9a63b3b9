// Simulation speed of the TWE model under realistic traffic, in ticks per second.
//
// A seeded traffic generator drives the ports at falling edges, as the fixed testbench
// does: reset and unlock, a stream of translation requests over 24 pages (more than the
// cache holds, so hits, misses and replacement all occur), a page-table memory that
// answers after a varying delay, withdrawals at random points of a walk, wrong-key
// unlocks, lock and unlock cycles, and rare resets. The end-of-simulation command is never
// driven. Coverage is counted throughout; +trace also writes the waveform, by default
// into /dev/null so that long runs do not fill the disk.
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
#include "verilated.h"
#include "verilated_cov.h"

namespace {

uint64_t main_time = 0;

// xorshift64*: small, fast and reproducible.
class Random {
public:
    explicit Random(uint64_t seed)
        : m_state{seed ? seed : 0x9E3779B97F4A7C15ULL} {}
    uint64_t next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    uint64_t below(uint64_t n) { return next() % n; }
    bool oneIn(uint64_t n) { return below(n) == 0; }

private:
    uint64_t m_state;
};

struct TrafficStats {
    uint64_t requests = 0;
    uint64_t translations = 0;
    uint64_t hits = 0;  // answered from the cache
    uint64_t withdrawn = 0;
    uint64_t memoryReads = 0;
    uint64_t unlocks = 0;
    uint64_t wrongKeys = 0;
    uint64_t locks = 0;
    uint64_t resets = 0;
};

// Drives the model's inputs at every falling edge from what the outputs showed.
class Traffic {
public:
    explicit Traffic(uint64_t seed)
        : m_random{seed} {}

    const TrafficStats& stats() const { return m_stats; }

    void atFallingEdge(VTWE& m) {
        m.lock = 0;
        m.unlock = 0;
        m.key = 0;
        m.res_n = 1;
        if (m_random.oneIn(200000)) {  // reset, also in the middle of a walk
            m.res_n = 0;
            dropRequest(m);
            ++m_stats.resets;
            return;
        }
        if (m.locked) {
            unlockAttempt(m);
            return;
        }
        if (!m_requesting) {
            if (m_random.oneIn(5000)) {
                m.lock = 1;
                ++m_stats.locks;
            } else if (m_random.oneIn(3)) {
                startRequest(m);
            }
            return;
        }
        serveMemory(m);
        followRequest(m);
    }

private:
    static constexpr uint64_t kPages = 24;
    static constexpr uint64_t kRoot = 0x00007ff000ULL << 12;

    // The page-table entry memory holds at an address: the same every time it is read.
    static uint64_t entryAt(uint64_t addr) {
        uint64_t h = addr * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
        return h & 0xFFFFFFFFFFULL;
    }

    void unlockAttempt(VTWE& m) {
        m.unlock = 1;
        if (m_random.oneIn(8)) {
            m.key = static_cast<SData>(m_random.next());
            ++m_stats.wrongKeys;
        } else {
            m.key = 0x6D29;
            ++m_stats.unlocks;
        }
    }

    void startRequest(VTWE& m) {
        const uint64_t page = 0x1234500ULL + m_random.below(kPages) * 0x10101ULL;
        m.virt_addr_in = (page << 12) | m_random.below(0x1000);
        m.pte_root_addr = kRoot;
        m.virt_addr_in_vld = 1;
        m_requesting = true;
        m_withdrawIn = -1;
        ++m_stats.requests;
    }

    void dropRequest(VTWE& m) {
        m.virt_addr_in_vld = 0;
        m.data_from_memory_vld = 0;
        m_requesting = false;
        m_readPending = false;
    }

    // A read is answered after 0 to 7 cycles with a one-cycle pulse; the entry stays on
    // data_from_memory until the next answer.
    void serveMemory(VTWE& m) {
        m.data_from_memory_vld = 0;
        if (!m_readPending && m.data_to_memory_vld) {
            m_readPending = true;
            m_answerIn = static_cast<int>(m_random.below(8));
            m_readAddr = m.data_to_memory;
            ++m_stats.memoryReads;
        }
        if (m_readPending && m_answerIn-- == 0) {
            m.data_from_memory = entryAt(m_readAddr);
            m.data_from_memory_vld = 1;
            m_readPending = false;
        }
    }

    void followRequest(VTWE& m) {
        if (m_withdrawIn < 0 && m.phys_addr_out_vld && m.twe_active) {
            ++m_stats.translations;
            // A hit is answered in a lookup cycle, with the unanswered level-0 read raised.
            if (m.data_to_memory_vld) ++m_stats.hits;
            m_withdrawIn = static_cast<int>(m_random.below(3));
        } else if (m_withdrawIn < 0 && m_random.oneIn(200)) {
            m_withdrawIn = 0;  // give up in the middle of a walk
            ++m_stats.withdrawn;
        }
        if (m_withdrawIn >= 0 && m_withdrawIn-- == 0) dropRequest(m);
    }

    Random m_random;
    TrafficStats m_stats;
    bool m_requesting = false;
    bool m_readPending = false;
    int m_answerIn = 0;
    int m_withdrawIn = -1;
    uint64_t m_readAddr = 0;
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
    if (!text || !*text || *end || text[0] == '-') usage((std::string{flag} + " needs a number").c_str());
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

double runOnce(const Options& options, TrafficStats& stats) {
    VTWE* const m = new VTWE{"TOP"};
    m->clk = 0;
    m->res_n = 1;
    m->lock = m->unlock = 0;
    m->key = 0;
    m->virt_addr_in = m->data_from_memory = m->pte_root_addr = 0;
    m->virt_addr_in_vld = m->data_from_memory_vld = 0;
    m->mode = 0;
    Traffic traffic{options.seed};

    main_time = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t tick = 0; tick < options.ticks; ++tick) {
        ++main_time;
        m->clk = !m->clk;
        if (!m->clk) traffic.atFallingEdge(*m);
        m->eval_step();
        m->eval_end_step();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    stats = traffic.stats();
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
    TrafficStats stats;
    for (int run = 0; run < options.runs; ++run) {
        rates.push_back(runOnce(options, stats));
        std::printf("run %d: %.3f million ticks/s\n", run + 1, rates.back() / 1e6);
    }
    std::printf("traffic per run: %" PRIu64 " requests, %" PRIu64 " translations (%" PRIu64
                " hits), %" PRIu64 " withdrawn, %" PRIu64 " memory reads, %" PRIu64
                " unlocks, %" PRIu64 " wrong keys, %" PRIu64 " locks, %" PRIu64 " resets\n",
                stats.requests, stats.translations, stats.hits, stats.withdrawn,
                stats.memoryReads, stats.unlocks, stats.wrongKeys, stats.locks, stats.resets);
    std::sort(rates.begin(), rates.end());
    std::printf("median of %d runs of %" PRIu64 " ticks%s: %.3f million ticks/s\n",
                options.runs, options.ticks, options.trace ? " with +trace" : "",
                rates[rates.size() / 2] / 1e6);
    return 0;
}
