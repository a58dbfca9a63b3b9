// Cost of a translation through the TLM-2.0 wrapper, against the raw model's speed.
//
// Raw: twe_regress's random traffic drives the model's ports directly, as twe_bench does,
// and the model's speed is given in ticks (half clock periods) per second. TLM: a
// requester thread asks the wrapper for translations of pages from a pool larger than the
// cache (hits and walks), and a memory target answers the engine's page-table reads from
// twe_regress's page tables after a latency. Each run gives the wall time per translation
// and the model ticks it evaluated; their rate against the raw model's shows what the
// wrapper and the SystemC kernel add (ticks spent waiting on memory are cheaper than the
// random traffic's, so long latencies can make the ratio less than 1). Medians are printed.
//
//   twe_tlm_bench [--translations N] [--latency CYCLES] [--ticks N] [--runs R]

// The runtime's headers come before SystemC's (see systemc/model_time.cpp).
#include "VTWE.h"
#include "verilated.h"
#include "verilated_cov.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <systemc>
#include <tlm>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include "command_line.h"
#include "output_files.h"
#include "model_ports.h"
#include "page_layout.h"
#include "random_traffic.h"
#include "regression.h"
#include "twe_tlm.h"

namespace {

using Clock = std::chrono::steady_clock;
const sc_core::sc_time kPeriod{10, sc_core::SC_NS};

struct Options {
    uint64_t translations = 1000000;
    uint64_t latency = 1;  // cycles from a page-table read to its answer
    uint64_t ticks = 20000000;
    int runs = 3;
};

const char* const kUsage =
    "usage: twe_tlm_bench [--translations N] [--latency CYCLES] [--ticks N] [--runs R]\n"
    "\n"
    "Measures a translation through the TLM-2.0 wrapper (wall time per translation) and\n"
    "the raw model under twe_regress's traffic (ticks per second), and prints the medians.\n"
    "\n"
    "  --translations N   translations per TLM run (default 1000000)\n"
    "  --latency CYCLES   page-table read latency in clock cycles (default 1)\n"
    "  --ticks N          ticks per raw model run (default 20000000)\n"
    "  --runs R           runs of each, 1 to 100 (default 3)\n"
    "  --help             show this text\n";

uint64_t count(const std::string& flag, const char* text) {
    return twe_tools::countOrExit("twe_tlm_bench", flag, text);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            twe_tools::showHelpAndExit("twe_tlm_bench", kUsage);
        } else if (arg == "--translations" || arg == "--latency" || arg == "--ticks"
                   || arg == "--runs") {
            const uint64_t n = count(arg, value);
            ++i;
            if (arg == "--translations") options.translations = n;
            if (arg == "--latency") options.latency = n;
            if (arg == "--ticks") options.ticks = n;
            if (arg == "--runs") options.runs = static_cast<int>(std::min<uint64_t>(n, 1000));
            if (n == 0 && arg != "--latency") {
                twe_tools::usageError("twe_tlm_bench", arg + " needs at least 1");
            }
            if (arg == "--runs" && n > 100)
                twe_tools::usageError("twe_tlm_bench", "--runs needs 1 to 100");
        } else {
            twe_tools::usageError("twe_tlm_bench", "unknown argument '" + arg + "'");
        }
    }
    return options;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

//======================================================================
// Raw model

