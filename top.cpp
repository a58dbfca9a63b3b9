// Testbench of the TWE model: reset, unlock by key, two translation requests for the same
// page answered by a scripted page-table memory, then the command that ends the run.
//
// Time is counted in ticks of half a clock period; clk toggles every tick and the
// stimulus is applied at falling edges. One log line is printed per clock period.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "VTWE.h"
#include "coverage_points.h"
#include "model_ports.h"
#include "output_files.h"
#include "verilated.h"

namespace {

// Schedule, in ticks
const uint64_t reset_time = 5;    // res_n low on falling edges up to here
const uint64_t unlock_time = 10;  // unlock window after reset, up to here
const uint64_t start_time = 12;   // request and memory handling from here
const uint64_t max_time = 200;    // end-of-test inputs from here
const uint64_t request_time_1 = 20;
const uint64_t request_time_2 = 150;
const uint64_t mem_delay = 20;  // from seeing a memory read to answering it
const uint64_t levels = 4;
const uint64_t finish_delay = 10;  // from seeing the result to withdrawing the request

const uint64_t unlock_key = 0x6D29;
const uint64_t pte_root = 0xfffffffff000ULL;
const uint64_t request_addr_1 = 0x123456789affULL;
const uint64_t request_addr_2 = 0x123456789a00ULL;  // same 4 KiB page
const uint64_t memory_answers[levels] = {0xa000000000ULL, 0xb111111111ULL, 0xc222222222ULL,
                                         0xd333333333ULL};

const char* const coverage_file = "logs/coverage.dat";

// Testbench state
uint64_t main_time = 0;
uint64_t twe_active = 0;  // a request is outstanding (not the port of the same name)
uint64_t twe_finished = 0;
uint64_t twe_finished_time = 0;
uint64_t level = 0;  // page-table level of the next memory answer
uint64_t mem_access_active = 0;
uint64_t mem_access_start = 0;

void startRequest(VTWE* top, uint64_t addr) {
    top->virt_addr_in_vld = 1;
    top->pte_root_addr = pte_root;
    top->virt_addr_in = addr;
    twe_active = 1;
}

// Requests, the memory model and completion, while the testbench is in charge.
void handleRequests(VTWE* top, uint64_t t) {
    if (!twe_active) {
        if (t == request_time_1) startRequest(top, request_addr_1);
        if (!twe_active && t == request_time_2) startRequest(top, request_addr_2);
        return;
    }
    if (top->data_to_memory_vld && !mem_access_active) {  // memory read seen
        mem_access_active = 1;
        mem_access_start = t;
    }
    if (mem_access_active && t == mem_access_start + mem_delay) {  // answer it
        top->data_from_memory_vld = 1;
        top->data_from_memory = memory_answers[level];
        mem_access_active = 0;
    }
    // The answer is withdrawn; its entry stays on data_from_memory until the next one.
    if (!mem_access_active && t == mem_access_start + mem_delay + 2) {
        top->data_from_memory_vld = 0;
        level = (level + 1) % levels;
    }
    if (top->phys_addr_out_vld && top->twe_active) {  // result seen
        twe_finished = 1;
        twe_finished_time = t;
    }
    if (twe_finished && t == twe_finished_time + finish_delay) {  // withdraw the request
        top->virt_addr_in = 0;
        top->virt_addr_in_vld = 0;
        top->data_from_memory_vld = 0;
        top->data_from_memory = 0;
        twe_finished = 0;
        twe_active = 0;
    }
}

void applyStimulus(VTWE* top, uint64_t t) {
    if (t <= reset_time) {
        top->res_n = 0;
        top->key = 0;
        top->unlock = 0;
    } else if (t <= unlock_time) {
        top->res_n = 1;
        top->key = unlock_key;
        top->unlock = 1;
    } else {
        top->res_n = 1;
        top->key = 0;
        top->unlock = 0;
    }
    if (t >= start_time && t <= max_time) handleRequests(top, t);
    if (t >= max_time) {
        // lock and unlock with reset: the design ends the simulation at the next edge
        top->res_n = 0;
        top->lock = 1;
        top->unlock = 1;
    }
}

void printLogLine(const VTWE* top) {
    printf("[%3" PRIu64 "] clk=%x res_n=%x lock=%x ( unlock=%x key=%4x ) PTE_ROOT=%12" PRIx64
           " ( VA_in_vld=%x VA_in=%12" PRIx64 " ) ( FROM_MEM_vld=%x FROM_MEM=%12" PRIx64
           " ) => ( TO_MEM_vld=%x TO_MEM=%12" PRIx64 " ) ( PA_vld=%x PA=%12" PRIx64
           " ) locked=%x \n",
           main_time, 0U, unsigned{top->res_n}, unsigned{top->lock}, unsigned{top->unlock},
           unsigned{top->key}, top->pte_root_addr, unsigned{top->virt_addr_in_vld},
           top->virt_addr_in, unsigned{top->data_from_memory_vld}, top->data_from_memory,
           unsigned{top->data_to_memory_vld}, top->data_to_memory, unsigned{top->phys_addr_out_vld},
           top->phys_addr_out, unsigned{top->locked});
}

}  // namespace

// Simulation time for the runtime: %t in messages and waveform time stamps.
double sc_time_stamp() { return static_cast<double>(main_time); }

// Exit status: 0 when the run finished and every output was written; 1 when an output
// path cannot be written (checked before the run), when a write failed (the coverage
// file, the waveform, standard output), or when the run stopped on an error.
int main(int argc, char** argv) {
    twe_tools::protectStandardStreams();
    Verilated::debug(0);
    Verilated::randReset(2);
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    Verilated::mkdir("logs");
    const bool tracing = Verilated::commandArgsPlusMatch("trace")[0] != '\0';
    twe_tools::requireWritableOutputs("twe_sim", coverage_file, tracing ? VTWE::kWaveformFile : "");

    VTWE* const top = new VTWE{"TOP"};
    twe_tools::setIdlePorts(*top);

    while (!Verilated::gotFinish()) {
        const uint64_t t = ++main_time;
        const bool clk = !top->clk;
        if (!clk) applyStimulus(top, t);
        twe_tools::evalHalfCycle(*top, clk);
        if (!clk) printLogLine(top);
    }

    top->final();
    top->closeTrace();
    Verilated::mkdir("logs");
    const bool coverageWritten =
        twe_tools::writeCoverageOrReport("twe_sim", coverage_file, twe::kPointCount);
    delete top;
    const bool outputWritten = twe_tools::standardOutputWritten("twe_sim");
    return coverageWritten && outputWritten && !Verilated::gotError() ? 0 : 1;
}
