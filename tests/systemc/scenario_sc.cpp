// twe_sim's fixed scenario with the SystemC module: the same schedule, scripted memory and
// log line, driven through signals by processes on the edges of an sc_clock of 2 ps (one
// tick per picosecond, as twe_sim counts them). Its standard output, coverage file and
// waveform are twe_sim's.
//
//   twe_sc_scenario [+verilator+rand+reset+N] [+trace]

// The runtime's headers come before SystemC's (see systemc/model_time.cpp).
#include "verilated.h"

#include <cinttypes>
#include <cstdio>

#include <systemc>

#include "coverage_points.h"
#include "output_files.h"
#include "twe_module.h"

namespace {

using namespace sc_core;

// Schedule, in ticks (picoseconds), and the scripted memory: twe_sim's.
const uint64_t reset_time = 5;
const uint64_t unlock_time = 10;
const uint64_t start_time = 12;
const uint64_t max_time = 200;
const uint64_t request_time_1 = 20;
const uint64_t request_time_2 = 150;
const uint64_t mem_delay = 20;
const uint64_t levels = 4;
const uint64_t finish_delay = 10;

const uint32_t unlock_key = 0x6D29;
const uint64_t pte_root = 0xfffffffff000ULL;
const uint64_t request_addr_1 = 0x123456789affULL;
const uint64_t request_addr_2 = 0x123456789a00ULL;
const uint64_t memory_answers[levels] = {0xa000000000ULL, 0xb111111111ULL, 0xc222222222ULL,
                                         0xd333333333ULL};

const char* const coverage_file = "logs/coverage.dat";

// Qualified: the runtime declares a global sc_time_stamp() too.
uint64_t tickNow() { return sc_core::sc_time_stamp() / sc_time{1, SC_PS}; }

class Testbench : public sc_module {
public:
    SC_HAS_PROCESS(Testbench);

    sc_in<bool> clk{"clk"};
    // Start values as twe_sim sets them before its first evaluation.
    sc_signal<bool> res_n{"res_n", true};
    sc_signal<bool> lock{"lock"};
    sc_signal<bool> unlock{"unlock"};
    sc_signal<uint32_t> key{"key"};
    sc_signal<uint64_t> virt_addr_in{"virt_addr_in"};
    sc_signal<bool> virt_addr_in_vld{"virt_addr_in_vld"};
    sc_signal<uint64_t> data_from_memory{"data_from_memory"};
    sc_signal<bool> data_from_memory_vld{"data_from_memory_vld"};
    sc_signal<uint32_t> mode{"mode"};
    sc_signal<uint64_t> pte_root_addr{"pte_root_addr"};
    sc_signal<bool> locked{"locked"};
    sc_signal<uint64_t> phys_addr_out{"phys_addr_out"};
    sc_signal<bool> phys_addr_out_vld{"phys_addr_out_vld"};
    sc_signal<uint64_t> data_to_memory{"data_to_memory"};
    sc_signal<bool> data_to_memory_vld{"data_to_memory_vld"};
    sc_signal<bool> twe_active{"twe_active"};

    explicit Testbench(const sc_module_name& name)
        : sc_module{name} {
        SC_METHOD(fallingEdge);
        sensitive << clk.neg();
        dont_initialize();
        SC_METHOD(risingEdge);
        sensitive << clk.pos();
        dont_initialize();
    }

    void connect(twe_sc::TweModule& dut) {
        dut.res_n(res_n);
        dut.lock(lock);
        dut.unlock(unlock);
        dut.key(key);
        dut.virt_addr_in(virt_addr_in);
        dut.virt_addr_in_vld(virt_addr_in_vld);
        dut.data_from_memory(data_from_memory);
        dut.data_from_memory_vld(data_from_memory_vld);
        dut.mode(mode);
        dut.pte_root_addr(pte_root_addr);
        dut.locked(locked);
        dut.phys_addr_out(phys_addr_out);
        dut.phys_addr_out_vld(phys_addr_out_vld);
        dut.data_to_memory(data_to_memory);
        dut.data_to_memory_vld(data_to_memory_vld);
        dut.twe_active(twe_active);
    }

private:
    // Falling edge: the stimulus, from what the design showed after the rising edge.
    void fallingEdge() {
        const uint64_t t = tickNow();
        if (t <= reset_time) {
            res_n.write(false);
            key.write(0);
            unlock.write(false);
        } else if (t <= unlock_time) {
            res_n.write(true);
            key.write(unlock_key);
            unlock.write(true);
        } else {
            res_n.write(true);
            key.write(0);
            unlock.write(false);
        }
        if (t >= start_time && t <= max_time) handleRequests(t);
        if (t >= max_time) {
            res_n.write(false);
            lock.write(true);
            unlock.write(true);
        }
        m_lineTick = t;
    }