double rawTicksPerSecond(uint64_t ticks) {
    VTWE* const m = new VTWE{"raw"};
    twe_tools::setIdlePorts(*m);
    twe_regress::RandomTraffic traffic{1};
    twe_tools::PortOutputs shown;
    const Clock::time_point start = Clock::now();
    for (uint64_t tick = 0; tick < ticks; ++tick) {
        const bool clk = !m->clk;
        if (!clk) {
            shown = twe_tools::readOutputs(*m);
            twe_tools::applyInputs(*m, traffic.next(shown));
        }
        twe_tools::evalHalfCycle(*m, clk);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    m->final();
    delete m;
    VerilatedCov::clear();  // the database holds the deleted model's counters
    return static_cast<double>(ticks) / elapsed.count();
}

//======================================================================
// TLM platform

class Memory : public sc_core::sc_module {
public:
    tlm_utils::simple_target_socket<Memory> socket{"socket"};

    Memory(const sc_core::sc_module_name& name, sc_core::sc_time latency)
        : sc_core::sc_module{name}
        , m_latency{latency} {
        socket.register_b_transport(this, &Memory::b_transport);
    }

private:
    void b_transport(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay) {
        const uint64_t entry = m_tables.read(trans.get_address());
        std::memcpy(trans.get_data_ptr(), &entry, sizeof entry);
        trans.set_response_status(tlm::TLM_OK_RESPONSE);
        delay += m_latency;
    }

    twe_regress::PageTableMemory m_tables{0x5eed};
    sc_core::sc_time m_latency;
};

struct RunResult {
    double seconds = 0;
    uint64_t translations = 0;
    uint64_t hits = 0;
    uint64_t cycles = 0;
};

class Requester : public sc_core::sc_module {
public:
    SC_HAS_PROCESS(Requester);
    tlm_utils::simple_initiator_socket<Requester> socket{"socket"};

    Requester(const sc_core::sc_module_name& name, twe_sc::TweTlm& engine, const Options& options)
        : sc_core::sc_module{name}
        , m_engine{engine}
        , m_options{options} {
        SC_THREAD(run);
    }

    std::vector<RunResult> results;
    bool failed = false;

private:
    void run() {
        m_engine.unlock(twe_regress::ReferenceEngine::kUnlockKey);
        m_engine.setPageTableRoot(0x7f1234567000ULL);
        for (int i = 0; i < m_options.runs && !failed; ++i) results.push_back(measure());
    }

    // Pages from a pool of 24, a little more than the cache holds: about a third walk.
    RunResult measure() {
        twe_regress::Random random{7};
        uint64_t pages[24];
        for (uint64_t& page : pages) page = random.next() >> 28;
        uint64_t physAddr = 0;
        tlm::tlm_generic_payload trans;
        trans.set_data_ptr(reinterpret_cast<unsigned char*>(&physAddr));
        trans.set_data_length(sizeof physAddr);
        trans.set_streaming_width(sizeof physAddr);
        const twe_sc::TweTlm::Stats before = m_engine.stats();
        const Clock::time_point start = Clock::now();
        sc_core::sc_time delay = sc_core::SC_ZERO_TIME;
        for (uint64_t n = 0; n < m_options.translations; ++n) {
            trans.set_read();
            trans.set_address(twe_tools::pageAddress(pages[random.below(24)])
                              | (n & twe_tools::kPageOffsetMask));
            trans.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
            socket->b_transport(trans, delay);  // loosely timed: time kept annotated
            if (!trans.is_response_ok()) {
                failed = true;
                break;
            }
            if ((n & 1023) == 1023) {  // synchronise now and then, as a quantum would
                wait(delay);
                delay = sc_core::SC_ZERO_TIME;
            }
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        const twe_sc::TweTlm::Stats& after = m_engine.stats();
        return RunResult{elapsed.count(), after.translations - before.translations,
                         after.hits - before.hits, after.cycles - before.cycles};
    }

    twe_sc::TweTlm& m_engine;
    const Options& m_options;
};

}  // namespace

int sc_main(int argc, char* argv[]) {
    const Options options = parse(argc, argv);
    Verilated::commandArgs(argc, argv);

    std::vector<double> rates;
    for (int run = 0; run < options.runs; ++run) {
        rates.push_back(rawTicksPerSecond(options.ticks));
        std::printf("raw model run %d: %.3f million ticks/s\n", run + 1, rates.back() / 1e6);
    }
    const double rawRate = median(rates);

    sc_core::sc_report_handler::set_actions(sc_core::SC_INFO, sc_core::SC_DO_NOTHING);
    twe_sc::TweTlm engine{"twe", kPeriod};
    Memory memory{"memory", kPeriod * static_cast<double>(options.latency)};
    Requester requester{"cpu", engine, options};
    requester.socket.bind(engine.translate);
    engine.memory.bind(memory.socket);
    sc_core::sc_start();
    if (requester.failed) {
        std::fprintf(stderr, "twe_tlm_bench: a translation failed: %s\n",
                     engine.lastError().c_str());
        return 1;
    }

    std::vector<double> nsPerTranslation;
    for (size_t run = 0; run < requester.results.size(); ++run) {
        const RunResult& r = requester.results[run];
        nsPerTranslation.push_back(r.seconds * 1e9 / static_cast<double>(r.translations));
        std::printf("TLM run %zu: %.1f ns per translation (%.3f million/s), %" PRIu64
                    " translations, %.1f%% hits, %.2f cycles each\n",
                    run + 1, nsPerTranslation.back(), 1e3 / nsPerTranslation.back(), r.translations,
                    100.0 * static_cast<double>(r.hits) / r.translations,
                    static_cast<double>(r.cycles) / r.translations);
    }
    const RunResult& last = requester.results.back();
    const double ticksPerTranslation = 2.0 * static_cast<double>(last.cycles) / last.translations;
    const double tlmNs = median(nsPerTranslation);
    std::printf("raw model (median of %d runs of %" PRIu64 " ticks): %.3f million ticks/s\n",
                options.runs, options.ticks, rawRate / 1e6);
    std::printf("TLM (median of %d runs, read latency %" PRIu64
                " cycles): %.1f ns per translation of %.1f ticks: %.3f million ticks/s, "
                "%.2f times the raw model's time for as many ticks\n",
                options.runs, options.latency, tlmNs, ticksPerTranslation,
                ticksPerTranslation / tlmNs * 1e3, tlmNs * rawRate / ticksPerTranslation / 1e9);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