    // Rising edge: the log line of the falling edge before it, whose inputs and settled
    // outputs the signals still hold (the design's evaluation of this edge comes a delta
    // cycle later).
    void risingEdge() {
        if (m_lineTick) printLogLine();
    }

    void startRequest(uint64_t addr) {
        virt_addr_in_vld.write(true);
        pte_root_addr.write(pte_root);
        virt_addr_in.write(addr);
        m_requestActive = true;
    }

    void handleRequests(uint64_t t) {
        if (!m_requestActive) {
            if (t == request_time_1) startRequest(request_addr_1);
            if (!m_requestActive && t == request_time_2) startRequest(request_addr_2);
            return;
        }
        if (data_to_memory_vld.read() && !m_memAccessActive) {
            m_memAccessActive = true;
            m_memAccessStart = t;
        }
        if (m_memAccessActive && t == m_memAccessStart + mem_delay) {
            data_from_memory_vld.write(true);
            data_from_memory.write(memory_answers[m_level]);
            m_memAccessActive = false;
        }
        if (!m_memAccessActive && t == m_memAccessStart + mem_delay + 2) {
            data_from_memory_vld.write(false);
            m_level = (m_level + 1) % levels;
        }
        if (phys_addr_out_vld.read() && twe_active.read()) {
            m_finished = true;
            m_finishedTime = t;
        }
        if (m_finished && t == m_finishedTime + finish_delay) {
            virt_addr_in.write(0);
            virt_addr_in_vld.write(false);
            data_from_memory_vld.write(false);
            data_from_memory.write(0);
            m_finished = false;
            m_requestActive = false;
        }
    }

    void printLogLine() const {
        printf("[%3" PRIu64 "] clk=%x res_n=%x lock=%x ( unlock=%x key=%4x ) PTE_ROOT=%12" PRIx64
               " ( VA_in_vld=%x VA_in=%12" PRIx64 " ) ( FROM_MEM_vld=%x FROM_MEM=%12" PRIx64
               " ) => ( TO_MEM_vld=%x TO_MEM=%12" PRIx64 " ) ( PA_vld=%x PA=%12" PRIx64
               " ) locked=%x \n",
               m_lineTick, 0U, unsigned{res_n.read()}, unsigned{lock.read()},
               unsigned{unlock.read()}, unsigned{key.read()}, pte_root_addr.read(),
               unsigned{virt_addr_in_vld.read()}, virt_addr_in.read(),
               unsigned{data_from_memory_vld.read()}, data_from_memory.read(),
               unsigned{data_to_memory_vld.read()}, data_to_memory.read(),
               unsigned{phys_addr_out_vld.read()}, phys_addr_out.read(), unsigned{locked.read()});
    }

    uint64_t m_lineTick = 0;  // the falling edge whose line is due; 0 before the first
    bool m_requestActive = false;
    bool m_finished = false;
    uint64_t m_finishedTime = 0;
    uint64_t m_level = 0;
    bool m_memAccessActive = false;
    uint64_t m_memAccessStart = 0;
};

}  // namespace

int sc_main(int argc, char* argv[]) {
    twe_tools::protectStandardStreams();
    Verilated::debug(0);
    Verilated::randReset(2);
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    Verilated::mkdir("logs");
    const bool tracing = Verilated::commandArgsPlusMatch("trace")[0] != '\0';
    twe_tools::requireWritableOutputs("twe_sc_scenario", coverage_file,
                                      tracing ? "logs/vlt_dump.vcd" : "");
    // The design's end command stops the simulation; twe_sim's output has no word of it.
    sc_report_handler::set_actions("/OSCI/SystemC", SC_INFO, SC_DO_NOTHING);

    sc_clock clk{"clk", sc_time{2, SC_PS}, 0.5, sc_time{1, SC_PS}, true};
    twe_sc::TweModule dut{"TOP"};
    Testbench tb{"tb"};
    dut.clk(clk);
    tb.clk(clk);
    tb.connect(dut);

    sc_start();
    const bool finished = Verilated::gotFinish();
    Verilated::mkdir("logs");
    const bool coverageWritten =
        twe_tools::writeCoverageOrReport("twe_sc_scenario", coverage_file, twe::kPointCount);
    const bool outputWritten = twe_tools::standardOutputWritten("twe_sc_scenario");
    return finished && coverageWritten && outputWritten && !Verilated::gotError() ? 0 : 1;
}
